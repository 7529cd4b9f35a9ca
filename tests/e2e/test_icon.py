"""The window icon as the desktop sees it: the shell's _NET_WM_ICON, read from the X server,
holds the first image of icons/icon.ico (32 x 32) pixel for pixel, and the window goes by the
application id, the name of its desktop entry, AppStream component and icon, so a dock matches
the window to the entry and its icon."""

import importlib.machinery
import importlib.util
import os
import shutil
import struct
import subprocess
import tempfile
import time
import xml.etree.ElementTree as ElementTree

import pytest

from harness.identity import APP_ID
from harness.waiting import wait_until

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
    """A key of the desktop entry as installed: the template with the application id."""
    with open(os.path.join(ROOT, "packaging", "desktop-entry.in")) as entry:
        for line in entry:
            if line.startswith(name + "="):
                return line.rstrip("\n").split("=", 1)[1].replace("@VC_APPLICATION_ID@", APP_ID)
    return None


def metainfo_text(path):
    """An element's text in the AppStream metainfo as installed."""
    template = ElementTree.parse(os.path.join(ROOT, "packaging", "metainfo.xml.in")).getroot()
    return template.findtext(path).replace("@VC_APPLICATION_ID@", APP_ID)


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


def test_window_class_is_the_application_id_that_names_the_entry_and_the_component(shell,
                                                                                    desktop):
    program = shell()
    window = desktop.wait_window(program.pid)
    assert desktop_entry_key("StartupWMClass") == desktop_entry_key("Icon") == APP_ID
    # The installed entry's id is its file name (packaging/CMakeLists.txt: APP_ID.desktop); the
    # AppStream component of the same id launches it.
    assert metainfo_text("id") == APP_ID
    assert metainfo_text("launchable[@type='desktop-id']") == APP_ID + ".desktop"
    assert metainfo_text("icon[@type='stock']") == APP_ID
    # WM_CLASS is (instance, class), both the id: desktops match the entry's StartupWMClass
    # against either. GTK takes the same program name for the Wayland app_id.
    assert desktop.wm_class(window) == (APP_ID, APP_ID)


@pytest.fixture
def wayland(tmp_path):
    """A headless Wayland compositor (weston, drawing in memory) with its socket in a runtime
    folder of its own: yields (runtime folder, display name)."""
    runtime = tempfile.mkdtemp(dir=os.environ.get("XDG_RUNTIME_DIR"))  # mode 0700
    name = "wayland-vc"
    with open(tmp_path / "weston.log", "wb") as log:
        compositor = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--use-pixman", "--shell=kiosk-shell.so",
             "--idle-time=0", f"--socket={name}"],
            env=dict(os.environ, XDG_RUNTIME_DIR=runtime), stdin=subprocess.DEVNULL, stdout=log,
            stderr=subprocess.STDOUT, start_new_session=True)
    try:
        assert wait_until(lambda: os.path.exists(os.path.join(runtime, name)) or
                          compositor.poll() is not None), "weston did not start"
        assert compositor.poll() is None, (tmp_path / "weston.log").read_text()
        yield runtime, name
    finally:
        compositor.terminate()
        compositor.wait(timeout=10)
        shutil.rmtree(runtime, ignore_errors=True)


def test_wayland_app_id_is_the_application_id(shell, wayland, tmp_path):
    runtime, name = wayland
    # The client's own log of its requests (libwayland's WAYLAND_DEBUG) shows what the shell asks
    # the compositor to call its window.
    log = tmp_path / "wayland-requests.txt"
    program = shell(env={"GDK_BACKEND": "wayland", "WAYLAND_DISPLAY": name,
                         "XDG_RUNTIME_DIR": runtime, "WAYLAND_DEBUG": "client"},
                    stderr_path=log)

    def app_ids():
        return [line.split("set_app_id(", 1)[1].rstrip(")\n")
                for line in log.read_text(errors="replace").splitlines() if ".set_app_id(" in line]

    assert wait_until(lambda: app_ids() or not program.running(), timeout=30), "no set_app_id"
    assert app_ids() == [f'"{APP_ID}"']
