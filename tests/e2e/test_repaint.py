"""What the window shows after another window has passed over it, on a desktop without a
compositor (openbox, as many lightweight desktops are): every area the other window uncovered is
drawn again as it was, and not left with the window's background until the page next draws.

The page (site/app/repaint.html) is still, with no text field and so no caret, and reports once
its first frame is drawn. The other window is another X client's plain window
(harness/xdisplay.py PassingWindow); the test compares screenshots of the shell's window, taken
from the X server, before and after. The engine drew a part of the view wrongly, mirrored about
the view's middle, so the rows lie above the middle, across it and below it."""

import pytest

from harness.screen import capture, wait_colour
from harness.screenshot import screenshot_path
from harness.site import kind
from harness.waiting import wait_until
from harness.xdisplay import PassingWindow

PAGE = "https://www.vellumcove.com/app/repaint"
LAST_BAND = (0x2C, 0x9D, 0x5A)  # the page's lowest band: drawn, the whole first frame is

# name, the shell's environment, and where the other window passes: a list of places
# (left, top, width, height) as fractions of the shell's window, shown in turn, then taken away.
CASES = [
    ("over_the_upper_half", {}, [(0.15, 0.1, 0.4, 0.3)]),
    ("across_the_middle", {}, [(0.3, 0.35, 0.4, 0.45)]),
    ("over_the_bottom_edge", {}, [(0.05, 0.8, 0.3, 0.2)]),
    # A window dragged across: each step uncovers a strip beside it.
    ("dragged_across", {}, [(0.05 * step, 0.15, 0.3, 0.3) for step in range(15)]),
    ("across_the_middle_at_2x", {"GDK_SCALE": "2"}, [(0.3, 0.35, 0.4, 0.45)]),
]


def differences(before, after):
    """How many pixels differ, and the box (left, top, right, bottom) around them."""
    xs, ys = [], []
    for i in range(0, len(before.rgb), 3):
        if before.rgb[i:i + 3] != after.rgb[i:i + 3]:
            xs.append(i // 3 % before.width)
            ys.append(i // 3 // before.width)
    return len(xs), (min(xs), min(ys), max(xs), max(ys)) if xs else None


@pytest.mark.parametrize("env, places", [case[1:] for case in CASES],
                         ids=[case[0] for case in CASES])
def test_what_another_window_uncovers_is_drawn_again(shell, site, desktop, window_manager,
                                                     tmp_path, request, env, places):
    site.set_scenario(PAGE)
    program = shell(env=env)
    site.wait_one(kind("repaint-load"), after=program.started)
    window = desktop.wait_window(program.pid)
    wait_colour(desktop, window, LAST_BAND)
    before = capture(desktop, window)

    width, height = desktop.size(window)
    left, top = desktop.position(window)

    def on_screen(place):
        x, y, w, h = place
        return left + round(x * width), top + round(y * height), round(w * width), round(h * height)

    passing = PassingWindow(desktop.name, *on_screen(places[0]))
    try:
        passing.show()
        for place in places[1:]:
            passing.move(*on_screen(place)[:2])
        passing.hide()
    finally:
        passing.close()

    # The engine's frame is there already: nothing the page does is awaited, only the window's
    # own redraw of what was uncovered.
    redrawn = wait_until(lambda: capture(desktop, window).rgb == before.rgb, timeout=10)
    if not redrawn:
        after = capture(desktop, window)
        name = request.node.callspec.id
        before.save_png(screenshot_path(tmp_path, f"repaint-{name}-before.png"))
        after.save_png(screenshot_path(tmp_path, f"repaint-{name}-after.png"))
        count, box = differences(before, after)
        pytest.fail(f"{count} pixels differ from before the other window passed, within {box} "
                    f"(screenshots: {screenshot_path(tmp_path, f'repaint-{name}-*.png')})")
