"""Downloads in the real web view: every download asks where to save it in the native save
dialog, driven here with real keys, whose title names the origin that offers the file. Return
saves into the download folder (created if missing); Escape saves nothing and leaves the user's
file of the same name as it was; replacing that file takes an explicit Replace in a second
question whose default keeps the file, so Return, Return keeps it; a frame on another host inside
the app offers only when the user clicks in it, and what it offers with no user action is dropped
before any question, with a line on stderr; a saved download shows a bar above the page whose
Open button hands the file to the desktop; the partial files of a shell killed mid-transfer are
removed at its next start, and no other file a hostile record of them names.
The scenario pages are site/app/downloads.html and site/app/downloads-frame.html."""

import os
import signal
import time
import urllib.parse

import pytest

from harness.screenshot import pixel, save_png, screenshot_path
from harness.session_bus import session_bus  # noqa: F401 (a fixture)
from harness.shell_windows import active_window, dialogs
from harness.site import kind
from harness.waiting import wait_until

PAGE = "https://www.vellumcove.com/app/downloads"
# The save dialog's title for an offer of the app's page, and of the frame on another host.
SAVE_APP = "Save File from https://www.vellumcove.com"
SAVE_FRAME = "Save File from https://elsewhere.test"
# The line on stderr for a run of downloads dropped for want of the user's action.
DROPPED = "offered a download without the user's action; dropped"
USERS_NOTES = "the user's own notes, not to be lost\n"
SITE_FILES = os.path.join(os.environ.get("VC_E2E_SITE", ""), "files")


def site_file(name):
    with open(os.path.join(SITE_FILES, name)) as f:
        return f.read()


class User:
    """The shell's windows as the user sees them: the main window and the dialogs over it."""

    def __init__(self, desktop, program):
        self.desktop = desktop
        self.program = program
        self.main = desktop.wait_window(program.pid)

    def others(self):
        return dialogs(self.desktop, self.program.pid, self.main)

    def wait_dialog(self, title=None, exclude=()):
        """The first window besides the main window (with that title), once it is shown."""
        found = []

        def shown():
            found[:] = [w for w in self.others() if w.id not in exclude and
                        (title is None or self.desktop.title(w)[0] == title)]
            return bool(found)

        assert wait_until(shown), f"no dialog {title!r} of the shell"
        return found[0]

    def wait_gone(self, window):
        assert wait_until(lambda: window.id not in [w.id for w in self.others()]), \
            "the dialog stayed open"

    def press(self, window, *keys):
        """Real key presses (XTEST) into window, once the window manager has made it the active
        window, as it does for a new dialog and for the window a dialog returns to. (Forcing the
        focus onto a new dialog instead can make GTK close it unanswered.)"""
        assert wait_until(lambda: active_window(self.desktop) == window.id), \
            f"window {window.id:#x} never became active (active: {active_window(self.desktop)})"
        self.desktop.xdotool("key", *keys)


def downloads_folder(tmp_path):
    return tmp_path / "profile" / "home" / "Downloads"


def listing(folder):
    return sorted(os.listdir(folder)) if folder.exists() else []


def start(shell, site, desktop, bus, query, stderr_path=None):
    site.set_scenario(f"{PAGE}?{query}")
    program = shell(env=bus.env, stderr_path=stderr_path)
    site.wait_one(kind("downloads-page"), after=program.started, timeout=60)
    return User(desktop, program)


def click_frame(user, site):
    """Clicks the frame in the page's top left corner (downloads.html) once it is ready, as the
    user does: the click that lets it offer its file."""
    site.wait_one(kind("downloads-frame"), after=user.program.started)
    user.desktop.click(user.main, 200, 100)


def offer(site, name):
    sent = time.monotonic()
    site.set_scenario(f"download:{name}")
    site.wait_one(lambda r: kind("offered")(r) and r["body"]["name"] == f"download:{name}",
                  after=sent)


def save_sentinel(user, site, folder):
    """Offers done.txt and saves it with Return: once it is on disk, every download offered
    before it has been dealt with, so what the folder holds is final."""
    offer(site, "done.txt")
    dialog = user.wait_dialog(SAVE_APP)
    user.press(dialog, "Return")
    user.wait_gone(dialog)
    assert wait_until(lambda: (folder / "done.txt").exists() and
                      (folder / "done.txt").read_text() == site_file("done.txt"))


