"""The shell on Wayland: the unchanged binary under a headless sway (harness/wayland.py), given
the compositor's socket by absolute path in WAYLAND_DISPLAY. The window opens with the
application's app_id and title and shows the page; F5 reloads and Ctrl+F finds, with keys from a
keyboard; the save dialog and a permission prompt open over it and take their answers from the
keyboard; the page area holds its minimum size when the window is made smaller; at an output
scale of 2 the page has twice the pixels; closing the window ends the program with status 0.
Run by tests/e2e/wayland/run, inside tests/e2e/sandbox; screenshots go to the test's folder."""

import os
import time

import gi
import pytest

from harness.identity import APP_ID
from harness.processes import Program, profile_env
from harness.session_bus import session_bus  # noqa: F401 (fixture)
from harness.site import kind
from harness.waiting import wait_until
from harness.wayland import Sway

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

TITLE = "Vellumcove"


@pytest.fixture
def sway():
    compositor = Sway()
    yield compositor
    compositor.stop()


@pytest.fixture
def shell(sway, session_bus, tmp_path):
    """Starts the shell on sway's display: shell(env={...}) -> Program; ended after the test."""
    started = []

    def start(env=None):
        full_env = dict(os.environ)
        full_env.pop("DISPLAY", None)
        full_env.update(profile_env(str(tmp_path / "profile")))
        full_env.update(session_bus.env)
        # By absolute path: the name the shell must make reachable for the engine's sandbox.
        full_env.update(WAYLAND_DISPLAY=sway.socket, GDK_BACKEND="wayland", NO_AT_BRIDGE="1")
        full_env.update(env or {})
        program = Program([os.environ["VC_SHELL_BINARY"]], full_env,
                          stderr_path=str(tmp_path / "stderr.txt"))
        started.append(program)
        return program

    yield start
    for program in started:
        program.stop()


def wait_windows(sway, program, count=1, timeout=30):
    """The program's windows, once it has `count` of them."""
    found = []

    def shown():
        found[:] = sway.windows_of(program.pid)
        return len(found) >= count or not program.running()
    assert wait_until(shown, timeout), f"{len(found)} windows of the shell"
    assert program.running(), "the shell ended"
    return found


def main_window(sway, program):
    return next(w for w in wait_windows(sway, program) if w.get("app_id") == APP_ID)


def wait_gone(sway, program, node):
    assert wait_until(lambda: all(w["id"] != node["id"] for w in sway.windows_of(program.pid))), \
        f"window {node['name']!r} stayed open"


def close_and_wait(sway, program):
    sway.command(f"[pid={program.pid}] kill")
    return program.wait(timeout=30)


def colours(path):
    """The set of colours in a PNG, and its size."""
    pixbuf = GdkPixbuf.Pixbuf.new_from_file(path)
    data, stride = pixbuf.get_pixels(), pixbuf.get_rowstride()
    channels = pixbuf.get_n_channels()
    seen = {tuple(data[y * stride + x * channels:y * stride + x * channels + 3])
            for y in range(0, pixbuf.get_height(), 4) for x in range(0, pixbuf.get_width(), 4)}
    return seen, (pixbuf.get_width(), pixbuf.get_height())


@pytest.mark.parametrize("scale", [1, 2], ids=["scale-1x", "scale-2x"])
def test_window_shows_the_page_holds_its_minimum_and_closes_with_0(sway, shell, site, tmp_path,
                                                                   scale):
    if scale != 1:
        sway.command(f"output HEADLESS-1 scale {scale}")
    program = shell()
    page = site.wait_one(kind("load"), after=program.started, timeout=60)["body"]
    window = main_window(sway, program)
    assert (window["app_id"], window["name"]) == (APP_ID, TITLE)
    assert page["scale"] == scale

    # The page is drawn: the window's rectangle shows the page's white and its black heading.
    rect = window["rect"]
    shot = str(tmp_path / f"window-{scale}x.png")
    assert wait_until(lambda: sway.screenshot(shot, rect) or
                      {(255, 255, 255), (0, 0, 0)} <= colours(shot)[0], timeout=30), \
        f"the page is not drawn ({shot})"
    # The screenshot has the output's pixels: the scale times the logical size.
    assert colours(shot)[1] == (rect["width"] * scale, rect["height"] * scale)

    # Made smaller than its minimum, the window keeps a page area of 800 x 560.
    floated = time.monotonic()
    sway.command(f"[pid={program.pid}] floating enable")
    site.wait_one(kind("resize"), after=floated)
    resized = time.monotonic()
    sway.command(f"[pid={program.pid}] resize set 400 300")
    smallest = site.wait_one(lambda r: kind("resize")(r) and r["body"]["width"] <= 800,
                             after=resized)["body"]
    assert (smallest["width"], smallest["height"]) == (800, 560)
    assert wait_until(lambda: main_window(sway, program)["window_rect"]["width"] == 800)

    assert close_and_wait(sway, program) == 0


