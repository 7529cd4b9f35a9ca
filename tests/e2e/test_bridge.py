"""The command bridge in the real web view: calls from the app page over the ipc scheme, the
transport's error texts for hand-made requests, refusals by the permission table, a forged invoke
key, host messages, the fall-back to host messages when the page blocks the scheme, and many
calls in flight. The scenario pages (site/app/bridge*.html) drive the bridge and report."""

import json
import pathlib
import threading
import time

import pytest

from harness import fixture_server
from harness.site import kind

GRANTED = ["plugin:event|listen", "plugin:event|unlisten", "plugin:window|set_focus",
           "plugin:opener|open_url", "plugin:oauth|start", "plugin:oauth|cancel"]


def refusal(command):
    return {"err": f"Command {command} not allowed by ACL"}


def transport_error(text):
    return {"status": 500, "kind": None, "type": "text/plain", "body": text}


def answered(kind_, body):
    return {"status": 200, "kind": kind_, "type": "application/json", "body": json.dumps(body)}


def run_scenario(shell, site, address, report_kind, stderr_path=None):
    site.set_scenario(address)
    program = shell(stderr_path=stderr_path)
    seen = site.wait_one(lambda r: kind(report_kind)(r) or kind("bridge-failed")(r),
                         after=program.started, timeout=90)
    assert seen["body"]["kind"] == report_kind, seen
    return seen["body"]


def test_app_page_calls_over_the_ipc_scheme(shell, site, tmp_path):
    stderr_path = tmp_path / "stderr.txt"
    seen = run_scenario(shell, site, "https://www.vellumcove.com/app/bridge", "bridge",
                        stderr_path)

    # The bridge object, its flag and the page's ipc object, as the page sees them.
    fixed = {"writable": False, "enumerable": False, "configurable": False}
    assert seen["globals"] == {
        "bridge": fixed, "flag": True, "ipc": fixed, "ipcFrozen": True, "invoke": fixed,
        "plugins": {"writable": True, "enumerable": True, "configurable": True},
        "metadata": {"currentWindow": {"label": "main"}, "currentWebview": {"label": "main"}},
        "pattern": {"pattern": "brownfield"}, "patternFrozen": True}

    # A call goes out as a POST to the ipc scheme with the bridge's headers.
    outgoing = seen["outgoing"]
    assert outgoing["url"] == "ipc://localhost/plugin%3Awindow%7Cminimize"
    assert outgoing["method"] == "POST"
    assert outgoing["headers"]["content-type"] == "application/json"
    assert outgoing["headers"]["cove-callback"].isdigit()
    assert outgoing["headers"]["cove-error"].isdigit()
    key = outgoing["headers"]["cove-invoke-key"]
    assert len(key) == 20

    # Refusals: implemented but not granted, and an application command.
    assert seen["refused"] == refusal("plugin:window|minimize")
    assert seen["appCommand"] == refusal("do_something")
    # The channel fetch is exempt from the table and answers its own texts.
    assert seen["channelMissing"] == {"err": "missing channel id header"}
    assert seen["channelUnknown"] == {"err": "data not found"}

    # Hand-made requests: every transport error, and the accepted forms.
    assert seen["raw"] == {
        "noError": transport_error("missing Cove-Error header"),
        "noCallback": transport_error("missing Cove-Callback header"),
        "noKey": transport_error("missing Cove-Invoke-Key header"),
        "callbackTooLarge": transport_error("Cove callback header value must be a numeric string"),
        "errorNotNumeric": transport_error("Cove error header value must be a numeric string"),
        "plusSeven": answered("error", "Command plugin:window|minimize not allowed by ACL"),
        "notAMediaType": transport_error("unknown content type"),
        "charset": transport_error(
            "content type application/json; charset=utf-8 is not implemented"),
        "textPlain": transport_error("content type text/plain is not implemented"),
        "noContentType": answered("error", "missing channel id header"),
        "emptyJson": answered("error", "missing channel id header"),
        "badJson": transport_error(
            "syntax error while parsing value - unexpected end of input; expected '[', '{', or "
            "a literal at line 2 column 8"),
        "put": transport_error("only POST and OPTIONS are allowed") | {"status": 405},
        "options": {"status": 200, "kind": None, "type": None, "body": ""},
    }

    # A forged key gets no answer: the request is finished with an empty 403 (so the engine
    # frees it) that carries no response kind and no key; 301 such calls from the page give one
    # diagnostic line, which holds neither key.
    dropped = {"status": 403, "kind": None, "body": ""}
    assert {k: seen["forged"].get(k) for k in dropped} == dropped
    assert seen["forgedBurst"] == ['403 null ""']
    diagnostics = [line for line in stderr_path.read_text().splitlines() if "invoke key" in line]
    assert len(diagnostics) == 1
    assert key not in diagnostics[0] and "forged-key" not in diagnostics[0]

    # The body bound: 64 MiB reaches the command, one byte more is refused with its own text.
    assert seen["atLimit"] == answered("error", "missing channel id header")
    assert seen["overLimit"] == {"status": 413, "kind": None, "type": "text/plain",
                                 "body": "request body is larger than 67108864 bytes"}

    # A host message without "cmd": a console error in the page, no answer.
    assert len(seen["noCmd"]) == 1 and seen["noCmd"][0].startswith("missing field `cmd` at line 1 ")

    # 200 calls in flight: each got its own answer.
    assert seen["many"] == [True] * 200


