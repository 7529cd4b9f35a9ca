"""One instance per profile. On the session bus a second start hands over: the running window
comes to the front (from behind another window, or minimised), the second process ends with 0
and opens nothing, and the first keeps its data. Without a bus the profile's lock refuses the
second process with a dialog and status 1. Two starts at once on one profile lose no writes."""

import pytest
from Xlib import X

from harness.session_bus import session_bus  # noqa: F401 (fixture)
from harness.shell_windows import active_window, dialog_texts
from harness.site import kind
from harness.waiting import wait_until

WRITES = "https://www.vellumcove.com/app/writes.html"


def other_window(desktop):
    """A plain top-level window of the runner's own, as another program's would be."""
    window = desktop.root.create_window(50, 50, 400, 300, 0, X.CopyFromParent)
    window.set_wm_name("another program")
    window.map()
    desktop.display.sync()
    return window


def hide_behind_another_window(desktop, window):
    other = other_window(desktop)
    desktop.xdotool("windowactivate", "--sync", other.id)


def minimise(desktop, window):
    desktop.xdotool("windowminimize", "--sync", window.id)


@pytest.mark.parametrize("step_away", [hide_behind_another_window, minimise],
                         ids=["behind_another_window", "minimised"])
def test_a_second_start_raises_the_first_window_which_keeps_its_data(
        shell, site, desktop, window_manager, session_bus, step_away):
    first = shell(env=session_bus.env)
    visit = site.wait_one(kind("load"), after=first.started)["body"]["visit"]
    window = desktop.wait_window(first.pid)

    def in_front():
        shown = [w.id for w in desktop.windows_of(first.pid)]
        return active_window(desktop) == window.id and shown == [window.id]

    step_away(desktop, window)
    assert wait_until(lambda: not in_front())

    second = shell(env=session_bus.env)
    assert second.wait(timeout=30) == 0
    assert wait_until(in_front), "the first window stayed back"
    assert first.running()

    # The first process kept the profile and its data: a later start finds what its page stored.
    desktop.request_close(window)
    assert first.wait(timeout=20) == 0
    third = shell(env=session_bus.env)
    after = site.wait_one(kind("load"), after=third.started)["body"]
    assert f"vc_e2e_visit={visit}" in after["cookieBefore"]
    assert after["storedBefore"] == visit
    # Only the first and the third start loaded a page.
    assert [r["body"]["visit"] for r in site.received if kind("load")(r)] == [visit, after["visit"]]


def test_without_a_session_bus_a_second_process_on_the_profile_is_refused(
        shell, site, desktop, tmp_path):
    first = shell()
    site.wait_one(kind("load"), after=first.started)
    errors = tmp_path / "second.stderr"
    second = shell(stderr_path=str(errors))
    dialog = desktop.wait_window(second.pid)
    assert desktop.title(dialog)[0] == "Vellumcove"
    headline, explanation = dialog_texts(desktop, dialog)
    assert headline == "Vellumcove is already running with this profile."
    assert "Switch to its window" in explanation
    assert second.web_processes() == set()
    desktop.key(dialog, "Escape")
    assert second.wait(timeout=20) == 1
    assert f"{headline} {explanation}" in errors.read_text()
    assert first.running()
    desktop.request_close(desktop.wait_window(first.pid))
    assert first.wait(timeout=20) == 0


@pytest.mark.parametrize("with_bus", [True, False], ids=["on_the_session_bus", "without_a_bus"])
def test_two_starts_at_once_on_one_profile_lose_no_writes(
        shell, site, desktop, session_bus, tmp_path, with_bus):
    env = session_bus.env if with_bus else {}
    site.set_scenario(WRITES)
    starts = [shell(env=env, stderr_path=str(tmp_path / f"{n}.stderr")) for n in (1, 2)]
    # Whichever came second gives way: it hands over (0), or says the profile is in use (1).
    if with_bus:
        assert wait_until(lambda: any(not p.running() for p in starts), timeout=30)
        loser = next(p for p in starts if not p.running())
        assert loser.wait() == 0
    else:
        def refused():
            return [p for n, p in enumerate(starts, 1)
                    if "already running" in (tmp_path / f"{n}.stderr").read_text()]
        assert wait_until(refused, timeout=30)
        loser = refused()[0]
        desktop.key(desktop.wait_window(loser.pid), "Escape")
        assert loser.wait(timeout=20) == 1
    winner = next(p for p in starts if p is not loser)
    written = site.wait_one(kind("written"), after=winner.started)["body"]["keys"]
    desktop.request_close(desktop.wait_window(winner.pid))
    assert winner.wait(timeout=20) == 0

    site.set_scenario(WRITES + "?mode=read")
    reader = shell(env=env)
    read = site.wait_one(kind("read"), after=reader.started)["body"]
    writers = [r["body"] for r in site.received if kind("written")(r)]
    assert len(writers) == 1, "two processes wrote to one profile"
    assert sorted(read["stored"]) == sorted(written)
    assert sorted(read["records"]) == sorted(written)
    assert read["cookies"] == [written[0].rsplit("-", 1)[0]]
