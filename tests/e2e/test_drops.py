"""Files dragged from another program and dropped onto the page reach it as File objects with
their names, sizes and bytes, under the engine's web-process sandbox, as the file chooser's do. The
drag is a real one: a GTK program of its own (harness/drag_source.py) is the drag source, and the
runner's mouse (XTEST) presses on it, moves onto the shell's window and lets go there. The
scenario page is site/app/drops.html."""

import os
import subprocess
import sys
import threading
import time

import pytest

from harness.identity import APP_ID  # the document portal shows the shell its view under it
from harness.session_bus import document_portal, session_bus  # noqa: F401 (fixtures)
from harness.site import kind
from harness.waiting import wait_until

PAGE = "https://www.vellumcove.com/app/drops.html"
HERE = os.path.dirname(os.path.abspath(__file__))
TEXT = "A note, dropped: café ✓\n"
BYTES = bytes(range(256))


class DragSource:
    """harness/drag_source.py on the display, offering `paths`; its window's top-left corner is at
    (x, y) of the screen. Its lines ("ready ID", "begin", "end") are collected as they come."""

    def __init__(self, desktop, env, x, y, paths):
        self.lines = []
        self.process = subprocess.Popen(
            [sys.executable, "-B", os.path.join(HERE, "harness", "drag_source.py"), str(x), str(y),
             *paths],
            env={**os.environ, **env, "DISPLAY": desktop.name, "GDK_BACKEND": "x11",
                 "NO_AT_BRIDGE": "1"},
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        assert wait_until(lambda: self.window_id() is not None or self.process.poll() is not None,
                          timeout=30), "the drag source did not show its window"
        self.window = desktop.display.create_resource_object("window", self.window_id())

    def _read(self):
        for line in self.process.stdout:
            self.lines.append(line.strip())

    def window_id(self):
        ready = [line for line in self.lines if line.startswith("ready ")]
        return int(ready[0].split()[1]) if ready else None

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.reader.join(timeout=10)


def drag_files(desktop, source, window, to):
    """Drags from the middle of the source's window to `to` (x, y inside `window`) and lets go,
    with the mouse: press, a first move past GTK's drag threshold (the drag begins), then moves
    onto the window."""
    origin = desktop.root.translate_coords(source.window, 100, 100)
    desktop.pointer_to(origin.x, origin.y)
    desktop.button(True)
    desktop.pointer_to(origin.x + 30, origin.y + 30)
    assert wait_until(lambda: "begin" in source.lines), source.lines
    target = desktop.root.translate_coords(window, *to)
    for step in (4, 2, 1):
        desktop.pointer_to(target.x - 10 * step, target.y - 10 * step)
    desktop.pointer_to(target.x, target.y)
    return target


# (target, where the pointer lets go, in CSS pixels of the page): the page's drop zone, one inside
# a shadow tree, and a file input, which takes dropped files as the engine's own default.
TARGETS = [("zone", (200, 150)), ("shadow", (550, 420)), ("input", (550, 200))]


@pytest.mark.parametrize("target,point", TARGETS, ids=[t[0] for t in TARGETS])
def test_files_dropped_onto_the_page_reach_it_with_names_sizes_and_bytes(
        shell, site, desktop, session_bus, document_portal, tmp_path, target, point):
    folder = tmp_path / "desktop files"
    folder.mkdir()
    note = folder / "note café.txt"
    note.write_text(TEXT)
    data = folder / "data.bin"
    data.write_bytes(BYTES)
    site.set_scenario(PAGE)
    # With the desktop's document portal running, as a desktop session has it: the source then
    # offers the portal's file-transfer types as well as text/uri-list.
    program = shell(env=document_portal.env)
    scale = site.wait_one(kind("drops-page"), after=program.started, timeout=60)["body"]["scale"]
    window = desktop.wait_window(program.pid)
    x, y = desktop.position(window)
    width, _ = desktop.size(window)
    source = DragSource(desktop, document_portal.env, x + width + 50, y, [str(note), str(data)])
    try:
        dragged = time.monotonic()
        spot = drag_files(desktop, source, window, (int(point[0] * scale), int(point[1] * scale)))
        site.wait_one(kind("drag-seen"), after=dragged)
        # The drag protocol sends the pointer's places one at a time, each once the last has been
        # answered, and only when the pointer moves; on a busy machine the place the page has may
        # lag behind. The pointer stirs on the spot until the page has its last place, and only
        # then does the button go up.
        def stir():
            desktop.pointer_to(spot.x + 1, spot.y)
            desktop.pointer_to(spot.x, spot.y)
        site.act_until(stir, lambda r: kind("drag-at")(r) and
                       (r["body"]["x"], r["body"]["y"]) == tuple(point), after=dragged, each=0.5)
        desktop.button(False)
        dropped = site.wait_one(kind("dropped"), after=dragged)["body"]
        assert wait_until(lambda: "end" in source.lines), source.lines
    finally:
        desktop.button(False)
        source.stop()

    assert dropped["target"] == target
    assert [(f["name"], f["size"], f["isFile"], bytes.fromhex(f["bytes"]))
            for f in dropped["files"]] == [
        ("note café.txt", len(TEXT.encode()), True, TEXT.encode()),
        ("data.bin", len(BYTES), True, BYTES)]
    if target != "input":
        assert dropped["types"] == ["Files"]
    if target == "zone":
        # The type the engine gives each file by its name, as for the file chooser's.
        assert dropped["items"] == ["file:text/plain", "file:"]
        # Where the pointer let go, in CSS pixels (the pointer may have stirred a pixel aside).
        assert abs(dropped["position"]["x"] - point[0]) <= 1, dropped["position"]
        assert dropped["position"]["y"] == point[1], dropped["position"]
        # The shell's own call that takes the files gave the page no activation.
        assert dropped["activation"] is False
    # The page uploads what it got.
    assert TEXT in [report["body"] for report in site.received if isinstance(report["body"], str)]
    # The engine read the files outside its sandboxed web processes, which see neither them nor
    # their folder, and the portal shows them no document for them.
    rendering = program.web_processes()
    assert rendering
    for pid in rendering:
        root = f"/proc/{pid}/root"
        assert not os.path.exists(root + str(folder))
        assert os.listdir(os.path.join(root + document_portal.mount_point, "by-app", APP_ID)) == []
    assert program.running()
