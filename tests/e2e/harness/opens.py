"""What the sandbox's recording default handler was asked to open, read over a whole module.

A test waits for the addresses it makes the shell open, and takes them off the log. An open that
must not happen (a second one for the same click, one for a refused scheme) is whatever is on the
log beyond what the tests took: the next test to read the log sees it, and the module's last look,
after one quiet spell while its shell still runs, sees what came late."""

import time

from harness.waiting import wait_until

# GIO launches the default handler asynchronously: how long the module's last look waits for an
# open that was on its way.
QUIET = 1.5


class OpenLog:
    def __init__(self, path):
        self.path = path
        with open(path, "w"):
            pass
        self.taken = 0

    def _lines(self):
        with open(self.path) as log:
            return log.read().splitlines()

    def wait(self, count, timeout=10):
        """Waits until `count` more addresses are on the log (or `timeout` passes), and takes
        everything new off it: the addresses in the order they came."""
        wait_until(lambda: len(self._lines()) >= self.taken + count, timeout)
        return self.new()

    def new(self):
        """Takes the addresses opened since the last look off the log, without waiting."""
        lines = self._lines()
        new, self.taken = lines[self.taken:], len(lines)
        return new

    def late(self):
        """The module's last look: what came after a quiet spell."""
        time.sleep(QUIET)
        return self.new()
