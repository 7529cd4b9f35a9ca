"""Fixture web server of the end-to-end sandbox (tests/e2e/sandbox starts it inside the namespace).

Serves one site folder on every test host, over HTTPS (default port 443) and plain HTTP (port 80):
- GET of a file under the folder; "/app" is served from "app.html" when there is no file "app",
  so pages sit at the paths the shell navigates to. Nothing is cached (no-store).
- POST /__report with a body (JSON, or any text): stored with the server's monotonic clock (the
  same CLOCK_MONOTONIC a runner reads, so runners can time from exec to a page's report), the
  request's host, origin, cookies and user agent. Scenario pages post what they see here.
- GET /__reports?since=N&wait=S: the reports from index N on, as a JSON list; waits up to S
  seconds for at least one (a long poll, so runners need not spin).
- Every other request that arrives is logged ({"method", "url"}, the url as scheme, Host header
  and path with query); GET /__requests gives the log as a JSON list, so a runner can tell that a
  request never reached the server.
- A GET or POST whose query has "redirect-to=ADDRESS" (on any path) is answered 302 to ADDRESS.
- A response to a request whose query has "coop" carries Cross-Origin-Opener-Policy: same-origin,
  which makes a browser put the page into a browsing context group (and process) of its own.
- A GET whose query has "delay=SECONDS" (at most 5) is answered that much later, so a page can
  keep a request in flight.
- GET /__events: a server-sent event stream that sends "data: tick N" every 0.2 s for 60 s, so a
  page can keep a connection open and see that it still delivers.
- GET /oauth/authorize?redirect_uri=R&state=S (any host): a fake OAuth provider that signs the
  user in at once and answers 302 to R with "?code=e2e-code&state=S" and the fragment
  "#provider-fragment", as a provider redirects the browser to a loopback client (RFC 8252).
- A GET or POST of a file whose query has "attachment" is answered with the file as an attachment
  (Content-Disposition: attachment), which a browser saves rather than shows.
- A GET of a file whose query has "truncate" is answered with a Content-Length 1000 bytes longer
  than the file and only the file's bytes before the connection closes: a transfer that fails.
- A GET of a file whose query has "slow" is answered with the file's bytes and 4096 bytes more,
  then one more byte every 0.2 s for 60 s (its Content-Length counts them all): a transfer that
  stays in progress.
- POST /__reset: forgets every report, the request log and the scenario.
- POST /__scenario with an address as body, GET /__scenario: the page the app page (site/app.html)
  goes on to once loaded, so a runner can start the unchanged shell on a scenario page; GET
  answers 204 when none is set.
Responses allow any origin (CORS), so pages on other test hosts can report too.
"""

import argparse
import json
import os
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer


class ReportStore:
    """The reports posted so far, shared by both ports; readers may wait for new ones."""

    def __init__(self):
        self._items = []
        self._changed = threading.Condition()

    def add(self, item):
        with self._changed:
            item["index"] = len(self._items)
            self._items.append(item)
            self._changed.notify_all()

    def since(self, index, wait):
        deadline = time.monotonic() + wait
        with self._changed:
            while len(self._items) <= index:
                left = deadline - time.monotonic()
                if left <= 0:
                    break
                self._changed.wait(left)
            return self._items[index:]

    def clear(self):
        with self._changed:
            self._items = []