# Each case: the keys pressed in the save dialog, then (if any) in the replace question.
CASES = [
    # name, the user's notes.txt beforehand, keys, keys in the replace question, notes.txt after
    ("escape_cancels_and_keeps_the_users_file", True, ["Escape"], None, USERS_NOTES),
    ("return_saves_into_a_new_download_folder", False, ["Return"], None, "site"),
    ("return_then_replace_replaces_after_confirmation", True, ["Return"], ["alt+r"], "site"),
    # Escape in the replace question goes back to the save dialog; its Cancel button (Alt+C) then
    # cancels (Escape there may only close the name completion the existing file brings up).
    ("declining_the_replace_keeps_the_users_file", True, ["Return"], ["Escape", "alt+c"],
     USERS_NOTES),
    # Return twice, as when typing: the replace question's default keeps the file, and the user
    # is back in the save dialog.
    ("return_return_keeps_the_users_file", True, ["Return"], ["Return", "alt+c"], USERS_NOTES),
]


@pytest.mark.parametrize("frame", [None, "elsewhere.test"], ids=["page", "cross_origin_frame"])
@pytest.mark.parametrize("name,existing,keys,replace_keys,after", CASES,
                         ids=[case[0] for case in CASES])
def test_save_dialog_decides_what_is_written(shell, site, desktop, window_manager, session_bus,
                                             tmp_path,
                                             frame, name, existing, keys, replace_keys, after):
    folder = downloads_folder(tmp_path)
    if existing:
        folder.mkdir(parents=True)
        (folder / "notes.txt").write_text(USERS_NOTES)
    query = "file=notes.txt" + (f"&frame={frame}" if frame else "")
    user = start(shell, site, desktop, session_bus, query)
    if frame:
        click_frame(user, site)

    dialog = user.wait_dialog(SAVE_FRAME if frame else SAVE_APP)
    # Nothing is written while the user has not answered.
    assert listing(folder) == (["notes.txt"] if existing else [])
    if existing:
        assert (folder / "notes.txt").read_text() == USERS_NOTES
    user.press(dialog, *keys)
    if replace_keys:
        question = user.wait_dialog(exclude={dialog.id})
        user.press(question, replace_keys[0])
        user.wait_gone(question)
        for key in replace_keys[1:]:
            user.press(dialog, key)
    user.wait_gone(dialog)

    save_sentinel(user, site, folder)
    expected = site_file("notes.txt") if after == "site" else after
    names = ["done.txt"] + (["notes.txt"] if existing or after == "site" else [])
    assert listing(folder) == sorted(names)
    if "notes.txt" in names:
        assert (folder / "notes.txt").read_text() == expected


# How a frame on another host offers a file with no user action (downloads-frame.html).
DRIVE_BYS = [
    "link",         # a link with the download attribute, clicked by the frame's script
    "no-referrer",  # the same, hiding which document offers it
    "data",         # a data: address, which names no origin
]


@pytest.mark.parametrize("how", DRIVE_BYS)
def test_frame_of_another_origin_cannot_offer_without_the_user(shell, site, desktop,
                                                               window_manager, session_bus,
                                                               tmp_path, how):
    folder = downloads_folder(tmp_path)
    folder.mkdir(parents=True)
    (folder / "notes.txt").write_text(USERS_NOTES)
    errors = tmp_path / "stderr.txt"
    user = start(shell, site, desktop, session_bus,
                 f"file=notes.txt&frame=elsewhere.test&frame-offers=load&how={how}",
                 stderr_path=errors)
    # Dropped before any question, and said once.
    assert wait_until(lambda: DROPPED in errors.read_text()), errors.read_text()
    assert user.others() == []
    # The app page's own offer is still asked about, and is the only question.
    save_sentinel(user, site, folder)
    assert user.others() == []
    assert listing(folder) == ["done.txt", "notes.txt"]
    assert (folder / "notes.txt").read_text() == USERS_NOTES
    assert errors.read_text().count(DROPPED) == 1


def test_press_in_the_app_page_lends_a_frame_of_another_origin_nothing(
        shell, site, desktop, window_manager, session_bus, tmp_path):
    # The frame keeps offering on a timer of its own; the user clicks in the app page beside it.
    folder = downloads_folder(tmp_path)
    errors = tmp_path / "stderr.txt"
    user = start(shell, site, desktop, session_bus,
                 "file=notes.txt&frame=elsewhere.test&frame-offers=poll", stderr_path=errors)
    assert wait_until(lambda: DROPPED in errors.read_text()), errors.read_text()
    clicked = time.monotonic()
    user.desktop.click(user.main, 600, 400)
    # Offers made after the click, within the click's few seconds.
    site.wait_for(kind("frame-offered"), count=3, after=clicked)
    assert user.others() == []
    save_sentinel(user, site, folder)
    assert listing(folder) == ["done.txt"]
    # One run of drops, told once.
    assert errors.read_text().count(DROPPED) == 1


