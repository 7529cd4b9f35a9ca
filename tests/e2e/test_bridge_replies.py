"""Answers to host messages travel as the engine's replies to those messages: in the real web view,
calls over host messages are answered, the page cannot take the replies from the bridge, a frame
of an opaque origin reaches neither `ipc` nor the relay's handler, and the answers of calls still
in flight when the page leaves never land in the next document. The scenario pages are
site/app/bridge-reply.html and site/app/bridge-reply-next.html."""

from harness.site import kind


def refusal(command):
    return {"err": f"Command {command} not allowed by ACL"}


def test_host_message_answers_reach_only_the_document_that_asked(shell, site):
    site.set_scenario("https://www.vellumcove.com/app/bridge-reply")
    program = shell()
    seen = site.wait_one(kind("bridge-reply"), after=program.started, timeout=90)["body"]
    assert seen["first"] == refusal("plugin:window|minimize")
    assert seen["second"] == {"ok": None}
    # The page set a reply handler of its own after the bridge: it never ran.
    assert seen["taken"] == 0
    assert seen["replyHandler"] == "function"
    assert seen["opaqueFrame"] == {"frame": "opaque", "ipc": "undefined", "relay": False}
    assert seen["pageRelay"] is False

    after = site.wait_one(kind("bridge-reply-next"), after=program.started, timeout=90)["body"]
    assert after["href"] == "https://www.vellumcove.com/app/bridge-reply-next"
    # None of the 300 answers of the page before reached this one; its own call is answered.
    assert after["strays"] == 0
    assert after["own"] == refusal("plugin:window|minimize")
