"""The shell's own pages when a page fails, in the real web view: a killed or hung web process
gives the crash page, whose Reload button, Enter and F5 bring the page back; a load that fails
(refused connection, no network, untrusted certificate) gives the load-error page with the
reason in plain words and a Retry button, never a way past a certificate error. The pages show
only the host of an address, as text (punycode where the name could pass for another), and the
product icon sharp at a window scale of 2 (matching its drawing rendered at that size, not its
32 px raster blown up). Screenshots go to /tmp/vc-*.png
for a person to look at."""

import os
import signal
import subprocess
import time

import pytest

from harness.screen import capture, copy_page_text, wait_colour
from harness.site import FixtureSite, kind
from harness.waiting import wait_until

HERE = os.path.dirname(os.path.abspath(__file__))
APP = "https://www.vellumcove.com/app"
# The failure pages' button colour: finding it finds the button.
BUTTON = (0x2F, 0x5F, 0xD0)


def start_on_app(shell, site, desktop):
    program = shell()
    site.wait_one(kind("load"), after=program.started)
    return program, desktop.wait_window(program.pid)


class SecondServer:
    """Another fixture server inside the sandbox, serving the same site on other ports of
    127.0.0.1: HTTPS on `https_port` with the given certificate, its report API on `http_port`."""

    def __init__(self, tmp_path, https_port, http_port, cert=None, key=None):
        tls = os.path.join(os.environ["VC_E2E_SANDBOX"], "tls")
        ready = tmp_path / f"server-{https_port}.ready"
        self.process = subprocess.Popen(
            ["/usr/bin/python3", "-B", os.path.join(HERE, "harness", "fixture_server.py"),
             "--site", os.environ["VC_E2E_SITE"],
             "--cert", cert or os.path.join(tls, "chain.pem"),
             "--key", key or os.path.join(tls, "server.key"),
             "--https-port", str(https_port), "--http-port", str(http_port),
             "--ready-file", str(ready)],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        while not ready.exists():
            if time.monotonic() > deadline or self.process.poll() is not None:
                self.stop()
                raise RuntimeError("the second fixture server did not start")
            time.sleep(0.05)
        self.site = FixtureSite(f"http://127.0.0.1:{http_port}")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)


@pytest.fixture
def servers(tmp_path):
    started = []

    def start(*args, **kwargs):
        server = SecondServer(tmp_path, *args, **kwargs)
        started.append(server)
        return server

    yield start
    for server in started:
        server.stop()


def untrusted_certificate(tmp_path):
    """A self-signed certificate for www.vellumcove.com that no one trusts: (chain, key)."""
    cert, key = tmp_path / "untrusted.pem", tmp_path / "untrusted.key"
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
         "-nodes", "-days", "2", "-keyout", str(key), "-out", str(cert),
         "-subj", "/CN=www.vellumcove.com",
         "-addext", "subjectAltName=DNS:www.vellumcove.com"],
        check=True, capture_output=True)
    return str(cert), str(key)


@pytest.fixture
def hosts_without_apex():
    """The sandbox's hosts file without the apex host, so that its name does not resolve (in the
    sandbox, which has no network, that means offline); restored afterwards."""
    path = os.path.join(os.environ["VC_E2E_SANDBOX"], "hosts")
    with open(path) as hosts:
        original = hosts.read()
    # Written in place: the file is bind-mounted over /etc/hosts.
    with open(path, "w") as hosts:
        hosts.write(original.replace(" vellumcove.com ", " "))
    yield
    with open(path, "w") as hosts:
        hosts.write(original)


CRASH_CASES = [
    # (name, what the user does on the crash page)
    ("button", "click"),
    ("enter", "Return"),
    ("f5", "F5"),
]


@pytest.mark.parametrize("how", [c[1] for c in CRASH_CASES], ids=[c[0] for c in CRASH_CASES])
def test_killed_web_process_shows_the_crash_page_whose_reload_brings_the_app_back(
        shell, site, desktop, how):
    program, window = start_on_app(shell, site, desktop)
    for pid in program.web_processes():
        os.kill(pid, signal.SIGKILL)

    where, image = wait_colour(desktop, window, BUTTON)
    if how == "click":
        image.save_png("/tmp/vc-crash-page.png")
    text = copy_page_text(desktop, window)
    assert "The page stopped working" in text
    assert "www.vellumcove.com" in text
    assert "/app" not in text
    assert "Reload" in text

    reloading = time.monotonic()
    if how == "click":
        desktop.click(window, *where)
    else:
        desktop.key(window, how)
    assert site.wait_one(kind("load"), after=reloading)["body"]["href"] == APP
    assert program.running()


