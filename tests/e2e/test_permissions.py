"""Permission prompts and desktop notifications in the real web view. A page of the app that asks
for notifications or the location gets a native dialog naming its origin, answered here with
real keys (Alt+A allows, Escape denies); Allow takes no key until the prompt has been on screen
for a moment, so keys pressed as it appears cannot allow; the answer holds for that origin when
the page asks again; a page outside the app is denied without a prompt, and so is one that asks for
notifications while no notification service runs on the session bus or can be started by it
(which the shell says once on stderr). An allowed page's notification reaches the desktop's
notification service (a recording one on the test's own session bus) under the app's name and
icon, and clicking it raises the window and reaches the page; a page's markup reaches a server
that renders it escaped, and a page that floods is bounded. The scenario page is
site/app/permissions.html."""

import time

import pytest
import Xlib.error
from Xlib import X

from harness.identity import APP_ID
from harness.screenshot import save_png, screenshot_path
from harness.session_bus import (NotificationService, SessionBus,  # noqa: F401 (fixtures)
                                 notification_service, session_bus)
from harness.shell_windows import active_window, dialogs
from harness.site import kind
from harness.waiting import wait_until


def click_when_asked(site, desktop, program, main, count):
    """Pages ask for notifications only while handling a user action: once the page has said it
    waits (for the count-th time), the user clicks it."""
    site.wait_for(kind("waiting-for-click"), count=count, after=program.started, timeout=60)
    desktop.click(main, 300, 300)


def allow(site, desktop, program, prompt):
    """Answers the prompt with Alt+A once Allow takes keys: it takes none until the prompt has
    been on screen for a moment, so the key is pressed again until the page reports an answer."""
    # The modal prompt has the focus; if it has just gone, the key reaches the page, which
    # ignores it.
    site.act_until(lambda: desktop.xdotool("key", "alt+a"), kind("answer"),
                   after=program.started, timeout=60)


def allow_notifications(site, desktop, program):
    """The user clicks the page that wants to show notifications and allows them in the prompt;
    returns the main window."""
    main = desktop.wait_window(program.pid)
    click_when_asked(site, desktop, program, main, 1)
    assert wait_until(lambda: dialogs(desktop, program.pid, main), timeout=60), "no prompt"
    prompt = dialogs(desktop, program.pid, main)[0]
    assert wait_until(lambda: active_window(desktop) == prompt.id)
    allow(site, desktop, program, prompt)
    return main


def allow_look(prompt):
    """The pixels of the prompt's lower right, where its Allow button is (None once it is gone)."""
    try:
        geometry = prompt.get_geometry()
        left, top = geometry.width // 2, geometry.height * 2 // 3
        return prompt.get_image(left, top, geometry.width - left, geometry.height - top,
                                X.ZPixmap, 0xFFFFFFFF).data
    except Xlib.error.XError:
        return None


def wait_until_allow_changes(site, program, prompt, look):
    """Waits until the page has an answer, the prompt is gone, or Allow looks other than `look`
    and keeps its new look for a moment with the prompt still open: a button the keys pressed
    shows itself pressed only until the prompt goes; one that has become sensitive stays so."""
    seen = {"look": look, "since": time.monotonic()}

    def settled():
        try:
            site.wait_one(kind("answer"), after=program.started, timeout=0.05)
            return True
        except TimeoutError:
            pass
        now = allow_look(prompt)
        if now is None:
            return True
        if now != seen["look"]:
            seen.update(look=now, since=time.monotonic())
            return False
        return now != look and time.monotonic() - seen["since"] > 0.5

    assert wait_until(settled, timeout=30), "the prompt's Allow button never changed"


NO_SERVICE_LINE = "no desktop notification service on the session bus"

