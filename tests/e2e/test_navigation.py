"""The navigation and new-window policies in the real web view, driven by real clicks (X input)
on the scenario page site/app/nav.html, with the sandbox's recording default handler standing in
for the user's browser. One shell serves every case; cases that leave the page come back to it.
The fixture server's request log shows that a refused top-level navigation is stopped before its
request leaves the web view, at whichever redirect hop the address turns into a refused one."""

import contextlib
import os
import shutil
import signal
import time
import urllib.parse

import pytest

from harness.processes import Program, profile_env
from harness.site import FixtureSite, kind

HOME = "https://www.vellumcove.com/app/nav"
PRODUCT_HOSTS = ("www.vellumcove.com", "vellumcove.com")
# The element a module's last look clicks, and the address it opens (harness/opens.py).
LAST_LOOK = ("pricing", "https://www.vellumcove.com/pricing")


class NavPage:
    """The shell, its window and the scenario page it currently shows."""

    def __init__(self, desktop, tmp_path, binary=None, stderr_path=None, home=HOME):
        self.desktop = desktop
        self.site = FixtureSite()
        self.site.reset()
        self.site.set_scenario(home)
        env = dict(os.environ)
        env.pop("WAYLAND_DISPLAY", None)
        env.update(profile_env(str(tmp_path / "profile")))
        env.update(DISPLAY=desktop.name, GDK_BACKEND="x11")
        # No accessibility bridge, as for the shell fixture's starts (conftest.py): where no
        # accessibility bus answers, its leak would be reported at every clean exit.
        env["NO_AT_BRIDGE"] = "1"
        self.program = Program([binary or os.environ["VC_SHELL_BINARY"]], env,
                               stderr_path=stderr_path)
        self.window = desktop.wait_window(self.program.pid)
        self.page = self.wait_page(after=self.program.started)

    def wait_page(self, after, timeout=30):
        self.page = self.site.wait_one(kind("nav-load"), after=after, timeout=timeout)["body"]
        # Where the page starts in the window: below the origin bar over pages that are not the
        # product's over https (test_other_hosts.py), once the page has made room for it.
        self.top = 0
        address = urllib.parse.urlsplit(self.page["href"])
        if address.scheme != "https" or address.hostname not in PRODUCT_HOSTS:
            window_height = self.desktop.size(self.window)[1]
            document, scale = self.page["document"], self.page["scale"]

            def below_bar(report):
                body = report["body"]
                return (kind("nav-load")(report) or kind("nav-resize")(report)) and \
                    body["document"] == document and body["height"] * scale < window_height
            height = self.site.wait_one(below_bar, after=after, timeout=timeout)["body"]["height"]
            self.top = window_height - round(height * scale)
        return self.page

    def click(self, element):
        x, y = self.page["rects"][element]
        self.desktop.click(self.window, x, y + self.top)

    def assert_still_here(self):
        """The same document still shows: it answers a click on its "alive" button."""
        since = time.monotonic()
        self.click("alive")
        alive = self.site.wait_one(kind("alive"), after=since, timeout=10)["body"]
        assert alive["document"] == self.page["document"]
        assert alive["href"] == self.page["href"]


@contextlib.contextmanager
def module_page(desktop, tmp_path_factory, opens, home=HOME, last_look=LAST_LOOK):
    """A module fixture's shell on `home`. At the module's end comes its last look at the open
    log, a click on the element of `last_look` while the shell still runs (a test that ended it
    looks itself), then the shell is stopped."""
    page = NavPage(desktop, tmp_path_factory.mktemp("nav"), home=home)
    try:
        yield page
        element, address = last_look
        late = (opens.late(lambda: page.click(element), address) if page.program.running()
                else opens.new())
    finally:
        page.program.stop()
    assert late == [], "opened after its test had what it expected"


@pytest.fixture(scope="module")
def nav(desktop, tmp_path_factory, opens):
    with module_page(desktop, tmp_path_factory, opens) as page:
        yield page


