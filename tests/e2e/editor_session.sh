#!/usr/bin/env bash
# The editor as a font maker uses it, headless with key scripts and mouse tokens: draw
# a glyph in a 16-row font with the mouse, copy it into a 14-row font, flip and shift
# it there and save; undo every step back to the bytes read, so that leaving asks
# nothing; jump to A and preview the font before saving, seen in the PNG dump, and
# the program's own font back in the generator afterwards.
set -euo pipefail
: "${GLYFDESK_BIN:?}" "${TEST_SOURCE_DIR:?}"
# shellcheck source=SCRIPTDIR/lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

data="$TEST_SOURCE_DIR/../src/fontdata"
cp "$data/builtin-8x16.bin" A.FNT
cp "$data/builtin-8x14.bin" B.FNT
cp A.FNT A.ORIG
cp B.FNT B.ORIG
field() { sed -n "s/^$1: //p" "$2"; }

# The main list is "..", A.FNT, B.FNT. Glyph 1 of A is cleared, then row 2 is drawn
# across, column 1 down from row 3, and the pixel of row 16, column 8 clicked; the
# pixel cells start at column 30, row 5.
draw="Down F4 G 1 Enter Z Drag:30,6-37,6 Drag:30,7-30,20 Click:37,20 C Esc Y"
paste="Down F4 G \$41 Enter V H D D W"

[ "$(run_headless 20 "$draw $paste F2 Esc F10" edit.txt)" = 0 ] || fail "edit: exit status"
cmp -s A.FNT A.ORIG || fail "edit: A.FNT was left without saving, yet it changed"
python3 - B.FNT B.ORIG <<'PY' || fail "edit: glyph 65 of B.FNT is not the drawn glyph fitted, flipped and shifted"
import sys
got, orig = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read()
drawn = [0, 0xFF] + [0x80] * 13 + [0x81]           # 16 rows as drawn
glyph = drawn[:14]                                   # fitted to 14 rows: the top ones
glyph = [int(f"{b:08b}"[::-1], 2) for b in glyph]    # H: left and right swapped
for _ in range(2):                                   # D twice: right, rolling round
    glyph = [(b >> 1) | ((b & 1) << 7) for b in glyph]
glyph = glyph[1:] + glyph[:1]                        # W: up, the top row at the bottom
want = orig[:65 * 14] + bytes(glyph) + orig[66 * 14:]
sys.exit(0 if got == want else 1)
PY

# Every step undone: the bytes read come back, and Esc leaves without a question
# (a question would still wait for its answer when the keys run out).
cp B.ORIG B.FNT
[ "$(run_headless 20 "$draw $paste U U U U U F2 Esc F10" undo.txt)" = 0 ] || fail "undo: exit status"
cmp -s B.FNT B.ORIG || fail "undo: the saved bytes are not those read"
[ "$(run_headless 20 "$draw $paste U U U U U Esc F10" undo.txt)" = 0 ] || fail "undo: Esc asked a question"

# Jump to A, invert it, preview: the keys run out with the preview up.
[ "$(run_headless 20 "" start.txt)" = 124 ] || fail "start: exit status"
# Cells of 8 dots, which the picture below is measured by.
[ "$(GLYFDESK_DOTS=8 run_headless 20 "Down Down F4 G A Enter I T" preview.png)" = 124 ] || fail "preview: exit status"
python3 - preview.png B.FNT <<'PY' || fail "preview: the table's A is not the edited glyph"
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
width = height = 0
idat = b""
at = 8
while at < len(data):
    length, kind = struct.unpack(">I4s", data[at:at + 8])
    body = data[at + 8:at + 8 + length]
    if kind == b"IHDR":
        width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        assert depth == 8 and colour == 2, "an RGB picture"
    elif kind == b"IDAT":
        idat += body
    at += 12 + length
raw = zlib.decompress(idat)
stride = width * 3
rows, prior = [], bytearray(stride)
for y in range(height):
    kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for x in range(stride):
        a = line[x - 3] if x >= 3 else 0
        b = prior[x]
        c = prior[x - 3] if x >= 3 else 0
        p = a + b - c
        pred = [0, a, b, (a + b) // 2, min((a, b, c), key=lambda v: (abs(p - v), (a, b, c).index(v)))][kind]
        line[x] = (line[x] + pred) & 255
    rows.append(line)
    prior = line
assert height == 25 * 16, "16-line cells: a 14-row font stands on blank rows"
font = open(sys.argv[2], "rb").read()
glyph = [~b & 255 for b in font[65 * 14:66 * 14]] + [0, 0]
# Glyph 65 stands in the table at column 8, row 8 (1-based), white on blue.
for r, bits in enumerate(glyph):
    for c in range(8):
        pixel = tuple(rows[7 * 16 + r][(7 * 8 + c) * 3:(7 * 8 + c) * 3 + 3])
        want = (255, 255, 255) if bits & (0x80 >> c) else (0, 0, 0xAA)
        if pixel != want:
            sys.exit(f"row {r} column {c}: {pixel}")
PY
[ "$(run_headless 20 "Down Down F4 G A Enter I T x" back.txt)" = 124 ] || fail "back: exit status"
grep -q 'F1 - More keys' back.txt || fail "back: the editor is not shown again"
# The editor's true-size sample holds spare codes while it runs: the program's font is
# whole again once the editor is left (Y answers the question about the unsaved change).
[ "$(run_headless 20 "Down Down F4 G A Enter I T x Esc Y" left.txt)" = 124 ] || fail "left: exit status"
[ "$(field font left.txt)" = "$(field font start.txt)" ] || fail "back: the generator did not get its font back"
cmp -s B.FNT B.ORIG || fail "preview: the font was written without a save"

[ "$failures" = 0 ] || exit 1
echo "ok"
