"""A refused navigation leaves the page exactly as it was: the page's loads in flight, and those
it starts in the same task, all complete, a stream it holds open keeps delivering, and focus,
scroll position and history stay as they were. Driven by
real clicks on site/app/inflight.html, which starts ten fetches, one slow fetch (the fixture
answers it after 1.5 s), the navigation and ten more fetches in one task, then reports."""

import time

import pytest

from harness.site import kind
from test_navigation import module_page

HOME = "https://www.vellumcove.com/app/inflight"


@pytest.fixture(scope="module")
def page(desktop, tmp_path_factory, opens):
    last_look = ("link", "https://www.vellumcove.com/pricing?inflight-link")
    with module_page(desktop, tmp_path_factory, opens, home=HOME, last_look=last_look) as shown:
        yield shown


@pytest.mark.parametrize("element, opened", [
    ("script", "https://www.vellumcove.com/pricing?inflight-script"),
    ("link", "https://www.vellumcove.com/pricing?inflight-link"),
    ("form-post", "https://www.vellumcove.com/pricing/order?inflight"),
])
def test_a_refused_navigation_keeps_every_load_of_the_page(page, opens, element, opened):
    since = time.monotonic()
    page.click(element)
    outcome = page.site.wait_one(kind("inflight"), after=since)["body"]
    assert outcome["name"] == element
    assert outcome["failed"] == []
    assert outcome["ok"] == 21
    assert outcome["streamOpen"] is True
    assert outcome["streamDelivered"] >= 2
    assert outcome["streamErrors"] == 0
    assert outcome["focused"] is True
    assert outcome["scrollTop"] == 120
    assert outcome["historyAdded"] == 0
    assert outcome["document"] == page.page["document"]
    assert opens.wait(1) == [opened]
    page.assert_still_here()
    assert page.site.requested(opened) == []


def test_a_top_level_blank_page_is_refused_and_the_page_stays(page, opens):
    since = time.monotonic()
    page.click("blank-top")
    page.site.wait_one(kind("blank-top-asked"), after=since)
    page.assert_still_here()
    assert opens.new() == []
