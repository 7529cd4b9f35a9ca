"""Pages of other hosts at the top of the window, in the real shell. One click into a frame of
another origin lets that frame put a look-alike page in the app's place with location.replace:
the window's history stays at one entry, so the engine lets that page call window.close(). The
window stays all the same (only the app's own pages may close it, and only past the same checks as
the user's close), and a thin bar above the page names its origin, with a button back to the app.
Driven by real clicks on site/app/other-hosts.html, whose frame is site/app/frame-lookalike.html
and whose look-alike is site/app/lookalike.html."""

import contextlib
import time
import urllib.parse

import pytest

from harness.screen import capture, wait_still
from harness.site import kind
from harness.waiting import wait_until
from test_navigation import NavPage

APP = "https://www.vellumcove.com/app/other-hosts"
LOOKALIKE = "https://www.elsewhere.test/app/lookalike?session-expired"
PLAIN_LOOKALIKE = "http://www.elsewhere.test/app/lookalike?plain"
REFUSED = "called window.close(); the window stays"
ADDRESSES = pytest.mark.parametrize("address", [LOOKALIKE, PLAIN_LOOKALIKE],
                                    ids=["https", "plain_http"])


@contextlib.contextmanager
def app_page(desktop, tmp_path, to=None, stderr_path=None):
    """The shell on the app's scenario page, whose frame leads to `to` if given."""
    home = APP + ("?to=" + urllib.parse.quote(to, safe="") if to else "")
    page = NavPage(desktop, tmp_path, home=home, stderr_path=stderr_path)
    try:
        yield page
    finally:
        page.program.stop()


def act(page, element, report):
    """Clicks element and returns the body of the report it makes."""
    since = time.monotonic()
    page.click(element)
    return page.site.wait_one(kind(report), after=since)["body"]


def to_lookalike(page):
    """One click into the frame, once it is on screen: the look-alike takes the app page's
    place, with the bar above it (NavPage finds where the page starts)."""
    page.site.wait_one(kind("frame-shown"), after=page.program.started)
    since = time.monotonic()
    page.click("frame")
    page.wait_page(after=since)
    assert page.site.wait_one(kind("lookalike-load"), after=since)["body"]["history"] == 1


def assert_still_here(page):
    """The page that shows still answers a click, in the one window of a running shell."""
    assert [w.id for w in page.desktop.windows_of(page.program.pid)] == [page.window.id], \
        "the window is gone"
    page.assert_still_here()
    assert page.program.running()


@ADDRESSES
def test_a_page_of_another_host_cannot_end_the_window(desktop, tmp_path, address):
    stderr = tmp_path / "stderr"
    with app_page(desktop, tmp_path, to=address, stderr_path=str(stderr)) as page:
        to_lookalike(page)
        act(page, "close", "close-returned")
        assert_still_here(page)
        # Again: the page gets nowhere by insisting, and stderr hears of it once.
        act(page, "close", "close-returned")
        assert_still_here(page)
    said = [line for line in stderr.read_text().splitlines() if REFUSED in line]
    assert len(said) == 1, said


def wait_full_height(page, after):
    """Waits until the shown page has the whole window: no bar above it."""
    window_height = page.desktop.size(page.window)[1]
    document, scale = page.page["document"], page.page["scale"]
    page.site.wait_one(lambda r: (kind("nav-load")(r) or kind("nav-resize")(r))
                       and r["body"]["document"] == document
                       and round(r["body"]["height"] * scale) == window_height, after=after)


@ADDRESSES
def test_the_origin_bar_shows_over_another_hosts_page_and_leads_back_to_the_app(
        desktop, tmp_path, address):
    with app_page(desktop, tmp_path, to=address) as page:
        started = page.program.started
        wait_full_height(page, started)
        to_lookalike(page)
        # The page has less of the window than the app page had: the bar sits above it.
        assert 0 < page.top < 100
        # For a person to look at: the origin, and for plain http the note that the connection
        # is not secure (the texts themselves are origin_bar_test.cpp's business).
        wait_still(desktop, page.window)
        name = "https" if address == LOOKALIKE else "plain-http"
        capture(desktop, page.window).save_png(f"/tmp/vc-origin-bar-{name}.png")

        # The bar's button comes first in it, where browsers put the way back; a real click.
        since = time.monotonic()
        desktop.click(page.window, 40, page.top // 2)
        back = page.site.wait_one(kind("load"), after=since)["body"]
        assert back["href"] == "https://www.vellumcove.com/app"
        # The app page goes on to the scenario page, as at the start, with the whole window.
        page.wait_page(after=since)
        assert page.page["href"].startswith(APP)
        wait_full_height(page, since)
        assert_still_here(page)


def question(page):
    """The leave question: the shell's second window."""
    windows = page.desktop.wait_windows(page.program.pid, 2)
    others = [w for w in windows if w.id != page.window.id]
    assert others, "no question appeared"
    return others[0]


def windows_left(page, keep, timeout=15):
    """The shell's windows once no more than `keep` are left (or `timeout` has passed)."""
    wait_until(lambda: len(page.desktop.windows_of(page.program.pid)) <= keep, timeout)
    return [w.id for w in page.desktop.windows_of(page.program.pid)]


@pytest.mark.parametrize("keys, closes", [("Escape", False), ("Return", True)],
                         ids=["stay", "leave"])
def test_the_app_pages_own_close_asks_once_before_unsaved_input_is_lost(
        desktop, tmp_path, keys, closes):
    with app_page(desktop, tmp_path) as page:
        page.click("draft")
        typed = time.monotonic()
        desktop.type(page.window, "unsaved")
        page.site.wait_one(lambda r: kind("draft-input")(r)
                           and r["body"]["text"] == "unsaved", after=typed)
        page.click("close")
        asked = question(page)
        assert desktop.title(asked)[0] == "Vellumcove"
        desktop.focus(asked)
        desktop.xdotool("key", keys)
        if closes:
            # Leave ends the shell: one question, not a second one for the same close.
            assert page.program.wait(timeout=20) == 0
            return
        assert windows_left(page, 1) == [page.window.id]
        assert_still_here(page)


def test_the_app_pages_own_close_without_unsaved_input_closes_the_window(desktop, tmp_path):
    with app_page(desktop, tmp_path) as page:
        page.click("close")
        assert page.program.wait(timeout=20) == 0
