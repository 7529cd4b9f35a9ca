"""Events and window focus in the real web view: listen and unlisten from the app page, refused
names and commands, window events reaching the listeners whose targets they match (focus, blur,
resize at 1x and 2x), several subscribers each with its own id, a close-requested listener that
keeps the window open until the page is reloaded, set_focus on an inactive and on a minimised
window, and drag regions under real X input. The scenario page is site/app/events.html."""

import json
import time

import pytest
from Xlib import X, Xatom
from Xlib import display as xlib_display
from Xlib.protocol import event as xlib_event

from harness.shell_windows import active_window
from harness.site import kind
from harness.waiting import wait_until

PAGE = "https://www.vellumcove.com/app/events?mode="


def invalid(key, command, text):
    return {"err": f"invalid args `{key}` for command `{command}`: {text}"}


BAD_NAME = invalid("event", "listen", "Event name must include only alphanumeric characters, "
                   "`-`, `/`, `:` and `_`.")


def start(shell, site, mode, env=None):
    site.set_scenario(PAGE + mode)
    program = shell(env=env)
    return program


def wait_report(site, program, name, timeout=60):
    seen = site.wait_one(lambda r: kind(name)(r) or kind("events-failed")(r),
                         after=program.started, timeout=timeout)
    assert seen["body"]["kind"] == name, seen
    return seen["body"]


def step(site, number, what):
    """Sends the watch page its next step and returns the page's report of it."""
    sent = time.monotonic()
    site.set_scenario(f"step:{number}:{what}")
    return site.wait_one(lambda r: kind("step-done")(r) and r["body"]["step"] == what,
                         after=sent)["body"]


def deliveries(site, after, predicate, timeout=30):
    """The page's delivery log from the first report after `after` whose log satisfies
    `predicate`."""
    return site.wait_one(lambda r: kind("deliveries")(r) and predicate(r["body"]["log"]),
                         after=after, timeout=timeout)["body"]["log"]


def net_state(desktop, window):
    value = window.get_full_property(desktop.atom("_NET_WM_STATE"), Xatom.ATOM)
    names = [desktop.display.get_atom_name(atom) for atom in (value.value if value else [])]
    return set(names)


def helper_window(desktop):
    """A plain window of the runner's own, mapped, to take the focus away from the shell."""
    window = desktop.root.create_window(50, 50, 200, 100, 0, X.CopyFromParent,
                                        background_pixel=0, event_mask=X.StructureNotifyMask)
    window.set_wm_name("runner")
    window.map()
    desktop.display.sync()
    return window


class FileDrag:
    """The source side of an XDND drag (freedesktop.org XDND, version 5) offering a list of files
    as text/uri-list, driven message by message: what a file manager sends when the user drags
    files over a window. It has a connection and an (unmapped) window of its own and answers the
    target's requests for the data."""

    def __init__(self, display_name, target, uris):
        self.display = xlib_display.Display(display_name)
        self.root = self.display.screen().root
        self.target = self.display.create_resource_object("window", target.id)
        self.window = self.root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        self.data = "".join(uri + "\r\n" for uri in uris).encode()
        self.uri_list = self.atom("text/uri-list")
        self.window.set_selection_owner(self.atom("XdndSelection"), X.CurrentTime)
        self.display.sync()

    def atom(self, name):
        return self.display.intern_atom(name)

    def _send(self, kind_, values):
        message = xlib_event.ClientMessage(window=self.target, client_type=self.atom(kind_),
                                           data=(32, [self.window.id, *values]))
        self.target.send_event(message, event_mask=X.NoEventMask)
        self.display.flush()

    def _wait(self, kind_, timeout=15):
        """Serves data requests until the target sends message `kind_`; its data."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not self.display.pending_events():
                time.sleep(0.01)
                continue
            event = self.display.next_event()
            if event.type == X.SelectionRequest:
                self._serve(event)
            elif event.type == X.ClientMessage and event.client_type == self.atom(kind_):
                return event.data[1]
        raise TimeoutError(f"no {kind_} from the drop target within {timeout}s")

    def _serve(self, request):
        target = request.target
        prop = request.property or target
        if target == self.uri_list:
            request.requestor.change_property(prop, target, 8, self.data)
        elif target == self.atom("TARGETS"):
            request.requestor.change_property(prop, Xatom.ATOM, 32, [self.uri_list])
        else:
            prop = X.NONE
        notify = xlib_event.SelectionNotify(time=request.time, requestor=request.requestor,
                                            selection=request.selection, target=target,
                                            property=prop)
        request.requestor.send_event(notify)
        self.display.flush()

    def enter(self):
        self._send("XdndEnter", [5 << 24, self.uri_list, 0, 0])

    def move(self, window, x, y):
        """Moves the drag to (x, y) of `window` and waits for the target's status."""
        at = self.root.translate_coords(window, x, y)
        self._send("XdndPosition", [0, (at.x << 16) | at.y, X.CurrentTime,
                                    self.atom("XdndActionCopy")])
        return self._wait("XdndStatus")

    def leave(self):
        self._send("XdndLeave", [0, 0, 0, 0])
        self.display.sync()

    def drop(self):
        self._send("XdndDrop", [0, X.CurrentTime, 0, 0])
        self._wait("XdndFinished")

    def close(self):
        self.window.destroy()
        self.display.close()


