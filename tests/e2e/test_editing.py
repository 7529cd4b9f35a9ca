"""Spell checking and folder picking in the real web view. A misspelled word in a text field gets
suggestions in the context menu (taken here with real keys: the first suggestion replaces the
word), in the language of the user's locale. A file input with webkitdirectory opens a folder
chooser, and the page gets every file under the chosen folder with its relative path; a plain
file input keeps the engine's file chooser. The scenario page is site/app/editing.html."""

import pytest

from harness.session_bus import session_bus  # noqa: F401 (a fixture)
from harness.shell_windows import active_window, dialogs, popups
from harness.site import kind
from harness.waiting import wait_until

PAGE = "https://www.vellumcove.com/app/editing.html"


def start(shell, site, desktop, bus, env=None):
    site.set_scenario(PAGE)
    program = shell(env={**bus.env, **(env or {})})
    site.wait_one(kind("editing-page"), after=program.started, timeout=60)
    main = desktop.wait_window(program.pid)
    return program, main


def dialog_of(desktop, program, main):
    """The shell's dialog once it is shown and active."""
    found = []

    def shown():
        found[:] = dialogs(desktop, program.pid, main)
        return bool(found) and active_window(desktop) == found[0].id

    assert wait_until(shown), "no dialog"
    return found[0]


@pytest.mark.parametrize("language", ["en_US.UTF-8", "en_US"])
def test_misspelled_word_gets_suggestions_in_the_context_menu(shell, site, desktop,
                                                              window_manager, session_bus,
                                                              language):
    program, main = start(shell, site, desktop, session_bus,
                          {"LANG": language, "LANGUAGE": "", "LC_ALL": "", "LC_MESSAGES": ""})
    # A right click on the word selects it and opens the menu; its first item is the first
    # suggestion.
    desktop.click(main, 60, 50, button=3)
    assert wait_until(lambda: popups(desktop, program.pid)), "no context menu"
    desktop.xdotool("key", "Down", "Return")
    seen = site.wait_one(kind("text"), after=program.started)
    assert seen["body"]["value"] == "receive"


# The engine lists a picked folder's files inside the web process, which its sandbox keeps away
# from the user's folders: the page gets the folder's own entry only (the same test passes with the
# sandbox turned off). Strict, so a fix shows.
@pytest.mark.xfail(strict=True, reason="the sandboxed web process cannot list the picked folder")
def test_folder_input_picks_a_folder(shell, site, desktop, window_manager, session_bus,
                                     tmp_path):
    # The chooser opens in the home folder, where this is the only folder.
    picked = tmp_path / "profile" / "home" / "picked"
    (picked / "sub").mkdir(parents=True)
    (picked / "other").mkdir()
    (picked / "a.txt").write_text("a")
    (picked / "sub" / "b.txt").write_text("b")
    (picked / "other" / "c.txt").write_text("c")
    program, main = start(shell, site, desktop, session_bus)

    desktop.click(main, 100, 230)
    dialog = dialog_of(desktop, program, main)
    assert desktop.title(dialog)[0] == "Select Folder"
    # The folder list has the focus: Down selects the first (only) folder, Alt+S presses Select.
    desktop.xdotool("key", "Down")
    desktop.xdotool("key", "alt+s")
    seen = site.wait_one(kind("picked"), after=program.started)["body"]
    assert seen == {**seen, "input": "folder", "files": ["picked/a.txt", "picked/other/c.txt",
                                                    "picked/sub/b.txt"]}


def test_plain_file_input_keeps_the_file_chooser(shell, site, desktop, window_manager,
                                                 session_bus, tmp_path):
    program, main = start(shell, site, desktop, session_bus)
    desktop.click(main, 100, 330)
    dialog = dialog_of(desktop, program, main)
    assert desktop.title(dialog)[0] != "Select Folder"
    desktop.xdotool("key", "Escape")
    assert site.wait_one(kind("picked"), after=program.started)["body"]["cancelled"]
