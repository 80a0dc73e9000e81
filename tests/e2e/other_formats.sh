#!/usr/bin/env bash
# Fonts of other formats as users have them, in GLYFDESK without converting by hand:
# console fonts of the system (PSF 1 of 256 and 512 glyphs, packed) and a PSF 2, an X11 font through
# pcf2bdf, a PNG sheet an image editor scaled 2x, HEX lines and a C array written by
# hand, a TrueType font and a bitmap-only OpenType one glyfconv made. Each is listed with what it holds, loads into the generator as glyfconv
# reads it, and after one pixel edited and saved (F2) differs from the original only
# in that pixel, and its format's own tool still reads it. Save as (F3) converts to
# the extension typed.
set -euo pipefail
: "${GLYFDESK_BIN:?}"
# shellcheck source=SCRIPTDIR/lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
need_tools python3 psfxtable pcf2bdf bdftopcf convert identify cc gzip
glyfconv="$(dirname "$GLYFDESK_BIN")/glyfconv"
consolefonts=/usr/share/consolefonts
misc=/usr/share/fonts/X11/misc
[ -e "$consolefonts/Lat2-VGA16.psf.gz" ] || { echo "SKIP: console-setup-linux is not installed"; exit 77; }
[ -e "$misc/8x13.pcf.gz" ] || { echo "SKIP: xfonts-base is not installed"; exit 77; }
work=$(mktemp -d)
trap '[ -n "${GLYF_KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
here=$(cd "$(dirname "$0")" && pwd)
cd "$work"

field() { sed -n "s/^$1: //p" "$2"; }
# The generator's hash once the .FNT file is loaded on a VGA: 32 bytes a glyph, rows
# past the font's blank, glyph 0 marked at the heights the loader marks.
generator_hash() {
  python3 - "$1" <<'PY'
import hashlib, sys
font = open(sys.argv[1], "rb").read()
h = len(font) // 256
gen = bytearray(256 * 32)
for g in range(256):
    gen[g * 32:g * 32 + h] = font[g * h:(g + 1) * h]
marks = {8: (6, 0x80), 10: (6, 0xA0), 11: (6, 0xB0), 14: (6, 0xE0), 16: (7, 0x01)}
if h in marks:
    gen[marks[h][0]] ^= marks[h][1]
print(hashlib.sha256(gen).hexdigest())
PY
}

# The sources, each alone in a folder of its own (the list: "..", the font).
mkdir psf1 psf512 psf2 bdf png hex c ttf otb
cp "$consolefonts/Lat2-VGA16.psf.gz" psf1/
cp "$consolefonts/Uni2-VGA16.psf.gz" psf512/
pcf2bdf -o bdf/8x13.bdf "$misc/8x13.pcf.gz"
cp "$here/../../src/fontdata/builtin-8x16.bin" plain.fnt
"$glyfconv" plain.fnt psf2/Mine.psfu.gz /PSF2 >/dev/null
"$glyfconv" plain.fnt sheet1x.png >/dev/null
convert sheet1x.png -scale 200% png/Sheet2x.png
"$glyfconv" plain.fnt ttf/Mine.ttf /9 "/NAME:My Font" >/dev/null
"$glyfconv" plain.fnt otb/Mine.otb >/dev/null
python3 - <<'PY'
# HEX lines for the printable ASCII characters and a few beyond code page 437, and a
# C array of 8 rows, written as a user would write them.
with open("hex/mine.hex", "w") as f:
    for cp in list(range(0x20, 0x7F)) + [0x263A, 0x4E00]:
        f.write("%04X:%s\n" % (cp, "".join("%02X" % ((cp * 7 + r) & 0xFF) for r in range(16))))
with open("c/tiny.c", "w") as f:
    f.write("/* my font */\nconst unsigned char tiny[256][8] = {\n")
    for g in range(256):
        f.write("  {" + ", ".join("0x%02x" % ((g + r * 3) & 0xFF) for r in range(8)) + "},\n")
    f.write("};\n")
PY

