"""A drag source of another program, as a file manager is: a small GTK 3 window whose label the
user drags, offering the files named on the command line as text/uri-list (GTK adds the desktop
portal's file-transfer types when a portal runs). It says on standard output, one line each,
"ready <X window id>" once its window is shown, "begin" when a drag starts and "end" when it ends;
the pointer that drives it is the runner's (XTEST, harness/xdisplay.py).

    drag_source.py X Y FILE...     (the window's top-left corner on the screen)"""

import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GdkX11, GLib, Gtk  # noqa: E402  GdkX11: X window ids


def say(line):
    print(line, flush=True)


def main():
    x, y, *paths = sys.argv[1:]
    uris = [GLib.filename_to_uri(path, None) for path in paths]
    window = Gtk.Window(title="drag source")
    window.set_default_size(200, 200)
    window.move(int(x), int(y))
    handle = Gtk.EventBox()
    handle.add(Gtk.Label(label="files"))
    window.add(handle)
    handle.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
    handle.drag_source_add_uri_targets()
    handle.connect("drag-data-get", lambda _w, _c, data, _i, _t: data.set_uris(uris))
    handle.connect("drag-begin", lambda *_: say("begin"))
    handle.connect("drag-end", lambda *_: say("end"))

    def mapped(*_):
        say(f"ready {GdkX11.X11Window.get_xid(window.get_window())}")
        return False

    window.connect("map-event", mapped)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
