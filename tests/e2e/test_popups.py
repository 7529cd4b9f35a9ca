"""Blank popups in the real web view: a page that opens a window with no address, about:blank or
only a name, inside a real click, and then points it somewhere gets a window object. The address
goes to the browser once, or, when the server sends an attachment, becomes a download in the shell
with its save dialog; the popup then closes, and one left blank closes by itself. No second window
is ever shown. Driven by real clicks on site/app/popups.html."""

import time

import pytest

from harness.session_bus import session_bus  # noqa: F401 (a fixture)
from harness.site import kind
from harness.waiting import wait_until
from test_downloads import SAVE_APP, User, downloads_folder, site_file
from test_navigation import module_page

PAGE = "https://www.vellumcove.com/app/popups"


@pytest.fixture(scope="module")
def page(desktop, tmp_path_factory, opens):
    with module_page(desktop, tmp_path_factory, opens, home=PAGE) as shown:
        yield shown


def popup_report(site, report_kind, name, after, timeout=30):
    return site.wait_one(lambda r: kind(report_kind)(r) and r["body"]["name"] == name,
                         after=after, timeout=timeout)["body"]


@pytest.mark.parametrize("element, address", [
    ("open-then-location", "https://www.vellumcove.com/pricing?popup-location"),
    ("blank-then-href", "https://www.vellumcove.com/pricing?popup-href"),
    # The browser gets the address; the form's data stays behind, as for any refused POST.
    ("named-then-form", "https://www.vellumcove.com/pricing/order?popup-form"),
])
def test_a_blank_popup_pointed_at_a_page_sends_it_to_the_browser_once(
        page, desktop, opens, element, address):
    since = time.monotonic()
    page.click(element)
    assert popup_report(page.site, "popup-opened", element, since)["got"] is True
    assert opens.wait(1) == [address]
    popup_report(page.site, "popup-closed", element, since)
    assert [w.id for w in desktop.windows_of(page.program.pid)] == [page.window.id]
    page.assert_still_here()


def test_a_popup_left_blank_closes_by_itself(page, desktop, opens):
    since = time.monotonic()
    page.click("left-blank")
    assert popup_report(page.site, "popup-opened", "left-blank", since)["got"] is True
    popup_report(page.site, "popup-closed", "left-blank", since)
    assert opens.new() == []
    assert [w.id for w in desktop.windows_of(page.program.pid)] == [page.window.id]


def test_an_export_into_a_blank_popup_is_saved_in_the_shell(
        shell, site, desktop, window_manager, session_bus, tmp_path, opens):
    # The browser has none of the app's cookies: the attachment is downloaded here, where the user
    # is signed in, and asks where to save it like every download.
    site.set_scenario(PAGE)
    program = shell(env=session_bus.env)
    rects = site.wait_one(kind("nav-load"), after=program.started, timeout=60)["body"]["rects"]
    user = User(desktop, program)
    since = time.monotonic()
    desktop.click(user.main, *rects["export"])
    assert popup_report(site, "popup-opened", "export", since)["got"] is True
    dialog = user.wait_dialog(SAVE_APP)
    user.press(dialog, "Return")
    user.wait_gone(dialog)
    saved = downloads_folder(tmp_path) / "notes.txt"
    assert wait_until(lambda: saved.exists() and saved.read_text() == site_file("notes.txt"))
    popup_report(site, "popup-closed", "export", since)
    assert opens.new() == []
