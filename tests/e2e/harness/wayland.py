"""The Wayland side of the end-to-end runner: a headless sway compositor, its window facts
(swaymsg get_tree), screenshots (grim) and a keyboard (wayvnc on a UNIX socket, driven by the
small RFB client below; wtype's keyboard, made anew for each call, loses keys in GTK).

sway refuses to run as root, so it runs as the unprivileged user `nobody`, with a runtime
folder of its own; the shell (root, in the sandbox) reaches its socket by absolute path. Every
program here is ended by stop()."""

import json
import os
import pwd
import shutil
import socket
import struct
import subprocess
import tempfile

from harness.waiting import wait_until

USER = pwd.getpwnam("nobody")
KEYSYMS = {"F5": 0xFFC2, "Return": 0xFF0D, "Escape": 0xFF1B, "ctrl": 0xFFE3, "alt": 0xFFE9,
           "shift": 0xFFE1, "Tab": 0xFF09, "BackSpace": 0xFF08}


def keysym(name):
    return KEYSYMS[name] if name in KEYSYMS else ord(name)


class Sway:
    """sway with the headless backend and one output (HEADLESS-1)."""

    def __init__(self, width=1600, height=1200):
        # A folder nobody can enter: the sandbox's own (TMPDIR among them) are root's alone.
        self.folder = tempfile.mkdtemp(prefix="vc-wayland-", dir="/tmp")
        os.chmod(self.folder, 0o755)
        self.runtime = os.path.join(self.folder, "runtime")
        self.home = os.path.join(self.folder, "home")
        for path in (self.runtime, self.home):
            os.mkdir(path, 0o700)
            os.chown(path, USER.pw_uid, USER.pw_gid)
        config = os.path.join(self.folder, "config")
        with open(config, "w") as out:
            out.write(f"output HEADLESS-1 resolution {width}x{height}\n"
                      # Windows are not raised or focused by the pointer passing over them.
                      "focus_follows_mouse no\n")
        os.chmod(config, 0o644)
        self.env = {"HOME": self.home, "XDG_RUNTIME_DIR": self.runtime, "PATH": "/usr/bin:/bin",
                    "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1",
                    "WLR_RENDERER": "pixman"}
        self.log = open(os.path.join(self.folder, "sway.log"), "wb")
        self.process = self._start(["sway", "-c", config], stdout=self.log, stderr=self.log)
        self.socket = os.path.join(self.runtime, "wayland-1")
        if not wait_until(lambda: self._ipc() is not None and os.path.exists(self.socket)
                          or self.process.poll() is not None) or self.process.poll() is not None:
            self.stop()
            raise RuntimeError("sway did not start")
        self.env["SWAYSOCK"] = self._ipc()
        self.env["WAYLAND_DISPLAY"] = "wayland-1"
        self.vnc = None

    def _start(self, argv, **kwargs):
        return subprocess.Popen(["setpriv", f"--reuid={USER.pw_uid}", f"--regid={USER.pw_gid}",
                                 "--clear-groups", "--", *argv],
                                env=self.env, stdin=subprocess.DEVNULL, **kwargs)

    def _ipc(self):
        found = [n for n in os.listdir(self.runtime) if n.startswith("sway-ipc.")]
        return os.path.join(self.runtime, found[0]) if found else None

    def msg(self, *args):
        """swaymsg's answer, parsed."""
        done = subprocess.run(["setpriv", f"--reuid={USER.pw_uid}", f"--regid={USER.pw_gid}",
                               "--clear-groups", "--", "swaymsg", "-r", *args],
                              env=self.env, capture_output=True, text=True, check=True)
        return json.loads(done.stdout)

    def command(self, text):
        replies = self.msg(text)
        assert all(reply["success"] for reply in replies), (text, replies)

    def windows_of(self, pid):
        """The tree's nodes (windows) of process `pid`, floating ones included."""
        found = []

        def visit(node):
            if node.get("pid") == pid:
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                visit(child)
        visit(self.msg("-t", "get_tree"))
        return found

    def output(self):
        return next(o for o in self.msg("-t", "get_outputs") if o["name"] == "HEADLESS-1")

    def screenshot(self, path, rect=None):
        """Writes the output (or the layout rectangle `rect` in logical pixels) as a PNG."""
        shot = os.path.join(self.home, "shot.png")
        argv = ["grim"] + (["-g", "{x},{y} {width}x{height}".format(**rect)] if rect else [])
        done = subprocess.run(["setpriv", f"--reuid={USER.pw_uid}", f"--regid={USER.pw_gid}",
                               "--clear-groups", "--", *argv, shot],
                              env=self.env, capture_output=True, text=True)
        assert done.returncode == 0, done.stderr
        shutil.copyfile(shot, path)

    def input(self):
        """The keyboard: wayvnc on a UNIX socket, with an RFB client connected."""
        if self.vnc is None:
            path = os.path.join(self.runtime, "vnc")
            self.vnc_process = self._start(["wayvnc", "-u", "-o", "HEADLESS-1", path],
                                           stdout=subprocess.DEVNULL, stderr=self.log)
            if not wait_until(lambda: os.path.exists(path) or
                              self.vnc_process.poll() is not None):
                raise RuntimeError("wayvnc did not start")
            self.vnc = RfbClient(path)
        return self.vnc

    def stop(self):
        if getattr(self, "vnc", None) is not None:
            self.vnc.close()
            self.vnc_process.terminate()
            self.vnc_process.wait(timeout=10)
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)


class RfbClient:
    """The keyboard half of an RFB 3.8 client (RFC 6143): key events, no framebuffer."""

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(10)
        self.sock.connect(path)
        version = self._read(12)
        assert version.startswith(b"RFB "), version
        self.sock.sendall(b"RFB 003.008\n")
        (count,) = self._read(1)
        types = self._read(count)
        assert 1 in types, f"no security type None offered: {list(types)}"  # 1: None
        self.sock.sendall(b"\x01")
        (result,) = struct.unpack(">I", self._read(4))
        assert result == 0, "the VNC server refused the connection"
        self.sock.sendall(b"\x01")  # ClientInit: shared
        width, height = struct.unpack(">HH", self._read(4))
        self._read(16)  # pixel format
        (name_length,) = struct.unpack(">I", self._read(4))
        self._read(name_length)
        self.size = (width, height)

    def _read(self, count):
        data = b""
        while len(data) < count:
            chunk = self.sock.recv(count - len(data))
            if not chunk:
                raise ConnectionError("the VNC server closed the connection")
            data += chunk
        return data

    def key_event(self, name, down):
        self.sock.sendall(struct.pack(">BBxxI", 4, 1 if down else 0, keysym(name)))

    def key(self, *combos):
        """Presses each combination ("F5", "ctrl+f", "alt+a") in turn, as a keyboard does."""
        for combo in combos:
            names = combo.split("+") if len(combo) > 1 else [combo]
            for name in names:
                self.key_event(name, True)
            for name in reversed(names):
                self.key_event(name, False)

    def type(self, text):
        for character in text:
            self.key(character)

    def close(self):
        self.sock.close()