def test_download_bar_names_the_file_and_opens_it(shell, site, desktop, window_manager,
                                                  session_bus, tmp_path, open_log):
    # The desktop's default application for text files and folders is the sandbox's recorder.
    applications = tmp_path / "profile" / "data" / "applications"
    applications.mkdir(parents=True)
    recorder = os.path.join(os.environ["VC_E2E_SANDBOX"], "bin", "record-open")
    (applications / "vc-e2e-files.desktop").write_text(
        "[Desktop Entry]\nType=Application\nName=Recorder\n"
        f"Exec={recorder} %u\nMimeType=text/plain;inode/directory;\nNoDisplay=true\n")
    config = tmp_path / "profile" / "config"
    config.mkdir(parents=True, exist_ok=True)
    (config / "mimeapps.list").write_text(
        "[Default Applications]\ntext/plain=vc-e2e-files.desktop\n"
        "inode/directory=vc-e2e-files.desktop\n")

    user = start(shell, site, desktop, session_bus, "file=notes.txt")
    dialog = user.wait_dialog(SAVE_APP)
    user.press(dialog, "Return")
    user.wait_gone(dialog)
    saved = downloads_folder(tmp_path) / "notes.txt"
    assert wait_until(lambda: saved.exists() and saved.read_text() == site_file("notes.txt"))

    # The bar sits above the page, whose top left corner is white.
    assert wait_until(lambda: pixel(user.main, 2, 2) != (255, 255, 255)), "no bar above the page"
    save_png(desktop, user.main, screenshot_path(tmp_path, "download-bar.png"))
    # The bar's buttons answer to their mnemonics: Alt+O opens the file.
    user.press(user.main, "alt+o")
    assert wait_until(lambda: any(line.endswith("/Downloads/notes.txt") for line in open_log())), \
        open_log()


def test_many_offers_at_once_ask_once(shell, site, desktop, window_manager, session_bus,
                                      tmp_path):
    folder = downloads_folder(tmp_path)
    user = start(shell, site, desktop, session_bus, "flood=10")
    dialog = user.wait_dialog(SAVE_APP)
    # Every offer has reached the server while the first question is open: the others are
    # cancelled, not asked about one after another.
    offers = [f"https://www.vellumcove.com/files/notes.txt?copy={n}" for n in range(1, 11)]
    assert wait_until(lambda: all(site.requested(offer) for offer in offers))
    assert [w.id for w in user.others()] == [dialog.id]
    user.press(dialog, "Escape")
    user.wait_gone(dialog)
    # The next question is the sentinel's, not another offer of the first file.
    save_sentinel(user, site, folder)
    assert listing(folder) == ["done.txt"]
    assert user.others() == []


def test_failed_download_is_shown_and_keeps_the_replaced_file(shell, site, desktop,
                                                               window_manager, session_bus,
                                                               tmp_path):
    folder = downloads_folder(tmp_path)
    folder.mkdir(parents=True)
    (folder / "notes.txt").write_text(USERS_NOTES)
    # The server sends part of the file and closes the connection.
    user = start(shell, site, desktop, session_bus, "file=notes.txt%3Ftruncate")
    dialog = user.wait_dialog(SAVE_APP)
    user.press(dialog, "Return")
    question = user.wait_dialog(exclude={dialog.id})
    user.press(question, "alt+r")  # Replace
    user.wait_gone(dialog)
    # The bar says so, above the page.
    assert wait_until(lambda: pixel(user.main, 2, 2) != (255, 255, 255)), "no bar above the page"
    save_png(desktop, user.main, screenshot_path(tmp_path, "download-failed-bar.png"))
    save_sentinel(user, site, folder)
    assert listing(folder) == ["done.txt", "notes.txt"]
    assert (folder / "notes.txt").read_text() == USERS_NOTES


NAME_CASES = [
    # name, the name the page suggests, the name the file is saved under
    # The engine replaces control and format characters with "_" itself, but not these.
    ("line_and_paragraph_separators_replaced", "a\u2028b\u2029c.txt", "a_b_c.txt"),
    ("long_name_keeps_its_extension", "r" * 296 + ".pdf", "r" * 196 + ".pdf"),
]


