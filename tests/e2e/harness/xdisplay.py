"""The X side of the end-to-end runner: a private Xvfb server, an optional window manager, and
the window properties and input a user or a window manager would see and send.

X access goes through python-xlib; keyboard and mouse input through xdotool (XTEST), so the
shell receives real device events."""

import os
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
        """Runs xdotool on this display: real input through XTEST (key, type, mousemove, click)."""
        subprocess.run(["xdotool", *map(str, args)], check=True,
                       env=dict(os.environ, DISPLAY=self.name))

    def click(self, window, x, y, button=1):
        """Clicks at (x, y) physical pixels inside the window."""
        self.xdotool("mousemove", "--window", window.id, x, y, "click", button)

    def focus(self, window, timeout=15):
        """Gives `window` the keyboard focus and waits until it has it. A window its program has
        only just mapped can refuse the focus for a moment (the server answers BadMatch while it
        is not yet viewable, and the window manager may still be framing it), so this asks again
        until `timeout`."""
        deadline = time.monotonic() + timeout
        while True:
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
        """Presses keys (xdotool names, "ctrl+l", "Return") with the window focused."""
        self.focus(window)
        self.xdotool("key", "--window", window.id, *keys)
