"""The navigation and new-window policies in the real web view, driven by real clicks (X input)
on the scenario page site/app/nav.html, with the sandbox's recording default handler standing in
for the user's browser. One shell serves every case; cases that leave the page come back to it."""

import os
import time

import pytest

from harness.processes import Program, profile_env
from harness.site import FixtureSite, kind

HOME = "https://www.vellumcove.com/app/nav"
# How long to keep watching for an open that must not happen (GIO launches asynchronously).
QUIET = 1.5


class NavPage:
    """The shell, its window and the scenario page it currently shows."""

    def __init__(self, desktop, tmp_path):
        self.desktop = desktop
        self.site = FixtureSite()
        self.site.reset()
        self.site.set_scenario(HOME)
        env = dict(os.environ)
        env.pop("WAYLAND_DISPLAY", None)
        env.update(profile_env(str(tmp_path / "profile")))
        env.update(DISPLAY=desktop.name, GDK_BACKEND="x11")
        self.program = Program([os.environ["VC_SHELL_BINARY"]], env)
        self.window = desktop.wait_window(self.program.pid)
        self.page = self.wait_page(after=self.program.started)

    def wait_page(self, after):
        self.page = self.site.wait_one(kind("nav-load"), after=after)["body"]
        return self.page

    def click(self, element):
        x, y = self.page["rects"][element]
        self.desktop.click(self.window, x, y)

    def assert_still_here(self):
        """The same document still shows: it answers a click on its "alive" button."""
        since = time.monotonic()
        self.click("alive")
        alive = self.site.wait_one(kind("alive"), after=since, timeout=10)["body"]
        assert alive["document"] == self.page["document"]
        assert alive["href"] == self.page["href"]


@pytest.fixture(scope="module")
def nav(desktop, tmp_path_factory):
    page = NavPage(desktop, tmp_path_factory.mktemp("nav"))
    yield page
    page.program.stop()


def wait_opened(open_log, count, timeout=10):
    deadline = time.monotonic() + timeout
    while len(open_log()) < count and time.monotonic() < deadline:
        time.sleep(0.05)
    time.sleep(QUIET)  # and no more than that
    return open_log()


@pytest.mark.parametrize("element, opened", [
    ("pricing", "https://www.vellumcove.com/pricing"),
    # The parser lower-cases the host; the address is handed on in serialised form.
    ("upper-case-host", "https://www.vellumcove.com/pricing?upper"),
    # A port does not make the host another one.
    ("port", "https://www.vellumcove.com:8443/pricing"),
    ("apex-root", "https://vellumcove.com/"),
    ("script-navigation", "https://www.vellumcove.com/pricing?script"),
    # New-window requests go to the browser whatever the address, app paths included.
    ("blank-target", "https://www.vellumcove.com/app/x?blank"),
    ("window-open", "https://www.vellumcove.com/pricing?opened"),
])
def test_refused_navigations_and_new_windows_open_one_address_in_the_browser(
        nav, open_log, element, opened):
    nav.click(element)
    assert wait_opened(open_log, 1) == [opened]
    nav.assert_still_here()
    assert len(nav.desktop.windows_of(nav.program.pid)) == 1


def test_other_schemes_open_nothing_and_leave_the_page_in_place(nav, open_log):
    nav.click("mailto")
    assert wait_opened(open_log, 1, timeout=0) == []
    nav.assert_still_here()


def test_a_frame_of_a_product_site_page_stays_in_the_page(nav, open_log):
    since = time.monotonic()
    nav.click("add-frame")
    frame = nav.site.wait_one(kind("pricing-load"), after=since)["body"]
    assert frame["top"] is False
    assert frame["href"] == "https://www.vellumcove.com/pricing?frame"
    assert wait_opened(open_log, 1, timeout=0) == []
    nav.assert_still_here()


@pytest.mark.parametrize("element, address", [
    ("app-path", "https://www.vellumcove.com/app/nav?second"),
    ("other-host", "https://www.elsewhere.test/app/nav"),
])
def test_app_paths_and_other_hosts_stay_in_the_window(nav, open_log, element, address):
    since = time.monotonic()
    nav.click(element)
    assert nav.wait_page(after=since)["href"] == address
    assert open_log() == []
    # Back to the scenario page for the next case (an allowed navigation too).
    since = time.monotonic()
    nav.click("home")
    assert nav.wait_page(after=since)["href"] == HOME
    assert wait_opened(open_log, 1, timeout=0) == []
