"""Spell checking and folder picking in the real web view. A misspelled word in a text field gets
suggestions in the context menu (taken here with real keys: the first suggestion replaces the
word), in the language of the user's locale. A file input with webkitdirectory opens a folder
chooser, and the page gets every file under the chosen folder with its relative path and content,
under the engine's web-process sandbox; a plain file input keeps the engine's file chooser. The scenario page is site/app/editing.html."""

import errno
import os
import signal
import time

import pytest

from harness.screen import wait_colour, wait_still
from harness.identity import APP_ID  # the document portal shows the shell its view under it
from harness.session_bus import document_portal, session_bus  # noqa: F401 (fixtures)
from harness.shell_windows import active_window, dialogs, popups
from harness.site import kind
from harness.waiting import wait_until
from test_page_failures import BUTTON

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


def pick_folder(desktop, program, main):
    """Picks the only folder of the home folder, where the folder chooser opens, with real keys."""
    desktop.click(main, 100, 230)
    dialog = dialog_of(desktop, program, main)
    assert desktop.title(dialog)[0] == "Select Folder"
    # The chooser reads the home folder's listing in the background, and shows the folder it
    # started in until then.
    wait_still(desktop, dialog)
    # The folder list has the focus: Down selects the first (only) folder, Alt+S presses Select.
    desktop.xdotool("key", "Down")
    desktop.xdotool("key", "alt+s")


def uploads(site):
    """The raw bodies the page uploaded (each picked file's content)."""
    return sorted(report["body"] for report in site.received if isinstance(report["body"], str))


# The web process lists the folder under the engine's sandbox, which shows it nothing of the
# user's but the document portal: the folder is exported there.
def test_folder_input_picks_a_folder(shell, site, desktop, window_manager, session_bus,
                                     document_portal, tmp_path):
    picked = tmp_path / "profile" / "home" / "picked"
    (picked / "sub").mkdir(parents=True)
    (picked / "other").mkdir()
    (picked / "a.txt").write_text("a")
    (picked / "sub" / "b.txt").write_text("bb")
    (picked / "other" / "c.txt").write_text("ccc")
    program, main = start(shell, site, desktop, session_bus, document_portal.env)

    pick_folder(desktop, program, main)
    seen = site.wait_one(kind("picked"), after=program.started)["body"]
    assert seen["input"] == "folder"
    assert seen["contents"] == {"picked/a.txt": {"size": 1, "text": "a"},
                                "picked/other/c.txt": {"size": 3, "text": "ccc"},
                                "picked/sub/b.txt": {"size": 2, "text": "bb"}}
    assert uploads(site) == ["a", "bb", "ccc"]


def test_a_picked_folder_opens_only_itself_to_the_web_process(
        shell, site, desktop, window_manager, session_bus, document_portal, tmp_path):
    home = tmp_path / "profile" / "home"
    picked = home / "picked"
    picked.mkdir(parents=True)
    (picked / "a.txt").write_text("a")
    secret = home / "secret.txt"
    secret.write_text("not for pages")
    # Links in the picked folder that lead out of it, relative and absolute.
    (picked / "relative.txt").symlink_to("../secret.txt")
    (picked / "absolute.txt").symlink_to(secret)
    # A folder the user gave another application through the portal.
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    other_document = document_portal.export(str(elsewhere), "org.example.Other")
    program, main = start(shell, site, desktop, session_bus, document_portal.env)

    pick_folder(desktop, program, main)
    seen = site.wait_one(kind("picked"), after=program.started)["body"]
    assert seen["files"] == ["picked/a.txt"]
    assert uploads(site) == ["a"]
    rendering = program.web_processes()
    assert rendering
    for pid in rendering:
        root = f"/proc/{pid}/root"
        assert not os.path.exists(root + str(secret))
        assert not os.path.exists(root + str(picked))
        # The portal shows the shell's own view: the picked folder, read-only, and nothing else.
        portal = root + document_portal.mount_point
        assert os.listdir(portal) == ["by-app"]
        assert os.listdir(os.path.join(portal, "by-app")) == [APP_ID]
        documents = os.listdir(os.path.join(portal, "by-app", APP_ID))
        assert len(documents) == 1 and documents != [other_document]
        exported = os.path.join(portal, "by-app", APP_ID, documents[0])
        assert os.listdir(exported) == ["picked"]
        with pytest.raises(OSError) as refused:
            open(os.path.join(exported, "picked", "written.txt"), "w").close()
        assert refused.value.errno == errno.EROFS
    assert not (picked / "written.txt").exists()


