"""A private D-Bus session bus for one test, so the shell neither starts one of its own (GLib
would autolaunch a bus tied to the X display, shared by every later program on that display and
left running afterwards) nor reaches anyone else's. The shell gets its address through
DBUS_SESSION_BUS_ADDRESS (`session_bus.env`). The bus activates no services unless asked to
start the system's session services on demand, as a desktop session's bus does."""

import json
import os
import shutil
import subprocess
import sys
import tempfile

import pytest

from harness.waiting import wait_until


class SessionBus:
    def __init__(self, folder, activation=False, service_dir=None):
        """activation: the bus starts the system's session services on demand; service_dir: it
        starts those described in that folder (D-Bus .service files, read when asked for)."""
        os.makedirs(folder, exist_ok=True)
        config = os.path.join(folder, "session.conf")
        # The system's session configuration, listening on a socket in this test's folder.
        with open(config, "w") as out:
            out.write(
                '<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"'
                ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">\n'
                "<busconfig>\n"
                "  <type>session</type>\n"
                f"  <listen>unix:dir={folder}</listen>\n"
                + ("  <standard_session_servicedirs/>\n" if activation else "")
                + (f"  <servicedir>{service_dir}</servicedir>\n" if service_dir else "") +
                "  <auth>EXTERNAL</auth>\n"
                "  <policy context=\"default\">\n"
                "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                "    <allow eavesdrop=\"true\"/>\n"
                "    <allow own=\"*\"/>\n"
                "  </policy>\n"
                "</busconfig>\n")
        self.service_dir = service_dir
        self.process = subprocess.Popen(
            ["dbus-daemon", "--nofork", f"--config-file={config}", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.process.stdout.readline().strip()
        if not self.address:
            self.process.kill()
            raise RuntimeError("dbus-daemon did not start")

    @property
    def env(self):
        # No service is activated on this bus: GSettings keeps what the file chooser stores in
        # memory instead of asking dconf, and GTK looks for no accessibility bus.
        return {"DBUS_SESSION_BUS_ADDRESS": self.address, "GSETTINGS_BACKEND": "memory",
                "NO_AT_BRIDGE": "1"}

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.process.stdout.close()


@pytest.fixture
def session_bus(tmp_path):
    """A session bus of this test's own: SessionBus with .address and .env."""
    bus = SessionBus(str(tmp_path / "bus"))
    yield bus
    bus.stop()


class NotificationService:
    """The recording notification service (notification_service.py) on `bus`: started at once,
    or with `activatable` left for the bus to start when the name is first called (`bus` must
    have been made with a service_dir)."""

    def __init__(self, bus, folder, activatable=False):
        here = os.path.dirname(os.path.abspath(__file__))
        self.log = os.path.join(folder, "notifications.jsonl")
        ready = os.path.join(folder, "notifications.ready")
        self.bus = bus
        command = ["/usr/bin/python3", "-B", os.path.join(here, "notification_service.py"),
                   "--address", bus.address, "--log", self.log, "--ready", ready]
        self.process = None
        if activatable:
            with open(os.path.join(bus.service_dir, "org.freedesktop.Notifications.service"),
                      "w") as service:
                service.write("[D-BUS Service]\nName=org.freedesktop.Notifications\n"
                              f"Exec={' '.join(command)}\n")
            return
        self.process = subprocess.Popen(command)
        if not wait_until(lambda: os.path.exists(ready) or self.process.poll() is not None):
            self.stop()
            raise RuntimeError("the notification service did not start")

    def calls(self):
        """The calls recorded so far, as dicts ("call": "Notify", "CloseNotification" or
        "GetCapabilities")."""
        if not os.path.exists(self.log):
            return []
        with open(self.log) as log:
            return [json.loads(line) for line in log if line.strip()]

    def click(self, number):
        """Clicks notification `number` as the user would on the desktop."""
        from gi.repository import Gio, GLib
        flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
                 Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
        connection = Gio.DBusConnection.new_for_address_sync(self.bus.address, flags, None, None)
        connection.call_sync("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                             "test.vellumcove.Recorder", "Click", GLib.Variant("(u)", (number,)),
                             None, Gio.DBusCallFlags.NONE, 10000, None)
        connection.close_sync(None)

    def stop(self):
        # One the bus started ends with the bus.
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)


@pytest.fixture
def notification_service(session_bus, tmp_path):
    """The recording notification service on this test's session bus."""
    service = NotificationService(session_bus, str(tmp_path / "bus"))
    yield service
    service.stop()


class DocumentPortal:
    """The desktop's document portal (xdg-document-portal) on `bus`, with its FUSE file system
    mounted in a runtime folder of its own (`.runtime`, `.mount_point`); the shell finds it through
    XDG_RUNTIME_DIR (`.env`)."""

    def __init__(self, bus):
        # A short path: the shell's sockets live in the runtime folder too.
        self.runtime = tempfile.mkdtemp(dir=os.environ.get("XDG_RUNTIME_DIR"))
        self.mount_point = os.path.join(self.runtime, "doc")
        self.env = {**bus.env, "XDG_RUNTIME_DIR": self.runtime}
        self.process = subprocess.Popen(["/usr/libexec/xdg-document-portal"],
                                        env=dict(os.environ, **self.env),
                                        stderr=subprocess.DEVNULL)
        if not wait_until(lambda: self.mounted() or self.process.poll() is not None):
            self.stop()
            raise RuntimeError("the document portal did not mount its file system")

    def export(self, path, app_id):
        """Exports the folder at `path` and grants `app_id` read access to it, as the portal does
        for a folder picked in another application; returns the document's id."""
        from gi.repository import Gio, GLib
        flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
                 Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
        connection = Gio.DBusConnection.new_for_address_sync(self.env["DBUS_SESSION_BUS_ADDRESS"],
                                                            flags, None, None)
        descriptors = Gio.UnixFDList.new()
        handle = descriptors.append(os.open(path, os.O_PATH | os.O_CLOEXEC | os.O_DIRECTORY))
        export_directory = 8
        reply, _ = connection.call_with_unix_fd_list_sync(
            "org.freedesktop.portal.Documents", "/org/freedesktop/portal/documents",
            "org.freedesktop.portal.Documents", "AddFull",
            GLib.Variant("(ahusas)", ([handle], export_directory, app_id, ["read"])),
            GLib.VariantType("(asa{sv})"), Gio.DBusCallFlags.NONE, 10000, descriptors, None)
        connection.close_sync(None)
        return reply.unpack()[0][0]

    def _threads_state(self):
        """Each thread of the portal's process as "tid:state:wchan"."""
        states = []
        task = f"/proc/{self.process.pid}/task"
        for tid in sorted(os.listdir(task)) if os.path.isdir(task) else []:
            try:
                with open(f"{task}/{tid}/stat") as stat:
                    state = stat.read().rsplit(")", 1)[1].split()[0]
                with open(f"{task}/{tid}/wchan") as wchan:
                    states.append(f"{tid}:{state}:{wchan.read().strip()}")
            except OSError:
                continue
        return " ".join(states)

    def mounted(self):
        with open("/proc/self/mountinfo") as mounts:
            return any(line.split()[4] == self.mount_point for line in mounts)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                # Seen once, under load, after a test had stopped and resumed the portal: it had
                # not ended 10 s after SIGTERM. What its threads wait on goes to the test's
                # output; then its file system is let go and it is ended outright.
                print(f"document portal: not ended 5 s after SIGTERM: {self._threads_state()}",
                      file=sys.stderr)
                subprocess.run(["fusermount3", "-u", "-z", self.mount_point], check=False)
                self.process.kill()
                self.process.wait(timeout=10)
        if self.mounted():
            subprocess.run(["fusermount3", "-u", "-z", self.mount_point], check=False)
        shutil.rmtree(self.runtime, ignore_errors=True)


@pytest.fixture
def document_portal(session_bus):
    """The document portal on this test's session bus (DocumentPortal); the shell gets `.env`."""
    portal = DocumentPortal(session_bus)
    yield portal
    portal.stop()
