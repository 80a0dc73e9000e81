#!/usr/bin/env bash
# The font loader that the create dialog writes, run for real: GLYFDESK makes a
# loader from fonts of 8, 12, 14, 16, 18 and 32 rows (create option on the command
# line, keys from a script), DOSBox runs each headless followed by a dump program
# (assembled here with nasm) that copies the character generator to a file, and
# the dump must hold the font. DOSBox's own exit status is always 0: results come
# back through files.
set -euo pipefail
: "${GLYFDESK_BIN:?}"
: "${TEST_SOURCE_DIR:?}"
for tool in dosbox nasm; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (Debian package $tool), the loader cannot be run"
    exit 77
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }

# Fonts unlike the adapter's own: glyph g, row r holds (g * 7 + r * 13 + seed) & 255.
make_font() {  # file height seed [header bytes]
  python3 - "$@" <<'PY'
import sys
name, height, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
header = b"H" * int(sys.argv[4]) if len(sys.argv) > 4 else b""
table = bytes((g * 7 + r * 13 + seed) & 255 for g in range(256) for r in range(height))
open(name, "wb").write(header + table)
PY
}
# font file, height, header bytes, loader
cases=("V8.FNT 8 0 LOAD8.COM" "V12.FNT 12 0 LOAD12.COM" "E14.FON 14 20 LOAD14.COM" "V16.FNT 16 0 LOAD16.COM"
       "V18.FON 18 20 LOAD18.COM" "V32.FNT 32 0 LOAD32.COM")
seed=1
for case in "${cases[@]}"; do
  set -- $case
  make_font "$1" "$2" $((seed += 4)) "$3"
done
nasm -f bin -o DUMPFNT.COM "$TEST_SOURCE_DIR/fileops/create_dumpfnt.asm"

for case in "${cases[@]}"; do
  set -- $case
  rc=0
  GLYFDESK_DISPLAY=headless GLYFDESK_KEYS="Up Enter $1 Enter $4 Enter" timeout 20 "$GLYFDESK_BIN" -c >/dev/null 2>&1 || rc=$?
  [ "$rc" = 0 ] || fail "$4: glyfdesk exit status $rc"
  [ -s "$4" ] || fail "$4 was not written"
done

# shellcheck source=SCRIPTDIR/lib/dosbox.sh
. "$TEST_SOURCE_DIR/e2e/lib/dosbox.sh"

# rows 0..height-1 of every glyph in the dump against the font's table
dump_holds() {  # font height header
  python3 - "$@" <<'PY'
import sys
name, height, header = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
table = open(name, "rb").read()[header:header + 256 * height]
dump = open("OUT.BIN", "rb").read()
assert len(dump) == 8192, len(dump)
bad = [g for g in range(256) if dump[g * 32:g * 32 + height] != table[g * height:(g + 1) * height]]
sys.exit(f"{len(bad)} glyphs differ, first {bad[0]:#04x}" if bad else 0)
PY
}

# The control: without a loader the dump is the adapter's own font, not ours.
run_dos OUT.BIN DUMPFNT
if dump_holds V16.FNT 16 0 2>/dev/null; then fail "the dump shows the font without any loader"; fi

for case in "${cases[@]}"; do
  set -- $case
  run_dos OUT.BIN "${4%.COM}" DUMPFNT
  dump_holds "$1" "$2" "$3" || fail "$4 did not load the $2-row font"
done
echo "ok"
