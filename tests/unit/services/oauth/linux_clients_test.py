#!/usr/bin/env python3
"""The OAuth listener of the Windows build, attacked by Linux clients.

The Windows program oauth_listener_host.exe runs the real facility under Wine; Wine's sockets are
the host's sockets, so these clients are ordinary Linux processes connecting to its ports, as a
browser or a hostile local program would. The rows are those of the listener's own hostile-client
table (forged Host fields, huge and endless input, silent and slow clients, a full accept queue
while the page cancels); after each row no listener is left and the host's thread count is back
where it was.

Usage: linux_clients_test.py <emulator> <oauth_listener_host.exe>
"""
import errno
import json
import queue
import random
import select
import socket
import subprocess
import sys
import threading
import time
import unittest

EMULATOR = HOST_PROGRAM = None
STOP_MARKER = b"\x05\x18\x04\x1a"
BAD_REQUEST = b"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n"
NO_END = b"[connection neither answered nor closed]"
ADDRESS = "http://127.0.0.1:5555/cb?code=a%20b&state=s#frag"
# Generous bounds so that a broken listener fails a row instead of hanging it; none is a pass
# criterion.
RECEIVE_LIMIT = 30
LINE_LIMIT = 60


class ListenerHost:
    """The facility's process: commands in, answers, events and thread ends out."""

    def __init__(self):
        self.process = subprocess.Popen([EMULATOR, HOST_PROGRAM], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.answers = queue.Queue()
        self.events = []
        self.ended = 0
        self.ports = []  # the listeners the current row started
        self.changed = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.process.stdout:
            kind, _, rest = raw.decode("utf-8", "surrogateescape").rstrip("\r\n").partition(" ")
            with self.changed:
                if kind == "event":
                    name, _, payload = rest.partition(" ")
                    self.events.append((name, json.loads(payload)))
                elif kind == "ended":
                    self.ended += 1
                else:
                    self.answers.put((kind, rest))
                self.changed.notify_all()

    def _command(self, line):
        self.process.stdin.write(line.encode() + b"\n")
        self.process.stdin.flush()
        return self.answers.get(timeout=LINE_LIMIT)

    def start(self, config=None):
        body = {} if config is None else {"config": config}
        kind, answer = self._command("start " + json.dumps(body))
        assert kind == "answer", (kind, answer)
        return answer

    def start_port(self, config=None):
        answer = self.start(config)
        assert answer.startswith("json "), answer
        self.ports.append(int(answer[5:]))
        return self.ports[-1]

    def cancel(self, port):
        kind, answer = self._command("cancel %d" % port)
        assert kind == "answer", (kind, answer)
        return answer

    def threads(self, expected=None):
        kind, count = self._command("threads" + ("" if expected is None else " %d" % expected))
        assert kind == "threads", (kind, count)
        return int(count)

    def wait_ended(self, count):
        """Whether count listeners have ended since the row began."""
        with self.changed:
            return self.changed.wait_for(lambda: self.ended >= count, timeout=LINE_LIMIT)

    def close(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=LINE_LIMIT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def connect(port, host="127.0.0.1"):
    family = socket.AF_INET6 if ":" in host else socket.AF_INET
    client = socket.socket(family, socket.SOCK_STREAM)
    client.settimeout(RECEIVE_LIMIT)
    client.connect((host, port))
    return client


def read_all(client):
    """Everything until the listener closes ("" for no answer; a reset counts as the end)."""
    received = b""
    try:
        while True:
            chunk = client.recv(4096)
            if not chunk:
                return received
            received += chunk
    except socket.timeout:
        return received + NO_END
    except ConnectionResetError:
        return received


def send_request(port, request, host="127.0.0.1"):
    with connect(port, host) as client:
        try:
            client.sendall(request)
        except (BrokenPipeError, ConnectionResetError):
            pass
        return read_all(client)


def refuses(port):
    try:
        connect(port).close()
        return False
    except ConnectionRefusedError:
        return True


def get(port, target, fields="", host=None):
    host = host or "127.0.0.1:%d" % port
    return ("GET %s HTTP/1.1\r\nHost: %s\r\n%s\r\n" % (target, host, fields)).encode()


def full_url_request(port, address):
    return get(port, "/cb", "Full-Url: %s\r\n" % address)


def page_answer(host, port):
    page = ('<html><head><script>fetch("http://%s:%d/cb",{headers:{"Full-Url":'
            'window.location.href}})</script></head><body>Please return to the app.</body></html>'
            % (host, port)).encode()
    return b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(page) + page


def has_ipv6_loopback():
    try:
        with socket.socket(socket.AF_INET6, socket.SOCK_STREAM) as probe:
            probe.bind(("::1", 0))
        return True
    except OSError:
        return False


# ---- the rows: each drives the host and returns the events it expects, in any order; ports
# still listening afterwards are cancelled by the row itself.

def page_for_both_host_names(h):
    port = h.start_port()
    assert send_request(port, get(port, "/?code=1&state=2")) == page_answer("127.0.0.1", port)
    assert send_request(port, get(port, "/", host="localhost:%d" % port)) == \
        page_answer("localhost", port)
    assert h.cancel(port) == "json null"
    return []


def full_url_reported_then_port_closed(h):
    port = h.start_port()
    assert send_request(port, full_url_request(port, ADDRESS)) == b""
    assert h.wait_ended(1)
    assert refuses(port)
    return [("oauth://url", ADDRESS)]


def forged_hosts_refused(h):
    port = h.start_port()
    p = str(port)
    other = str(1 if port == 65535 else port + 1)
    for fields in ["", "Host: evil.test:" + p + "\r\n", "Host: evil.test\r\n",
                   "Host: 127.0.0.1\r\n", "Host: localhost\r\n",
                   "Host: 127.0.0.1:" + other + "\r\n",
                   "Host: localhost:" + p + ".evil.test\r\n", "Host: LOCALHOST:" + p + "\r\n",
                   "Host: [::1]:" + p + "\r\n", "Host: 127.0.0.1:" + p + "@evil.test\r\n",
                   "Host: localhost:" + p + "\r\nHost: 127.0.0.1:" + p + "\r\n"]:
        forged = ("GET /cb HTTP/1.1\r\n" + fields +
                  "Full-Url: https://evil.test/?code=stolen\r\n\r\n").encode()
        assert send_request(port, forged) == BAD_REQUEST, fields
        assert send_request(port, ("GET /exit HTTP/1.1\r\n" + fields + "\r\n").encode()) == \
            BAD_REQUEST, fields
    assert send_request(port, full_url_request(port, ADDRESS)) == b""
    return [("oauth://url", ADDRESS)]


def redirect_mode_needs_origin_form_target(h):
    port = h.start_port({"redirect_uri": "https://app.example/done"})
    for target in ["@evil.test/?code=x", "http://evil.test/?code=x", "*", "evil.test:80"]:
        assert send_request(port, get(port, target)) == BAD_REQUEST, target
    assert send_request(port, get(port, "/?code=1")) == \
        b"HTTP/1.1 302 Found\r\nLocation: https://app.example/done\r\nContent-Length: 0\r\n\r\n"
    return [("oauth://url", "http://127.0.0.1:%d/?code=1" % port)]


def endless_header_then_the_browser(h):
    port = h.start_port()
    with connect(port) as endless:
        try:
            endless.sendall(get(port, "/", "X-Endless: ")[:40] + b"a" * (16 << 20))
        except (BrokenPipeError, ConnectionResetError):
            pass  # the listener judged the first buffer and closed
    assert send_request(port, full_url_request(port, ADDRESS)) == b""
    return [("oauth://url", ADDRESS)]


def garbage_and_full_buffer_then_the_browser(h):
    port = h.start_port()
    garbage = bytes(random.Random(8).randrange(32) for _ in range(4096))  # control bytes
    assert send_request(port, garbage) == b""
    assert send_request(port, b"A" * 4048) == BAD_REQUEST
    assert send_request(port, full_url_request(port, ADDRESS)) == b""
    return [("oauth://url", ADDRESS)]


def silent_client_then_the_real_request(h):
    port = h.start_port()
    with connect(port) as idle:
        assert send_request(port, full_url_request(port, ADDRESS)) == b""
        assert read_all(idle) == b""
    return [("oauth://url", ADDRESS)]


def slow_clients_then_cancel(h):
    port = h.start_port()
    slow = [connect(port) for _ in range(20)]
    for client in slow:
        client.sendall(b"G")
    assert h.cancel(port) == "json null"
    assert h.wait_ended(1)
    for client in slow:
        assert read_all(client) == b""
        client.close()
    return []


def cancel_with_a_full_accept_queue(h):
    port = h.start_port()
    silent = connect(port)
    queued, probe = [], None
    for _ in range(4 * 128):
        client = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        client.setblocking(False)
        code = client.connect_ex(("127.0.0.1", port))
        assert code in (0, errno.EINPROGRESS), code
        # Whether the handshake has finished by now; the kernel drops it once the queue is full.
        _, settled, _ = select.select([], [client], [], 0)
        if settled:
            queued.append(client)
            continue
        probe = client
        break
    assert probe is not None, "the accept queue never filled"
    assert len(queued) >= 128
    for client in queued:
        client.close()
    before = time.monotonic()
    assert h.cancel(port) == "json null"
    print("cancel with a full accept queue (Linux clients, Wine listener): %.1f ms"
          % ((time.monotonic() - before) * 1000), file=sys.stderr)
    _, writable, _ = select.select([], [probe], [], 0)
    assert not writable, "cancel waited for the accept queue to drain"
    assert h.wait_ended(1)
    assert refuses(port)
    again = h.cancel(port)  # the system's refused-connection text
    assert again.startswith("failure ") and again.endswith(' (os error 10061)"'), again
    probe.close()
    silent.close()
    return []


def stop_marker_and_exit_from_linux(h):
    assert send_request(h.start_port(), STOP_MARKER) == b""
    port = h.start_port({"redirect_uri": "https://a.example/"})
    assert send_request(port, b"POST /exit HTTP/1.0\r\nHost: 127.0.0.1:%d\r\n\r\n" % port) == b""
    assert h.wait_ended(2)
    return []


def ipv6_browser_and_squatter(h):
    port = h.start_port()
    if has_ipv6_loopback():
        squatter = socket.socket(socket.AF_INET6, socket.SOCK_STREAM)
        try:
            squatter.bind(("::1", port))
            squatted = True
        except OSError:
            squatted = False
        squatter.close()
        assert not squatted, "a Linux process could listen on [::1]:%d" % port
        request = full_url_request(port, "http://localhost:%d/?code=1#f" % port)
        assert send_request(port, request, host="::1") == b""
        return [("oauth://url", "http://localhost:%d/?code=1#f" % port)]
    assert h.cancel(port) == "json null"
    return []


def burst_of_connections(h):
    port = h.start_port()
    for i in range(500):
        with connect(port) as client:
            if i % 2:
                client.sendall(b"\x01")
    assert send_request(port, full_url_request(port, ADDRESS)) == b""
    return [("oauth://url", ADDRESS)]


def ports_in_use_by_a_linux_process(h):
    squatter = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    squatter.bind(("127.0.0.1", 0))
    squatter.listen(1)
    taken = squatter.getsockname()[1]
    answer = h.start({"ports": [taken]})
    assert answer.startswith("failure ") and "(os error 10048)" in answer, answer
    port = h.start_port({"ports": [taken, 0]})
    assert port != taken
    squatter.close()
    assert h.cancel(port) == "json null"
    return []


ROWS = [page_for_both_host_names, full_url_reported_then_port_closed, forged_hosts_refused,
        redirect_mode_needs_origin_form_target, endless_header_then_the_browser,
        garbage_and_full_buffer_then_the_browser, silent_client_then_the_real_request,
        slow_clients_then_cancel, cancel_with_a_full_accept_queue, stop_marker_and_exit_from_linux,
        ipv6_browser_and_squatter, burst_of_connections, ports_in_use_by_a_linux_process]


class LinuxClientsTest(unittest.TestCase):
    def test_hostile_client_table(self):
        host = ListenerHost()
        try:
            threads_at_rest = host.threads()
            for row in ROWS:
                with self.subTest(row.__name__):
                    with host.changed:
                        host.events.clear()
                        host.ended = 0
                    host.ports = []
                    try:
                        expected = row(host)
                    except BaseException:
                        for port in host.ports:  # so that the next rows start from rest
                            host.cancel(port)
                        raise
                    # Every listener the row started has ended (cancels included).
                    self.assertEqual(host.threads(threads_at_rest), threads_at_rest)
                    with host.changed:
                        raised = sorted(host.events)
                    self.assertEqual(raised, sorted(expected))
        finally:
            host.close()


if __name__ == "__main__":
    EMULATOR, HOST_PROGRAM = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0], "-v"])
