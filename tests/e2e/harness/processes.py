"""Starting the programs under test (the shell, the bare engine, a browser) with a given profile
and display, and reading their memory: PSS of the process and every process it started."""

import contextlib
import os
import signal
import subprocess
import time


def profile_env(base):
    """HOME and the XDG folders under `base` (created): the program's whole user profile.
    Two starts with the same base share cookies, storage and cache."""
    folders = {
        "HOME": "home",
        "XDG_DATA_HOME": "data",
        "XDG_CACHE_HOME": "cache",
        "XDG_CONFIG_HOME": "config",
        "XDG_STATE_HOME": "state",
    }
    env = {}
    for variable, name in folders.items():
        path = os.path.join(base, name)
        os.makedirs(path, exist_ok=True)
        env[variable] = path
    return env


class Program:
    """A started program in a session of its own, so that it and all it starts can be ended."""

    def __init__(self, argv, env, quiet=False, stderr_path=None):
        self.argv = list(argv)
        output = subprocess.DEVNULL if quiet else None
        errors = open(stderr_path, "wb") if stderr_path else output
        self.started = time.monotonic()
        try:
            self.process = subprocess.Popen(self.argv, env=env, start_new_session=True,
                                            stdin=subprocess.DEVNULL, stdout=output,
                                            stderr=errors)
        finally:
            if stderr_path:
                errors.close()
        self.pid = self.process.pid

    def wait(self, timeout=30):
        """Waits for the program to end; returns its exit status (negative: killed by signal)."""
        return self.process.wait(timeout=timeout)

    def running(self):
        return self.process.poll() is None

    def processes(self):
        """The program's process and every process started from it (by parent, or by session for
        those that detached from their parent), as long as they run."""
        return tree_of(self.pid)

    def web_processes(self):
        """The engine's web processes among the program's processes, as a set of pids."""
        return {pid for pid in self.processes()
                if process_name(pid) == "WebKitWebProces"}  # 15 characters at most

    @contextlib.contextmanager
    def web_processes_stopped(self):
        """Stops the engine's web processes for the block, as a page that hangs does, and lets
        those still there go on after it. Yields their pids."""
        hung = self.web_processes()
        for pid in hung:
            _signal(pid, signal.SIGSTOP)
        try:
            yield hung
        finally:
            for pid in hung:
                _signal(pid, signal.SIGCONT)

    def stop(self):
        """Ends the program and everything it started, if still running."""
        pids = self.processes()
        for pid in pids:
            _signal(pid, signal.SIGTERM)
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            pass
        for pid in self.processes() + pids:
            _signal(pid, signal.SIGKILL)
        if self.process.poll() is None:
            self.process.wait(timeout=5)


def chromium_app_argv(address, folder):
    """Debian's Chromium in app mode on `address`, with a fresh profile in `folder`, trusting the
    sandbox's certificate and doing nothing in the background: how benches compare with it."""
    return ["/usr/bin/chromium", f"--app={address}", "--no-sandbox",
            f"--ignore-certificate-errors-spki-list={os.environ['VC_E2E_SPKI']}",
            f"--user-data-dir={folder}/chromium", "--no-first-run", "--no-default-browser-check",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--disable-gpu", "--password-store=basic", "--window-size=1200,800"]


def cpu_seconds(pids):
    """User and system CPU seconds the processes have used so far (those still running)."""
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except (FileNotFoundError, ProcessLookupError):
            continue
        total += int(fields[11]) + int(fields[12])  # utime, stime: fields 14 and 15 of stat(5)
    return total / os.sysconf("SC_CLK_TCK")


def _signal(pid, number):
    try:
        os.kill(pid, number)
    except ProcessLookupError:
        pass


def _stat(pid):
    """(parent pid, session id) of a process, or None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return None
    return int(fields[1]), int(fields[3])


def tree_of(root):
    """`root` and its running descendants, plus the processes of the session it leads."""
    parents, sessions = {}, {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            stat = _stat(int(entry))
            if stat is not None:
                parents[int(entry)], sessions[int(entry)] = stat
    if root not in parents:
        return []
    tree = {root} | {pid for pid, session in sessions.items() if session == root}
    grew = True
    while grew:
        children = {pid for pid, parent in parents.items() if parent in tree} - tree
        tree |= children
        grew = bool(children)
    return sorted(tree)


def process_name(pid):
    """The process's program name (its comm, up to 15 characters), or "" once it has ended."""
    try:
        with open(f"/proc/{pid}/comm") as comm:
            return comm.read().rstrip("\n")
    except OSError:
        return ""


def pss_kib(pids):
    """Sum of the proportional set size (KiB) of the processes, from /proc/PID/smaps_rollup."""
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as rollup:
                for line in rollup:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
                        break
        except (FileNotFoundError, ProcessLookupError, PermissionError):
            continue
    return total
