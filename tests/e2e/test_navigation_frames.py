"""Frames keep their own rule while the window decides top-level navigations early: a frame that
navigates to a product-site page (by its own link, a form, or a link aimed at it by name) stays in
the page, and so do about:blank and srcdoc frames, while a link in a frame aimed at the top is
refused like any other top-level navigation.
Driven by real clicks on site/app/frames.html, whose frame shows site/pricing/links.html."""

import time

import pytest

from harness.site import kind
from test_navigation import module_page

HOME = "https://www.vellumcove.com/app/frames"


@pytest.fixture(scope="module")
def page(desktop, tmp_path_factory, opens):
    last_look = ("frame-top", "https://www.vellumcove.com/pricing?frame-top")
    with module_page(desktop, tmp_path_factory, opens, home=HOME, last_look=last_look) as shown:
        shown.site.wait_one(kind("links-load"))
        yield shown


@pytest.mark.parametrize("element, address", [
    ("frame-self", "https://www.vellumcove.com/pricing?frame-self"),
    ("named", "https://www.vellumcove.com/pricing?named"),
])
def test_a_frame_that_goes_on_to_a_product_site_page_stays_in_the_page(
        page, opens, element, address):
    since = time.monotonic()
    page.click(element)
    frame = page.site.wait_one(kind("pricing-load"), after=since)["body"]
    assert frame["top"] is False
    assert frame["href"] == address
    assert opens.new() == []
    page.assert_still_here()


def test_a_form_in_a_frame_posts_to_a_product_site_page_from_the_frame(page, opens):
    # The fixture answers the POST with an empty 404; what matters is that it was sent.
    address = "https://www.vellumcove.com/pricing/order?frame-post"
    page.click("frame-post")
    deadline = time.monotonic() + 10
    while not page.site.requested(address) and time.monotonic() < deadline:
        time.sleep(0.05)
    assert page.site.requested(address) == ["POST"]
    assert opens.new() == []
    page.assert_still_here()


def test_a_link_in_a_frame_aimed_at_the_top_is_refused(page, opens):
    page.click("frame-top")
    assert opens.wait(1) == ["https://www.vellumcove.com/pricing?frame-top"]
    page.assert_still_here()
    assert page.site.requested("https://www.vellumcove.com/pricing?frame-top") == []


@pytest.mark.parametrize("element, address", [
    ("srcdoc", "about:srcdoc"),
    ("blank", "about:blank"),
])
def test_a_frame_of_the_pages_own_making_still_loads(page, opens, element, address):
    since = time.monotonic()
    page.click(element)
    frame = page.site.wait_one(kind("local-frame"), after=since)["body"]
    assert frame["url"] == address
    assert frame["text"] == "inside"
    assert opens.new() == []
    page.assert_still_here()
