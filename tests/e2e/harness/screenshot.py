"""Saves what a window shows on the X server as a PNG file, so a person can look at it."""

import os
import struct
import zlib

from Xlib import X


def save_png(desktop, window, path):
    """Writes the window's current contents (24-bit TrueColor, as the harness's Xvfb has) to
    `path` as an 8-bit RGB PNG."""
    geometry = window.get_geometry()
    width, height = geometry.width, geometry.height
    image = window.get_image(0, 0, width, height, X.ZPixmap, 0xFFFFFFFF)
    data = image.data
    stride = len(data) // height
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # filter: none
        line = data[y * stride:y * stride + width * 4]
        for x in range(0, width * 4, 4):
            blue, green, red = line[x], line[x + 1], line[x + 2]
            rows += bytes((red, green, blue))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(bytes(rows), 6)))
        out.write(chunk(b"IEND", b""))


def screenshot_path(tmp_path, name):
    """Where a test saves its screenshot `name`: the folder VC_E2E_SCREENSHOTS names (kept after
    the run), or the test's own temporary folder."""
    folder = os.environ.get("VC_E2E_SCREENSHOTS") or str(tmp_path)
    os.makedirs(folder, exist_ok=True)
    return os.path.join(folder, name)


def pixel(window, x, y):
    """The (red, green, blue) the window shows at (x, y)."""
    image = window.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF)
    blue, green, red = image.data[0], image.data[1], image.data[2]
    return red, green, blue
