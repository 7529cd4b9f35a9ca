"""Closing the window while the page has unsaved input, in the real web view: the page's
beforeunload runs first, the user gets a native "leave page?" question, Leave closes the window
and ends the process with status 0, Stay keeps both and the typed text. A page without such a
handler closes at once. (A page's close-requested listener still comes first: test_events.py.)
The scenario page is site/app/leave.html."""

import time

import pytest

from harness.screen import capture
from harness.site import kind

PAGE = "https://www.vellumcove.com/app/leave"


def start(shell, site, desktop, mode=""):
    site.set_scenario(PAGE + mode)
    program = shell()
    site.wait_one(kind("leave-ready"), after=program.started)
    return program, desktop.wait_window(program.pid)


def type_text(site, desktop, window, text):
    typed = time.monotonic()
    desktop.type(window, text)
    return site.wait_one(lambda r: kind("leave-input")(r) and r["body"]["text"].endswith(text),
                         after=typed)["body"]


def question(desktop, program, window):
    """The question dialog: the shell's second window."""
    windows = desktop.wait_windows(program.pid, 2)
    others = [w for w in windows if w.id != window.id]
    assert others, "no question appeared"
    return others[0]


def wait_windows_gone(desktop, program, keep, timeout=15):
    deadline = time.monotonic() + timeout
    while len(desktop.windows_of(program.pid)) > keep and time.monotonic() < deadline:
        time.sleep(0.1)
    return desktop.windows_of(program.pid)


ANSWERS = [
    # (name, keys that answer the question, whether the window closes, page mode)
    ("stay_with_escape", "Escape", False, ""),
    ("stay_with_its_button", "alt+s", False, ""),
    ("leave_with_enter", "Return", True, ""),
    ("leave_with_its_button", "alt+l", True, ""),
    # A handler that keeps the page busy for a second: the engine stops waiting for it long
    # before and reports the page closed, yet the page is still about to ask.
    ("slow_page_stay", "Escape", False, "?mode=slow"),
    ("slow_page_leave", "Return", True, "?mode=slow"),
]


@pytest.mark.parametrize("keys,closes,mode", [a[1:] for a in ANSWERS], ids=[a[0] for a in ANSWERS])
def test_closing_with_unsaved_input_asks_first(shell, site, desktop, keys, closes, mode):
    program, window = start(shell, site, desktop, mode)
    type_text(site, desktop, window, "unsaved")

    desktop.request_close(window)
    asked = question(desktop, program, window)
    if keys == "Escape":
        capture(desktop, asked).save_png("/tmp/vc-leave-question.png")
    assert desktop.title(asked)[0] == "Vellumcove"
    # Real key presses to the focused dialog (it is gone before the key is released).
    desktop.focus(asked)
    desktop.xdotool("key", keys)

    if closes:
        assert program.wait(timeout=20) == 0
        return
    assert wait_windows_gone(desktop, program, 1) == [window]
    assert program.running()
    # The page and its text are still there: typing goes on where it was (the user clicks back
    # into the field, below the text, which puts the caret at its end).
    desktop.click(window, 60, 112)
    assert type_text(site, desktop, window, " more")["text"] == "unsaved more"
    # And it asks again on the next close.
    desktop.request_close(window)
    question(desktop, program, window)


@pytest.mark.parametrize("mode", ["", "?mode=unprompted"], ids=["not_armed", "armed_unprompted"])
def test_closing_without_unsaved_input_closes_at_once(shell, site, desktop, mode):
    # A page the user never touched cannot hold the window with the question, even when it
    # armed beforeunload itself.
    program, window = start(shell, site, desktop, mode)
    desktop.request_close(window)
    assert program.wait(timeout=20) == 0


def test_closing_a_hung_page_with_unsaved_input_closes_the_window(shell, site, desktop):
    # A page that has stopped cannot run its handlers or ask; the window goes all the same.
    program, window = start(shell, site, desktop)
    type_text(site, desktop, window, "unsaved")
    with program.web_processes_stopped():
        desktop.request_close(window)
        assert program.wait(timeout=30) == 0