def test_a_portal_that_dies_leaves_the_window_working(shell, site, desktop, window_manager,
                                                     session_bus, document_portal, tmp_path):
    (tmp_path / "profile" / "home" / "picked").mkdir(parents=True)
    program, main = start(shell, site, desktop, session_bus, document_portal.env)
    # Killed, the portal leaves its file system mounted but dead, and the sandbox of every web
    # process started from now on still names it.
    document_portal.process.kill()
    document_portal.process.wait()
    for pid in program.web_processes():
        os.kill(pid, signal.SIGKILL)
    wait_colour(desktop, main, BUTTON)
    reloading = time.monotonic()
    desktop.key(main, "F5")
    site.wait_one(kind("editing-page"), after=reloading)
    # A folder the portal cannot export gives the page nothing.
    pick_folder(desktop, program, main)
    assert site.wait_one(kind("picked"), after=reloading)["body"]["cancelled"]


def test_a_portal_that_does_not_answer_holds_the_window_back_only_briefly(
        shell, site, desktop, window_manager, session_bus, document_portal, tmp_path):
    (tmp_path / "profile" / "home" / "picked").mkdir(parents=True)
    # Stopped, the portal keeps its name on the bus and answers nothing.
    document_portal.process.send_signal(signal.SIGSTOP)
    errors = tmp_path / "stderr.txt"
    try:
        site.set_scenario(PAGE)
        program = shell(env=document_portal.env, stderr_path=str(errors))
        site.wait_one(kind("editing-page"), after=program.started, timeout=60)
        main = desktop.wait_window(program.pid)
        assert "the document portal did not answer within 500 ms" in errors.read_text()
        # Without the portal, the sandboxed web process could not list a folder: the page gets
        # nothing rather than an entry it cannot read.
        pick_folder(desktop, program, main)
        assert site.wait_one(kind("picked"), after=program.started)["body"]["cancelled"]
    finally:
        document_portal.process.send_signal(signal.SIGCONT)


def test_plain_file_input_keeps_the_file_chooser(shell, site, desktop, window_manager,
                                                 session_bus, tmp_path):
    program, main = start(shell, site, desktop, session_bus)
    desktop.click(main, 100, 330)
    dialog = dialog_of(desktop, program, main)
    assert desktop.title(dialog)[0] != "Select Folder"
    desktop.xdotool("key", "Escape")
    assert site.wait_one(kind("picked"), after=program.started)["body"]["cancelled"]


def test_a_file_picked_in_the_file_chooser_reaches_the_page_without_warnings(
        shell, site, desktop, window_manager, session_bus, document_portal, tmp_path):
    # An upload as users make it: the engine's file chooser, a file typed by its path, Return.
    picked = tmp_path / "profile" / "home" / "upload.txt"
    picked.parent.mkdir(parents=True, exist_ok=True)
    picked.write_text("uploaded")
    stderr = tmp_path / "stderr"
    site.set_scenario(PAGE)
    program = shell(env={**session_bus.env, **document_portal.env}, stderr_path=str(stderr))
    site.wait_one(kind("editing-page"), after=program.started, timeout=60)
    main = desktop.wait_window(program.pid)
    desktop.click(main, 100, 330)
    dialog = dialog_of(desktop, program, main)
    wait_still(desktop, dialog)
    desktop.xdotool("key", "ctrl+l")
    desktop.xdotool("type", "--delay", "20", str(picked))
    # The location field completes what is typed as the folder's listing comes in.
    wait_still(desktop, dialog)
    desktop.xdotool("key", "Return")
    seen = site.wait_one(kind("picked"), after=program.started)["body"]
    assert seen["contents"] == {"upload.txt": {"size": 8, "text": "uploaded"}}
    program.stop()
    assert [line for line in stderr.read_text().splitlines() if "CRITICAL" in line] == []