CASES = [
    # name, page host, what it asks for, the notification service on the bus (None, "running",
    # "activatable": the bus starts it when called), keys pressed the moment the prompt is
    # active, then the key that answers it ("alt+a": once Allow takes it; "Escape": if the
    # prompt is still there) (both None: no prompt may come), answer
    ("notifications_allowed_with_alt_a", "www.vellumcove.com", "notifications", "running",
     None, "alt+a", "granted"),
    ("notifications_allowed_where_the_bus_starts_the_service", "www.vellumcove.com",
     "notifications", "activatable", None, "alt+a", "granted"),
    ("notifications_denied_without_a_service", "www.vellumcove.com", "notifications", None, None,
     None, "denied"),
    ("location_denied_with_escape", "www.vellumcove.com", "location", None, None, "Escape",
     "denied"),
    ("location_allowed_on_the_apex_host", "vellumcove.com", "location", None, None, "alt+a",
     "granted"),
    ("other_host_denied_without_prompt", "elsewhere.test", "notifications", "running", None,
     None, "denied"),
    ("plain_http_denied_without_prompt", "http:www.vellumcove.com", "location", None, None,
     None, "denied"),
    # Keys the user meant for the page, pressed as the prompt appears, cannot allow: Allow is
    # insensitive for its first moment on screen, so its mnemonic does nothing and the focus
    # passes it by.
    ("alt_a_the_moment_the_prompt_appears_does_not_allow", "www.vellumcove.com", "location",
     None, ("alt+a",), "Escape", "denied"),
    ("tab_space_the_moment_the_prompt_appears_does_not_allow", "www.vellumcove.com", "location",
     None, ("Tab", "space"), "Escape", "denied"),
    ("right_space_the_moment_the_prompt_appears_does_not_allow", "www.vellumcove.com",
     "notifications", "running", ("Right", "space"), "Escape", "denied"),
    # Deny needs no wait.
    ("space_the_moment_the_prompt_appears_denies", "www.vellumcove.com", "location", None,
     ("space",), None, "denied"),
]


@pytest.mark.parametrize("name,host,ask,service,at_once,keys,expected", CASES,
                         ids=[c[0] for c in CASES])
def test_prompt_answer_holds_for_the_origin(shell, site, desktop, window_manager, tmp_path,
                                            name, host, ask, service, at_once, keys, expected):
    scheme, _, host = host.rpartition(":")
    address = f"{scheme or 'https'}://{host}/app/permissions.html?ask={ask}"
    site.set_scenario(address)
    folder = tmp_path / "bus"
    bus = SessionBus(str(folder), service_dir=str(folder))
    notifications = (NotificationService(bus, str(folder), activatable=service == "activatable")
                     if service else None)
    try:
        check_prompt_and_answers(shell, site, desktop, tmp_path, bus, notifications, name, ask,
                                 at_once, keys, expected)
    finally:
        if notifications:
            notifications.stop()
        bus.stop()


def check_prompt_and_answers(shell, site, desktop, tmp_path, bus, notifications, name, ask,
                             at_once, keys, expected):
    errors = tmp_path / "stderr.txt"
    program = shell(env=bus.env, stderr_path=str(errors))
    main = desktop.wait_window(program.pid)
    if ask == "notifications":
        click_when_asked(site, desktop, program, main, 1)
    if at_once or keys:
        assert wait_until(lambda: dialogs(desktop, program.pid, main), timeout=60), "no prompt"
        prompt = dialogs(desktop, program.pid, main)[0]
        assert desktop.title(prompt)[0] == "Vellumcove"
        assert wait_until(lambda: active_window(desktop) == prompt.id)
        if at_once:
            look = allow_look(prompt)
            desktop.xdotool("key", *at_once)
            wait_until_allow_changes(site, program, prompt, look)
        if name == "notifications_allowed_with_alt_a":
            save_png(desktop, prompt, screenshot_path(tmp_path, "permission-prompt.png"))
        if keys == "alt+a":
            allow(site, desktop, program, prompt)
        elif keys and dialogs(desktop, program.pid, main):
            desktop.xdotool("key", keys)
    # Without a prompt the request is answered on its own: the page reports the answer.
    first = site.wait_one(kind("answer"), after=program.started, timeout=60)["body"]
    assert first["result"] == expected
    # The page asks again from a new document (unless it shows a notification); no prompt
    # comes, the answer is the same.
    if not (ask == "notifications" and expected == "granted"):
        if ask == "notifications":
            click_when_asked(site, desktop, program, main, 2)
        again = site.wait_one(kind("answer-again"), after=program.started, timeout=60)["body"]
        assert again["result"] == expected
    assert dialogs(desktop, program.pid, main) == []
    if ask == "notifications" and expected == "granted":
        # The page shows one: it reaches the service, one the bus started included.
        assert wait_until(lambda: any(c["call"] == "Notify" for c in notifications.calls()))
    # Said once, however often a page asks, and only where there is no service to be had.
    said = errors.read_text().count(NO_SERVICE_LINE)
    assert said == (1 if name == "notifications_denied_without_a_service" else 0), \
        errors.read_text()