# name folder file panel-words: the panel names the format and what matters in it.
check_listed() {
  local name=$1 folder=$2 words=$3
  (cd "$folder" && run_headless 20 "Down" ../"$name-list.txt" >/dev/null)
  grep -q -- "$words" "$name-list.txt" || fail "$name: the panel does not say '$words'"
}
# name folder file: Enter loads the font as glyfconv reads it.
check_loaded() {
  local name=$1 folder=$2 file=$3
  "$glyfconv" "$folder/$file" "$name.fnt" >/dev/null 2>&1 || { fail "$name: glyfconv refuses it"; return; }
  (cd "$folder" && run_headless 20 "Down Enter" ../"$name-load.txt" >/dev/null)
  [ "$(field font "$name-load.txt")" = "$(generator_hash "$name.fnt")" ] || fail "$name: the generator does not hold the font"
}
# name folder file: the editor sets the top-left pixel of glyph 65 and saves in place.
edit_one_pixel() {
  local name=$1 folder=$2 file=$3
  cp "$folder/$file" "$name.orig"
  (cd "$folder" && GLYFDESK_DISPLAY=headless GLYFDESK_KEYS="G 65 Enter Space F2 Esc" \
    timeout 20 "$GLYFDESK_BIN" "$file" -e >/dev/null 2>&1) || true
  cmp -s "$folder/$file" "$name.orig" && fail "$name: the file did not change"
  return 0
}
# old new: the two texts differ in one line, by the top-left pixel's bit of a row.
one_text_pixel() {
  python3 - "$1" "$2" <<'PY'
import sys
a = open(sys.argv[1], "rb").read().split(b"\n")
b = open(sys.argv[2], "rb").read().split(b"\n")
diff = [(x, y) for x, y in zip(a, b) if x != y]
assert len(a) == len(b) and len(diff) == 1, diff[:3]
PY
}
# old new: the two files differ in one byte, by bit 7.
one_byte_pixel() {
  python3 - "$1" "$2" <<'PY'
import sys
a, b = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read()
diff = [i for i in range(min(len(a), len(b))) if a[i] != b[i]]
assert len(a) == len(b) and len(diff) == 1 and a[diff[0]] ^ b[diff[0]] == 0x80, (len(a), len(b), diff[:4])
PY
}

check_listed psf1 psf1 "PSF 1, 256 glyphs, Unicode table"
check_listed psf512 psf512 "PSF 1, 512 glyphs, Unicode table"
check_listed psf2 psf2 "PSF 2, 256 glyphs, Unicode table"
check_listed bdf bdf "BDF, 8x13, ISO10646"
check_listed png png "PNG sheet 256x512"
check_listed hex hex "HEX, 8x16"
check_listed c c "C array tiny\[256\]\[8\]"
check_listed ttf ttf "TrueType, 9x16 pixels"
check_listed otb otb "OpenType bitmap, 8x16"
grep -q "Lat2-VGA16.psf.gz" psf1-list.txt || fail "psf1: the panel does not show the host name"

for f in psf1/Lat2-VGA16.psf.gz psf512/Uni2-VGA16.psf.gz psf2/Mine.psfu.gz bdf/8x13.bdf png/Sheet2x.png hex/mine.hex c/tiny.c \
  ttf/Mine.ttf otb/Mine.otb; do
  check_loaded "$(dirname "$f")" "$(dirname "$f")" "$(basename "$f")"
done

# Saved in place: only the pixel's byte changes, and the format's tool reads it.
for f in psf1/Lat2-VGA16.psf.gz psf512/Uni2-VGA16.psf.gz psf2/Mine.psfu.gz; do
  name=$(dirname "$f")
  edit_one_pixel "$name" "$name" "$(basename "$f")"
  gzip -dc "$name.orig" >"$name.old"
  gzip -dc "$f" >"$name.new" || { fail "$name: not gzip after saving"; continue; }
  one_byte_pixel "$name.old" "$name.new" || fail "$name: more changed than the pixel"
  psfxtable -i "$name.new" -o /dev/null >/dev/null 2>&1 || fail "$name: psfxtable refuses the saved font"
