"""The installed Debian package, started as its user starts it: /usr/bin/vellumcove opens its
window, loads the app, answers a bridge call, keeps its profile in the folders named after the
application id, runs the navigation gate's web-process extension from the package's path, and
goes by one name (the desktop entry's id, the AppStream id, WM_CLASS) wherever the desktop looks.

Not one of the end-to-end modules (those are test_*.py and drive the build tree's binary):
tests/packaging/installed_smoke_test installs the package, runs this module in the sandbox with
VC_SHELL_BINARY=/usr/bin/vellumcove, and purges the package."""

import os
import subprocess
import xml.etree.ElementTree as ElementTree

import pytest

from harness.identity import APP_ID
from harness.site import kind

APP_URL = "https://www.vellumcove.com/app"
BINARY = "/usr/bin/vellumcove"
EXTENSION = "vellumcove-navigation-gate.so"


@pytest.fixture(scope="module", autouse=True)
def installed_binary():
    """Only the installed program: a run against the build tree's binary tests nothing here."""
    assert os.environ["VC_SHELL_BINARY"] == BINARY


def package_files():
    listing = subprocess.run(["dpkg-query", "-L", "vellumcove"], check=True,
                             capture_output=True, text=True).stdout
    return [path for path in listing.splitlines() if os.path.isfile(path)]


def desktop_entry(path):
    with open(path) as entry:
        return dict(line.rstrip("\n").split("=", 1) for line in entry if "=" in line)


def test_installed_program_opens_loads_the_app_and_keeps_the_installed_profile(
        shell, site, desktop, tmp_path):
    profile = tmp_path / "profile"
    stderr_path = tmp_path / "stderr.txt"
    program = shell(profile=str(profile), stderr_path=stderr_path)
    page = site.wait_one(kind("load"), after=program.started, timeout=60)["body"]
    window = desktop.wait_window(program.pid)

    assert os.readlink(f"/proc/{program.pid}/exe") == BINARY
    assert page["href"] == APP_URL
    assert desktop.title(window) == ("Vellumcove", "Vellumcove")

    # The profile: the engine's data and cache folders are the application id's, under the
    # user's XDG folders, and the app's cookie went into the data folder's cookie store. (The
    # graphics driver may keep a shader cache of its own beside the cache folder.)
    data, cache = profile / "data", profile / "cache"
    assert os.listdir(data) == [APP_ID]
    assert (data / APP_ID / "cookies.sqlite").is_file()
    assert (cache / APP_ID).is_dir()

    # The navigation gate's extension runs in the web process from the package's own path.
    extension = [path for path in package_files() if os.path.basename(path) == EXTENSION]
    assert len(extension) == 1, extension
    web = program.web_processes()
    assert web, "no web process"
    for pid in web:
        with open(f"/proc/{pid}/maps") as maps:
            assert extension[0] in maps.read(), f"web process {pid} has not loaded {extension[0]}"
    assert "extension not found" not in stderr_path.read_text()


def test_installed_program_answers_bridge_calls(shell, site):
    site.set_scenario("https://www.vellumcove.com/app/events?mode=calls")
    program = shell()
    seen = site.wait_one(lambda r: kind("events-calls")(r) or kind("events-failed")(r),
                         after=program.started, timeout=60)["body"]
    assert seen["kind"] == "events-calls", seen
    # Granted commands answered: listen with a listener id, set_focus with null.
    assert isinstance(seen["listen"]["first"], int), seen["listen"]
    assert seen["setFocus"]["main"] == {"ok": None}
    assert seen["emit"] == {"err": "Command plugin:event|emit not allowed by ACL"}


def test_installed_names_are_the_application_id(shell, desktop):
    files = package_files()
    entries = [path for path in files if path.startswith("/usr/share/applications/")]
    assert entries == [f"/usr/share/applications/{APP_ID}.desktop"]
    entry = desktop_entry(entries[0])
    assert entry["Exec"] == f'"{BINARY}"'
    assert entry["StartupWMClass"] == entry["Icon"] == APP_ID

    metainfo = [path for path in files if path.startswith("/usr/share/metainfo/")]
    assert metainfo == [f"/usr/share/metainfo/{APP_ID}.metainfo.xml"]
    component = ElementTree.parse(metainfo[0]).getroot()
    assert component.findtext("id") == APP_ID
    assert component.findtext("launchable[@type='desktop-id']") == f"{APP_ID}.desktop"
    assert component.findtext("icon[@type='stock']") == APP_ID
    icons = [path for path in files if path.startswith("/usr/share/icons/hicolor/")]
    assert icons and all(os.path.basename(path) == f"{APP_ID}.png" for path in icons), icons

    program = shell()
    window = desktop.wait_window(program.pid)
    assert desktop.wm_class(window) == (APP_ID, APP_ID)
