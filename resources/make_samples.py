#!/usr/bin/env python3
"""Draws the program's sample images and writes them into Samples/ as TIFF files.

No image library is needed: the pictures are drawn into PPM/PGM/PBM files and converted with
libtiff's tools (ppm2tiff, tiffcp). Three files come out:

  colour-3-pages.tif   three RGB pages (Deflate with predictor): a sunset, colour bars, a pattern
  letter-bilevel.tif   one bilevel page at 200 dpi (CCITT G4), laid out like a typed letter
  gray-photo.tif       one 8-bit gray page (LZW with predictor) with soft shapes like a photo
"""
import math
import random
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path


def write_ppm(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        for x in range(width):
            rows += bytes(pixel(x, y))
    path.write_bytes(b"P6\n%d %d\n255\n" % (width, height) + bytes(rows))


def write_pgm(path, width, height, value):
    data = bytes(value(x, y) for y in range(height) for x in range(width))
    path.write_bytes(b"P5\n%d %d\n255\n" % (width, height) + data)


def write_pbm(path, width, height, black_rects):
    """Bilevel page: 1 is black. black_rects: (x0, y0, x1, y1) boxes."""
    stride = (width + 7) // 8
    page = bytearray(stride * height)
    for x0, y0, x1, y1 in black_rects:
        for y in range(max(0, y0), min(height, y1)):
            base = y * stride
            for x in range(max(0, x0), min(width, x1)):
                page[base + x // 8] |= 0x80 >> (x % 8)
    path.write_bytes(b"P4\n%d %d\n" % (width, height) + bytes(page))


def clamp(v):
    return max(0, min(255, int(v)))


def sunset(x, y, w=480, h=320):
    sky = y / h
    r, g, b = 250 - 80 * sky, 150 - 100 * sky, 80 + 120 * sky
    if (x - 300) ** 2 + (y - 200) ** 2 < 50 ** 2:
        r, g, b = 255, 210, 90
    if y > 230 + 12 * math.sin(x / 40):
        r, g, b = 30 + y / 12, 60 + y / 10, 40
    return clamp(r), clamp(g), clamp(b)


BARS = [(235, 235, 235), (235, 235, 16), (16, 235, 235), (16, 235, 16),
        (235, 16, 235), (235, 16, 16), (16, 16, 235), (16, 16, 16)]


def colour_bars(x, y, w=480, h=320):
    if y > h * 0.75:
        v = clamp(x * 255 / (w - 1))
        return v, v, v
    return BARS[x * len(BARS) // w]


def pattern(x, y, w=480, h=320):
    cx, cy = x - w / 2, y - h / 2
    d = math.hypot(cx, cy)
    a = math.atan2(cy, cx)
    return (clamp(128 + 120 * math.cos(d / 30)), clamp(128 + 120 * math.sin(a * 6)),
            clamp(128 + 120 * math.cos(d / 40 + a)))


def letter_rects(width, height, dpi):
    rng = random.Random(20210831)
    rects = []
    margin = dpi
    # Letterhead: a logo block and a rule.
    rects.append((margin, margin, margin + dpi // 2, margin + dpi // 2))
    rects.append((margin, margin + dpi * 3 // 4, width - margin, margin + dpi * 3 // 4 + 4))
    line_h, word_h = dpi // 5, dpi // 10
    y = margin + dpi * 3 // 2
    # Address lines, then paragraphs of "words", then a signature scrawl.
    for lines, indent in ((4, 0), (1, 0), (7, 0), (6, 0), (5, 0), (2, width // 2 - margin)):
        for _ in range(lines):
            x = margin + indent
            end = width - margin - (rng.randint(0, dpi * 2) if lines > 2 else dpi * 3)
            while x < end:
                wlen = rng.randint(dpi // 8, dpi * 2 // 3)
                rects.append((x, y, min(x + wlen, end), y + word_h))
                x += wlen + dpi // 12
            y += line_h
        y += line_h
    for i in range(60):
        sx = margin + width // 2 - margin + i * 6
        sy = y + int(20 * math.sin(i / 4))
        rects.append((sx, sy, sx + 8, sy + 4))
    return rects


def gray_photo(x, y, w=520, h=360):
    v = 90 + 80 * (x / w) + 30 * math.sin(y / 50)
    for cx, cy, r, lift in ((150, 150, 90, 90), (360, 200, 120, -50), (420, 90, 40, 120)):
        d2 = (x - cx) ** 2 + (y - cy) ** 2
        v += lift * math.exp(-d2 / (2 * r * r))
    return clamp(v)


def run(*args):
    subprocess.run(args, check=True)


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).parent / "Samples"
    out.mkdir(parents=True, exist_ok=True)
    for tool in ("ppm2tiff", "tiffcp"):
        if shutil.which(tool) is None:
            sys.exit("%s (libtiff-tools) is needed" % tool)
    with tempfile.TemporaryDirectory() as tmp:
        tmp = Path(tmp)
        pages = []
        for i, draw in enumerate((sunset, colour_bars, pattern)):
            ppm = tmp / ("page%d.ppm" % i)
            write_ppm(ppm, 480, 320, draw)
            tif = tmp / ("page%d.tif" % i)
            run("ppm2tiff", "-c", "zip:2", "-R", "96", ppm, tif)
            pages.append(tif)
        run("tiffcp", "-c", "zip:2", *pages, out / "colour-3-pages.tif")

        dpi = 200
        pbm = tmp / "letter.pbm"
        write_pbm(pbm, 17 * dpi // 2, 11 * dpi, letter_rects(17 * dpi // 2, 11 * dpi, dpi))
        raw = tmp / "letter.tif"
        run("ppm2tiff", "-R", str(dpi), pbm, raw)
        run("tiffcp", "-c", "g4", raw, out / "letter-bilevel.tif")

        pgm = tmp / "photo.pgm"
        write_pgm(pgm, 520, 360, gray_photo)
        run("ppm2tiff", "-c", "lzw:2", "-R", "150", pgm, out / "gray-photo.tif")


if __name__ == "__main__":
    main()
