"""Fixtures of the end-to-end tests. They run inside tests/e2e/sandbox (ctest does that:
tests/e2e/CMakeLists.txt), which provides the test hosts, the trusted test CA, the fixture server
and the recording default handler; here come the X server, the shell process and the user's side.

Run by hand, as root, from the repository root:
    VC_SHELL_BINARY=build/bin/vellumcove tests/e2e/sandbox -- \\
        /usr/bin/python3 -B -m pytest -c tests/e2e/pytest.ini tests/e2e
"""

import os

import pytest

from harness.opens import OpenLog
from harness.processes import Program, profile_env
from harness.site import FixtureSite
from harness.xdisplay import Desktop, WindowManager, Xvfb


def pytest_sessionstart(session):
    if not os.environ.get("VC_E2E_SANDBOX"):
        pytest.exit("run the end-to-end tests inside tests/e2e/sandbox (see conftest.py)", 2)
    binary = os.environ.get("VC_SHELL_BINARY", "")
    if not os.access(binary, os.X_OK):
        pytest.exit(f"VC_SHELL_BINARY must name the shell binary (got {binary!r})", 2)


@pytest.fixture(scope="session")
def desktop():
    """A private X server (big enough for the window at 2x scale) and a client connection to it."""
    server = Xvfb(3200, 2000)
    connection = Desktop(server.name)
    yield connection
    connection.close()
    server.stop()


@pytest.fixture
def window_manager(desktop, tmp_path):
    """A window manager on the display for this test (none otherwise)."""
    manager = WindowManager(desktop.name, str(tmp_path))
    yield manager
    manager.stop()


@pytest.fixture
def site():
    """The fixture server's reports, emptied for this test."""
    reports = FixtureSite()
    reports.reset()
    return reports


@pytest.fixture
def open_log():
    """Reads the addresses handed to the desktop's default handler so far (one a line)."""
    path = os.environ["VC_E2E_OPEN_LOG"]
    with open(path, "w"):
        pass

    def read():
        with open(path) as log:
            return log.read().splitlines()
    return read


@pytest.fixture(scope="module")
def opens():
    """The open log over the whole module (harness/opens.py); whatever no test took off it by
    the module's end fails the module's last test."""
    log = OpenLog(os.environ["VC_E2E_OPEN_LOG"])
    yield log
    assert log.new() == [], "opened, and no test expected it"


@pytest.fixture
def shell(desktop, tmp_path):
    """Starts the shell binary: shell(*args, env={...}, profile=DIR, stderr_path=FILE,
    prefix=[...], unset=[...]) -> Program. Every start in one test shares one fresh profile unless
    given another; all are ended after the test. With stderr_path the program's standard error
    goes to that file; prefix is a command that runs the shell (its arguments follow it), and
    unset names variables the shell does not get."""
    started = []

    def start(*args, env=None, profile=None, stderr_path=None, prefix=(), unset=()):
        full_env = dict(os.environ)
        full_env.pop("WAYLAND_DISPLAY", None)
        full_env.update(profile_env(profile or str(tmp_path / "profile")))
        full_env.update(DISPLAY=desktop.name, GDK_BACKEND="x11")
        # No accessibility bridge: the tests drive the window through X alone, and where no
        # accessibility bus answers, GTK's bridge (at-spi's atk_bridge_adaptor_init) drops two
        # strings it made, a leak that LeakSanitizer reports at every clean exit of the shell.
        full_env["NO_AT_BRIDGE"] = "1"
        full_env.update(env or {})
        for variable in unset:
            full_env.pop(variable, None)
        program = Program([*prefix, os.environ["VC_SHELL_BINARY"], *args], full_env,
                          stderr_path=stderr_path)
        started.append(program)
        return program

    yield start
    for program in started:
        program.stop()