@pytest.mark.parametrize("suggested,saved", [case[1:] for case in NAME_CASES],
                         ids=[case[0] for case in NAME_CASES])
def test_suggested_name_is_saved_plain(shell, site, desktop, window_manager, session_bus,
                                       tmp_path, suggested, saved):
    folder = downloads_folder(tmp_path)
    query = "file=notes.txt&as=" + urllib.parse.quote(suggested)
    user = start(shell, site, desktop, session_bus, query)
    dialog = user.wait_dialog(SAVE_APP)
    user.press(dialog, "Return")
    user.wait_gone(dialog)
    assert wait_until(lambda: (folder / saved).exists() and
                      (folder / saved).read_text() == site_file("notes.txt")), listing(folder)
    assert listing(folder) == [saved]


def test_partial_files_left_by_a_killed_shell_are_removed_at_the_next_start(
        shell, site, desktop, window_manager, session_bus, tmp_path):
    folder = downloads_folder(tmp_path)
    folder.mkdir(parents=True)
    record = tmp_path / "profile" / "state" / "com.ardmoth.vellumcove" / "partial-downloads"
    # The server sends the file, then a byte at a time: the transfer is in progress until the
    # shell's whole process group is ended, as at a logout.
    user = start(shell, site, desktop, session_bus, "file=done.txt%3Fslow")
    dialog = user.wait_dialog(SAVE_APP)
    user.press(dialog, "Return")
    user.wait_gone(dialog)

    def partials():
        return [name for name in listing(folder) if name.startswith(".done.txt.")]

    assert wait_until(lambda: any(name.endswith(".part") for name in partials()) and
                      any(name.endswith(".part.wkdownload") for name in partials())), \
        listing(folder)
    ours = partials()
    recorded = record.read_text()
    assert [name for name in ours if name.endswith(".part")][0] in recorded
    os.killpg(user.program.pid, signal.SIGKILL)
    user.program.wait()
    assert partials() == ours

    # Files a hostile record names besides: none is a partial file of the shell's in the folder
    # recorded with it, so every one stays.
    (folder / "notes.txt").write_text(USERS_NOTES)
    secret = tmp_path / "profile" / "home" / ".secret.txt.0123abcd.part"
    secret.write_text(USERS_NOTES)
    (folder / ".link.txt.0123abcd.part").symlink_to(folder / "notes.txt")
    elsewhere = tmp_path / "profile" / "home" / "Documents"
    elsewhere.mkdir()
    (elsewhere / ".doc.txt.0123abcd.part").write_text(USERS_NOTES)
    (tmp_path / "profile" / "home" / "Linked").symlink_to(elsewhere)
    home = os.path.dirname(str(folder))
    hostile = "".join(f"{where}\t{name}\n" for where, name in [
        (folder, "notes.txt"),
        (f"{folder}/..", ".secret.txt.0123abcd.part"),
        (folder, ".link.txt.0123abcd.part"),
        (f"{home}/Linked", ".doc.txt.0123abcd.part"),
    ])
    # Before the shell's own entries, so the removal has passed them once those are gone.
    record.write_text(hostile + recorded)
    kept = {folder / "notes.txt", secret, folder / ".link.txt.0123abcd.part",
            elsewhere / ".doc.txt.0123abcd.part"}

    site.set_scenario("")
    program = shell(env=session_bus.env)
    last_run = record.with_name(record.name + ".last")
    assert wait_until(lambda: partials() == [] and not last_run.exists()), listing(folder)
    assert program.running()
    for path in kept:
        assert os.path.lexists(path), path
    assert (folder / "notes.txt").read_text() == USERS_NOTES
    assert secret.read_text() == USERS_NOTES


def test_a_finished_downloads_bar_goes_by_itself(shell, site, desktop, window_manager,
                                                 session_bus, tmp_path):
    # The bar would otherwise push the page down until the user closed it.
    user = start(shell, site, desktop, session_bus, "file=notes.txt")
    dialog = user.wait_dialog(SAVE_APP)
    user.press(dialog, "Return")
    user.wait_gone(dialog)
    assert wait_until(lambda: pixel(user.main, 2, 2) != (255, 255, 255)), "no bar above the page"
    # The pointer is nowhere near it (no click went to the window): the bar goes some seconds
    # later and leaves the page's white corner.
    assert wait_until(lambda: pixel(user.main, 2, 2) == (255, 255, 255), timeout=30), \
        "the bar stayed"
