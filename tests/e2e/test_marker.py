"""The shell marker in the real web view: the app page reads a frozen, read-only
`__VC_WIN_SHELL__` with the shell's version before its first script runs; pages of other hosts
that the window lets in get it too; frames and non-web documents get none; same-document
navigations keep the object and a reload makes a new one. The scenario page (site/app/marker.html)
reports what it sees."""

import pytest

from harness.site import kind

VERSION = "0.1.0"
NO_MARKER = {"sameOrigin": False, "blank": False, "srcdoc": False, "data": False}


def marker_reports(site, program):
    """The two "marker" reports of the scenario page (first load, then its reload) and the
    same-document report in between."""
    loads = site.wait_for(kind("marker"), count=2, after=program.started)
    moved = site.wait_one(kind("same-document"), after=program.started)
    return [load["body"] for load in loads], moved["body"]


@pytest.mark.parametrize("origin", ["https://www.vellumcove.com", "https://www.elsewhere.test"],
                         ids=["app-host", "other-host"])
def test_pages_in_the_window_get_a_read_only_frozen_marker(shell, site, origin):
    site.set_scenario(f"{origin}/app/marker")
    program = shell()
    (first, reloaded), moved = marker_reports(site, program)

    assert first["href"].startswith(origin + "/app/marker")
    for seen in (first, reloaded):
        assert seen["atFirstScript"] == VERSION
        assert seen["type"] == "object"
        assert seen["version"] == VERSION
        assert seen["descriptor"] == {"writable": False, "configurable": False,
                                      "enumerable": False}
        assert seen["inWindow"] is True
        assert seen["inKeys"] is False
        assert seen["frozen"] is True
        assert seen["ownNames"] == ["version"]
        # Strict code gets a TypeError for each attempt; sloppy code fails silently.
        assert seen["strict"] == {name: "TypeError" for name in (
            "assign", "assignVersion", "addProperty", "remove", "removeVersion", "redefine")}
        assert seen["sloppy"] == {"errors": [], "removed": False}
        assert seen["versionAfterAttempts"] == VERSION
        assert seen["sameObjectAfterAttempts"] is True
        # Frames (http or not) get none: the marker is for the top-level document only.
        assert seen["frames"] == NO_MARKER

    # The reload is a new document; pushState and a hash change keep the same object.
    assert reloaded["document"] != first["document"]
    assert moved["document"] == first["document"]
    assert (moved["afterPush"], moved["afterHash"]) == (True, True)

    frames = site.wait_for(kind("frame-marker"), count=2, after=program.started)
    assert [frame["body"]["has"] for frame in frames] == [False, False]
    assert [frame["body"]["top"] for frame in frames] == [False, False]
