#!/usr/bin/env bash
# GLYFFIND's search against reading: a file of SIZE_MIB (256) MiB of random bytes with
# one 8x16 table put at an odd offset near its end, searched from the page cache,
# against `cat FILE` into /dev/null (goal: at most 2). Fastest of RUNS (11) runs each,
# interleaved (bench/timer.c). Before the timing it checks that the table is the one
# find, and that the same random bytes without it, /bin/ls and /bin/bash yield none.
#
# usage: bench/glyffind.sh [BUILD_DIR]   (default: build; RUNS, SIZE_MIB, BENCH_DIR)
set -euo pipefail
source "$(dirname "$0")/fontdir.sh"
build=$(realpath "${1:-$bench_home/../build}")
[[ -x $build/glyffind ]] || { echo "no program at $build/glyffind" >&2; exit 1; }
runs=${RUNS:-11}
size=${SIZE_MIB:-256}

work=$(bench_scratch glyffind)
trap 'rm -rf "$work"' EXIT
bench_timer
font=$bench_home/../src/fontdata/builtin-8x16.bin
head -c $((size << 20)) /dev/urandom >"$work/random.bin"
cp "$work/random.bin" "$work/search.bin"
offset=$(((size << 20) - 3 * 4096 - 1))
dd if="$font" of="$work/search.bin" bs=1 seek=$offset conv=notrunc status=none

listed=$("$build/glyffind" "$work/search.bin" | grep -c '#' || true)
first=$("$build/glyffind" "$work/search.bin" | grep '#1 ' || true)
printf -v expected '0x%X' "$offset"
[[ $listed == 1 && $first == *" $expected 8x16 "* ]] || { echo "expected one 8x16 find at $expected, got: $first ($listed)" >&2; exit 1; }
for file in "$work/random.bin" /bin/ls /bin/bash; do
  status=0
  "$build/glyffind" "$file" >/dev/null || status=$?
  [[ $status == 3 ]] || { echo "glyffind $file: status $status, fonts where there are none" >&2; exit 1; }
done
echo "checks: the table found at $expected; random bytes, /bin/ls and /bin/bash: no font"

cat "$work/search.bin" >/dev/null
mapfile -t lines < <("$TIMER" -n "$runs" -- "$build/glyffind" "$work/search.bin" :: cat "$work/search.bin")
find=$(awk '{ print $2 }' <<<"${lines[0]}")
read=$(awk '{ print $2 }' <<<"${lines[1]}")
printf 'glyffind %d MiB: %.1f ms, cat: %.1f ms (fastest of %d)\n' "$size" "$(awk -v n="$find" 'BEGIN { print n / 1e6 }')" \
  "$(awk -v n="$read" 'BEGIN { print n / 1e6 }')" "$runs"
echo "ratio glyffind / cat: $(ratio "$find" "$read") (goal: at most 2)"
