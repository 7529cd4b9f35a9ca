"""What the user sees in a window: its pixels (saved as PNG for a person to look at, searched
for a colour to find a button) and the text a user would copy out of it with Ctrl+A, Ctrl+C."""

import struct
import time
import zlib

from Xlib import X


class Image:
    """The pixels of a window as RGB rows, top down."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def save_png(self, path):
        """Writes the image as an 8-bit RGB PNG."""
        rows = b"".join(b"\0" + self.rgb[y * self.width * 3:(y + 1) * self.width * 3]
                        for y in range(self.height))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as png:
            png.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                      chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))

    def find_colour(self, rgb, minimum=200):
        """The centre (x, y) of the pixels of exactly this colour, or None when fewer than
        `minimum` pixels have it."""
        want = bytes(rgb)
        xs, ys, count = 0, 0, 0
        data = self.rgb
        for y in range(0, self.height, 2):
            row = y * self.width * 3
            for x in range(0, self.width, 2):
                i = row + x * 3
                if data[i:i + 3] == want:
                    xs, ys, count = xs + x, ys + y, count + 1
        if count * 4 < minimum:
            return None
        return xs // count, ys // count


def capture(desktop, window):
    """The window's pixels as the X server has them (24-bit TrueColor, as Xvfb runs here)."""
    geometry = window.get_geometry()
    raw = window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF).data
    rgb = bytearray(geometry.width * geometry.height * 3)
    # ZPixmap at depth 24 has 4 bytes a pixel, little-endian BGRX.
    rgb[0::3] = raw[2::4]
    rgb[1::3] = raw[1::4]
    rgb[2::3] = raw[0::4]
    return Image(geometry.width, geometry.height, bytes(rgb))


def wait_colour(desktop, window, rgb, timeout=30):
    """Waits until the window shows at least a button's worth of `rgb`; returns its centre and
    the image it was found in. Raises TimeoutError (with the last image saved) otherwise."""
    deadline = time.monotonic() + timeout
    while True:
        image = capture(desktop, window)
        where = image.find_colour(rgb)
        if where is not None:
            return where, image
        if time.monotonic() > deadline:
            image.save_png("/tmp/vc-e2e-last-wait-colour.png")
            raise TimeoutError(f"no {rgb} in the window within {timeout}s "
                               "(last image: /tmp/vc-e2e-last-wait-colour.png)")
        time.sleep(0.2)


def clipboard_text(desktop, timeout=10):
    """The CLIPBOARD selection as UTF-8 text, asked for as any X client asks for it."""
    display = desktop.display
    requestor = desktop.root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
    target = desktop.atom("VC_E2E_CLIPBOARD")
    try:
        requestor.convert_selection(desktop.atom("CLIPBOARD"), desktop.atom("UTF8_STRING"),
                                    target, X.CurrentTime)
        display.flush()
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            while display.pending_events():
                event = display.next_event()
                if event.type == X.SelectionNotify and event.requestor == requestor:
                    if event.property == X.NONE:
                        return None
                    value = requestor.get_full_property(target, X.AnyPropertyType)
                    return value.value.decode("utf-8") if value else None
            time.sleep(0.05)
        return None
    finally:
        requestor.destroy()
        display.flush()


def copy_page_text(desktop, window):
    """Selects everything in the page and copies it (the user's Ctrl+A, Ctrl+C); returns the
    copied text."""
    desktop.key(window, "ctrl+a", "ctrl+c")
    deadline = time.monotonic() + 10
    while True:
        text = clipboard_text(desktop)
        if text or time.monotonic() > deadline:
            return text
        time.sleep(0.2)


def wait_still(desktop, window, quiet=0.5, timeout=15):
    """Waits until the window's pixels have not changed for `quiet` seconds (what it loads in the
    background, such as a folder listing, is shown), or `timeout` has passed."""
    deadline = time.monotonic() + timeout
    last, since = capture(desktop, window).rgb, time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.1)
        now = capture(desktop, window).rgb
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            return
