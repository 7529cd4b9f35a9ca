"""The shell's keys, mouse buttons and wheel in the real web view, pressed as real X input:
reload (F5, Ctrl+R, and with Shift past the cache), back and forward (Alt+arrows, mouse buttons 8
and 9), zoom (Ctrl+plus/minus/0, Ctrl+wheel), the find bar (Ctrl+F, Enter, Escape) and the print
dialog (Ctrl+P). A page that calls preventDefault() on a key keeps it. The scenario page is
site/app/keys.html."""

import time

import pytest

from harness.screen import capture
from harness.site import kind
from harness.waiting import wait_until

PAGE = "https://www.vellumcove.com/app/keys?mode="


def start(shell, site, desktop, mode):
    site.set_scenario(PAGE + mode)
    program = shell()
    first = site.wait_one(kind("keys-load"), after=program.started)["body"]
    window = desktop.wait_window(program.pid)
    return program, window, first


def next_load(site, after, predicate=lambda body: True, timeout=30):
    return site.wait_one(lambda r: kind("keys-load")(r) and predicate(r["body"]),
                         after=after, timeout=timeout)["body"]


RELOAD_KEYS = [
    # (name, keys as xdotool names them)
    ("f5", "F5"),
    ("ctrl_r", "ctrl+r"),
    ("shift_f5_past_the_cache", "shift+F5"),
    ("ctrl_shift_r_past_the_cache", "ctrl+shift+r"),
]


@pytest.mark.parametrize("keys", [k[1] for k in RELOAD_KEYS], ids=[k[0] for k in RELOAD_KEYS])
def test_reload_keys_reload_the_page(shell, site, desktop, keys):
    program, window, first = start(shell, site, desktop, "plain")
    assert first["loads"] == 1
    pressed = time.monotonic()
    desktop.key(window, keys)
    load = next_load(site, pressed)
    assert (load["loads"], load["type"]) == (2, "reload")


def test_a_key_the_page_prevents_stays_with_the_page(shell, site, desktop):
    program, window, _ = start(shell, site, desktop, "prevent")
    pressed = time.monotonic()
    desktop.key(window, "F5")
    seen = site.wait_one(lambda r: kind("keys-keydown")(r) and r["body"]["key"] == "F5",
                         after=pressed)["body"]
    assert seen["prevented"] and seen["loads"] == 1
    # Ctrl+R is not prevented: it reloads, and the reloaded page is the second load, so F5 did
    # not reload before it.
    desktop.key(window, "ctrl+r")
    load = next_load(site, pressed)
    assert (load["loads"], load["type"]) == (2, "reload")


HISTORY_INPUT = [
    # (name, how to go back, how to go forward)
    ("alt_arrows", ("key", "alt+Left"), ("key", "alt+Right")),
    ("mouse_buttons_8_9", ("button", 8), ("button", 9)),
]


@pytest.mark.parametrize("back,forward", [h[1:] for h in HISTORY_INPUT],
                         ids=[h[0] for h in HISTORY_INPUT])
def test_back_and_forward(shell, site, desktop, back, forward):
    program, window, first = start(shell, site, desktop, "history")
    assert first["step"] == "1"
    next_load(site, program.started, lambda body: body["step"] == "2")

    def go(how):
        # The page reports its load straight to the site, which can be before the shell has heard
        # from the engine that the page changed. A press in between finds no page to go to and
        # does nothing, so it is made again (there is only one page to go to either way).
        went = time.monotonic()
        for _ in range(3):
            if how[0] == "key":
                desktop.key(window, how[1])
            else:
                desktop.click(window, 400, 400, button=how[1])
            try:
                return next_load(site, went, timeout=5)
            except TimeoutError:
                pass
        return next_load(site, went)

    assert go(back)["step"] == "1"
    assert go(forward)["step"] == "2"


def test_zoom_keys_and_ctrl_wheel_zoom_the_page_for_the_session(shell, site, desktop):
    program, window, first = start(shell, site, desktop, "plain")
    base = first["width"]

    def width_after(*keys):
        pressed = time.monotonic()
        desktop.key(window, *keys)
        return site.wait_one(kind("keys-resize"), after=pressed)["body"]["width"]

    # The page's width in CSS pixels shrinks as the zoom level grows.
    assert abs(width_after("ctrl+plus") - base / 1.1) <= 1
    assert width_after("ctrl+minus") == base
    assert abs(width_after("ctrl+minus") - base / 0.9) <= 1
    assert width_after("ctrl+0") == base

    pressed = time.monotonic()
    desktop.focus(window)
    desktop.click(window, 400, 400, button=4, holding="ctrl")
    width = site.wait_one(kind("keys-resize"), after=pressed)["body"]["width"]
    assert abs(width - base / 1.1) <= 1

    # The level holds for the next page of the session.
    went = time.monotonic()
    desktop.key(window, "F5")
    assert abs(next_load(site, went)["width"] - base / 1.1) <= 1


