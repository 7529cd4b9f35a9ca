"""The sandbox itself (tests/e2e/sandbox), which every scenario relies on: the test hosts resolve
to the fixture server, its certificate is trusted through the system bundle the engine reads, and
the desktop's default handler is the recorder."""

import os
import socket
import ssl
import subprocess
import time
import urllib.request

import pytest
from Xlib import display as xlib_display
from Xlib import error as xlib_error

from harness.site import kind

SYSTEM_BUNDLE = "/etc/ssl/certs/ca-certificates.crt"
SANDBOX = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sandbox")
X11_SOCKETS = "/tmp/.X11-unix"


def other_sandbox(script, env=None):
    """Starts `script` (Python, run from this folder so that it can import the harness) in a
    second sandbox, as another run beside this one would; its standard input and output are pipes."""
    return subprocess.Popen(
        [SANDBOX, "--", "/usr/bin/python3", "-B", "-c", script],
        cwd=os.path.dirname(SANDBOX), env=dict(os.environ, **(env or {})),
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)


@pytest.mark.parametrize("host", ["www.vellumcove.com", "vellumcove.com", "www.elsewhere.test"])
def test_test_hosts_reach_the_fixture_server_over_trusted_https(host, site):
    addresses = {info[4][0] for info in socket.getaddrinfo(host, 443, socket.AF_INET)}
    assert addresses == {"127.0.0.1"}
    context = ssl.create_default_context(cafile=SYSTEM_BUNDLE)
    request = urllib.request.Request(f"https://{host}/__report", data=b'{"kind": "probe"}',
                                     method="POST")
    with urllib.request.urlopen(request, context=context, timeout=10) as response:
        assert response.status == 204
    assert site.wait_one(kind("probe"), timeout=5)["host"] == host


def test_the_app_page_is_served_at_the_app_path():
    context = ssl.create_default_context(cafile=SYSTEM_BUNDLE)
    with urllib.request.urlopen("https://www.vellumcove.com/app", context=context,
                                timeout=10) as response:
        assert response.status == 200
        assert b"report(" in response.read()


@pytest.mark.parametrize("address", [
    "https://www.vellumcove.com/pricing",
    "http://www.elsewhere.test/a?b=c#d",
    "mailto:someone@example.com",
    "tel:+15550100",
])
def test_the_default_handler_records_what_gio_opens(address, open_log):
    subprocess.run(["gio", "open", address], check=True, timeout=10)
    deadline = time.monotonic() + 5
    while address not in open_log() and time.monotonic() < deadline:
        time.sleep(0.05)
    assert open_log() == [address]


def test_the_profile_is_private_to_the_sandbox():
    sandbox = os.environ["VC_E2E_SANDBOX"]
    for variable in ("HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME",
                     "XDG_RUNTIME_DIR"):
        assert os.environ[variable].startswith(sandbox + "/"), variable


# The shell's own environment; the engine's escape hatch shows that the test sees the fault.
@pytest.mark.parametrize("extra_env, sandboxed", [
    ({}, True),
    ({"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS": "1"}, False),
])
def test_the_shells_web_processes_run_in_a_sandbox_of_their_own(
        shell, site, tmp_path, extra_env, sandboxed):
    """The engine's web-process sandbox: the processes that render pages run in namespaces of
    their own (network, mount), where the user's files are out of sight."""
    from harness.site import kind as report_kind

    program = shell(env=extra_env)
    site.wait_one(report_kind("load"))
    secret = str(tmp_path / "profile" / "home" / "vc-e2e-secret.txt")
    with open(secret, "w") as kept:
        kept.write("not for pages")
    try:
        rendering = program.web_processes()
        assert rendering
        for pid in rendering:
            for namespace in ("net", "mnt"):
                assert (os.readlink(f"/proc/{pid}/ns/{namespace}")
                        != os.readlink(f"/proc/{program.pid}/ns/{namespace}")) == sandboxed
            assert os.path.exists(f"/proc/{pid}/root{secret}") != sandboxed
        assert os.path.exists(f"/proc/{program.pid}/root{secret}")
    finally:
        os.remove(secret)


