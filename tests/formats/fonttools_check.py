#!/usr/bin/env python3
"""fontTools reads every table of a font file made from a bitmap font, checking the
checksums, saves it again and reads that back; what it works out anew on saving (the
bounding boxes, the point counts, the Unicode ranges) must be what the file said.

usage: fonttools_check.py FONT FAMILY
Prints the faults and exits 1 on any."""
import io
import logging
import sys

from fontTools.ttLib import TTFont
from fontTools.ttLib.tables.O_S_2f_2 import intersectUnicodeRanges

# A creation date of 0 (1904) draws a warning: it is the file's on purpose.
logging.getLogger("fontTools.ttLib.tables._h_e_a_d").setLevel(logging.ERROR)


def fields(font):
    head, hhea = font["head"], font["hhea"]
    found = {
        "head bounds": (head.xMin, head.yMin, head.xMax, head.yMax),
        "hhea extents": (hhea.advanceWidthMax, hhea.minLeftSideBearing, hhea.minRightSideBearing, hhea.xMaxExtent),
    }
    if "glyf" in font:
        maxp = font["maxp"]
        found["maxp"] = (maxp.maxPoints, maxp.maxContours)
    return found


def main():
    path, family = sys.argv[1:3]
    faults = []
    font = TTFont(path, checkChecksums=2)
    for tag in font.keys():
        font[tag]  # decompiles it
    written = fields(font)
    if len(font.getGlyphOrder()) != 257:
        faults.append("%d glyphs, not 257" % len(font.getGlyphOrder()))
    if font["post"].isFixedPitch != 1:
        faults.append("post does not say fixed pitch")
    if font["name"].getDebugName(1) != family:
        faults.append("family %r, not %r" % (font["name"].getDebugName(1), family))
    ranges, want = font["OS/2"].getUnicodeRanges(), intersectUnicodeRanges(font.getBestCmap().keys())
    if ranges != want:
        faults.append("Unicode range bits %s, the characters need %s" % (sorted(ranges), sorted(want)))
    saved = io.BytesIO()
    font.save(saved)
    again = TTFont(io.BytesIO(saved.getvalue()), checkChecksums=2)
    for tag in again.keys():
        again[tag]
    for name, value in fields(again).items():
        if written[name] != value:
            faults.append("%s: the file says %s, worked out anew %s" % (name, written[name], value))
    if again.getBestCmap() != font.getBestCmap():
        faults.append("the character map changed on saving")
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)


main()
