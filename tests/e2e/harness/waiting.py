"""Waiting for something the runner can observe, with a bound: never a fixed sleep."""

import time


def wait_until(predicate, timeout=15):
    """True once predicate() is true (polled every 50 ms); False if it is not within `timeout`
    seconds."""
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True