def test_an_x_server_of_another_run_is_out_of_reach():
    # The other run starts an Xvfb, says its display name and keeps it until its input ends.
    # Its display number is one this run does not use (each private folder numbers from :0), so
    # only a shared socket folder could show it here.
    taken = sorted(os.listdir(X11_SOCKETS))
    other = other_sandbox(
        "import sys\n"
        "from harness.xdisplay import Xvfb\n"
        f"taken = {taken!r}\n"
        "servers = [Xvfb(640, 480)]\n"
        "while f'X{servers[-1].name[1:]}' in taken:\n"
        "    servers.append(Xvfb(640, 480))\n"
        "print(servers[-1].name, flush=True)\n"
        "sys.stdin.read()\n"
        "for server in servers:\n"
        "    server.stop()\n")
    try:
        name = other.stdout.readline().strip()
        assert name.startswith(":"), "the other run's Xvfb did not start"
        assert f"X{name[1:]}" not in os.listdir(X11_SOCKETS)
        with pytest.raises(xlib_error.DisplayError):
            xlib_display.Display(name).close()
    finally:
        other.communicate(timeout=30)
    assert other.returncode == 0


def test_the_display_the_sandbox_was_started_on_passes_through_alone(desktop):
    # A run started on this sandbox's display (as tools/run --demo is on the user's) reaches it, and
    # its socket folder holds that display's socket only.
    other = other_sandbox(
        "import os\n"
        "from Xlib import display\n"
        "display.Display().close()\n"
        f"print(sorted(os.listdir({X11_SOCKETS!r})))\n",
        env={"DISPLAY": desktop.name})
    output, _ = other.communicate(timeout=60)
    assert other.returncode == 0
    assert output.strip() == str([f"X{desktop.name[1:]}"])


WAYLAND_CASES = [
    # name, WAYLAND_DISPLAY given (relative to the outer runtime folder unless absolute), the
    # name the command sees ({outer}: the outer runtime folder)
    ("relative_name_stays_relative", "wayland-7", "wayland-7"),
    ("relative_path_stays_relative", "sway/wayland-7", "sway/wayland-7"),
    ("absolute_name_passes_as_it_is", "{outer}/wayland-7", "{outer}/wayland-7"),
]


@pytest.mark.parametrize("given,seen", [c[1:] for c in WAYLAND_CASES],
                         ids=[c[0] for c in WAYLAND_CASES])
def test_the_wayland_display_the_sandbox_was_started_on_is_reachable_by_its_name(tmp_path,
                                                                                given, seen):
    # A compositor's socket in the outer runtime folder; in the sandbox the command connects to
    # it by the name it has, the way libwayland resolves that name.
    outer = tmp_path / "outer-runtime"
    name = given.format(outer=outer)
    socket_path = name if name.startswith("/") else str(outer / name)
    os.makedirs(os.path.dirname(socket_path))
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(socket_path)
    listener.listen(1)
    try:
        other = other_sandbox(
            "import os, socket\n"
            "name = os.environ['WAYLAND_DISPLAY']\n"
            "path = os.path.join(os.environ['XDG_RUNTIME_DIR'], name)\n"
            "socket.socket(socket.AF_UNIX, socket.SOCK_STREAM).connect(path)\n"
            "print(name)\n",
            env={"XDG_RUNTIME_DIR": str(outer), "WAYLAND_DISPLAY": name})
        output, _ = other.communicate(timeout=60)
        assert other.returncode == 0
        assert output.strip() == seen.format(outer=outer)
        listener.settimeout(10)
        listener.accept()[0].close()
    finally:
        listener.close()


@pytest.mark.parametrize("status", [0, 3])
def test_every_process_the_command_starts_ends_with_it_and_the_status_is_the_commands(status):
    # The command leaves a process behind that keeps writing into the profile, in a session of
    # its own, as a web engine's cache writer or a detached browser would; it ends with the
    # command, and the sandbox's folder goes all the same. The writer is told apart by its name.
    marker = f"vc-e2e-left-behind-{status}"
    other = other_sandbox(
        "import os, subprocess, sys\n"
        "subprocess.Popen(['bash', '-c', 'while :; do date >\"$HOME/busy\"; done', "
        f"{marker!r}], start_new_session=True)\n"
        "while not os.path.exists(os.path.join(os.environ['HOME'], 'busy')):\n"
        "    pass\n"
        "print(os.environ['VC_E2E_SANDBOX'], flush=True)\n"
        f"sys.exit({status})\n")
    folder, _ = other.communicate(timeout=60)
    assert other.returncode == status
    assert subprocess.run(["pgrep", "-f", marker], capture_output=True).stdout == b""
    assert not os.path.exists(folder.strip())