def test_listen_unlisten_names_registry_and_refusals(shell, site):
    program = start(shell, site, "calls")
    seen = wait_report(site, program, "events-calls")

    ids = seen["listen"]
    assert all(isinstance(ids[tag], int) for tag in ("first", "second", "mixed", "empty")), ids
    # One counter: each listen gets the next id.
    assert [ids["second"], ids["mixed"], ids["empty"]] == [ids["first"] + n for n in (1, 2, 3)]

    fixed = {"writable": False, "enumerable": False, "configurable": False}
    registry = seen["registry"]
    assert registry["global"] == fixed and registry["byName"] == fixed
    assert registry["globalProto"] and registry["byNameProto"]
    assert registry["entry"] == {"writable": False, "enumerable": False, "configurable": True}
    assert registry["value"] == {"target": {"kind": "Window", "label": "main"},
                                 "handlerId": registry["handler"]}
    assert registry["dispatcher"] == "function"

    assert seen["badNames"] == {name: BAD_NAME for name in
                                ("space", "quote", "backslash", "lineSeparator", "dot", "newline")}
    assert seen["badNameUnlisten"] == invalid(
        "event", "unlisten",
        "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.")
    assert seen["badTarget"] == invalid(
        "target", "listen", "unknown variant `Everywhere`, expected one of `Any`, `AnyLabel`, "
        "`App`, `Window`, `Webview`, `WebviewWindow`")
    assert seen["noLabel"] == invalid("target", "listen", "missing field `label`")
    assert seen["noHandler"] == invalid("handler", "listen",
                                        "command listen missing required key handler")
    # Refused listens registered nothing in the page.
    assert sorted(seen["registeredAfterRefusals"]) == sorted(["παράθυρο", "日本-٣/x:_१", ""])

    assert seen["unlisten"] == [{"ok": None}] * 3
    assert seen["unregister"] == {"before": True, "unknownName": True, "after": False,
                                  "entryKept": True, "frozen": True}

    assert seen["setFocus"] == {
        "none": {"ok": None}, "nullLabel": {"ok": None}, "empty": {"ok": None},
        "main": {"ok": None}, "other": {"err": "window not found"},
        "upper": {"err": "window not found"},
        "number": invalid("label", "set_focus", "invalid type: integer `5`, expected a string"),
    }
    assert seen["emit"] == {"err": "Command plugin:event|emit not allowed by ACL"}
    assert seen["emitTo"] == {"err": "Command plugin:event|emit_to not allowed by ACL"}


