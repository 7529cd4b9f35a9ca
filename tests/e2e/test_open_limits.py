"""Pages that flood the user's browser with opens, in the real shell: script navigations of the
app page to a product-site page, the same from a frame of another origin (which the window takes
for the top level's), and window.open called over and over inside one real click. A press of a key
or button opens the browser once; with no press, a small burst gets through; the rest are dropped,
and each run of drops is said once on stderr. Driven on site/app/floods.html."""

import time

import pytest

from harness.site import kind
from test_navigation import LAST_LOOK, NavPage

FLOODS = "https://www.vellumcove.com/app/floods"
SAID = "asked to open the browser again"
# The window's bound without a press: this many opens in any stretch of this many seconds.
BURST, BURST_SECONDS = 2, 10.0


def judged(report):
    """The flood's end: the load of the frame the page adds once every navigation of its flood
    has been judged, or (were the frame's navigations taken for a frame's) the frame's own
    navigation to the product-site page."""
    body = report["body"]
    return (isinstance(body, dict) and body.get("kind") == "pricing-load"
            and ("drained" in body["href"] or "frame-flood" in body["href"]))


@pytest.mark.parametrize("mode, press", [
    ("navigations", None),
    ("frame", None),
    ("none", "window-open-flood"),
])
def test_a_flood_reaches_the_browser_once_per_press_or_in_a_small_burst(
        desktop, tmp_path, opens, mode, press):
    stderr = tmp_path / "stderr"
    since = time.monotonic()  # a flood without a press starts as the page loads
    page = NavPage(desktop, tmp_path, home=f"{FLOODS}?flood={mode}", stderr_path=str(stderr))
    try:
        if press:
            page.click(press)
        started = page.site.wait_one(kind("flood-start"), after=since)["time"]
        ended = page.site.wait_one(judged, after=since, timeout=60)["time"]
        flooded = opens.new()
        if press:
            bursts, most = 1, 1
        else:
            bursts = 1 + int((ended - started) // BURST_SECONDS)
            most = BURST * bursts
        assert len(flooded) <= most, f"{len(flooded)} opens in {ended - started:.1f} s: {flooded}"
        # A click after the flood still opens its link, and nothing of the flood comes late.
        assert opens.late(lambda: page.click(LAST_LOOK[0]), LAST_LOOK[1]) == []
    finally:
        page.program.stop()
    said = [line for line in stderr.read_text().splitlines() if SAID in line]
    assert 1 <= len(said) <= bursts, said