class FixtureHandler(SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    store = ReportStore()
    requests = []  # the request log, shared by both ports (list.append is atomic)
    scenario = [""]  # shared by both ports and every request
    site = "."
    verbose = False

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=self.site, **kwargs)

    def log_message(self, format, *args):
        if self.verbose:
            super().log_message(format, *args)

    def end_headers(self):
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query,
                                      keep_blank_values=True)
        if "coop" in query:
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cache-Control", "no-store")
        self.send_header("Access-Control-Allow-Origin", self.headers.get("Origin") or "*")
        self.send_header("Access-Control-Allow-Credentials", "true")
        self.send_header("Vary", "Origin")
        super().end_headers()

    def translate_path(self, path):
        # "/app" -> "app.html" when there is no file "app", even beside a folder "app" that holds
        # the app's other pages ("/app/welcome" -> "app/welcome.html").
        local = super().translate_path(path)
        if not os.path.isfile(local) and os.path.isfile(local.rstrip("/") + ".html"):
            return local.rstrip("/") + ".html"
        return local

    def _send_json(self, status, value):
        body = json.dumps(value).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def _send_empty(self, status):
        self.send_response(status)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def _log_request(self, url):
        """Logs a request for the site (not the API under /__); True if it was answered here
        with a redirect."""
        if url.path.startswith("/__"):
            return False
        scheme = "https" if isinstance(self.server, TlsServer) else "http"
        self.requests.append({"method": self.command,
                              "url": f"{scheme}://{self.headers.get('Host', '')}{self.path}"})
        target = urllib.parse.parse_qs(url.query).get("redirect-to")
        if not target:
            return False
        self.send_response(302)
        self.send_header("Location", target[0])
        self.send_header("Content-Length", "0")
        self.end_headers()
        return True

    def _authorize(self, query):
        redirect = query.get("redirect_uri", [""])[0]
        if not redirect:
            self._send_empty(400)
            return
        state = urllib.parse.quote(query.get("state", [""])[0], safe="")
        self.send_response(302)
        self.send_header("Location", f"{redirect}?code=e2e-code&state={state}#provider-fragment")
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_OPTIONS(self):
        self.send_response(204)
        self.send_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS")
        self.send_header("Access-Control-Allow-Headers",
                         self.headers.get("Access-Control-Request-Headers") or "*")
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_POST(self):
        url = urllib.parse.urlsplit(self.path)
        path = url.path
        length = int(self.headers.get("Content-Length") or 0)
        raw = self.rfile.read(length).decode("utf-8", "replace")
        if self._log_request(url):
            return
        if "attachment" in urllib.parse.parse_qs(url.query, keep_blank_values=True):
            self._send_attachment()
        elif path == "/__report":
            try:
                body = json.loads(raw)
            except ValueError:
                body = raw
            self.store.add({
                "time": time.monotonic(),
                "host": self.headers.get("Host", ""),
                "origin": self.headers.get("Origin"),
                "cookie": self.headers.get("Cookie", ""),
                "user_agent": self.headers.get("User-Agent", ""),
                "body": body,
            })
            self._send_empty(204)
        elif path == "/__reset":
            self.store.clear()
            self.requests.clear()
            self.scenario[0] = ""
            self._send_empty(204)
        elif path == "/__scenario":
            self.scenario[0] = raw
            self._send_empty(204)
        else:
            self._send_empty(404)

    def _stream_events(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/event-stream")
        self.end_headers()
        try:
            for tick in range(300):
                self.wfile.write(f"data: tick {tick}\n\n".encode())
                self.wfile.flush()
                time.sleep(0.2)
        except OSError:
            pass
        self.close_connection = True

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if self._log_request(url):
            return
        delay = urllib.parse.parse_qs(url.query).get("delay")
        if delay:
            time.sleep(min(float(delay[0]), 5.0))
        if url.path == "/__events":
            self._stream_events()
            return
        if url.path == "/__requests":
            self._send_json(200, list(self.requests))
            return
        if url.path == "/oauth/authorize":
            self._authorize(urllib.parse.parse_qs(url.query))
            return
        if url.path == "/__reports":
            query = urllib.parse.parse_qs(url.query)
            since = int(query.get("since", ["0"])[0])
            wait = min(float(query.get("wait", ["0"])[0]), 30.0)
            self._send_json(200, self.store.since(since, wait))
            return
        if url.path == "/__scenario":
            if not self.scenario[0]:
                self._send_empty(204)
                return
            body = self.scenario[0].encode()
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        flags = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        if "truncate" in flags:
            self._send_truncated()
            return
        if "slow" in flags:
            self._send_slowly()
            return
        if "attachment" in flags:
            self._send_attachment()
            return
        super().do_GET()

    def _send_file_head(self, extra_length, attachment=False):
        """Sends the head of a response with the requested file's bytes and extra_length bytes
        more, then the file's bytes; False (after a 404) when there is no such file."""
        path = self.translate_path(self.path)
        if not os.path.isfile(path):
            self._send_empty(404)
            return False
        with open(path, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if attachment:
            name = os.path.basename(path)
            self.send_header("Content-Disposition", f'attachment; filename="{name}"')
        self.send_header("Content-Length", str(len(body) + extra_length))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()
        return True

    def _send_slowly(self):
        # The first bytes at once: the engine sniffs the content type from the first 512 bytes
        # before it hands the response on.
        filler, ticks = 4096, 300
        try:
            if not self._send_file_head(filler + ticks):
                return
            self.wfile.write(b"." * filler)
            self.wfile.flush()
            for _ in range(ticks):
                time.sleep(0.2)
                self.wfile.write(b".")
                self.wfile.flush()
        except OSError:
            pass
        self.close_connection = True

    def _send_attachment(self):
        self._send_file_head(0, attachment=True)

    def _send_truncated(self):
        self._send_file_head(1000)
        self.close_connection = True


class TlsServer(ThreadingHTTPServer):
    """Does the TLS handshake in the request's own thread, so a slow client blocks no other."""

    daemon_threads = True

    def __init__(self, address, handler, context):
        super().__init__(address, handler)
        self.context = context

    def finish_request(self, request, client_address):
        try:
            request = self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        super().finish_request(request, client_address)


class PlainServer(ThreadingHTTPServer):
    daemon_threads = True


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--cert", required=True, help="certificate chain (PEM)")
    parser.add_argument("--key", required=True)
    parser.add_argument("--address", default="127.0.0.1")
    parser.add_argument("--https-port", type=int, default=443)
    parser.add_argument("--http-port", type=int, default=80)
    parser.add_argument("--ready-file", help="created once both ports listen")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()

    FixtureHandler.site = os.path.abspath(args.site)
    FixtureHandler.verbose = args.verbose
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)
    context.set_alpn_protocols(["http/1.1"])

    servers = [
        TlsServer((args.address, args.https_port), FixtureHandler, context),
        PlainServer((args.address, args.http_port), FixtureHandler),
    ]
    for server in servers[1:]:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    if args.ready_file:
        with open(args.ready_file, "w") as ready:
            ready.write(str(os.getpid()))
    try:
        servers[0].serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
