#!/usr/bin/env bash
# A headless session as a user would have it: enter a subdirectory, load a 16-row
# and an 8-row font, get the program's own font back with F2, edit a glyph, save it
# and load the saved file; then fonts of 15, 18 and 12 rows; and check the
# generator and character height the screen dump reports.
set -euo pipefail
: "${GLYFDESK_BIN:?}"
# shellcheck source=SCRIPTDIR/lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir FONTS

# Font files whose glyph g has every row equal to the byte value given by a function.
octal() { printf '\\%03o' "$1"; }
make_font() {  # file height offset: glyph g rows = (g + offset) & 255
  local file=$1 height=$2 offset=$3 g r
  : > "$file"
  for ((g = 0; g < 256; g++)); do
    local row; row=$(octal $(((g + offset) & 255)))
    for ((r = 0; r < height; r++)); do printf "$row"; done >> "$file"
  done
}
# The generator after such a load into cells of the font's height or taller: rows
# past the font's height blank, rows of glyph 0 changed by exclusive or (the load's
# mark, and edits), 32 bytes per glyph.
expected_hash() {  # height offset row:mask... (glyph 0)
  python3 - "$@" <<'PY'
import hashlib, sys
height, offset = int(sys.argv[1]), int(sys.argv[2])
gen = bytearray(256 * 32)
for g in range(256):
    for r in range(height):
        gen[g * 32 + r] = (g + offset) & 255
for change in sys.argv[3:]:
    row, mask = map(int, change.split(":"))
    gen[row] ^= mask
print(hashlib.sha256(gen).hexdigest())
PY
}
make_font FONTS/A16.FNT 16 0
make_font FONTS/B8.FNT 8 100

field() { sed -n "s/^$1: //p" "$2"; }
fail() { echo "FAIL: $*"; exit 1; }

[ "$(run_headless 20 "" start.txt)" = 124 ] || fail "start: exit status"
[ "$(field char-height start.txt)" = 16 ] || fail "start: char-height"
[ "$(field mode start.txt)" = 3 ] || fail "start: mode"
[ "$(field exit start.txt)" = 124 ] || fail "start: exit line"
start_font=$(field font start.txt)

# The list is "..", FONTS; inside FONTS: "..", A16.FNT, B8.FNT.
[ "$(run_headless 20 "Down Enter Down Enter" a16.txt)" = 124 ] || fail "a16: exit status"
[ "$(field char-height a16.txt)" = 16 ] || fail "a16: char-height"
[ "$(field font a16.txt)" = "$(expected_hash 16 0 7:1)" ] || fail "a16: generator"
grep -q 'A16\.FNT' a16.txt || fail "a16: the list does not show the subdirectory's fonts"

[ "$(run_headless 20 "Down Enter Down Down Enter" b8.txt)" = 124 ] || fail "b8: exit status"
[ "$(field char-height b8.txt)" = 16 ] || fail "b8: char-height"
[ "$(field font b8.txt)" = "$(expected_hash 8 100 6:128)" ] || fail "b8: generator"

[ "$(run_headless 20 "Down Enter Down Enter F2 F10" back.txt)" = 0 ] || fail "F2: exit status"
[ "$(field font back.txt)" = "$start_font" ] || fail "F2 does not bring the program's font back"
[ "$(field exit back.txt)" = 0 ] || fail "F2: exit line"
# Edit: the top-left pixel of glyph 0 is set, F2 saves, Esc leaves, Enter loads the
# saved file. The list in FONTS is now "..", A16.FNT, B8.FNT, EDIT.FNT.
make_font FONTS/EDIT.FNT 16 0
[ "$(run_headless 20 "Down Enter Down Down Down F4 Space F2 Esc Enter" edit.txt)" = 124 ] || fail "edit: exit status"
[ "$(od -An -tx1 -N1 FONTS/EDIT.FNT | tr -d ' ')" = 80 ] || fail "edit: the pixel did not reach the file"
cmp -s -i 1 FONTS/EDIT.FNT FONTS/A16.FNT || fail "edit: other bytes of the file changed"
[ "$(field font edit.txt)" = "$(expected_hash 16 0 0:128 7:1)" ] || fail "edit: the saved font does not load"

# Every height from 1 to 32: a 15-row font stands on a blank 16th row; an 18-row
# font makes the cells 18 lines high (the PNG dump 25 x 18 lines), and a 12-row font
# loaded after it stands on six blank rows of those cells. The list in FONTS is
# "..", A16.FNT, B8.FNT, C15.FNT, D18.FNT, E12.FNT, EDIT.FNT.
make_font FONTS/C15.FNT 15 30
make_font FONTS/D18.FNT 18 60
make_font FONTS/E12.FNT 12 90
png_size() { python3 -c 'import sys, struct; d = open(sys.argv[1], "rb").read(24); print(*struct.unpack(">II", d[16:24]))' "$1"; }
[ "$(run_headless 20 "Down Enter Down Down Down Enter" c15.txt)" = 124 ] || fail "c15: exit status"
[ "$(field char-height c15.txt)" = 16 ] || fail "c15: char-height"
[ "$(field font c15.txt)" = "$(expected_hash 15 30)" ] || fail "c15: generator"
[ "$(run_headless 20 "Down Enter Down Down Down Down Enter" d18.txt)" = 124 ] || fail "d18: exit status"
[ "$(field char-height d18.txt)" = 18 ] || fail "d18: char-height"
[ "$(field font d18.txt)" = "$(expected_hash 18 60)" ] || fail "d18: generator"
grep -q '8x18 font' d18.txt || fail "d18: the panel does not name the size"
# The picture goes to a folder listed after FONTS: a PNG file is listed as a font sheet.
mkdir -p OUT
[ "$(run_headless 20 "Down Enter Down Down Down Down Enter" OUT/d18.png)" = 124 ] || fail "d18.png: exit status"
[ "$(png_size OUT/d18.png)" = "720 450" ] || fail "d18.png: the picture is not 80 nine-dot cells wide and 25 x 18 lines high"
[ "$(run_headless 20 "Down Enter Down Down Down Down Enter Down Enter" e12.txt)" = 124 ] || fail "e12: exit status"
[ "$(field char-height e12.txt)" = 18 ] || fail "e12: the cells did not keep their height"
[ "$(field font e12.txt)" = "$(expected_hash 12 90)" ] || fail "e12: generator"
# An 18-row font saved unchanged and with one pixel set in its last row.
cp FONTS/D18.FNT FONTS/KEEP.FNT
[ "$(run_headless 20 "Down Enter Down Down Down Down F4 F2 Esc" keep.txt)" = 124 ] || fail "d18 save: exit status"
cmp -s FONTS/D18.FNT FONTS/KEEP.FNT || fail "d18 save: the file changed"
down17=$(printf 'Down %.0s' $(seq 17))
[ "$(run_headless 20 "Down Enter Down Down Down Down F4 $down17 Space F2 Esc" low.txt)" = 124 ] || fail "d18 edit: exit status"
[ "$(od -An -tx1 -j17 -N1 FONTS/D18.FNT | tr -d ' ')" = "$(printf '%02x' $((60 ^ 128)))" ] || fail "d18 edit: row 18"
cmp -s -i 18 FONTS/D18.FNT FONTS/KEEP.FNT || fail "d18 edit: other bytes of the file changed"
echo "ok"