@pytest.mark.parametrize("scale", [1, 2], ids=["scale-1x", "scale-2x"])
def test_resize_reaches_each_matching_subscriber_with_its_own_id(shell, site, desktop,
                                                                 window_manager, scale):
    program = start(shell, site, "watch", env={"GDK_SCALE": str(scale)})
    ids = wait_report(site, program, "events-ready")["ids"]
    assert len(set(ids.values())) == len(ids), ids
    window = desktop.wait_window(program.pid)

    # Physical pixels: at 2x the page area is half of this in CSS pixels.
    resized = time.monotonic()
    desktop.request_size(window, 1000 * scale, 700 * scale)
    assert desktop.wait_size(window, lambda size: size == (1000 * scale, 700 * scale)) == \
        (1000 * scale, 700 * scale)
    expected_payload = {"width": 1000 * scale, "height": 700 * scale}
    log = deliveries(site, resized, lambda log: any(
        entry["payload"] == expected_payload for entry in log))
    hits = [entry for entry in log if entry["payload"] == expected_payload]
    # Window "main" and both Any listeners, each once and with its own id; App and Webview
    # listeners do not get window events.
    assert sorted((entry["tag"], entry["id"]) for entry in hits) == sorted(
        (tag, ids[tag]) for tag in ("resize-window", "resize-any-1", "resize-any-2"))
    assert {entry["event"] for entry in hits} == {"cove://resize"}

    # After unlisten (answered null twice) the id is no longer listed, though the page still
    # has its function.
    assert step(site, 1, "unlisten:resize-any-2")["answer"] == [{"ok": None}, {"ok": None}]
    resized = time.monotonic()
    desktop.request_size(window, 1100 * scale, 750 * scale)
    second_payload = {"width": 1100 * scale, "height": 750 * scale}
    log = deliveries(site, resized, lambda log: any(
        entry["payload"] == second_payload for entry in log))
    assert sorted(entry["tag"] for entry in log if entry["payload"] == second_payload) == \
        ["resize-any-1", "resize-window"]
    assert not [entry for entry in log if entry["tag"] in ("resize-app", "resize-webview")]


def test_focus_and_blur_reach_window_listeners_and_set_focus_raises_the_window(
        shell, site, desktop, window_manager):
    program = start(shell, site, "watch")
    ids = wait_report(site, program, "events-ready")["ids"]
    window = desktop.wait_window(program.pid)
    desktop.xdotool("windowactivate", "--sync", window.id)
    other = helper_window(desktop)

    # Another window takes the focus: blur for WebviewWindow "main" only.
    blurred = time.monotonic()
    desktop.xdotool("windowactivate", "--sync", other.id)
    log = deliveries(site, blurred, lambda log: any(e["tag"] == "blur-window" for e in log))
    assert {(e["tag"], e["id"]) for e in log if e["event"] == "cove://blur"} == \
        {("blur-window", ids["blur-window"])}
    assert log[-1]["payload"] is None

    # set_focus from the page brings the shell's window back to the front: focus for Window
    # "main", never for App.
    focused = time.monotonic()
    assert step(site, 1, "set-focus")["answer"] == {"ok": None}
    log = deliveries(site, focused, lambda log: any(e["tag"] == "focus-window" for e in log))
    assert wait_until(lambda: active_window(desktop) == window.id)
    tags = {e["tag"] for e in log}
    assert "focus-app" not in tags and "blur-app" not in tags and "blur-other" not in tags
    assert [e["id"] for e in log if e["tag"] == "focus-window"][-1] == ids["focus-window"]
    other.destroy()
    desktop.display.sync()


def test_set_focus_leaves_a_minimised_window_minimised(shell, site, desktop, window_manager):
    program = start(shell, site, "watch")
    wait_report(site, program, "events-ready")
    window = desktop.wait_window(program.pid)

    hidden = time.monotonic()
    desktop.xdotool("windowminimize", "--sync", window.id)
    # The web view knows it is hidden once GTK has seen the window iconified.
    site.wait_one(lambda r: kind("visibility")(r) and r["body"]["state"] == "hidden",
                  after=hidden)
    assert "_NET_WM_STATE_HIDDEN" in net_state(desktop, window)

    done = step(site, 1, "set-focus")
    assert done["answer"] == {"ok": None}
    # The focus request ran on the UI thread before the answer was sent; watch for a while so
    # that a late reaction of the window manager would show.
    for _ in range(10):
        assert "_NET_WM_STATE_HIDDEN" in net_state(desktop, window)
        assert active_window(desktop) != window.id
        time.sleep(0.05)


def test_close_requested_listener_keeps_the_window_open_until_the_page_reloads(
        shell, site, desktop):
    program = start(shell, site, "keep")
    assert wait_report(site, program, "keep-ready")["answer"]["ok"] >= 0
    window = desktop.wait_window(program.pid)

    closing = time.monotonic()
    desktop.request_close(window)
    event = site.wait_one(kind("close-requested"), after=closing)["body"]
    assert (event["event"], event["payload"]) == ("cove://close-requested", None)
    # The page reloads itself after the event: the window is still there to show it.
    wait_report(site, program, "keep-reloaded")
    assert program.running()
    assert desktop.windows_of(program.pid) != []

    # The reloaded page listens for nothing; the listener of the page before it is gone too.
    desktop.request_close(desktop.wait_window(program.pid))
    assert program.wait(timeout=20) == 0


