"""The X side of the end-to-end runner: a private Xvfb server, an optional window manager, and
the window properties and input a user or a window manager would see and send.

X access goes through python-xlib; keyboard and mouse input through xdotool's XTEST requests with
no target window, so the shell receives what a keyboard and a mouse make: the input goes to the
window that has the focus, or that is under the pointer, as a user's does. (xdotool's --window
form of key and type sends synthetic events to a window, which GTK and the engine do not treat
as real input; the harness never uses it.)"""

import os
import select
import subprocess
import time

from Xlib import X, Xatom, Xutil, error
from Xlib import display as xlib_display
from Xlib.protocol import event as xlib_event


class Xvfb:
    """An Xvfb server on a free display (Xvfb picks it: -displayfd)."""

    def __init__(self, width=3200, height=2000):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.process.kill()
            raise RuntimeError("Xvfb did not start")
        self.name = f":{number}"

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


class WindowManager:
    """Openbox on the display: it applies WM_NORMAL_HINTS to resize requests, as a desktop does."""

    def __init__(self, display_name, home):
        config = os.path.join(home, "openbox-rc.xml")
        if not os.path.exists(config):
            with open("/etc/xdg/openbox/rc.xml") as system, open(config, "w") as own:
                own.write(system.read())
        env = dict(os.environ, DISPLAY=display_name, HOME=home)
        self.process = subprocess.Popen(
            ["openbox", "--sm-disable", "--config-file", config],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.display = xlib_display.Display(display_name)
        check = self.display.intern_atom("_NET_SUPPORTING_WM_CHECK")
        root = self.display.screen().root
        deadline = time.monotonic() + 10
        while root.get_full_property(check, Xatom.WINDOW) is None:
            if time.monotonic() > deadline or self.process.poll() is not None:
                self.stop()
                raise RuntimeError("openbox did not start")
            time.sleep(0.05)

    def stop(self):
        self.display.close()
        self.process.terminate()
        self.process.wait(timeout=10)


class Desktop:
    """A client connection to the display, reading and acting on other programs' windows."""

    def __init__(self, name):
        self.name = name
        self.display = xlib_display.Display(name)
        self.root = self.display.screen().root

    def close(self):
        self.display.close()

    def atom(self, name):
        return self.display.intern_atom(name)

    def _property(self, window, name, kind):
        value = window.get_full_property(self.atom(name), kind)
        return None if value is None else value.value

    def windows_of(self, pid):
        """The viewable top-level windows of process `pid` (by _NET_WM_PID), whether they are
        children of the root window or reparented into a window manager's frame."""
        found = []

        def visit(window, depth):
            try:
                if window.get_attributes().map_state != X.IsViewable:
                    return
                owner = self._property(window, "_NET_WM_PID", Xatom.CARDINAL)
                if owner is not None:
                    if owner[0] == pid:
                        found.append(window)
                    return
                if depth < 3:
                    for child in window.query_tree().children:
                        visit(child, depth + 1)
            except error.XError:  # destroyed while we looked
                pass

        try:
            tops = self.root.query_tree().children
        except error.XError:
            return found
        for top in tops:
            visit(top, 1)
        return found

    def wait_windows(self, pid, count=1, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            windows = self.windows_of(pid)
            if len(windows) >= count or time.monotonic() > deadline:
                return windows
            time.sleep(0.05)

    def wait_window(self, pid, timeout=30):
        windows = self.wait_windows(pid, 1, timeout)
        if not windows:
            raise TimeoutError(f"no window of process {pid} within {timeout}s")
        return windows[0]

    def title(self, window):
        """The window title: (_NET_WM_NAME as UTF-8, WM_NAME)."""
        net = self._property(window, "_NET_WM_NAME", self.atom("UTF8_STRING"))
        legacy = window.get_wm_name()
        return (net.decode() if isinstance(net, bytes) else net), legacy

    def wm_class(self, window):
        return window.get_wm_class()

    def size(self, window):
        """The window's own (inner) size in physical pixels, without a window manager's frame."""
        geometry = window.get_geometry()
        return geometry.width, geometry.height

    def normal_hints(self, window):
        """WM_NORMAL_HINTS as a dict: "min" and "max" are (width, height) or None when unset."""
        hints = window.get_wm_normal_hints()
        if hints is None:
            return {"min": None, "max": None}
        return {
            "min": (hints.min_width, hints.min_height) if hints.flags & Xutil.PMinSize else None,
            "max": (hints.max_width, hints.max_height) if hints.flags & Xutil.PMaxSize else None,
        }

    def icons(self, window):
        """The images in _NET_WM_ICON as (width, height, pixels): one ARGB cardinal a pixel
        (alpha in the top byte, not premultiplied), rows from the top down."""
        data = self._property(window, "_NET_WM_ICON", Xatom.CARDINAL)
        images = []
        i = 0
        while data is not None and i + 2 <= len(data):
            width, height = data[i], data[i + 1]
            images.append((width, height, list(data[i + 2:i + 2 + width * height])))
            i += 2 + width * height
        return images

    def icon_sizes(self, window):
        """The (width, height) of each image in _NET_WM_ICON."""
        return [(width, height) for width, height, _ in self.icons(window)]

    def request_close(self, window):
        """Asks the window to close the way a window manager does: WM_DELETE_WINDOW."""
        protocols = self.atom("WM_PROTOCOLS")
        message = xlib_event.ClientMessage(
            window=window, client_type=protocols,
            data=(32, [self.atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        window.send_event(message, event_mask=X.NoEventMask)
        self.display.flush()

    def request_maximized(self, window, maximized=True):
        """Asks the window manager to maximize the window or to give it back its size, as its
        title bar's button does (_NET_WM_STATE, both directions)."""
        message = xlib_event.ClientMessage(
            window=window, client_type=self.atom("_NET_WM_STATE"),
            data=(32, [1 if maximized else 0, self.atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                       self.atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 1, 0]))
        self.root.send_event(message, event_mask=X.SubstructureRedirectMask |
                             X.SubstructureNotifyMask)
        self.display.flush()

    def maximized(self, window):
        """Whether the window manager has the window maximized both ways (_NET_WM_STATE)."""
        state = self._property(window, "_NET_WM_STATE", Xatom.ATOM)
        wanted = {self.atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                  self.atom("_NET_WM_STATE_MAXIMIZED_HORZ")}
        return state is not None and wanted <= set(state)

    def position(self, window):
        """The window's top-left corner on the screen, in physical pixels (inside any frame)."""
        origin = self.root.translate_coords(window, 0, 0)
        return origin.x, origin.y

    def request_size(self, window, width, height):
        """Asks for a new size (physical pixels); a window manager, if any, may constrain it."""
        window.configure(width=width, height=height)
        self.display.flush()

    def wait_size(self, window, predicate, timeout=10):
        """Waits until the window's size satisfies `predicate` and stays so for a moment;
        returns the last size seen (which may not satisfy it after `timeout`)."""
        deadline = time.monotonic() + timeout
        stable_since, last = None, None
        while time.monotonic() < deadline:
            size = self.size(window)
            if size != last:
                stable_since, last = time.monotonic(), size
            elif predicate(size) and time.monotonic() - stable_since > 0.3:
                break
            time.sleep(0.05)
        return last

    def xdotool(self, *args):
        """Runs xdotool on this display. Only its XTEST forms (key, type, keydown, keyup, click
        without --window) make real input."""
        subprocess.run(["xdotool", *map(str, args)], check=True,
                       env=dict(os.environ, DISPLAY=self.name))

    def click(self, window, x, y, button=1, holding=None, repeat=1, delay_ms=80):
        """Moves the pointer to (x, y) physical pixels inside the raised `window` and clicks
        there `repeat` times, as a mouse does (the click goes to whatever is under the pointer),
        with the key `holding` ("ctrl", "shift") held down if given. The pointer moves through
        XTEST in the root window's coordinates; the server handles the move and the clicks in the
        order they are sent."""
        self.raise_window(window)
        at = self.root.translate_coords(window, x, y)
        clicks = ["click", "--repeat", repeat, "--delay", delay_ms, button]
        if holding:
            clicks = ["keydown", holding, *clicks, "keyup", holding]
        self.xdotool("mousemove", at.x, at.y, *clicks)

    def pointer_to(self, x, y):
        """Moves the pointer to (x, y) of the screen, in physical pixels, as a mouse does."""
        self.xdotool("mousemove", x, y)

    def button(self, pressed, button=1):
        """Presses or releases a mouse button where the pointer is, as a mouse does."""
        self.xdotool("mousedown" if pressed else "mouseup", button)

    def take_primary_selection(self):
        """Makes this client the owner of the PRIMARY selection, as a program does when the user
        selects text in it."""
        if not hasattr(self, "_selection_owner"):
            self._selection_owner = self.root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        self._selection_owner.set_selection_owner(self.atom("PRIMARY"), X.CurrentTime)
        self.display.sync()

    def raise_window(self, window):
        window.configure(stack_mode=X.Above)
        self.display.sync()

    def focus(self, window, timeout=15):
        """Raises `window`, gives it the keyboard focus and waits until it has it. A window its
        program has only just mapped can refuse the focus for a moment (the server answers
        BadMatch while it is not yet viewable, and the window manager may still be framing it),
        so this asks again until `timeout`."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                self.raise_window(window)
            except error.XError:
                pass
            done = subprocess.run(["xdotool", "windowfocus", "--sync", str(window.id)],
                                  env=dict(os.environ, DISPLAY=self.name),
                                  capture_output=True, text=True)
            if done.returncode == 0:
                return
            if time.monotonic() > deadline:
                raise AssertionError(f"window {window.id:#x} did not take the focus: "
                                     f"{done.stderr.strip()}")
            time.sleep(0.1)

    def key(self, window, *keys):
        """Focuses `window`, then presses keys (xdotool names, "ctrl+l", "Return") on the
        keyboard."""
        self.focus(window)
        self.xdotool("key", *keys)

    def type(self, window, text, delay_ms=30):
        """Focuses `window`, then types `text` on the keyboard, a key every `delay_ms`."""
        self.focus(window)
        self.xdotool("type", "--delay", delay_ms, text)


class PassingWindow:
    """Another program's plain window, shown over part of the screen and taken away again, as a
    window the user drags across another one. It is override-redirect, so the window manager
    neither places it nor gives it the focus: the windows below learn of it only through the X
    server's Expose events for the areas it uncovers. It has a connection of its own, so its
    events mix with no one else's."""

    def __init__(self, display_name, x, y, width, height, colour=0xFF00FF):
        self.display = xlib_display.Display(display_name)
        root = self.display.screen().root
        self.window = root.create_window(
            x, y, width, height, 0, X.CopyFromParent, background_pixel=colour,
            override_redirect=True, event_mask=X.StructureNotifyMask | X.ExposureMask)

    def show(self, timeout=10):
        """Maps the window on top and waits until the server has drawn it (its first Expose)."""
        self.window.map()
        self._wait(X.Expose, timeout)

    def move(self, x, y, timeout=10):
        """Moves the window and waits until the server has done it (its ConfigureNotify)."""
        self.window.configure(x=x, y=y, stack_mode=X.Above)
        self._wait(X.ConfigureNotify, timeout)

    def hide(self, timeout=10):
        """Unmaps the window and waits for its UnmapNotify: by then the server has sent the
        windows below the Expose events of the area it uncovered."""
        self.window.unmap()
        self._wait(X.UnmapNotify, timeout)

    def close(self):
        self.window.destroy()
        self.display.close()

    def _wait(self, kind, timeout):
        self.display.flush()
        deadline = time.monotonic() + timeout
        while True:
            while self.display.pending_events():
                event = self.display.next_event()
                if event.type == kind and event.window == self.window:
                    return event
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError(f"no X event {kind} for the passing window within {timeout}s")
            select.select([self.display.fileno()], [], [], left)