@pytest.mark.parametrize("element, opened", [
    ("pricing", "https://www.vellumcove.com/pricing"),
    ("form-get", "https://www.vellumcove.com/pricing/search?q=plans"),
    # The browser gets the address only; the form data stays behind, and the server never
    # carries out the POST.
    ("form-post", "https://www.vellumcove.com/pricing/order"),
    ("plain-http", "http://www.vellumcove.com/pricing?plain"),
    # A product path outside the app is refused at the first hop, though it would redirect into
    # the app.
    ("redirect-to-app",
     "https://www.vellumcove.com/go?redirect-to=%2Fapp%2Fnav%3Ffrom-go"),
    ("script-navigation", "https://www.vellumcove.com/pricing?script"),
    # New-window requests go to the browser whatever the address, app paths included.
    ("blank-target", "https://www.vellumcove.com/app/x?blank"),
    ("window-open", "https://www.vellumcove.com/pricing?opened"),
])
def test_refused_navigations_and_new_windows_open_one_address_in_the_browser(
        nav, opens, element, opened):
    nav.click(element)
    assert opens.wait(1) == [opened]
    nav.assert_still_here()
    assert len(nav.desktop.windows_of(nav.program.pid)) == 1
    assert nav.site.requested(opened) == []


def test_a_redirect_to_a_refused_address_is_stopped_at_that_hop(nav, opens):
    hop = ("https://www.vellumcove.com/app/hop"
           "?redirect-to=https%3A%2F%2Fwww.vellumcove.com%2Fpricing%3Fredirected")
    nav.click("redirect-to-pricing")
    assert opens.wait(1) == ["https://www.vellumcove.com/pricing?redirected"]
    nav.assert_still_here()
    assert nav.site.requested(hop) == ["GET"]
    assert nav.site.requested("https://www.vellumcove.com/pricing?redirected") == []


def test_other_schemes_open_nothing_and_leave_the_page_in_place(nav, opens):
    nav.click("mailto")
    assert opens.new() == []
    nav.assert_still_here()


@pytest.mark.parametrize("refuse_first, add_frame, address", [
    (None, "add-frame", "https://www.vellumcove.com/pricing?frame"),
    # After a refusal the engine's page goes on naming the refused address until the next
    # navigation; a frame of that very address is still a frame.
    ("pricing-again", "frame-pricing-again", "https://www.vellumcove.com/pricing?again"),
])
def test_a_frame_of_a_product_site_page_stays_in_the_page(
        nav, opens, refuse_first, add_frame, address):
    if refuse_first:
        nav.click(refuse_first)
        assert opens.wait(1) == [address]
    since = time.monotonic()
    nav.click(add_frame)
    frame = nav.site.wait_one(kind("pricing-load"), after=since)["body"]
    assert frame["top"] is False
    assert frame["href"] == address
    assert opens.new() == []
    nav.assert_still_here()


def test_a_page_may_fetch_a_product_site_page(nav, opens):
    since = time.monotonic()
    nav.click("fetch-pricing")
    assert nav.site.wait_one(kind("fetched"), after=since)["body"]["status"] == 200
    assert nav.site.requested("https://www.vellumcove.com/pricing?fetched") == ["GET"]
    assert opens.new() == []
    nav.assert_still_here()


def test_a_reload_stays_in_the_window(nav, opens):
    since = time.monotonic()
    nav.click("reload")
    assert nav.wait_page(after=since)["href"] == HOME
    assert opens.new() == []


@pytest.mark.parametrize("element", ["blank-forged", "blank-busy"])
def test_a_blank_document_that_got_past_the_decision_is_left_for_the_app_page(
        nav, opens, element):
    # The page can mislead or withhold its word on whose navigation it is; the blank document
    # commits, and the window goes back to the app page (kept by the engine, or loaded again),
    # which answers clicks.
    since = time.monotonic()
    nav.click(element)
    alive = None
    deadline = time.monotonic() + 20
    while alive is None and time.monotonic() < deadline:
        try:
            nav.wait_page(after=since, timeout=2)  # loaded again: its own document now
        except TimeoutError:
            pass
        clicked = time.monotonic()
        nav.click("alive")
        try:
            alive = nav.site.wait_one(kind("alive"), after=clicked, timeout=2)["body"]
        except TimeoutError:
            pass
    assert alive is not None, "the window did not come back to the app page"
    assert alive["href"] == HOME
    assert alive["document"] == nav.page["document"]
    assert opens.new() == []