def test_hung_web_process_is_ended_and_shows_the_crash_page(shell, site, desktop):
    program, window = start_on_app(shell, site, desktop)
    with program.web_processes_stopped() as hung:
        # Input the page does not answer is what shows the engine that it hangs.
        desktop.key(window, "a")
        wait_colour(desktop, window, BUTTON, timeout=60)
    text = copy_page_text(desktop, window)
    assert "The page stopped responding" in text
    reloading = time.monotonic()
    desktop.key(window, "Return")
    site.wait_one(kind("load"), after=reloading)
    # The hung process was ended, not left behind.
    assert not hung & program.web_processes()


def test_refused_connection_shows_the_error_page_and_retry_loads_the_app_once_the_server_runs(
        shell, site, desktop, servers):
    address = "https://www.vellumcove.com:8443/app"
    site.set_scenario(address)
    program = shell()
    window = desktop.wait_window(program.pid)
    where, image = wait_colour(desktop, window, BUTTON)
    image.save_png("/tmp/vc-error-page.png")
    text = copy_page_text(desktop, window)
    assert "Connection refused" in text
    assert "www.vellumcove.com:8443" in text
    assert "/app" not in text
    assert "Retry" in text

    server = servers(8443, 8080)
    desktop.click(window, *where)
    assert server.site.wait_one(kind("load"))["body"]["href"] == address


LOAD_ERROR_CASES = [
    # (name, address, server: None or "untrusted", words the page must show, the host it shows)
    ("refused", "https://www.vellumcove.com:8443/app/x", None, "Connection refused",
     "www.vellumcove.com:8443"),
    # The sandbox has no network at all: a name that does not resolve there means offline.
    ("no_network", "https://vellumcove.com/app", None, "You are offline", "vellumcove.com"),
    ("untrusted_certificate", "https://www.vellumcove.com:8444/app", "untrusted",
     "This connection is not secure", "www.vellumcove.com:8444"),
]


@pytest.mark.parametrize("address,server,words,host", [c[1:] for c in LOAD_ERROR_CASES],
                         ids=[c[0] for c in LOAD_ERROR_CASES])
def test_failed_load_says_why_in_plain_words_and_never_offers_to_go_past_it(
        shell, site, desktop, servers, tmp_path, hosts_without_apex, address, server, words,
        host):
    untrusted = None
    if server == "untrusted":
        cert, key = untrusted_certificate(tmp_path)
        untrusted = servers(8444, 8081, cert=cert, key=key)
    site.set_scenario(address)
    errors = tmp_path / "stderr.txt"
    program = shell(stderr_path=str(errors))
    window = desktop.wait_window(program.pid)
    where, image = wait_colour(desktop, window, BUTTON)
    text = copy_page_text(desktop, window)
    # The shell's error output names the engine's error behind the words.
    assert words in text, (text, errors.read_text())
    assert host in text
    for offer in ("Proceed", "proceed", "Continue", "continue", "anyway", "Accept"):
        assert offer not in text
    if untrusted:
        image.save_png("/tmp/vc-certificate-error-page.png")
        # Retry asks again and fails again: no request ever reaches the untrusted server.
        desktop.click(window, *where)
        wait_colour(desktop, window, BUTTON)
        assert words in copy_page_text(desktop, window)
        assert untrusted.site.requested(address) == []


HOST_CASES = [
    # (name, address the page fails, the host the error page shows, text it must not show)
    # A page fails an address on purpose to have its words shown under the product's name.
    ("hostile_path",
     "https://session-expired.example/YOUR-VELLUMCOVE-ACCOUNT-IS-LOCKED/"
     "call-support-at-555-0100?reason=locked#now",
     "session-expired.example", ["YOUR-VELLUMCOVE", "ACCOUNT", "555-0100", "locked"]),
    # The engine percent-encodes < > " in an address, but not "&": character references in the
    # address would turn into markup characters if the page did not escape what it shows.
    ("markup_in_query", "https://www.vellumcove.com:8443/app?q=&lt;b&gt;bold&lt;/b&gt;&amp;",
     "www.vellumcove.com:8443", ["<b>", "bold", "&lt;"]),
    # A single-script name is shown as its owner wrote it ...
    ("idn_decoded", "https://b\u00fccher.example/app", "b\u00fccher.example",
     ["xn--", "/app"]),
    # ... a name that passes for a Latin one (Cyrillic "appie") as the punycode it is.
    ("idn_lookalike_as_punycode", "https://\u0430\u0440\u0440\u04cf\u0435.com/app",
     "xn--80ak6aa92e.com", ["\u0430\u0440\u0440", "/app"]),
]


