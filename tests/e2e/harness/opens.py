"""What the sandbox's recording default handler was asked to open, read over a whole module.

A test waits for the addresses it makes the shell open, and takes them off the log. An open that
must not happen (a second one for the same click, one for a refused scheme) is whatever is on the
log beyond what the tests took: the next test to read the log sees it, and so does the module's
last look, which makes the shell open one more address and waits for it: the shell hands its
opens on in order, so whatever it still had on its way has come by then."""

from harness.waiting import wait_until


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

    def late(self, open_last, address, timeout=10):
        """The module's last look: `open_last()` makes the shell open `address`; once that is on
        the log, returns what came besides it."""
        open_last()
        wait_until(lambda: address in self._lines()[self.taken:], timeout)
        new = self.new()
        if address in new:
            new.remove(address)
        else:
            new.append(f"(the last look's {address} never came)")
        return new
