"""The opener in the real web view: "plugin:opener|open_url" called by a scenario page
(site/app/opener.html), and the link-click script driven by real clicks through the X server,
with the sandbox's recording default handler standing in for the desktop's mail, phone and web
handlers. One shell serves every click; the command table and the failing desktop get their own."""

import os
import time

import pytest

from harness.processes import Program, profile_env
from harness.site import FixtureSite, kind

HOME = "https://www.vellumcove.com/app/opener"


class OpenerPage:
    """The shell showing the click scenario, and the user at its keyboard and mouse."""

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
        self.page = self.site.wait_one(kind("opener-load"), after=self.program.started)["body"]

    def click(self, element, holding=None):
        """A real click at the element's place, with a modifier key held down if asked."""
        x, y = self.page["rects"][element]
        self.desktop.click(self.window, x, y, holding=holding)

    def clicked(self, since):
        """What the page's own click listener saw of the click made after `since`."""
        return self.site.wait_one(
            lambda r: kind("clicked")(r) and r["body"]["link"] is not None, after=since)["body"]

    def assert_still_here(self):
        since = time.monotonic()
        self.click("alive")
        alive = self.site.wait_one(kind("alive"), after=since, timeout=10)["body"]
        assert alive["document"] == self.page["document"]
        assert len(self.desktop.windows_of(self.program.pid)) == 1


@pytest.fixture(scope="module")
def page(desktop, tmp_path_factory, opens):
    shown = OpenerPage(desktop, tmp_path_factory.mktemp("opener"))
    yield shown
    # The module's last look at the open log, while the shell still runs.
    late = opens.late(lambda: shown.click("blank-https"),
                      "https://www.vellumcove.com/pricing?blank")
    shown.program.stop()
    assert late == [], "opened after its test had what it expected"


@pytest.mark.parametrize("element, holding, address", [
    # Exactly one address: the new-window policy, which would open it a second time, never hears
    # of the click.
    ("blank-https", None, "https://www.vellumcove.com/pricing?blank"),
    ("fragment", "ctrl", "https://www.vellumcove.com/app/opener#fragment"),
    ("fragment", "shift", "https://www.vellumcove.com/app/opener#fragment"),
    ("image", None, "https://www.vellumcove.com/pricing?image"),
    ("inner", None, "https://www.vellumcove.com/pricing?shadow"),
    ("blank-tel", None, "tel:+15550100"),
    ("blank-mailto", None, "mailto:someone@vellumcove.com?subject=Hello%20there"),
    # A script-made Ctrl-click (the button makes it) counts as much as the user's own.
    ("synthetic-ctrl", None, "https://www.vellumcove.com/app/opener#meta"),
], ids=["blank-https", "ctrl", "shift", "image-in-link", "shadow-tree", "tel", "mailto",
        "script-made-ctrl"])
def test_qualifying_clicks_open_the_link_with_the_desktop(page, opens, element, holding,
                                                          address):
    since = time.monotonic()
    page.click(element, holding)
    assert opens.wait(1) == [address]
    assert page.clicked(since)["prevented"] is True
    page.assert_still_here()


@pytest.mark.parametrize("element, holding, hash_", [
    ("fragment-alt", "alt", "#alt"),
    # xdotool's Meta is Alt's key on the default keymap, so the page makes this one itself.
    ("synthetic-meta", None, "#meta"),
], ids=["alt", "meta"])
def test_alt_and_meta_clicks_keep_the_web_views_handling(page, opens, element, holding, hash_):
    since = time.monotonic()
    page.click(element, holding)
    assert page.site.wait_one(kind("hashchange"), after=since)["body"]["hash"] == hash_
    seen = page.clicked(since)
    assert seen["prevented"] is False
    assert seen["keys"]["alt"] or seen["keys"]["meta"]
    assert opens.new() == []


@pytest.mark.parametrize("element, holding", [
    # The page cancelled the click itself: no new window, and nothing opens.
    ("prevented", None),
    # Left to the web view, whose new-window request the policy refuses without opening ftp.
    ("blank-ftp", None),
    ("no-href", "ctrl"),
], ids=["prevented-by-the-page", "ftp-blank", "no-address"])
def test_other_clicks_open_nothing(page, opens, element, holding):
    since = time.monotonic()
    page.click(element, holding)
    seen = page.clicked(since)
    assert seen["link"] == element and seen["trusted"] is True
    assert opens.new() == []
    page.assert_still_here()


def run_page(shell, site, address, report_kind, env=None):
    site.set_scenario(address)
    program = shell(env=env)
    return site.wait_one(kind(report_kind), after=program.started, timeout=60)["body"]


def test_the_command_opens_what_the_scope_admits_and_refuses_the_rest(shell, site, opens):
    seen = run_page(shell, site, HOME + "?commands", "opener-commands")

    def refused(address, suffix=""):
        return {"err": f"Not allowed to open url {address}{suffix}"}
    assert seen["results"] == {
        "https": {"ok": None}, "mailto": {"ok": None}, "tel": {"ok": None},
        "ftp": refused("ftp://files.vellumcove.com/notes.txt"),
        "file": refused("file:///etc/hostname"),
        "javascript": refused("javascript:alert(1)"),
        "about": refused("about:blank"),
        "upperCase": refused("HTTPS://www.vellumcove.com/pricing"),
        "backslashes": {"ok": None},
        "barePrefix": {"ok": None},
        "withProgram": refused("https://www.vellumcove.com/pricing?with", " with firefox"),
        "withNull": {"ok": None},
        "noUrl": {"err": "invalid args `url` for command `open_url`: "
                         "command open_url missing required key url"},
        "openPath": {"err": "Command plugin:opener|open_path not allowed by ACL"},
    }
    # Each handler is a process of its own, so they may write in any order.
    assert sorted(opens.wait(6)) == sorted([
        "https://www.vellumcove.com/pricing?command", "mailto:someone@vellumcove.com",
        "tel:+15550100", "http:\\\\www.vellumcove.com\\pricing", "http://",
        "https://www.vellumcove.com/pricing?null"])


def test_a_desktop_that_cannot_open_the_address_answers_the_os_error(shell, site, opens,
                                                                     tmp_path):
    # The phone handler the desktop names as default is not installed: its program is missing,
    # and no other handler is registered for tel.
    data = tmp_path / "xdg-data"
    config = tmp_path / "xdg-config"
    (data / "applications").mkdir(parents=True)
    config.mkdir()
    (data / "applications" / "missing-dialer.desktop").write_text(
        "[Desktop Entry]\nType=Application\nName=Missing dialer\n"
        f"Exec={tmp_path}/no-such-dialer %u\nMimeType=x-scheme-handler/tel;\n")
    (config / "mimeapps.list").write_text(
        "[Default Applications]\nx-scheme-handler/tel=missing-dialer.desktop\n")
    env = {"XDG_DATA_DIRS": f"{data}:/usr/local/share:/usr/share", "XDG_CONFIG_DIRS": str(config)}

    seen = run_page(shell, site, HOME + "?open=tel:%2B15550100", "opener-single", env=env)
    assert seen["result"] == {"err": "Operation not supported (os error 95)"}
    assert opens.new() == []
