"""Reads what scenario pages reported to the sandbox's fixture server (fixture_server.py)."""

import json
import os
import time
import urllib.request


def kind(name):
    """A report predicate: the page's report of that kind ("load", "resize", ...)."""
    return lambda report: isinstance(report["body"], dict) and report["body"].get("kind") == name


class FixtureSite:
    """The report API of the fixture server that tests/e2e/sandbox started."""

    def __init__(self, base=None):
        self.base = base or os.environ["VC_E2E_FIXTURE"]
        self.received = []

    def _request(self, path, method="GET", timeout=35):
        request = urllib.request.Request(self.base + path, method=method)
        with urllib.request.urlopen(request, timeout=timeout) as response:
            body = response.read()
        return json.loads(body) if body else None

    def reset(self):
        """Forgets every report, here and on the server."""
        self._request("/__reset", method="POST")
        self.received = []

    def set_scenario(self, address):
        """Makes the app page go on to `address` once it has loaded (until the next reset)."""
        request = urllib.request.Request(self.base + "/__scenario", data=address.encode(),
                                         method="POST")
        with urllib.request.urlopen(request, timeout=10):
            pass

    def requested(self, url):
        """The methods of the requests for `url` (scheme://host/path?query) that reached the
        fixture server since the last reset, in order."""
        return [r["method"] for r in self._request("/__requests") if r["url"] == url]

    def _fetch(self, wait):
        new = self._request(f"/__reports?since={len(self.received)}&wait={wait:.2f}")
        self.received.extend(new)
        return new

    def wait_for(self, predicate, count=1, after=None, timeout=30):
        """Returns the first `count` reports (dicts with "time", "host", "cookie", "body", ...)
        that match `predicate` and arrived after the monotonic time `after`; raises
        TimeoutError with everything received if they do not come within `timeout` seconds."""
        deadline = time.monotonic() + timeout
        while True:
            matches = [r for r in self.received
                       if (after is None or r["time"] > after) and predicate(r)]
            if len(matches) >= count:
                return matches[:count]
            left = deadline - time.monotonic()
            if left <= 0:
                bodies = [r["body"] for r in self.received]
                raise TimeoutError(f"{len(matches)} of {count} expected reports within "
                                   f"{timeout}s; received: {bodies}")
            self._fetch(min(left, 5.0))

    def wait_one(self, predicate, after=None, timeout=30):
        return self.wait_for(predicate, 1, after, timeout)[0]

    def act_until(self, act, predicate, after=None, timeout=30, each=0.3):
        """Does `act()` again every `each` seconds until a report matching `predicate` arrives
        after `after` (a key a dialog takes only after a moment on screen, say); returns the
        report. Raises TimeoutError if none comes within `timeout` seconds."""
        deadline = time.monotonic() + timeout
        while True:
            act()
            try:
                return self.wait_one(predicate, after=after, timeout=each)
            except TimeoutError:
                if time.monotonic() > deadline:
                    raise
