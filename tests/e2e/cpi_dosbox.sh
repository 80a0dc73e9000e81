#!/usr/bin/env bash
# A code page file that glyfconv /CPI writes, loaded for real: fonts of 16, 14 and 8
# rows unlike the adapter's own, different for code pages 850 and 865 (KEYB keeps the
# adapter's own font for 437, the page it starts in), made into
# X.CPI; DOSBox loads each code page with KEYB and a dump program (assembled here with
# nasm) writes what INT 10h AX=1130h reports for 8x16, 8x14 and 8x8, which must be
# that code page's fonts byte for byte. glyffind lists the six fonts by code page.
set -euo pipefail
: "${GLYFDESK_BIN:?}"
: "${TEST_SOURCE_DIR:?}"
for tool in dosbox nasm python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (Debian package $tool), the code page file cannot be loaded"
    exit 77
  fi
done
bin=$(dirname "$GLYFDESK_BIN")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }

# Glyph g, row r holds (g * 7 + r * 13 + seed) & 255.
make_font() {  # file height seed
  python3 - "$@" <<'PY'
import sys
name, height, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
open(name, "wb").write(bytes((g * 7 + r * 13 + seed) & 255 for g in range(256) for r in range(height)))
PY
}
for h in 16 14 8; do
  make_font "A$h.FNT" "$h" $((h + 1))
  make_font "B$h.FNT" "$h" $((h + 50))
done
"$bin/glyfconv" /CPI X.CPI 850=A16.FNT,A14.FNT,A8.FNT 865=B16.FNT,B14.FNT,B8.FNT >glyfconv.out ||
  { cat glyfconv.out; fail "glyfconv /CPI"; }
nasm -f bin -o DUMP1130.COM "$TEST_SOURCE_DIR/dos/dump1130.asm"

listed=$("$bin/glyffind" X.CPI | tr -d '\r' | grep '#' | awk '{ print $3, $NF == "EGA" ? $(NF - 1) : $NF }')
[ "$listed" = "$(printf '8x16 850,\n8x14 850,\n8x8 850,\n8x16 865,\n8x14 865,\n8x8 865,')" ] ||
  fail "glyffind lists: $listed"

# shellcheck source=SCRIPTDIR/lib/dosbox.sh
. "$TEST_SOURCE_DIR/e2e/lib/dosbox.sh"

# The keyboard layouts that come with each code page.
for page in "850 A us" "865 B no"; do
  set -- $page
  run_dos FONTS.BIN "keyb $3 $1 X.CPI" DUMP1130.COM
  cat "${2}16.FNT" "${2}14.FNT" "${2}8.FNT" >expected.bin
  cmp -s FONTS.BIN expected.bin || fail "code page $1: the fonts INT 10h reports are not the file's"
  echo "code page $1: 8x16, 8x14 and 8x8 loaded byte for byte"
done
echo PASS
