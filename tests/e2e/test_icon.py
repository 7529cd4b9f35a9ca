"""The window icon as the desktop sees it: the shell's _NET_WM_ICON, read from the X server,
holds the first image of icons/icon.ico (32 x 32) pixel for pixel, and the window's WM_CLASS is
the one the desktop entry names, so a dock matches the window to the entry and its icon."""

import importlib.machinery
import importlib.util
import os
import struct
import time

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def first_icon_image():
    """(width, height, RGBA bytes) of the first image of icons/icon.ico, decoded by the PNG
    reader of tools/make-icons (not by the build-time decoder whose output the shell carries)."""
    loader = importlib.machinery.SourceFileLoader(
        "make_icons", os.path.join(ROOT, "tools", "make-icons"))
    spec = importlib.util.spec_from_loader(loader.name, loader)
    make_icons = importlib.util.module_from_spec(spec)
    loader.exec_module(make_icons)
    with open(os.path.join(ROOT, "icons", "icon.ico"), "rb") as ico:
        data = ico.read()
    # The first directory entry: byte count and offset of the image.
    size, offset = struct.unpack("<II", data[6 + 8:6 + 16])
    width, height, rows = make_icons.read_png_rgba(data[offset:offset + size])
    return width, height, b"".join(rows)


def argb_to_rgba(pixels):
    return b"".join(struct.pack("BBBB", (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, p >> 24)
                    for p in pixels)


def desktop_entry_key(name):
    with open(os.path.join(ROOT, "packaging", "vellumcove.desktop.in")) as entry:
        for line in entry:
            if line.startswith(name + "="):
                return line.rstrip("\n").split("=", 1)[1]
    return None


def wait_icons(desktop, window, timeout=10):
    deadline = time.monotonic() + timeout
    while not (icons := desktop.icons(window)) and time.monotonic() < deadline:
        time.sleep(0.05)
    return icons


@pytest.mark.parametrize("scale", [1, 2], ids=["scale-1x", "scale-2x"])
def test_window_icon_is_the_first_image_of_the_icon_file(shell, desktop, scale):
    program = shell(env={"GDK_SCALE": str(scale)})
    window = desktop.wait_window(program.pid)
    icons = wait_icons(desktop, window)

    width, height, expected = first_icon_image()
    assert (width, height) == (32, 32)
    # GTK may add scaled copies for other sizes; the 32 x 32 entry is ours, unscaled.
    exact = [pixels for w, h, pixels in icons if (w, h) == (32, 32)]
    assert exact, f"no 32x32 image in _NET_WM_ICON, only {desktop.icon_sizes(window)}"
    actual = argb_to_rgba(exact[0])
    differing = [i // 4 for i in range(0, len(expected), 4) if actual[i:i + 4] != expected[i:i + 4]]
    assert not differing, (f"{len(differing)} pixels differ, first at "
                           f"({differing[0] % 32}, {differing[0] // 32})")


def test_window_class_is_the_one_the_desktop_entry_names(shell, desktop):
    program = shell()
    window = desktop.wait_window(program.pid)
    entry_class = desktop_entry_key("StartupWMClass")
    assert entry_class == desktop_entry_key("Icon") == "vellumcove"
    # WM_CLASS is (instance, class): GTK sets ("vellumcove", "Vellumcove"); desktops match the
    # entry's StartupWMClass against the instance name.
    assert desktop.wm_class(window)[0] == entry_class
