"""FontForge's validation of a TrueType font: no open or self-intersecting contours,
no contour the wrong way round, nothing else it flags. Run by fontforge -script.

usage: fontforge -lang=py -script fontforge_check.py FONT
Prints the glyphs with their problem bits and exits 1 on any."""
import sys

import fontforge

font = fontforge.open(sys.argv[1])
problems = font.validate(1)
# Bit 0 of a glyph's state only says it has been validated.
bad = [(glyph.glyphname, hex(glyph.validation_state)) for glyph in font.glyphs() if glyph.validation_state & ~1]
for name, state in bad[:20]:
    print("%s: %s" % (name, state))
if problems or bad:
    print("font validation %s" % hex(problems))
    sys.exit(1)