def bar_strip(image):
    """The pixels of the strip at the bottom of the window where the find bar slides in."""
    return [image.pixel(x, y) for y in range(image.height - 36, image.height - 4, 4)
            for x in range(8, 360, 8)]


def wait_bar_shown(desktop, window, before, timeout=15):
    """Waits until the bottom strip of the window, where the find bar slides in, differs from the
    image `before` and has stopped changing (the bar is in place)."""
    corner = bar_strip
    deadline = time.monotonic() + timeout
    shown, last = corner(before), corner(before)
    while shown == corner(before) or shown != last:
        if time.monotonic() > deadline:
            raise TimeoutError("the find bar did not appear")
        time.sleep(0.1)
        last, shown = shown, corner(capture(desktop, window))


def bar_corner_is_the_page(desktop, window):
    """True when the strip the find bar took shows the page's white again."""
    return all(pixel == (255, 255, 255) for pixel in bar_strip(capture(desktop, window)))


FIND_OPENINGS = [
    # (word, whether another program takes the PRIMARY selection once the bar is open, before
    # the word is typed; otherwise it is typed at once after Ctrl+F). Every opening after the
    # first finds the last search selected in the field, so that typing replaces it. The view
    # takes the PRIMARY selection when the page's selection changes as the keyboard leaves it,
    # and a text field loses its own selection then: the last row makes that happen for sure.
    ("pomegranate", False),
    ("scenario", False),
    ("pomegranate", False),
    ("scenario", True),
]


def test_find_bar_finds_what_is_typed_at_every_opening_and_escape_gives_the_keys_back(
        shell, site, desktop):
    program, window, _ = start(shell, site, desktop, "plain")
    for opening, (word, primary_taken) in enumerate(FIND_OPENINGS, 1):
        before = capture(desktop, window)
        opened = time.monotonic()
        desktop.key(window, "ctrl+f")
        if primary_taken:
            wait_bar_shown(desktop, window, before)
            desktop.take_primary_selection()
        desktop.type(window, word)
        # The search runs as the text is typed; the page's selection follows the match.
        site.wait_one(lambda r: kind("keys-selection")(r) and r["body"]["text"].lower() == word,
                      after=opened, timeout=10)
        # While the bar is open, typing goes into its field, not to the page.
        typed = [r["body"]["key"] for r in site.received
                 if kind("keys-keydown")(r) and r["time"] > opened]
        assert not set(word) & set(typed), f"opening {opening}"
        if opening == 1:
            desktop.key(window, "Return")  # the next match: the same one, round the page
            capture(desktop, window).save_png("/tmp/vc-find-bar.png")

        closed = time.monotonic()
        desktop.key(window, "Escape", "q")
        seen = site.wait_one(lambda r: kind("keys-keydown")(r) and r["body"]["key"] == "q",
                             after=closed)["body"]
        assert seen["loads"] == 1
        # Where the bar was, the page shows again once the bar has slid away.
        assert wait_until(lambda: bar_corner_is_the_page(desktop, window), timeout=5), \
            f"opening {opening}: the find bar's place was not drawn again"


def test_the_open_find_bar_covers_none_of_the_page(shell, site, desktop):
    # The bar takes a strip of its own under the page, as browsers' find bars do: the page is
    # shorter while it is open, and its own controls, wherever they sit, still take clicks.
    program, window, first = start(shell, site, desktop, "plain")
    before = capture(desktop, window)
    opened = time.monotonic()
    desktop.key(window, "ctrl+f")
    wait_bar_shown(desktop, window, before)
    shorter = site.wait_one(kind("keys-resize"), after=opened)["body"]
    assert shorter["width"] == first["width"] and shorter["height"] < first["height"]
    for x, y in [(first["width"] - 10, 10), (10, shorter["height"] - 5)]:
        clicked = time.monotonic()
        desktop.click(window, x, y)
        seen = site.wait_one(kind("keys-mousedown"), after=clicked)["body"]
        assert (seen["x"], seen["y"]) == (x, y)


def test_ctrl_p_opens_the_print_dialog(shell, site, desktop):
    program, window, _ = start(shell, site, desktop, "plain")
    desktop.key(window, "ctrl+p")
    windows = desktop.wait_windows(program.pid, 2)
    assert len(windows) == 2
    dialog = next(w for w in windows if w.id != window.id)
    desktop.key(dialog, "Escape")
    deadline = time.monotonic() + 15
    while len(desktop.windows_of(program.pid)) != 1 and time.monotonic() < deadline:
        time.sleep(0.1)
    assert len(desktop.windows_of(program.pid)) == 1
    assert program.running()
