#!/usr/bin/env bash
# A font loader that keeps its table packed (tests/dos/xorload.asm, assembled with
# nasm): glyffind finds its font by running it, and by nothing else; glyfconv takes
# that font as LOADER.COM#1, exactly the font it holds.
set -u
: "${GLYFFIND_BIN:?}"
: "${GLYFCONV_BIN:?}"
: "${TEST_SOURCE_DIR:?}"
if ! command -v nasm >/dev/null; then
  echo "SKIP: nasm is not installed (Debian package nasm)"
  exit 77
fi
# shellcheck source=SCRIPTDIR/lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1

# The adapter's 8x16 font, a clear shape find where it is stored as it is.
cp "$TEST_SOURCE_DIR/../src/fontdata/builtin-8x16.bin" FONT16.FNT
python3 -c '
import sys
data = open("FONT16.FNT", "rb").read()
open("FONT16.XOR", "wb").write(bytes(b ^ 0xA5 for b in data))
'
nasm -f bin -o LOADER.COM "$TEST_SOURCE_DIR/dos/xorload.asm" || fail "nasm xorload.asm"

out=$("$GLYFFIND_BIN" LOADER.COM | tr -d '\r')
echo "$out" | grep -qx 'LOADER.COM#1 - 8x16 100% loaded by running' || fail "no running find: $out"
[ "$(echo "$out" | grep -c '^LOADER.COM#')" = 1 ] || fail "more than the running find: $out"

"$GLYFCONV_BIN" 'LOADER.COM#1' OUT.FNT >/dev/null || fail "glyfconv LOADER.COM#1 failed"
cmp -s OUT.FNT FONT16.FNT || fail "LOADER.COM#1 is not the loader's font"

# Stored as it is, the shape find at the table's place is the same font: one line.
python3 -c '
data = open("FONT16.FNT", "rb").read()
code = bytes.fromhex("0E07BD1701B81011BB0010B9000131D2CD10B8004CCD21")
open("PLAIN.COM", "wb").write(code + data)
'
out=$("$GLYFFIND_BIN" PLAIN.COM | tr -d '\r')
[ "$(echo "$out" | grep '^PLAIN.COM#')" = 'PLAIN.COM#1 0x0017 8x16 100% loaded by running' ] ||
  fail "the stored loader is not one running find: $out"

[ "$failures" -eq 0 ] || exit 1
echo "OK"