@pytest.mark.parametrize("address,host,hidden", [c[1:] for c in HOST_CASES],
                         ids=[c[0] for c in HOST_CASES])
def test_error_page_shows_the_host_only(shell, site, desktop, address, host, hidden):
    site.set_scenario(address)
    program = shell()
    window = desktop.wait_window(program.pid)
    wait_colour(desktop, window, BUTTON)
    text = copy_page_text(desktop, window)
    assert host in text, text
    for words in hidden:
        assert words not in text, text


def tile_box(image):
    """The box (left, top, right, bottom) of the icon's sea-coloured tile in the window: the
    pixels of a teal hue (green and blue well above red and near each other, which the page's
    blue button and grey text are not), or None."""
    left = top = right = bottom = None
    data, width = image.rgb, image.width
    for y in range(image.height):
        row = y * width * 3
        for x in range(width):
            red, green, blue = data[row + 3 * x:row + 3 * x + 3]
            if green - red > 30 and blue - red > 30 and abs(blue - green) < 60:
                left = x if left is None else min(left, x)
                right = x if right is None else max(right, x)
                top = y if top is None else top
                bottom = y
    return None if left is None else (left, top, right + 1, bottom + 1)


def icon_reference(pixbuf, background):
    """The pixbuf's pixels over the page's background colour, as RGB rows."""
    width, height, stride = pixbuf.get_width(), pixbuf.get_height(), pixbuf.get_rowstride()
    channels, data = pixbuf.get_n_channels(), pixbuf.get_pixels()
    rgb = []
    for y in range(height):
        for x in range(width):
            i = y * stride + x * channels
            alpha = data[i + 3] / 255 if channels == 4 else 1
            rgb.extend(round(data[i + c] * alpha + background[c] * (1 - alpha)) for c in range(3))
    return rgb


def test_error_page_icon_is_sharp_at_scale_2(shell, site, desktop, tmp_path):
    import gi
    gi.require_version("GdkPixbuf", "2.0")
    from gi.repository import GdkPixbuf

    site.set_scenario("https://www.vellumcove.com:8443/app")
    program = shell(env={"GDK_SCALE": "2"})
    window = desktop.wait_window(program.pid)
    wait_colour(desktop, window, BUTTON)
    # The page's 32 px icon is 64 physical pixels at 2x; its tile spans 12 to 244 of the
    # drawing's 256, so 58 of them from the icon's third pixel on.
    size, margin = 64, 3
    found = {}

    def icon_drawn():
        found["image"] = capture(desktop, window)
        found["box"] = tile_box(found["image"])
        box = found["box"]
        return box is not None and box[2] - box[0] >= 56 and box[3] - box[1] >= 56
    assert wait_until(icon_drawn), found.get("box")
    image, (left, top, _, _) = found["image"], found["box"]
    image.save_png(str(tmp_path / "error-page-2x.png"))
    drawn = [value for y in range(top - margin, top - margin + size)
             for x in range(left - margin, left - margin + size) for value in image.pixel(x, y)]

    background = (0xF4, 0xF4, 0xF6)
    svg = tmp_path / "icon-64.png"
    subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o", str(svg),
                    os.path.join(HERE, "..", "..", "icons", "vellumcove.svg")], check=True)
    sharp = icon_reference(GdkPixbuf.Pixbuf.new_from_file(str(svg)), background)
    # What the 32 px raster looks like blown up to the same size.
    raster = GdkPixbuf.Pixbuf.new_from_file(os.path.join(HERE, "..", "..", "icons", "32x32.png"))
    blurry = icon_reference(raster.scale_simple(size, size, GdkPixbuf.InterpType.BILINEAR),
                            background)

    def distance(reference):
        return sum(abs(a - b) for a, b in zip(drawn, reference)) / len(drawn)
    print(f"mean distance to the sharp drawing {distance(sharp):.2f}, "
          f"to the blown-up raster {distance(blurry):.2f}")
    assert distance(sharp) * 2 < distance(blurry), (distance(sharp), distance(blurry))
