#!/usr/bin/env python3
"""Text a terminal shows in a font, checked against the font's bitmaps.

usage: screen_check.py text CHARS CODE...
         the codes' characters as UTF-8 (CHARS: one line a code, its character in
         hexadecimal), to print on the terminal
       screen_check.py compare PGM GLYPHS HEIGHT WIDTH CODE...
         a screenshot as binary PGM, dark text on white, the first code's glyph a
         full block: the cells from its top left corner on must be the glyphs,
         each pixel black or white (GLYPHS: 256 glyphs in code order, HEIGHT bytes
         each; WIDTH 8, or 9 where codes C0h-DFh repeat their eighth column)
Prints the faults and exits 1 on any."""
import sys


def read_pgm(path):
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    if fields[0] != b"P5" or fields[3] != b"255":
        sys.exit("not an 8-bit binary PGM: %s" % path)
    width, height = int(fields[1]), int(fields[2])
    pixels = data[at + 1:]
    return width, height, lambda x, y: pixels[y * width + x]


def glyph_cell(glyphs, code, height, width):
    rows = []
    for row in range(height):
        bits = glyphs[code * height + row]
        line = [(bits >> (7 - x)) & 1 for x in range(8)]
        if width == 9:
            line.append(line[7] if 0xC0 <= code <= 0xDF else 0)
        rows.append(line)
    return rows


def compare(pgm, glyph_path, height, width, codes):
    glyphs = open(glyph_path, "rb").read()
    shot_width, shot_height, pixel = read_pgm(pgm)
    start = next(((x, y) for y in range(shot_height) for x in range(shot_width) if pixel(x, y) < 128), None)
    if start is None:
        return ["no text on the screenshot"]
    x0, y0 = start
    faults = []
    for cell, code in enumerate(codes):
        want = glyph_cell(glyphs, code, height, width)
        for row in range(height):
            drawn = ""
            for column in range(width):
                x, y = x0 + cell * width + column, y0 + row
                value = pixel(x, y) if x < shot_width and y < shot_height else 255
                drawn += "#" if value == 0 else "." if value == 255 else "?"
            expected = "".join(".#"[p] for p in want[row])
            if drawn != expected:
                faults.append("code %02X row %d: drawn %s, font %s" % (code, row, drawn, expected))
    return faults


def main():
    if sys.argv[1] == "text":
        chars = [line.strip() for line in open(sys.argv[2])]
        text = "".join(chr(int(chars[int(code)], 16)) for code in sys.argv[3:])
        sys.stdout.buffer.write(text.encode("utf-8"))
        return
    pgm, glyph_path, height, width = sys.argv[2:6]
    faults = compare(pgm, glyph_path, int(height), int(width), [int(code) for code in sys.argv[6:]])
    for fault in faults[:20]:
        print(fault)
    sys.exit(1 if faults else 0)


main()
