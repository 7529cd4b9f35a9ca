"""An OAuth sign-in end to end: the app page (site/app/oauth.html) listens for "oauth://url",
starts a loopback listener and opens the fake provider (fixture_server.py, /oauth/authorize) with
"plugin:opener|open_url"; the sandbox's default handler opens it in headless Chromium, the
user's browser here. The provider redirects the browser to the listener with a code, a state and
a fragment; the listener's answer (the callback page, a redirect, or the app's own document)
brings the browser's full address back, and the page's handler receives it. The port is closed
afterwards."""

import os
import signal
import socket
import time

import pytest

from harness.site import kind

PAGE = "https://www.vellumcove.com/app/oauth?mode="


@pytest.fixture
def browser_dir(tmp_path):
    """The folder handed to the sandbox's default handler, which then opens the addresses it is
    given in headless Chromium; every Chromium it started is ended after the test."""
    folder = tmp_path / "browser"
    folder.mkdir()
    yield folder
    pids = folder / "chromium.pid"
    if pids.exists():
        for line in pids.read_text().split():
            try:
                os.killpg(int(line), signal.SIGTERM)
            except ProcessLookupError:
                pass


def sign_in(shell, site, browser_dir, mode):
    """Runs the scenario in `mode`; returns the page's start report and its one event report."""
    site.set_scenario(PAGE + mode)
    program = shell(env={"VC_E2E_BROWSER_DIR": str(browser_dir)})
    failed_or = lambda name: lambda r: kind(name)(r) or kind("oauth-failed")(r)
    started = site.wait_one(failed_or("oauth-started"), after=program.started, timeout=60)["body"]
    assert started["kind"] == "oauth-started", started
    event = site.wait_one(failed_or("oauth-event"), after=program.started, timeout=60)["body"]
    assert event["kind"] == "oauth-event", event
    return program, started, event


def assert_port_closed(port):
    with pytest.raises(ConnectionRefusedError):
        socket.create_connection(("127.0.0.1", port), timeout=5).close()


def assert_single_event(site, program):
    """No second event reaches the page within a quiet spell (a listener reports at most once)."""
    with pytest.raises(TimeoutError):
        site.wait_for(kind("oauth-event"), count=2, after=program.started, timeout=2)


def test_callback_page_brings_back_query_and_fragment(shell, site, open_log, browser_dir):
    program, started, event = sign_in(shell, site, browser_dir, "page")
    port, state = started["port"], started["state"]
    assert open_log() == [started["provider"]]
    assert site.requested(started["provider"]) == ["GET"]  # the browser reached the provider
    assert event["event"] == "oauth://url"
    assert event["payload"] == (f"http://127.0.0.1:{port}/?code=e2e-code&state={state}"
                                "#provider-fragment")
    assert_port_closed(port)
    assert_single_event(site, program)


def test_redirect_mode_sends_the_browser_on_and_reports_the_request(shell, site, open_log,
                                                                   browser_dir):
    program, started, event = sign_in(shell, site, browser_dir, "redirect")
    port, state = started["port"], started["state"]
    assert event["event"] == "oauth://url"
    # The request as the browser sent it: the fragment stays in the browser.
    assert event["payload"] == f"http://127.0.0.1:{port}/?code=e2e-code&state={state}"
    assert_port_closed(port)
    # The browser followed the listener's 302 to the app's done page.
    deadline = time.monotonic() + 30
    while not site.requested("https://www.vellumcove.com/app/oauth-done"):
        assert time.monotonic() < deadline, "the browser never reached the done page"
        time.sleep(0.2)
    assert_single_event(site, program)


def test_custom_response_is_served_with_the_script_after_its_head(shell, site, open_log,
                                                                  browser_dir):
    program, started, event = sign_in(shell, site, browser_dir, "custom")
    port, state = started["port"], started["state"]
    address = f"http://127.0.0.1:{port}/?code=e2e-code&state={state}#provider-fragment"
    assert (event["event"], event["payload"]) == ("oauth://url", address)
    page = site.wait_one(kind("callback-page"), after=program.started)["body"]
    assert page["title"] == "Signed in to Vellumcove"
    assert page["href"] == address
    # The listener's script first (right after "<head>"), then the document's own.
    assert page["scripts"][0] == (f'fetch("http://127.0.0.1:{port}/cb",'
                                  '{headers:{"Full-Url":window.location.href}})')
    assert len(page["scripts"]) == 2
    assert_port_closed(port)
    assert_single_event(site, program)


def test_localhost_sign_in_is_not_sent_to_a_process_on_ipv6_loopback(shell, site, open_log,
                                                                     browser_dir):
    """Browsers try [::1] first for "localhost". Another process holds [::1] on the port the page
    asks for first; the listener does not take that port (it would only have 127.0.0.1 of it),
    and the browser, sent to "localhost" on the port it did take, reaches the listener. The
    squatter is never contacted."""
    squatter = socket.socket(socket.AF_INET6, socket.SOCK_STREAM)
    squatter.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
    squatter.bind(("::1", 0))
    squatter.listen(8)
    squatter.setblocking(False)
    taken = squatter.getsockname()[1]
    try:
        program, started, event = sign_in(shell, site, browser_dir, f"localhost&squat={taken}")
        port, state = started["port"], started["state"]
        assert port != taken
        assert event["event"] == "oauth://url"
        assert event["payload"] == (f"http://localhost:{port}/?code=e2e-code&state={state}"
                                    "#provider-fragment")
        with pytest.raises(BlockingIOError):
            squatter.accept()
        assert_port_closed(port)
        assert_single_event(site, program)
    finally:
        squatter.close()


def test_cancel_from_the_page_then_again(shell, site):
    site.set_scenario(PAGE + "cancel")
    program = shell()
    seen = site.wait_one(lambda r: kind("oauth-cancel")(r) or kind("oauth-failed")(r),
                         after=program.started, timeout=60)["body"]
    assert seen["kind"] == "oauth-cancel", seen
    assert seen["first"] == {"ok": None}
    assert seen["second"] == {"err": "Connection refused (os error 111)"}
    assert_port_closed(seen["port"])
    assert seen["noPort"] == {"err": "invalid args `port` for command `cancel`: "
                                     "command cancel missing required key port"}
    assert seen["badConfig"] == {"err": "invalid args `config` for command `start`: "
                                        "invalid type: sequence, expected struct OauthConfig"}
    assert seen["noPorts"] == {"err": "could not resolve to any addresses"}