@pytest.mark.parametrize("element, address", [
    ("app-path", "https://www.vellumcove.com/app/nav?second"),
    ("other-host", "https://www.elsewhere.test/app/nav"),
])
def test_app_paths_and_other_hosts_stay_in_the_window(nav, opens, element, address):
    since = time.monotonic()
    nav.click(element)
    assert nav.wait_page(after=since)["href"] == address
    assert opens.new() == []
    # Back to the scenario page for the next case (an allowed navigation too).
    since = time.monotonic()
    nav.click("home")
    assert nav.wait_page(after=since)["href"] == HOME
    assert opens.new() == []


@pytest.mark.parametrize("element, address, moves_process", [
    ("other-host", "https://www.elsewhere.test/app/nav", False),
    # Its response asks for a browsing context group of its own (Cross-Origin-Opener-Policy), so
    # the engine moves the page into a new web process, which has to reach the window on its own.
    ("isolated-host", "https://www.elsewhere.test/app/nav?coop", True),
])
def test_pages_on_other_hosts_are_judged_before_their_requests_leave(
        nav, opens, element, address, moves_process):
    processes = nav.program.web_processes()
    since = time.monotonic()
    nav.click(element)
    assert nav.wait_page(after=since)["href"] == address
    if moves_process:
        assert nav.program.web_processes() - processes
    nav.click("form-post")
    assert opens.wait(1) == ["https://www.vellumcove.com/pricing/order"]
    nav.assert_still_here()
    assert nav.site.requested("https://www.vellumcove.com/pricing/order") == []
    since = time.monotonic()
    nav.click("home")
    assert nav.wait_page(after=since)["href"] == HOME
    assert opens.new() == []


def test_without_its_extension_the_shell_still_refuses_at_the_response(
        nav, desktop, tmp_path, opens):
    # A copy of the binary away from the build tree has no extension beside it. It runs on, says
    # so once, and still keeps the window on the app by judging the navigation at its response,
    # which by then the server has answered.
    nav.program.stop()  # one shell at a time on the display; this is the module's last test
    binary = tmp_path / "elsewhere" / "vellumcove"
    binary.parent.mkdir()
    shutil.copy2(os.environ["VC_SHELL_BINARY"], binary)
    page = NavPage(desktop, tmp_path, binary=str(binary), stderr_path=str(tmp_path / "stderr"))
    try:
        page.click("pricing")
        assert opens.wait(1) == ["https://www.vellumcove.com/pricing"]
        page.assert_still_here()
        assert page.site.requested("https://www.vellumcove.com/pricing") == ["GET"]
        assert opens.late(lambda: page.click(LAST_LOOK[0]), LAST_LOOK[1]) == []
    finally:
        page.program.stop()
    said = [line for line in (tmp_path / "stderr").read_text().splitlines()
            if "navigation gate" in line]
    assert len(said) == 1 and "extension not found" in said[0], said


def gate_folders():
    runtime = os.environ["XDG_RUNTIME_DIR"]
    return {name for name in os.listdir(runtime) if name.startswith("vellumcove-navigation-")}


def test_a_shell_that_was_killed_leaves_no_socket_behind_after_the_next_start(shell, site):
    first = shell()
    site.wait_one(kind("load"))
    mine = gate_folders()
    assert mine
    os.kill(first.pid, signal.SIGKILL)
    first.wait()
    assert gate_folders() >= mine  # nobody removed it
    since = time.monotonic()
    shell()
    site.wait_one(kind("load"), after=since)
    left = gate_folders()
    assert len(left) == 1 and not left & mine
