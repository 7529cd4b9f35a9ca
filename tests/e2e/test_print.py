"""A page's print() and the print key in the real web view, pressed and closed as a user does (X
input, and the window manager's close request): a page that prints in a loop cannot keep the
window from closing (with unsaved input, the "leave page?" question still comes first), a frame
of another origin prints only when the user acts in it, a page's print after the user cancelled
one does not bring the dialog straight back, Ctrl+P opens the dialog all the same, and the
dialog's Print prints. The shell says on stderr when it drops a page's request, once for each run
of drops: that line is the event the runner waits on before it looks for a dialog. The scenario
page is site/app/print.html."""

import time

import pytest

from harness.screen import capture
from harness.site import kind
from harness.waiting import wait_until

PAGE = "https://www.vellumcove.com/app/print?mode="
OTHER_HOST = "www.elsewhere.test"

# The words of the shell's report lines for each reason a page's request is dropped.
NOT_THE_TOP = "did not come from the top-level document"
AFTER_CANCEL = "the user cancelled the page's last print"


def start(shell, site, desktop, tmp_path, mode):
    """The shell on the scenario page in `mode`; returns the program, its main window, the page's
    "print-ready" report and the file that collects the shell's stderr."""
    site.set_scenario(PAGE + mode)
    errors = tmp_path / "stderr.txt"
    program = shell(stderr_path=str(errors))
    # The window is mapped before the page loads, so before any print dialog.
    window = desktop.wait_window(program.pid)
    name = mode.split("&")[0]
    ready = site.wait_one(lambda r: kind("print-ready")(r) and r["body"]["mode"] == name,
                          after=program.started)["body"]
    return program, window, ready, errors


def dialogs(desktop, program, window):
    return [w for w in desktop.windows_of(program.pid) if w.id != window.id]


def wait_dialog(desktop, program, window):
    assert wait_until(lambda: dialogs(desktop, program, window), timeout=30), "no print dialog"
    found = dialogs(desktop, program, window)
    assert len(found) == 1, "more than one dialog"
    return found[0]


def wait_line(errors, words):
    """Waits until the shell has written a line with `words` on stderr; returns those lines."""
    def lines():
        return [line for line in errors.read_text().splitlines() if words in line]
    assert wait_until(lines, timeout=30), f"no line with {words!r}: {errors.read_text()!r}"
    return lines()


def cancel(desktop, program, window, dialog):
    """Escape in the dialog, as the user cancels it; waits until it has gone."""
    desktop.key(dialog, "Escape")
    assert wait_until(lambda: dialogs(desktop, program, window) == []), "the dialog stayed"


def click_at(desktop, window, ready, x, y):
    desktop.click(window, round(x * ready["scale"]), round(y * ready["scale"]))


@pytest.mark.parametrize("answer_first", [True, False],
                         ids=["after_escape_in_the_dialog", "with_the_dialog_open"])
def test_a_page_printing_in_a_loop_cannot_keep_the_window_from_closing(
        shell, site, desktop, tmp_path, answer_first):
    program, window, _, _ = start(shell, site, desktop, tmp_path, "loop")
    dialog = wait_dialog(desktop, program, window)
    # Over its window, and it goes with it.
    assert dialog.get_wm_transient_for().id == window.id
    if answer_first:
        # The user answers, and closes the window once the page is at its next print().
        answered = time.monotonic()
        desktop.key(dialog, "Escape")
        site.wait_one(kind("print-asking"), after=answered)
    desktop.request_close(window)
    assert program.wait(timeout=20) == 0


def test_closing_with_unsaved_input_and_the_print_dialog_open_asks_first(
        shell, site, desktop, tmp_path):
    program, window, _, _ = start(shell, site, desktop, tmp_path, "draft")
    typed = time.monotonic()
    # One key: the dialog that its input brings up takes the keyboard.
    desktop.type(window, "x")
    site.wait_one(kind("print-draft"), after=typed)
    printing = wait_dialog(desktop, program, window)
    desktop.request_close(window)
    # The page's "leave page?" question comes as for any close (the shell's third window, named
    # after the product), and Leave closes the window, print dialog and all.
    assert wait_until(lambda: len(desktop.windows_of(program.pid)) == 3), "no question"
    question = next(w for w in desktop.windows_of(program.pid)
                    if w.id not in (window.id, printing.id))
    assert desktop.title(question)[0] == "Vellumcove"
    desktop.focus(question)
    desktop.xdotool("key", "Return")
    assert program.wait(timeout=20) == 0


