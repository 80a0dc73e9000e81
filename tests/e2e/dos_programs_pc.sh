#!/usr/bin/env bash
# DOS programs run from the list on the emulated PC's own CPU (GLYFDESK_DOS=pc),
# headless with key scripts, each from a folder of its own:
# - every loader the create dialog makes (heights 1 to 32, VGA and EGA) leaves its
#   font in the character generator GLYFDESK draws with, and "Type EXIT" stands
#   where the loader left the cursor;
# - loaders written with nasm in common styles (tests/dos): AX=1110h; AX=1100h staying
#   resident with INT 10h hooked, whose font survives a later program's mode set and
#   F2; AX=1112h, after which the picture holds 50 rows in 400 scan lines;
#   plane 2 written through the VGA ports;
# - a program that asks for a line and a key (INT 21h 0Ah, INT 16h);
# - programs needing what the PC lacks (mode 13h, INT 33h) are stopped with the
#   missing function named; in the default mode DOSBox is offered.
set -u
: "${GLYFDESK_BIN:?}"
: "${TEST_SOURCE_DIR:?}"
if ! command -v nasm >/dev/null; then
  echo "SKIP: nasm is not installed (Debian package nasm)"
  exit 77
fi
# shellcheck source=SCRIPTDIR/lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
data="$TEST_SOURCE_DIR/../src/fontdata"
export GLYFDESK_DOS=pc

# Fonts unlike the adapter's own: glyph g, row r holds (g * 7 + r * 13 + seed) & 255.
make_font() {  # file height seed
  python3 - "$@" <<'PY'
import sys
name, height, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
open(name, "wb").write(bytes((g * 7 + r * 13 + seed) & 255 for g in range(256) for r in range(height)))
PY
}

# The dump's font line for a font of the given height loaded over the adapter's own
# (rows past the height stay as they were: the adapter's font, then blank).
expected_hash() {  # font height adapter-font-file adapter-height
  python3 - "$@" <<'PY'
import hashlib, sys
font, h = open(sys.argv[1], "rb").read(), int(sys.argv[2])
rom, rh = open(sys.argv[3], "rb").read(), int(sys.argv[4])
block = b""
for g in range(256):
    glyph = bytearray(32)
    glyph[:rh] = rom[g * rh:(g + 1) * rh]
    glyph[:h] = font[g * h:(g + 1) * h]
    block += bytes(glyph)
print(hashlib.sha256(block).hexdigest())
PY
}

dump_value() { sed -n "s/^$1: //p" "$2"; }  # name dump
dump_row() { sed -n "$1p" "$2"; }            # row dump

# run_in DIR KEYS: GLYFDESK in DIR with the key script; the dump is DIR/dump.txt.
run_in() {
  local rc
  rc=$(cd "$1" && GLYFDESK_ADAPTER=${ADAPTER:-vga} run_headless 60 "$2" dump.txt)
  [ "$rc" = 124 ] || fail "$1: exit status $rc, not the key script's end"
}

# 1. The create dialog's loaders, every height on VGA and EGA.
for adapter in vga ega; do
  if [ $adapter = vga ]; then rom="$data/builtin-8x16.bin" romh=16 tallest=32
  else rom="$data/builtin-8x14.bin" romh=14 tallest=14; fi
  for h in $(seq 1 32); do
    dir="$WORK/$adapter$h"
    mkdir "$dir"
    make_font "$dir/F.FNT" "$h" $((h * 3))
    (cd "$dir" && GLYFDESK_ADAPTER=$adapter GLYFDESK_DISPLAY=headless \
      GLYFDESK_KEYS="Up Enter F.FNT Enter L.COM Enter" timeout 20 "$GLYFDESK_BIN" -c >/dev/null 2>&1)
    [ -s "$dir/L.COM" ] || { fail "$adapter $h: no loader was made"; continue; }
    mv "$dir/F.FNT" "$WORK/F$adapter$h.FNT"
    ADAPTER=$adapter run_in "$dir" "Down Enter"
    want=$(expected_hash "$WORK/F$adapter$h.FNT" "$h" "$rom" "$romh")
    [ "$(dump_value font "$dir/dump.txt")" = "$want" ] || fail "$adapter $h: the font is not the loader's"
    height=$((h < tallest ? h : tallest))
    [ "$(dump_value char-height "$dir/dump.txt")" = "$height" ] ||
      fail "$adapter $h: character height $(dump_value char-height "$dir/dump.txt"), not $height"
    dump_row 1 "$dir/dump.txt" | grep -q '^Type EXIT to return to GLYFDESK \. \. \.' ||
      fail "$adapter $h: no Type EXIT line at the top: $(dump_row 1 "$dir/dump.txt")"
  done
done

