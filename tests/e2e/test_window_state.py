"""The window remembers itself: its size, position and maximized state are kept between runs in
a key file under XDG_STATE_HOME, written when the window closes. A remembered window is put back
only onto the screen there is, never below its minimum size, and a damaged, huge or hostile file
is ignored with one line on standard error."""

import os

import pytest

from harness.site import kind
from harness.waiting import wait_until

DEFAULT = (1200, 800)


def state_file(tmp_path):
    return tmp_path / "profile" / "state" / "com.ardmoth.vellumcove" / "main-window.ini"


def open_window(shell, site, desktop, **kwargs):
    program = shell(**kwargs)
    site.wait_one(kind("load"), after=program.started)
    return program, desktop.wait_window(program.pid)


def close(desktop, program, window):
    desktop.request_close(window)
    assert program.wait(timeout=20) == 0


@pytest.mark.parametrize("scale", [1, 2], ids=["scale-1x", "scale-2x"])
def test_size_and_position_come_back_at_the_next_start(shell, site, desktop, window_manager,
                                                        tmp_path, scale):
    env = {"GDK_SCALE": str(scale)}
    size = (1000 * scale, 700 * scale)  # physical pixels; the file keeps logical ones
    program, window = open_window(shell, site, desktop, env=env)
    desktop.request_size(window, *size)
    assert desktop.wait_size(window, lambda now: now == size) == size
    placed = desktop.position(window)
    desktop.xdotool("windowmove", "--sync", window.id, 310 * scale, 220 * scale)
    assert wait_until(lambda: desktop.position(window) != placed)
    where = desktop.position(window)
    # Nothing is written while the window is resized or moved, only when it closes.
    assert not state_file(tmp_path).exists()
    close(desktop, program, window)
    assert "width=1000\nheight=700\n" in state_file(tmp_path).read_text()

    program, window = open_window(shell, site, desktop, env=env)
    assert desktop.size(window) == size
    assert desktop.position(window) == where


def test_a_maximized_window_opens_maximized_and_gives_back_its_size(shell, site, desktop,
                                                                     window_manager):
    program, window = open_window(shell, site, desktop)
    desktop.request_maximized(window)
    assert wait_until(lambda: desktop.maximized(window))
    close(desktop, program, window)

    program, window = open_window(shell, site, desktop)
    assert wait_until(lambda: desktop.maximized(window))
    desktop.request_maximized(window, False)
    assert desktop.wait_size(window, lambda size: size == DEFAULT) == DEFAULT


# Remembered values the screen (3200 x 2000, no panels) cannot take as they are.
FITTED = [
    ("off_screen", "width=1000\nheight=700\nx=20000\ny=20000\n", (1000, 700)),
    ("below_the_minimum", "width=300\nheight=200\nx=10\ny=10\n", (800, 560)),
    ("larger_than_the_screen", "width=5000\nheight=4000\n", (3200, 2000)),
]


@pytest.mark.parametrize("name,keys,size", FITTED, ids=[f[0] for f in FITTED])
def test_a_remembered_window_is_put_onto_the_screen_at_least_at_its_minimum_size(
        shell, site, desktop, tmp_path, name, keys, size):
    state_file(tmp_path).parent.mkdir(parents=True)
    state_file(tmp_path).write_text("[Window]\n" + keys)
    program, window = open_window(shell, site, desktop)
    assert desktop.size(window) == size
    x, y = desktop.position(window)
    screen = desktop.display.screen()
    assert 0 <= x and x + size[0] <= screen.width_in_pixels
    assert 0 <= y and y + size[1] <= screen.height_in_pixels


def garbage(path):
    path.write_bytes(b"\x7fELF\x02\x01\x01\x00" * 64)


def huge(path):
    with open(path, "wb") as out:
        out.truncate(1 << 30)  # a gigabyte of holes, read as zeros


def link_to_zeros(path):
    os.symlink("/dev/zero", path)


def fifo(path):
    os.mkfifo(path)  # nobody writes: a plain open would wait for ever


def out_of_range(path):
    path.write_text("[Window]\nwidth=99999999999\nheight=800\n")


@pytest.mark.parametrize("make", [garbage, huge, link_to_zeros, fifo, out_of_range],
                         ids=lambda make: make.__name__)
def test_a_damaged_or_hostile_state_file_is_ignored_with_one_line(shell, site, desktop,
                                                                  tmp_path, make):
    path = state_file(tmp_path)
    path.parent.mkdir(parents=True)
    make(path)
    errors = tmp_path / "stderr.txt"
    program, window = open_window(shell, site, desktop, stderr_path=str(errors))
    assert desktop.size(window) == DEFAULT
    said = [line for line in errors.read_text().splitlines() if "window state" in line]
    assert len(said) == 1 and said[0].startswith(f"vellumcove: ignoring the window state in {path}")
    # On close the file is replaced with the window's state, never written through.
    close(desktop, program, window)
    assert not path.is_symlink() and path.is_file()
    assert path.read_text().count("width=1200") == 1
