#!/usr/bin/env python3
"""Draws the program's own icon and pointer files (no image library needed).

Writes app-icon.ico (32 px 24-bit, 48/128/256 px 32-bit with alpha) and the same pictures as
PNG files for the desktop's icon theme (linux/icons/SIZE.png), HAND-M.CUR (a pointing
hand, hot spot on the finger tip) and drag.ico (an up-and-down arrow for moving rows).
"""
import math
import struct
import sys
import zlib
from pathlib import Path


def dib(pixels, size, bits):
    """A BITMAPINFOHEADER image as icon files hold it: rows bottom-up, then the AND mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, 0, 0, 0, 0, 0)
    rows = []
    for y in reversed(range(size)):
        row = bytearray()
        for x in range(size):
            r, g, b, a = pixels[y][x]
            row += bytes((b, g, r, a)) if bits == 32 else bytes((b, g, r))
        while len(row) % 4:
            row.append(0)
        rows.append(bytes(row))
    mask_stride = ((size + 31) // 32) * 4
    mask = []
    for y in reversed(range(size)):
        bits_row = bytearray(mask_stride)
        for x in range(size):
            if pixels[y][x][3] < 128:
                bits_row[x // 8] |= 0x80 >> (x % 8)
        mask.append(bytes(bits_row))
    return header + b"".join(rows) + b"".join(mask)


def icon_file(images, kind=1, hotspots=None):
    """images: list of (size, bits, pixels). kind 1 = icon, 2 = cursor."""
    out = struct.pack("<HHH", 0, kind, len(images))
    offset = 6 + 16 * len(images)
    blobs = []
    for i, (size, bits, pixels) in enumerate(images):
        blob = dib(pixels, size, bits)
        w = 0 if size >= 256 else size
        if kind == 2:
            hx, hy = hotspots[i]
            entry = struct.pack("<BBBBHHII", w, w, 0, 0, hx, hy, len(blob), offset)
        else:
            entry = struct.pack("<BBBBHHII", w, w, 0, 0, 1, bits, len(blob), offset)
        out += entry
        blobs.append(blob)
        offset += len(blob)
    return out + b"".join(blobs)


def png(pixels, size):
    """An RGBA PNG, for the desktop's icon theme."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(
            ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in pixels)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def app_icon(size):
    """A rounded tile in deep teal with a white page whose lower half turns to a photo."""
    px = [[(0, 0, 0, 0)] * size for _ in range(size)]
    r = size * 0.18
    for y in range(size):
        for x in range(size):
            cx = min(max(x + 0.5, r), size - r)
            cy = min(max(y + 0.5, r), size - r)
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if d > r:
                continue
            a = 255 if d < r - 1 else int(255 * (r - d))
            t = y / size
            px[y][x] = (int(20 + 30 * t), int(110 + 40 * t), int(140 + 30 * t), a)
    left, right = int(size * 0.25), int(size * 0.75)
    top, bottom = int(size * 0.15), int(size * 0.85)
    fold = int(size * 0.14)
    for y in range(top, bottom):
        for x in range(left, right):
            if x > right - fold + (y - top):
                continue
            colour = (250, 250, 250, 255)
            if y > top + (bottom - top) * 0.5:
                u = (x - left) / (right - left)
                v = (y - top) / (bottom - top)
                sun = math.hypot(u - 0.7, v - 0.62) < 0.1
                hill = v > 0.8 - 0.15 * math.sin(u * 3.1)
                colour = (250, 200, 60, 255) if sun else (
                    (60, 150, 70, 255) if hill else (120, 180, 235, 255))
            elif (y - top) % max(2, size // 16) == 0 and x < right - fold - 2:
                colour = (150, 160, 170, 255)
            px[y][x] = colour
    return px


HAND = [
    "......XX........",
    ".....X..X.......",
    ".....X..X.......",
    ".....X..X.......",
    ".....X..XXX.....",
    ".....X..X..XXX..",
    "..XX.X..X..X..XX",
    ".X..XX.........X",
    ".X...X.........X",
    "..X............X",
    "...X...........X",
    "...X..........X.",
    "....X.........X.",
    "....X........X..",
    ".....X.......X..",
    ".....XXXXXXXXX..",
]

DRAG = [
    ".......XX.......",
    "......XXXX......",
    ".....XXXXXX.....",
    "....XXXXXXXX....",
    ".......XX.......",
    ".......XX.......",
    ".XXXXXXXXXXXXXX.",
    ".XXXXXXXXXXXXXX.",
    ".......XX.......",
    ".......XX.......",
    "....XXXXXXXX....",
    ".....XXXXXX.....",
    "......XXXX......",
    ".......XX.......",
    "................",
    "................",
]


def from_pattern(pattern, size, fill_inside):
    scale = size // 16
    px = [[(0, 0, 0, 0)] * size for _ in range(size)]
    for y, row in enumerate(pattern):
        for x, c in enumerate(row):
            colour = None
            if c == "X":
                colour = (0, 0, 0, 255)
            elif fill_inside and "X" in row[:x] and "X" in row[x:]:
                colour = (255, 255, 255, 255)
            if colour:
                for dy in range(scale):
                    for dx in range(scale):
                        px[y * scale + dy][x * scale + dx] = colour
    return px


def main(out_dir):
    out = Path(out_dir)
    images = [(32, 24, app_icon(32))] + [(s, 32, app_icon(s)) for s in (48, 128, 256)]
    (out / "app-icon.ico").write_bytes(icon_file(images))
    icons = out / "linux" / "icons"
    icons.mkdir(parents=True, exist_ok=True)
    for size, _, pixels in images:
        (icons / f"{size}.png").write_bytes(png(pixels, size))
    hand = from_pattern(HAND, 32, True)
    (out / "HAND-M.CUR").write_bytes(icon_file([(32, 32, hand)], kind=2, hotspots=[(13, 0)]))
    drag = from_pattern(DRAG, 32, False)
    (out / "drag.ico").write_bytes(icon_file([(32, 32, drag)]))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parent)
