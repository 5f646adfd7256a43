#!/usr/bin/env python3
"""Writes the test skin's pictures: plain 24-bit BMPs with distinct colours per look, so that
tests can tell the looks apart by one pixel. Run once; the BMPs are kept beside it."""
import struct


def write_bmp(path, width, height, pixel):
    row_bytes = (width * 3 + 3) & ~3
    data = bytearray()
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += bytes(row_bytes - len(row))
        data += row
    header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(header + info + data)


def cells(colours):
    return lambda x, y: colours[x // 16]


# Button looks: normal, normal+focus, pressed, highlighted, highlighted+focus, disabled.
BUTTON = [(0, 0, 200), (0, 100, 200), (200, 0, 0), (0, 200, 0), (0, 200, 200), (128, 128, 128)]
CHECKED = [(128, 0, 128), (160, 0, 160), (100, 0, 0), (0, 100, 0), (0, 100, 100), (96, 96, 96)]
# Progress parts: background, fill, marker, disabled marker.
BAR = [(64, 64, 64), (0, 180, 180), (255, 255, 255), (150, 150, 150)]

write_bmp('btns.bmp', 96, 16, cells(BUTTON))
write_bmp('chks.bmp', 96, 16, cells(CHECKED))
write_bmp('bar.bmp', 64, 16, cells(BAR))
write_bmp('bg.bmp', 8, 8, lambda x, y: (30, 30, 30))
write_bmp('pnl.bmp', 8, 8, lambda x, y: (90, 60, 30))
write_bmp('frm.bmp', 8, 8, lambda x, y: (240, 240, 240))
# A 40 x 20 logo: orange left half, white right half.
write_bmp('logo.bmp', 40, 20, lambda x, y: (255, 128, 0) if x < 20 else (255, 255, 255))


def corner(x, y, size=16, cut=4):
    """Whether (x, y) lies in a cut-off corner of a size x size square."""
    for cx, cy in ((0, 0), (size - 1, 0), (0, size - 1), (size - 1, size - 1)):
        if abs(x - cx) + abs(y - cy) < cut:
            return True
    return False


# A round button: blue-violet with transparent corners (two-level mask).
write_bmp('round.bmp', 16, 16, lambda x, y: (255, 255, 255) if corner(x, y) else (40, 40, 220))
write_bmp('round_1.bmp', 16, 16, lambda x, y: (0, 0, 0) if corner(x, y) else (255, 255, 255))
# The focus frame: a yellow border two pixels wide, transparent inside.
def ring(x, y):
    return x < 2 or y < 2 or x >= 14 or y >= 14
write_bmp('focus.bmp', 16, 16, lambda x, y: (255, 255, 0) if ring(x, y) else (255, 255, 255))
write_bmp('focus_1.bmp', 16, 16, lambda x, y: (255, 255, 255) if ring(x, y) else (0, 0, 0))
