"""A page sandbox that cannot start: before the engine starts, the shell tries bubblewrap as the
engine will run it. Where it or the bus proxy is missing, or it cannot make the namespaces the
engine asks for, a dialog names the cause and the remedy, standard error says the same, no page
is rendered (least of all outside a sandbox), and the process ends with status 1."""

import os
import shutil
import stat
import tempfile

import pytest

from harness.session_bus import session_bus  # noqa: F401 (fixture)
from harness.shell_windows import dialog_texts
from harness.waiting import wait_until

HERE = os.path.dirname(os.path.abspath(__file__))
NOBODY = 65534


def without(program):
    """A command prefix that runs the shell where /usr/bin/`program` (the engine runs bubblewrap
    and the bus proxy from there, never from PATH) does not exist: /usr/bin seen through an
    overlay that removes that one name, in a mount namespace of the shell's own."""
    def prefix(tmp_path):
        upper, work = tmp_path / "usr-bin-upper", tmp_path / "usr-bin-work"
        upper.mkdir()
        work.mkdir()
        os.mknod(upper / program, stat.S_IFCHR | 0o600, os.makedev(0, 0))  # an overlay whiteout
        mount = (f"mount -t overlay overlay -o lowerdir=/usr/bin,upperdir={upper},workdir={work} "
                 '/usr/bin && exec "$0" "$@"')
        return ["unshare", "--mount", "sh", "-c", mount]
    return prefix


def as_limited_user(tmp_path):
    """A command prefix that runs the shell as an unprivileged user who may make no user
    namespaces (harness/limited_user.py), the way bubblewrap meets a system with
    max_user_namespaces=0."""
    return ["/usr/bin/python3", "-B", os.path.join(HERE, "harness", "limited_user.py"),
            str(NOBODY), "--"]


CAUSES = [
    ("bwrap_missing", without("bwrap"),
     "bubblewrap is not installed", "Install bubblewrap"),
    # With a session bus the engine starts the proxy in the sandbox, and dies without it.
    ("bus_proxy_missing", without("xdg-dbus-proxy"),
     "xdg-dbus-proxy is not installed", "Install xdg-dbus-proxy"),
    ("namespaces_refused", as_limited_user,
     "does not let it create the namespaces", "install the Vellumcove package, which carries"),
]


@pytest.fixture
def nobody_profile():
    """A profile the unprivileged user can write: outside the sandbox's private folder, which
    only root may enter."""
    base = tempfile.mkdtemp(prefix="vc-e2e-nobody-", dir="/tmp")
    os.chmod(base, 0o755)
    folders = {"HOME": "home", "XDG_DATA_HOME": "data", "XDG_CACHE_HOME": "cache",
               "XDG_CONFIG_HOME": "config", "XDG_STATE_HOME": "state", "XDG_RUNTIME_DIR": "run"}
    env = {}
    for variable, name in folders.items():
        path = os.path.join(base, name)
        os.mkdir(path, 0o700)
        os.chown(path, NOBODY, NOBODY)
        env[variable] = path
    yield env
    shutil.rmtree(base, ignore_errors=True)


@pytest.mark.parametrize("name,prefix,cause,remedy", CAUSES, ids=[c[0] for c in CAUSES])
def test_a_sandbox_that_cannot_start_is_explained_and_ends_with_status_1(
        shell, desktop, tmp_path, session_bus, nobody_profile, name, prefix, cause, remedy):
    errors = tmp_path / "stderr.txt"
    env = dict(nobody_profile) if prefix is as_limited_user else dict(session_bus.env)
    # The display's cookie file is root's; this display needs none.
    program = shell(env=env, stderr_path=str(errors), prefix=prefix(tmp_path),
                    unset=["XAUTHORITY"])
    dialog = desktop.wait_window(program.pid)
    assert desktop.title(dialog)[0] == "Vellumcove"
    headline, explanation = dialog_texts(desktop, dialog)
    assert cause in headline
    assert remedy in explanation
    # No page was rendered, in a sandbox or out of one.
    assert program.web_processes() == set()
    desktop.key(dialog, "Escape")
    assert program.wait(timeout=20) == 1
    said = errors.read_text()
    assert f"{headline} {explanation}" in said
    # The engine's own last words when it dies of it.
    assert "readPIDFromPeer" not in said and "Failed to fully launch dbus-proxy" not in said
