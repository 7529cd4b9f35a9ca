"""The shell's windows as the user sees them on the X display: which one is active, the dialogs
over the main window, and pop-ups (menus, completion lists)."""

from Xlib import Xatom, error


def active_window(desktop):
    """The id of the window the window manager calls active (_NET_ACTIVE_WINDOW), or None."""
    value = desktop.root.get_full_property(desktop.atom("_NET_ACTIVE_WINDOW"), Xatom.WINDOW)
    return value.value[0] if value else None


def _windows(desktop, pid, popups):
    found = []
    for window in desktop.windows_of(pid):
        try:
            if bool(window.get_attributes().override_redirect) == popups:
                found.append(window)
        except error.XError:  # gone meanwhile
            pass
    return found


def dialogs(desktop, pid, main):
    """The top-level windows of process `pid` other than `main`, without pop-ups."""
    return [w for w in _windows(desktop, pid, popups=False) if w.id != main.id]


def popups(desktop, pid):
    """The pop-up windows (override-redirect: menus, completion lists) of process `pid`."""
    return _windows(desktop, pid, popups=True)


def dialog_texts(desktop, window, count=2):
    """The texts of a message dialog's first `count` labels, as a user copies them: Tab moves the
    focus to the next label, which selects its text, and Ctrl+C copies it."""
    from harness.screen import clipboard_text
    from harness.waiting import wait_until

    texts = []
    for _ in range(count):
        desktop.key(window, "Tab", "ctrl+c")
        copied = []
        wait_until(lambda: (copied.append(clipboard_text(desktop)) or
                            copied[-1] not in (None, *texts[-1:])))
        texts.append(copied[-1])
    return texts