@pytest.mark.parametrize("origin", ["https://www.elsewhere.test", "https://other.vellumcove.com",
                                    "http://www.vellumcove.com", "http://cove.localhost"],
                         ids=["other-host", "other-subdomain", "plain-http", "loopback-name"])
def test_pages_outside_the_granted_origins_are_refused_every_command(shell, site, origin):
    seen = run_scenario(shell, site, f"{origin}/app/bridge?foreign", "bridge-foreign")
    assert seen["href"].startswith(origin + "/")
    # Over both transports: the ipc scheme and host messages.
    assert seen["refusals"] == {command: refusal(command) for command in GRANTED}
    assert seen["messageRefusals"] == {command: refusal(command) for command in GRANTED}


@pytest.fixture
def other_loopback_server():
    """Another local web server on a port of its own, serving the same site: what any local
    process could run. Yields (port, report store)."""

    class Handler(fixture_server.FixtureHandler):
        store = fixture_server.ReportStore()
        requests = []
        scenario = [""]
        site = str(pathlib.Path(__file__).parent / "site")

    server = fixture_server.PlainServer(("127.0.0.1", 0), Handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    yield server.server_address[1], Handler.store
    server.shutdown()
    server.server_close()
    thread.join()


def test_a_loopback_server_on_another_port_is_refused_every_command(shell, site,
                                                                    other_loopback_server):
    port, store = other_loopback_server
    origin = f"http://cove.localhost:{port}"
    site.set_scenario(f"{origin}/app/bridge?foreign")
    shell()
    deadline = time.monotonic() + 90
    reports = []
    while not reports and time.monotonic() < deadline:
        reports = [r["body"] for r in store.since(0, 5.0)
                   if isinstance(r["body"], dict)
                   and r["body"].get("kind") in ("bridge-foreign", "bridge-failed")]
    assert reports, "the page on the other port never reported"
    seen = reports[0]
    assert seen["kind"] == "bridge-foreign", seen
    assert seen["href"].startswith(origin + "/")
    assert seen["refusals"] == {command: refusal(command) for command in GRANTED}
    assert seen["messageRefusals"] == {command: refusal(command) for command in GRANTED}


def test_a_page_that_blocks_the_scheme_falls_back_to_host_messages(shell, site):
    seen = run_scenario(shell, site, "https://www.vellumcove.com/app/bridge-csp", "bridge-csp")
    # The first call's fetch was blocked; it was sent again as a host message and answered, and
    # the next call went straight to host messages.
    assert seen["first"] == refusal("plugin:window|minimize")
    assert seen["second"] == {"err": "data not found"}
    assert seen["ipcFetches"] == 1
    assert seen["warnings"] == 1
    assert seen["blocked"] == [True, True]
    assert seen["headers"][1] == {"Cove-Channel-Id": "5"}
    # Answers evaluated together still reach their own calls, past page callbacks that throw.
    assert seen["many"] == [True] * 100
