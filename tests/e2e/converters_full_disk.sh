#!/usr/bin/env bash
# The converters on a disk that really fills up (a small tmpfs, so the writes meet
# ENOSPC, part-way through a buffer, rather than a file size limit): each run ends
# with run-time error 101, the source is untouched, and the destination holds a
# beginning of exactly what a roomy disk gets. Also with a disk that is full before
# the run starts, and with the source on the full disk itself.
set -uo pipefail
: "${GLYFLIST_BIN:?}" "${GLYFFIT_BIN:?}" "${BYTELIST_BIN:?}"
# shellcheck source=SCRIPTDIR/lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
private_mounts "mounting a small tmpfs needs root and a mount namespace" "$@"

work=$(mktemp -d)
trap 'umount "$work/full" 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/roomy" "$work/full"
mount -t tmpfs -o size=256k glyffull "$work/full" || { echo "FAIL: no tmpfs"; exit 1; }

head -c 200000 /dev/urandom > "$work/SOURCE.BIN"
head -c 4096 /dev/urandom > "$work/FONT.FNT"

# case NAME PROGRAM SOURCE ARGS...: the run on the roomy disk gives the reference.
check() {
  local name=$1 program=$2 source=$3
  shift 3
  local sum rc out
  sum=$(md5sum < "$source")
  (cd "$work/roomy" && "$program" "$source" OUT.DAT "$@" > /dev/null) || { fail "$name: the roomy run failed"; return; }
  rc=0
  out=$(cd "$work/full" && "$program" "$source" OUT.DAT "$@") || rc=$?
  [ "$rc" = 101 ] || fail "$name: exit status $rc, not 101"
  printf '%s' "$out" | grep -q "Runtime error 101 at " || fail "$name: no run-time error report"
  local got=$work/full/OUT.DAT
  [ -f "$got" ] || { fail "$name: no destination file"; return; }
  local size
  size=$(stat -c %s "$got")
  cmp -s "$got" <(head -c "$size" "$work/roomy/OUT.DAT") || fail "$name: the destination is not a beginning of the output"
  [ "$(md5sum < "$source")" = "$sum" ] || fail "$name: the source changed"
  rm -f "$got" "$work/roomy/OUT.DAT"
}

fill() {  # leaves BYTES free on the full disk (rounded to its blocks)
  rm -f "$work/full/FILLER"
  head -c $((256 * 1024)) /dev/zero > "$work/full/FILLER" 2>/dev/null
  truncate -s "-$1" "$work/full/FILLER"
}

for free in 0 4096 65536; do
  fill "$free"
  check "glyflist, $free free" "$GLYFLIST_BIN" "$work/SOURCE.BIN" 16
  fill "$free"
  check "bytelist, $free free" "$BYTELIST_BIN" "$work/SOURCE.BIN"
  fill "$free"
  check "glyffit, $free free" "$GLYFFIT_BIN" "$work/FONT.FNT" 300
done
# The source on the disk that fills up.
rm -f "$work/full/FILLER"
cp "$work/FONT.FNT" "$work/full/SRC.FNT"
fill 8192
check "glyflist, source on the full disk" "$GLYFLIST_BIN" "$work/full/SRC.FNT" 16

[ "$failures" -eq 0 ] || exit 1
echo "converters on a full disk: all cases passed"
