#!/usr/bin/env python3
"""FreeType draws every glyph of a font file made from a bitmap font at its native
size, and each drawing must be the bitmap: monochrome with the default hinting, and
antialiased without hinting where every pixel must come out fully on or off.

usage: render_check.py FONT GLYPHS HEIGHT WIDTH CHARS
  GLYPHS  the 256 glyphs in code order, HEIGHT bytes each (bit 7 leftmost)
  WIDTH   8, or 9 for cells whose codes C0h-DFh repeat their eighth column
  CHARS   one line a code: its character in hexadecimal, or - for none
Prints one line a fault and exits 1 on any."""
import sys

import freetype


def expected_cell(glyphs, code, height, width):
    cell = []
    for row in range(height):
        bits = glyphs[code * height + row]
        line = [(bits >> (7 - x)) & 1 for x in range(8)]
        if width == 9:
            line.append(line[7] if 0xC0 <= code <= 0xDF else 0)
        cell.append(line)
    return cell


def drawn_cell(face, ascent, height, width, mono):
    """The slot's bitmap placed in a cell; None when ink falls outside it."""
    slot = face.glyph
    bitmap = slot.bitmap
    cell = [[0] * width for _ in range(height)]
    for y in range(bitmap.rows):
        for x in range(bitmap.width):
            if mono:
                on = (bitmap.buffer[y * bitmap.pitch + x // 8] >> (7 - x % 8)) & 1
            else:
                value = bitmap.buffer[y * bitmap.pitch + x]
                if value not in (0, 255):
                    return "a grey pixel (%d) at (%d, %d)" % (value, x, y)
                on = value == 255
            if not on:
                continue
            row, column = ascent - slot.bitmap_top + y, slot.bitmap_left + x
            if not (0 <= row < height and 0 <= column < width):
                return "ink outside the cell at row %d column %d" % (row, column)
            cell[row][column] = 1
    return cell


def main():
    path, glyph_path, height, width, chars_path = sys.argv[1:6]
    height, width = int(height), int(width)
    glyphs = open(glyph_path, "rb").read()
    chars = [line.strip() for line in open(chars_path)]
    face = freetype.Face(path)
    face.set_pixel_sizes(0, height)
    faults = []
    ascent, descent = face.size.ascender, face.size.descender
    if ascent % 64 or descent % 64 or (ascent - descent) != height * 64:
        faults.append("ascent %s and descent %s (26.6) do not make %d whole rows" % (ascent, descent, height))
    ascent //= 64
    modes = [("monochrome", freetype.FT_LOAD_RENDER | freetype.FT_LOAD_TARGET_MONO, True)]
    if face.is_scalable:
        modes.append(("antialiased", freetype.FT_LOAD_RENDER | freetype.FT_LOAD_NO_HINTING, False))
    for name, flags, mono in modes:
        for code, char in enumerate(chars):
            if char == "-":
                continue
            face.load_char(int(char, 16), flags)
            if face.glyph.advance.x != width * 64:
                faults.append("%s: code %02X advances %s, not %d pixels" % (name, code, face.glyph.advance.x, width))
            drawn = drawn_cell(face, ascent, height, width, mono)
            want = expected_cell(glyphs, code, height, width)
            if drawn != want:
                faults.append("%s: code %02X: %s" % (name, code, drawn if isinstance(drawn, str) else "drawn\n" +
                              "\n".join("  %s  %s" % ("".join(".#"[p] for p in d), "".join(".#"[p] for p in w))
                                        for d, w in zip(drawn, want))))
    for fault in faults[:20]:
        print(fault)
    sys.exit(1 if faults else 0)


main()