done
edit_one_pixel bdf bdf 8x13.bdf
one_text_pixel bdf.orig bdf/8x13.bdf || fail "bdf: more changed than the pixel's row"
bdftopcf -o 8x13.pcf bdf/8x13.bdf || fail "bdf: bdftopcf refuses the saved font"
edit_one_pixel hex hex mine.hex
one_text_pixel hex.orig hex/mine.hex || fail "hex: more changed than the pixel's row"
edit_one_pixel c c tiny.c
one_text_pixel c.orig c/tiny.c || fail "c: more changed than the pixel's row"
cc -c -o tiny.o c/tiny.c || fail "c: the saved array does not compile"
edit_one_pixel png png Sheet2x.png
[ "$(identify -format '%wx%h' png/Sheet2x.png)" = 256x512 ] || fail "png: the sheet's size changed"
# One font pixel is 2x2 pixels of the sheet.
changed=$(compare -metric AE png.orig png/Sheet2x.png null: 2>&1 || true)
[ "$changed" = 4 ] || fail "png: $changed pixels changed, not the 4 of one font pixel"

# A TrueType or OpenType font is made again whole, as it was made: its glyphs differ
# by the pixel, and its family and cells stay.
for f in ttf/Mine.ttf otb/Mine.otb; do
  name=$(dirname "$f")
  "$glyfconv" "$f" "$name.old.fnt" >/dev/null 2>&1
  edit_one_pixel "$name" "$name" "$(basename "$f")"
  "$glyfconv" "$f" "$name.new.fnt" >"$name.said" 2>&1 || { fail "$name: glyfconv refuses the saved font"; continue; }
  one_byte_pixel "$name.old.fnt" "$name.new.fnt" || fail "$name: more changed than the pixel"
done
grep -q 'TrueType font "My Font" of 9x16 pixels' ttf.said || fail "ttf: the family or the cells changed: $(cat ttf.said)"
grep -q 'OpenType bitmap font "Mine" of 8x16 pixels' otb.said || fail "otb: the family or the cells changed: $(cat otb.said)"

# Save as: a bare name gets .FNT; another extension converts on the way.
(cd psf1 && GLYFDESK_DISPLAY=headless GLYFDESK_KEYS="F3 NEWNAME Enter F3 OTHER.BDF Enter Esc" \
  timeout 20 "$GLYFDESK_BIN" Lat2-VGA16.psf.gz -e >/dev/null 2>&1) || true
[ "$(stat -c %s psf1/NEWNAME.FNT 2>/dev/null)" = 4096 ] || fail "save as: a bare name did not give NEWNAME.FNT"
"$glyfconv" psf1/OTHER.BDF back.fnt >/dev/null 2>&1 || fail "save as: OTHER.BDF is no BDF font"
cmp -s back.fnt psf1/NEWNAME.FNT || fail "save as: the BDF does not hold the font"
(cd psf1 && GLYFDESK_DISPLAY=headless GLYFDESK_KEYS="F3 SCALABLE.TTF Enter F3 STRIKE.OTB Enter Esc" \
  timeout 20 "$GLYFDESK_BIN" Lat2-VGA16.psf.gz -e >/dev/null 2>&1) || true
for made in SCALABLE.TTF STRIKE.OTB; do
  "$glyfconv" "psf1/$made" back.fnt >"$made.said" 2>&1 || { fail "save as: $made is no font of its kind"; continue; }
  cmp -s back.fnt psf1/NEWNAME.FNT || fail "save as: $made does not hold the font"
  grep -q "font \"${made%.*}\" of 8x16 pixels" "$made.said" || fail "save as: $made's family is not its name"
done

# A file that does not read says why in the panel.
mkdir bad && printf 'STARTFONT 2.1\nnothing\n' >bad/broken.bdf
check_listed bad bad "BDF"
(cd bad && run_headless 20 "Down Enter" ../bad-load.txt >/dev/null)
grep -q "is not a BDF font" bad-load.txt || fail "bad: Enter does not say the file is no BDF font"

[ "$failures" = 0 ] || exit 1
echo "other formats: all passed"
