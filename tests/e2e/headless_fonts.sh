#!/usr/bin/env bash
# A headless session as a user would have it: enter a subdirectory, load a 16-row
# and an 8-row font, get the program's own font back with F2, edit a glyph, save it
# and load the saved file, and check the generator and character height the
# screen dump reports.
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
# The generator after such a load into 16-row cells: rows past the font's height
# blank, rows of glyph 0 changed by exclusive or (the load's mark, and edits),
# 32 bytes per glyph.
expected_hash() {  # height offset row:mask... (glyph 0)
  local height=$1 offset=$2 g r v change
  shift 2
  for ((g = 0; g < 256; g++)); do
    for ((r = 0; r < 32; r++)); do
      v=0
      ((r < height)) && v=$(((g + offset) & 255))
      if ((g == 0)); then
        for change in "$@"; do ((r == ${change%:*})) && v=$((v ^ ${change#*:})); done
      fi
      printf "$(octal $v)"
    done
  done | sha256sum | cut -d' ' -f1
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
echo "ok"