def test_f5_reloads_and_ctrl_f_finds_with_keys_from_the_keyboard(sway, shell, site):
    site.set_scenario("https://www.vellumcove.com/app/keys?mode=plain")
    program = shell()
    first = site.wait_one(kind("keys-load"), after=program.started, timeout=60)["body"]
    main_window(sway, program)
    keyboard = sway.input()

    pressed = time.monotonic()
    keyboard.key("F5")
    again = site.wait_one(kind("keys-load"), after=pressed)["body"]
    assert again["loads"] == first["loads"] + 1

    opened = time.monotonic()
    keyboard.key("ctrl+f")
    # The bar's field takes what is typed next; the page's selection follows the match.
    word = "pomegranate"
    found = {}

    def typed_and_found():
        keyboard.type(word)
        try:
            found["report"] = site.wait_one(
                lambda r: kind("keys-selection")(r) and r["body"]["text"].lower() == word,
                after=opened, timeout=5)
            return True
        except TimeoutError:
            keyboard.key(*["BackSpace"] * len(word))
            return False
    # The bar slides in; letters typed before its field has the focus go to the page, so the
    # word is typed again (after clearing it) until the search has found it.
    assert wait_until(typed_and_found, timeout=30), "Ctrl+F did not find the word"
    assert close_and_wait(sway, program) == 0


def dialog_of(sway, program, main, title):
    """The program's window of that title besides the main window, once it has one."""
    windows = wait_windows(sway, program, 2)
    named = [w for w in windows if w["name"] == title and w["id"] != main["id"]]
    assert named, [w["name"] for w in windows]
    return named[0]


def test_save_dialog_opens_and_saves_with_return(sway, shell, site, tmp_path):
    site.set_scenario("https://www.vellumcove.com/app/downloads?file=notes.txt")
    program = shell()
    site.wait_one(kind("downloads-page"), after=program.started, timeout=60)
    main = main_window(sway, program)
    keyboard = sway.input()
    save = dialog_of(sway, program, main, "Save File from https://www.vellumcove.com")
    sway.screenshot(str(tmp_path / "save-dialog.png"))
    keyboard.key("Return")
    wait_gone(sway, program, save)
    saved = tmp_path / "profile" / "home" / "Downloads" / "notes.txt"
    assert wait_until(lambda: saved.exists() and saved.stat().st_size > 0)
    assert close_and_wait(sway, program) == 0


def test_permission_prompt_opens_and_allows_with_alt_a(sway, shell, site, tmp_path):
    site.set_scenario("https://www.vellumcove.com/app/permissions.html?ask=location")
    program = shell()
    main = main_window(sway, program)
    keyboard = sway.input()
    prompt = dialog_of(sway, program, main, TITLE)
    assert prompt["app_id"] == APP_ID
    sway.screenshot(str(tmp_path / "permission-prompt.png"))
    # Allow takes no keys until the prompt has been on screen for a moment: the key is pressed
    # again until the page reports an answer.
    answer = site.act_until(lambda: keyboard.key("alt+a"), kind("answer"),
                            after=program.started)["body"]
    assert answer["result"] == "granted"
    wait_gone(sway, program, prompt)
    assert close_and_wait(sway, program) == 0
