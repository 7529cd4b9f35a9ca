"""Permission prompts and desktop notifications in the real web view. A page of the app that asks
for notifications or the location gets a native dialog naming its origin, answered here with
real keys (Alt+A allows, Escape denies); the answer holds for that origin when the page asks
again; a page outside the app is denied without a prompt. An allowed page's notification reaches
the desktop's notification service (a recording one on the test's own session bus) under the
app's name and icon, and clicking it raises the window and reaches the page. The scenario page is
site/app/permissions.html."""

import pytest
from Xlib import X

from harness.identity import APP_ID
from harness.screenshot import save_png, screenshot_path
from harness.session_bus import notification_service, session_bus  # noqa: F401 (fixtures)
from harness.shell_windows import active_window, dialogs
from harness.site import kind
from harness.waiting import wait_until


def click_when_asked(site, desktop, program, main, count):
    """Pages ask for notifications only while handling a user action: once the page has said it
    waits (for the count-th time), the user clicks it."""
    site.wait_for(kind("waiting-for-click"), count=count, after=program.started, timeout=60)
    desktop.click(main, 300, 300)


CASES = [
    # name, page host, what it asks for, keys in the prompt (None: no prompt may come), answer
    ("notifications_allowed_with_alt_a", "www.vellumcove.com", "notifications", "alt+a",
     "granted"),
    ("location_denied_with_escape", "www.vellumcove.com", "location", "Escape", "denied"),
    ("location_allowed_on_the_apex_host", "vellumcove.com", "location", "alt+a", "granted"),
    ("other_host_denied_without_prompt", "elsewhere.test", "notifications", None, "denied"),
    ("plain_http_denied_without_prompt", "http:www.vellumcove.com", "location", None, "denied"),
]


@pytest.mark.parametrize("name,host,ask,keys,expected", CASES, ids=[c[0] for c in CASES])
def test_prompt_answer_holds_for_the_origin(shell, site, desktop, window_manager, session_bus,
                                            tmp_path, name, host, ask, keys, expected):
    scheme, _, host = host.rpartition(":")
    address = f"{scheme or 'https'}://{host}/app/permissions.html?ask={ask}"
    site.set_scenario(address)
    program = shell(env=session_bus.env)
    main = desktop.wait_window(program.pid)
    if ask == "notifications":
        click_when_asked(site, desktop, program, main, 1)
    if keys:
        assert wait_until(lambda: dialogs(desktop, program.pid, main), timeout=60), "no prompt"
        prompt = dialogs(desktop, program.pid, main)[0]
        assert desktop.title(prompt)[0] == "Vellumcove"
        assert wait_until(lambda: active_window(desktop) == prompt.id)
        if name == "notifications_allowed_with_alt_a":
            save_png(desktop, prompt, screenshot_path(tmp_path, "permission-prompt.png"))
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


def test_notification_reaches_the_desktop_and_its_click_raises_the_window(
        shell, site, desktop, window_manager, session_bus, notification_service, tmp_path):
    site.set_scenario("https://www.vellumcove.com/app/permissions.html?ask=notifications")
    program = shell(env=session_bus.env)
    main = desktop.wait_window(program.pid)
    click_when_asked(site, desktop, program, main, 1)
    assert wait_until(lambda: dialogs(desktop, program.pid, main), timeout=60), "no prompt"
    prompt = dialogs(desktop, program.pid, main)[0]
    assert wait_until(lambda: active_window(desktop) == prompt.id)
    desktop.xdotool("key", "alt+a")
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