def test_a_frame_of_another_origin_prints_only_when_the_user_acts_in_it(
        shell, site, desktop, tmp_path):
    program, window, ready, errors = start(shell, site, desktop, tmp_path,
                                           f"frame&frame={OTHER_HOST}")
    site.wait_one(kind("print-child-asked"), after=program.started)
    # The frame's print() at its load, with no user action, was dropped.
    assert len(wait_line(errors, NOT_THE_TOP)) == 1
    assert dialogs(desktop, program, window) == []
    # A click on the frame's own button is the user's act: that print shows.
    child = site.wait_one(lambda r: kind("print-ready")(r) and r["body"]["mode"] == "child",
                          after=program.started)["body"]
    clicked = time.monotonic()
    click_at(desktop, window, ready, ready["frame"][0] + child["button"][0],
             ready["frame"][1] + child["button"][1])
    assert site.wait_one(kind("print-clicked"), after=clicked)["host"].startswith(OTHER_HOST)
    cancel(desktop, program, window, wait_dialog(desktop, program, window))
    assert program.running()


def test_a_frame_of_the_pages_own_origin_prints_as_the_page_does(shell, site, desktop, tmp_path):
    # Its document can script the top-level one, which could as well have asked itself.
    program, window, _, _ = start(shell, site, desktop, tmp_path,
                                  "frame&frame=www.vellumcove.com")
    cancel(desktop, program, window, wait_dialog(desktop, program, window))
    assert program.running()


def test_after_a_cancel_a_printing_loop_does_not_bring_the_dialog_straight_back(
        shell, site, desktop, tmp_path):
    program, window, _, errors = start(shell, site, desktop, tmp_path, "loop")
    dialog = wait_dialog(desktop, program, window)
    desktop.key(dialog, "Escape")
    # The loop's next print(), a tenth of a second after the cancel, is dropped; when the shell
    # says so, no dialog is back.
    wait_line(errors, AFTER_CANCEL)
    assert dialogs(desktop, program, window) == []
    assert program.running()


def test_the_print_key_opens_the_dialog_right_after_the_user_cancelled_the_pages(
        shell, site, desktop, tmp_path):
    # The page prints once, at its load; after that only the key can open a dialog.
    program, window, _, _ = start(shell, site, desktop, tmp_path, "once")
    cancel(desktop, program, window, wait_dialog(desktop, program, window))
    desktop.key(window, "ctrl+p")
    cancel(desktop, program, window, wait_dialog(desktop, program, window))
    assert program.running()


def test_a_pages_print_answered_with_print_prints(shell, site, desktop, tmp_path):
    # The user's documents folder, where GTK's "Print to File" writes output.pdf.
    documents = tmp_path / "profile" / "home" / "Documents"
    documents.mkdir(parents=True, exist_ok=True)
    config = tmp_path / "profile" / "config"
    config.mkdir(parents=True, exist_ok=True)
    (config / "user-dirs.dirs").write_text(f'XDG_DOCUMENTS_DIR="{documents}"\n')
    program, window, _, _ = start(shell, site, desktop, tmp_path, "once")
    dialog = wait_dialog(desktop, program, window)
    capture(desktop, dialog).save_png("/tmp/vc-print-dialog.png")
    # With no print server in the sandbox the one printer is GTK's own "Print to File", which
    # writes output.pdf into the home folder.
    output = documents / "output.pdf"
    # The dialog selects no printer of its own: the user picks the first in its list (Down),
    # which it may only just have found, and prints (Return), until the dialog goes.
    for _ in range(100):
        if not dialogs(desktop, program, window):
            break
        try:
            desktop.key(dialog, "Down", "Return")
        except AssertionError:  # gone before it took the focus
            break
        wait_until(lambda: not dialogs(desktop, program, window), timeout=0.5)
    assert wait_until(lambda: output.exists() and output.read_bytes().rstrip().endswith(b"%%EOF"),
                      timeout=30), "nothing printed"
    assert program.running()