REGION_CASES = [
    # (name, target, clicks, command the drag-region script sends, whether the page's own
    # mousedown listener sees the press)
    ("double-click-true-region", "region", 2, "plugin:window|internal_toggle_maximize", False),
    ("single-click-true-region", "region", 1, "plugin:window|start_dragging", False),
    ("button-inside-region", "button", 2, None, True),
    ("child-of-deep-region", "deep", 2, "plugin:window|internal_toggle_maximize", False),
    # An empty value counts only on the pressed element itself, not on its children.
    ("child-of-shallow-region", "shallow", 1, None, True),
]


@pytest.mark.parametrize("name,target,clicks,command,page_sees", REGION_CASES,
                         ids=[case[0] for case in REGION_CASES])
def test_presses_in_drag_regions_send_refused_window_commands(
        shell, site, desktop, window_manager, name, target, clicks, command, page_sees):
    program = start(shell, site, "drag")
    ready = wait_report(site, program, "drag-ready")
    window = desktop.wait_window(program.pid)
    size_before = desktop.size(window)
    point = ready["targets"][target]
    scale = ready["scale"]

    pressed = time.monotonic()
    desktop.click(window, int(point["x"] * scale), int(point["y"] * scale), repeat=clicks)
    if command:
        # A double click is two presses: count 1 asks to start dragging, count 2 to maximise.
        seen = site.wait_one(lambda r: kind("drag-calls")(r) and len(r["body"]["calls"]) >= clicks,
                             after=pressed)["body"]
        expected = ["plugin:window|start_dragging", command] if clicks == 2 else [command]
        # The answer's body is the refusal as JSON text.
        assert seen["calls"] == [
            {"command": c, "body": json.dumps(f"Command {c} not allowed by ACL")} for c in expected]
        # Both presses stopped in the drag-region script; the page's own listener saw neither,
        # though it had the time of a whole round trip to the shell to see them.
        assert seen["presses"] == []
    else:
        seen = site.wait_one(lambda r: kind("drag-presses")(r) and
                             len(r["body"]["presses"]) >= clicks, after=pressed)["body"]
        assert [p["detail"] for p in seen["presses"]] == list(range(1, clicks + 1))
        assert seen["sent"] == []
    # Nothing was maximised.
    assert not {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} & \
        net_state(desktop, window)
    assert desktop.size(window) == size_before


FILES = ["file:///tmp/vc%20drop/a%20b.txt", "file:///tmp/%CE%B1.txt"]
PATHS = ["/tmp/vc drop/a b.txt", "/tmp/α.txt"]


@pytest.mark.parametrize("ending", ["drop", "leave"])
def test_files_dragged_over_the_web_view_raise_the_drag_events(shell, site, desktop, ending):
    program = start(shell, site, "files")
    ids = wait_report(site, program, "events-ready")["ids"]
    window = desktop.wait_window(program.pid)

    started = time.monotonic()
    drag = FileDrag(desktop.name, window, FILES)
    try:
        drag.enter()
        drag.move(window, 100, 120)
        drag.move(window, 300, 250)
        if ending == "drop":
            drag.drop()
        else:
            drag.leave()
    finally:
        drag.close()

    last = "cove://drag-" + ending
    log = deliveries(site, started, lambda log: any(e["event"] == last for e in log))
    events = [(e["event"], e["payload"], e["id"]) for e in log]
    # Window-relative physical pixels: the web view fills the window.
    assert events[0] == ("cove://drag-enter", {"paths": PATHS, "position": {"x": 100, "y": 120}},
                         ids["drag-enter"])
    assert ("cove://drag-over", {"position": {"x": 300, "y": 250}}, ids["drag-over"]) in events
    if ending == "drop":
        assert events[-1] == (last, {"paths": PATHS, "position": {"x": 300, "y": 250}},
                              ids["drag-drop"])
    else:
        assert events[-1] == (last, None, ids["drag-leave"])
    # A drop is not also a leave, and each event came once where it ends.
    assert [e[0] for e in events].count(last) == 1
    assert not {"cove://drag-leave", "cove://drag-drop"} - {last} & {e[0] for e in events}
    assert program.running()
