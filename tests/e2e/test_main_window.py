"""The main window: what opens, its title and sizes, closing, the persistent profile (kept from
other users) and arguments (a second start is test_single_instance.py's). The app page (site/app.html) reports its address, page area, cookies and
storage; the window's title, size and hints are read from the X server."""

import os
import pwd
import shutil
import subprocess
import tempfile
import time

import pytest

from harness.identity import APP_ID
from harness.processes import profile_env
from harness.site import kind
from harness.waiting import wait_until

APP_URL = "https://www.vellumcove.com/app"
TITLE = "Vellumcove"


def wait_load(site, program):
    """The app page's load report from this start of the program."""
    return site.wait_one(kind("load"), after=program.started)["body"]


@pytest.mark.parametrize("scale", [1, 2], ids=["scale-1x", "scale-2x"])
def test_window_opens_on_the_app_url_with_its_title_and_sizes(shell, site, desktop, scale):
    program = shell(env={"GDK_SCALE": str(scale)})
    page = wait_load(site, program)
    window = desktop.wait_window(program.pid)

    assert page["href"] == APP_URL
    assert (page["width"], page["height"], page["scale"]) == (1200, 800, scale)
    assert desktop.title(window) == (TITLE, TITLE)
    assert desktop.wm_class(window)[0] == APP_ID
    # Logical pixels times the scale: 2400 x 1600 physical at 2x.
    assert desktop.size(window) == (1200 * scale, 800 * scale)
    hints = desktop.normal_hints(window)
    assert hints["min"] == (800 * scale, 560 * scale)
    assert hints["max"] is None


def test_title_stays_the_product_name_when_the_page_sets_its_own(shell, site, desktop):
    program = shell()
    changed = site.wait_one(kind("title-changed"), after=program.started)["body"]
    assert changed["title"] != TITLE
    window = desktop.wait_window(program.pid)
    # The engine passes a new page title on within milliseconds; watch for a while to be sure.
    for _ in range(10):
        assert desktop.title(window) == (TITLE, TITLE)
        time.sleep(0.05)


def test_minimum_size_holds_and_the_window_grows_without_limit(shell, site, desktop,
                                                                 window_manager):
    program = shell()
    wait_load(site, program)
    window = desktop.wait_window(program.pid)

    resized = time.monotonic()
    desktop.request_size(window, 500, 300)
    assert desktop.wait_size(window, lambda size: size != (1200, 800)) == (800, 560)
    page = site.wait_one(kind("resize"), after=resized)["body"]
    assert (page["width"], page["height"]) == (800, 560)

    desktop.request_size(window, 2600, 1700)
    assert desktop.wait_size(window, lambda size: size == (2600, 1700)) == (2600, 1700)


def test_closing_the_window_ends_the_process_with_status_0(shell, site, desktop):
    program = shell()
    wait_load(site, program)
    desktop.request_close(desktop.wait_window(program.pid))
    assert program.wait(timeout=20) == 0
    assert desktop.windows_of(program.pid) == []


def test_cookie_and_storage_set_by_the_app_survive_a_restart(shell, site, desktop):
    first = shell()
    before = wait_load(site, first)
    assert "vc_e2e_visit" not in before["cookieBefore"]
    assert before["storedBefore"] is None
    desktop.request_close(desktop.wait_window(first.pid))
    assert first.wait(timeout=20) == 0

    second = shell()  # same profile folders
    after = wait_load(site, second)
    assert f"vc_e2e_visit={before['visit']}" in after["cookieBefore"]
    assert after["storedBefore"] == before["visit"]


NOBODY = pwd.getpwnam("nobody")


def as_nobody(*command):
    """Runs command as the unprivileged user `nobody`, another local user of the machine."""
    return subprocess.run(["setpriv", f"--reuid={NOBODY.pw_uid}", f"--regid={NOBODY.pw_gid}",
                           "--clear-groups", "--", *command], capture_output=True, text=True)


@pytest.mark.parametrize("left_open", [False, True],
                         ids=["made_by_the_shell", "left_open_by_an_earlier_start"])
def test_profile_folders_are_closed_to_other_users(shell, site, desktop, left_open):
    # A 0755 home outside the sandbox's own folders (which only root may enter), as on older
    # installs, and a program started with the common umask.
    base = tempfile.mkdtemp(prefix="vc-e2e-open-home-", dir="/tmp")
    try:
        os.chmod(base, 0o755)
        env = profile_env(base)
        for folder in env.values():
            os.chmod(folder, 0o755)
        kept = [os.path.join(env[variable], APP_ID)
                for variable in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME")]
        if left_open:
            for folder in kept:
                os.mkdir(folder, 0o755)
                os.chmod(folder, 0o755)
        program = shell(profile=base, prefix=["sh", "-c", 'umask 022 && exec "$@"', "sh"])
        wait_load(site, program)
        cookies = os.path.join(kept[0], "cookies.sqlite")
        assert wait_until(lambda: os.path.exists(cookies), timeout=30), "no cookie file"
        # The other user reaches the home's folders: what keeps them out is the profile's mode.
        assert as_nobody("ls", env["XDG_DATA_HOME"]).returncode == 0
        for folder in kept:
            assert os.path.isdir(folder) and not os.path.islink(folder), folder
            listing = as_nobody("ls", folder)
            assert listing.returncode != 0 and "Permission denied" in listing.stderr, \
                (folder, listing.stdout)
            assert os.stat(folder).st_mode & 0o777 == 0o700, folder
        read = as_nobody("cat", cookies)
        assert read.returncode != 0 and "Permission denied" in read.stderr, read.stdout[:200]
        program.stop()
    finally:
        shutil.rmtree(base, ignore_errors=True)


def test_arguments_are_ignored(shell, site, desktop):
    # An address, a file, common switches, and options GTK itself would act on if given them.
    program = shell("https://www.elsewhere.test/", "/etc/hostname", "--help", "--version", "-x",
                    "--display=:9999", "--name=other", "--class=Other", "--g-fatal-warnings")
    page = wait_load(site, program)
    window = desktop.wait_window(program.pid)
    assert page["href"] == APP_URL
    assert desktop.title(window) == (TITLE, TITLE)
    assert desktop.wm_class(window)[0] == APP_ID
    assert program.running()
    assert [r["body"]["href"] for r in site.received] == [APP_URL] * len(site.received)