def test_notification_reaches_the_desktop_and_its_click_raises_the_window(
        shell, site, desktop, window_manager, session_bus, notification_service, tmp_path):
    site.set_scenario("https://www.vellumcove.com/app/permissions.html?ask=notifications")
    program = shell(env=session_bus.env)
    main = allow_notifications(site, desktop, program)
    assert site.wait_one(kind("answer"), after=program.started)["body"]["result"] == "granted"

    assert wait_until(lambda: any(c["call"] == "Notify" for c in notification_service.calls()))
    shown = [c for c in notification_service.calls() if c["call"] == "Notify"]
    assert len(shown) == 1
    notice = shown[0]
    assert (notice["app_name"], notice["summary"], notice["body"]) == \
        ("Vellumcove", "Hello from Vellumcove", "A message for you")
    assert notice["desktop_entry"] == APP_ID  # the desktop entry's id
    assert "default" in notice["actions"][::2]
    # The application icon, as the window has it: 32 x 32 RGBA.
    assert notice["image"] == {"width": 32, "height": 32, "rowstride": 128, "has_alpha": True,
                               "bits": 8, "channels": 4, "bytes": 4096}

    # Another window takes the focus; clicking the notification brings the shell back.
    other = desktop.root.create_window(50, 50, 200, 100, 0, X.CopyFromParent,
                                       background_pixel=0)
    other.set_wm_name("runner")
    other.map()
    desktop.display.sync()
    desktop.xdotool("windowactivate", "--sync", other.id)
    assert wait_until(lambda: active_window(desktop) != main.id)
    notification_service.click(notice["id"])
    site.wait_one(kind("notification-clicked"), after=program.started)
    assert wait_until(lambda: active_window(desktop) == main.id), "the window was not raised"
    other.destroy()
    desktop.display.sync()


FLOOD = 200
MARKUP = ('<b>bold</b> <a href="https://elsewhere.test/">link</a> '
          '<img src="file:///etc/passwd"> & more')
FLOOD_LINE = "shows more than 10 notifications in 10 s"


def escaped(text):
    """text as g_markup_escape_text gives it."""
    for raw, entity in (("&", "&amp;"), ("<", "&lt;"), (">", "&gt;"), ("'", "&apos;"),
                        ('"', "&quot;")):
        text = text.replace(raw, entity)
    return text


def test_a_page_s_notifications_reach_the_desktop_escaped_and_bounded(
        shell, site, desktop, window_manager, session_bus, notification_service, tmp_path):
    site.set_scenario(f"https://www.vellumcove.com/app/permissions.html?ask=notifications"
                      f"&flood={FLOOD}")
    errors = tmp_path / "stderr.txt"
    program = shell(env=session_bus.env, stderr_path=str(errors))
    allow_notifications(site, desktop, program)
    site.wait_one(kind("flooded"), after=program.started)

    def shown():
        return [c for c in notification_service.calls() if c["call"] == "Notify"]

    # The page goes on showing one a second; once one gets through again, the shell has judged
    # the whole flood (it handles a page's notifications in order).
    assert wait_until(lambda: any(c["summary"] == "After the flood" for c in shown()),
                      timeout=60), f"{len(shown())} shown, none after the flood"
    calls = notification_service.calls()
    assert calls[0]["call"] == "GetCapabilities"  # asked before the first notification
    notices = shown()
    flood = notices[:[c["summary"] for c in notices].index("After the flood")]
    # The title is plain text to the server and goes as the page gave it; the body is escaped,
    # so the server shows the page's text and renders none of its markup.
    assert (flood[0]["summary"], flood[0]["body"]) == (MARKUP, escaped(MARKUP))
    assert len(flood) == 10, f"{len(flood)} of {FLOOD} shown"
    assert [c["summary"] for c in flood[1:]] == [f"Flood {i}" for i in range(1, 10)]
    assert errors.read_text().count(FLOOD_LINE) == 1, errors.read_text()
