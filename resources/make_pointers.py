#!/usr/bin/env python3
"""Draws Corvane's two pointer pictures and writes them beside this script.

HAND-M.CUR  the hand shown over the window's links and buttons (Windows cursor, hotspot at the fingertip)
drag.ico    the list's pointer while an entry is dragged to a new place (Windows icon)

Both are 32x32 pictures with 32-bit BGRA pixels and a 1-bit AND mask, the layout every Windows
version and Qt's ICO reader accept. Run it again after changing a drawing; it needs only Python 3.
"""

import struct
import sys
from pathlib import Path

SIZE = 32

# One character per pixel; a blank is transparent.
PALETTE = {
    "#": (0, 0, 0, 255),          # outline
    ".": (255, 255, 255, 255),    # fill
    "g": (192, 192, 192, 255),    # shade
    "d": (128, 128, 128, 255),    # dark shade
    "B": (0, 40, 120, 255),       # arrow outline
    "b": (40, 120, 230, 255),     # arrow fill
}

HAND_HOTSPOT = (9, 0)
HAND = [
    "         ##",
    "        #..#",
    "        #..#",
    "        #..#",
    "        #..#",
    "        #..#",
    "        #..###",
    "        #..#..###",
    "        #..#..#..###",
    "        #..#..#..#..#",
    "        #..#..#..#..#",
    "   ##   #..#..#..#..#",
    "  #..#  #...........#",
    "  #...# #...........#",
    "   #...##...........#",
    "    #..#............#",
    "    #...............#",
    "     #..............#",
    "     #.............#",
    "      #............#",
    "      #...........#",
    "       #..........#",
    "       #..........#",
    "       ############",
    "       #gggggggggd#",
    "       #gggggggggd#",
    "       ############",
]

DRAG = [
    "",
    "                        #",
    "                       #b#",
    "  ############        #bbb#",
    "  #........#.#       #bbbbb#",
    "  #........#..#     #bbbbbbb#",
    "  #........#...#   #bbbbbbbbb#",
    "  #........#....#  ####bbb####",
    "  #........######     #bbb#",
    "  #.gggggg......#     #bbb#",
    "  #.............#     #bbb#",
    "  #.gggggggggg..#     #bbb#",
    "  #.............#     #bbb#",
    "  #.gggggggggg..#     #bbb#",
    "  #.............#     ####",
    "  #.gggggggggg..#",
    "  #.............#     ####",
    "  #.gggggggggg..#     #bbb#",
    "  #.............#     #bbb#",
    "  #.gggggggggg..#     #bbb#",
    "  #.............#     #bbb#",
    "  #.gggggg......#     #bbb#",
    "  #.............#  ####bbb####",
    "  #.............#   #bbbbbbbbb#",
    "  #.............#    #bbbbbbb#",
    "  ###############     #bbbbb#",
    "                       #bbb#",
    "                        #b#",
    "                         #",
]


def pixels(rows):
    """Rows of palette characters as a 32x32 grid of BGRA tuples, top row first."""
    if len(rows) > SIZE:
        sys.exit("drawing has %d rows, at most %d fit" % (len(rows), SIZE))
    grid = []
    for number, row in enumerate(rows + [""] * (SIZE - len(rows))):
        if len(row) > SIZE:
            sys.exit("row %d is %d pixels wide, at most %d fit" % (number, len(row), SIZE))
        line = []
        for char in row.ljust(SIZE):
            if char == " ":
                line.append((0, 0, 0, 0))
            elif char in PALETTE:
                r, g, b, a = PALETTE[char]
                line.append((b, g, r, a))
            else:
                sys.exit("row %d: no colour for %r" % (number, char))
        grid.append(line)
    return grid


def image_data(grid):
    """The BITMAPINFOHEADER, the colour rows and the AND mask, both bottom row first."""
    colour = bytearray()
    for line in reversed(grid):
        for b, g, r, a in line:
            colour += bytes((b, g, r, a))
    # A set mask bit lets the screen show through; rows are padded to 32 bits (here exactly 4 bytes).
    mask = bytearray()
    for line in reversed(grid):
        bits = 0
        for x, pixel in enumerate(line):
            if pixel[3] == 0:
                bits |= 1 << (SIZE - 1 - x)
        mask += struct.pack(">I", bits)
    header = struct.pack(
        "<IiiHHIIiiII",
        40,            # header size
        SIZE,          # width
        SIZE * 2,      # height of colour and mask together
        1,             # planes
        32,            # bits per pixel
        0,             # no compression
        len(colour) + len(mask),
        0, 0, 0, 0,
    )
    return header + colour + mask


def write_resource(path, kind, grid, hotspot=None):
    """Writes one-picture ICO (kind 1) or CUR (kind 2) file."""
    data = image_data(grid)
    if kind == 1:
        field1, field2 = 1, 32  # colour planes, bits per pixel
    else:
        field1, field2 = hotspot
    directory = struct.pack("<HHH", 0, kind, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, field1, field2, len(data), 6 + 16)
    path.write_bytes(directory + entry + data)


def main():
    here = Path(__file__).resolve().parent
    write_resource(here / "HAND-M.CUR", 2, pixels(HAND), HAND_HOTSPOT)
    write_resource(here / "drag.ico", 1, pixels(DRAG))


if __name__ == "__main__":
    main()