# 2. Loaders written in nasm. Each folder holds its program (and the font it includes).
assemble() {  # dir source output
  (cd "$1" && nasm -f bin -o "$3" "$TEST_SOURCE_DIR/dos/$2") || fail "nasm $2"
}
nasm_case() {  # name source message
  local dir="$WORK/$1"
  mkdir "$dir"
  make_font "$dir/FONT16.FNT" 16 $((RANDOM % 200 + 1))
  assemble "$dir" "$2" "$1.COM"
  mv "$dir/FONT16.FNT" "$WORK/$1.FNT"
  run_in "$dir" "Down Enter"
  [ "$(dump_value font "$dir/dump.txt")" = "$(expected_hash "$WORK/$1.FNT" 16 "$data/builtin-8x16.bin" 16)" ] ||
    fail "$1: the font is not the program's"
  [ "$(dump_row 1 "$dir/dump.txt" | sed 's/ *$//')" = "$3" ] || fail "$1: first row $(dump_row 1 "$dir/dump.txt")"
  dump_row 2 "$dir/dump.txt" | grep -q '^Type EXIT to return to GLYFDESK' ||
    fail "$1: Type EXIT does not follow the program's output: $(dump_row 2 "$dir/dump.txt")"
}
nasm_case LOAD1110 load1110.asm "Font loaded."
nasm_case PLANE2 plane2.asm "Plane 2 written."

# The resident loader, then a program that sets the mode: the hook loads the font
# again. Without the resident program the mode set brings the adapter's font back.
dir="$WORK/resident"
mkdir "$dir"
make_font "$dir/FONT16.FNT" 16 77
assemble "$dir" tsr1100.asm A_TSR.COM
assemble "$dir" setmode.asm B_MODE.COM
mv "$dir/FONT16.FNT" "$WORK/resident.FNT"
run_in "$dir" "Down Down Enter"
[ "$(dump_value font "$dir/dump.txt")" = "$(expected_hash /dev/null 0 "$data/builtin-8x16.bin" 16)" ] ||
  fail "resident: the mode set alone did not bring the adapter's font back"
run_in "$dir" "Down Enter Down Enter"
[ "$(dump_value font "$dir/dump.txt")" = "$(expected_hash "$WORK/resident.FNT" 16 "$data/builtin-8x16.bin" 16)" ] ||
  fail "resident: the font did not survive the mode set"
# F2 loads the built-in font through INT 10h, where the resident hook meets it.
run_in "$dir" "Down Enter F2"
[ "$(dump_value font "$dir/dump.txt")" = "$(expected_hash "$WORK/resident.FNT" 16 "$data/builtin-8x16.bin" 16)" ] ||
  fail "resident: the font did not survive F2"

# A program's load of the 8x8 font: 50 rows in 400 scan lines on the picture; the
# text dump keeps GLYFDESK's 25 rows.
dir="$WORK/rows"
mkdir "$dir"
assemble "$dir" rows8.asm A_ROWS8.COM
(cd "$dir" && GLYFDESK_ADAPTER=vga run_headless 60 "Down Enter" dump.png >/dev/null)
size=$(python3 - "$dir/dump.png" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
print("%dx%d" % struct.unpack(">II", data[16:24]) if data[:8] == b"\x89PNG\r\n\x1a\n" else "none")
PY
)
# 25 rows of 8 lines would be 200.
[ "$size" = 720x400 ] || fail "rows: the picture is $size, not 720x400"
run_in "$dir" "Down Enter"
[ "$(dump_value char-height "$dir/dump.txt")" = 8 ] || fail "rows: character height $(dump_value char-height "$dir/dump.txt")"
[ "$(grep -c '' "$dir/dump.txt")" = 57 ] || fail "rows: the text dump is not 25 rows"

# 3. A line and a key from the key script.
dir="$WORK/greet"
mkdir "$dir"
assemble "$dir" greet.asm GREET.COM
run_in "$dir" "Down Enter Ann Enter z"
[ "$(dump_row 1 "$dir/dump.txt" | sed 's/ *$//')" = "Your name? Ann" ] || fail "greet: row 1 $(dump_row 1 "$dir/dump.txt")"
[ "$(dump_row 2 "$dir/dump.txt" | sed 's/ *$//')" = "Hello, Ann! Press a key: 7A" ] ||
  fail "greet: row 2 $(dump_row 2 "$dir/dump.txt")"
dump_row 3 "$dir/dump.txt" | grep -q '^Type EXIT' || fail "greet: row 3 $(dump_row 3 "$dir/dump.txt")"

# 4. What the PC lacks is named; in the default mode DOSBox is offered (N declines).
for c in "graphics.asm:mode 13h:1" "mouse.asm:INT 33h:2"; do
  IFS=: read -r source what row <<<"$c"
  dir="$WORK/${source%.asm}"
  mkdir "$dir"
  assemble "$dir" "$source" NEEDS.COM
  run_in "$dir" "Down Enter"
  want="The program needs $what, which the emulated PC lacks."
  [ "$(dump_row "$row" "$dir/dump.txt" | sed 's/ *$//')" = "$want" ] ||
    fail "$source: row $row $(dump_row "$row" "$dir/dump.txt")"
  [ "$(dump_value mode "$dir/dump.txt")" = 3 ] || fail "$source: mode $(dump_value mode "$dir/dump.txt")"
done
if command -v dosbox >/dev/null; then
  dir="$WORK/graphics"
  (export GLYFDESK_DOS=auto; run_in "$dir" "Down Enter N")
  dump_row 1 "$dir/dump.txt" | grep -qF "The program needs mode 13h, which the emulated PC lacks. Run it in DOSBox (Y/N)?" ||
    fail "auto: DOSBox was not offered: $(dump_row 1 "$dir/dump.txt")"
fi

[ "$failures" = 0 ] || exit 1
echo "ok"
