#!/usr/bin/env bash
# Converts one 64 MiB random file with bytelist, glyflist and `xxd -i` and prints the
# times (best of RUNS) and how many times faster each converter is than xxd.
# glyflist lists any file byte by byte whatever its size (it only groups the values
# by the height), so it takes the same 64 MiB file as the others.
#
# usage: bench/converters.sh [BUILD_DIR]   (default: build; BYTELIST_BIN and
#        GLYFLIST_BIN override the programs, BENCH_DIR the scratch directory)
set -euo pipefail
source "$(dirname "$0")/fontdir.sh"

build=${1:-build}
bytelist=${BYTELIST_BIN:-$build/bytelist}
glyflist=${GLYFLIST_BIN:-$build/glyflist}
runs=${RUNS:-3}
for program in "$bytelist" "$glyflist"; do
  [[ -x $program ]] || { echo "no program at $program" >&2; exit 1; }
done
bytelist=$(realpath "$bytelist")
glyflist=$(realpath "$glyflist")
command -v xxd >/dev/null || { echo "xxd is not installed" >&2; exit 1; }

# Every program writes to the same place.
work=$(bench_scratch convbench)
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c $((64 * 1024 * 1024)) /dev/urandom > INPUT.BIN

# Seconds of the best of $runs runs of the command; the output goes before each run.
best_of() {
  local best="" start end t
  for ((i = 0; i < runs; i++)); do
    rm -f OUTPUT.TXT
    start=$(date +%s%N)
    "$@" > /dev/null || { echo "failed: $*" >&2; exit 1; }
    end=$(date +%s%N)
    t=$((end - start))
    [[ -z $best || $t -lt $best ]] && best=$t
  done
  rm -f OUTPUT.TXT
  echo "$best"
}

xxd_ns=$(best_of sh -c 'xxd -i INPUT.BIN > OUTPUT.TXT')
bytelist_ns=$(best_of "$bytelist" INPUT.BIN OUTPUT.TXT)
glyflist_ns=$(best_of "$glyflist" INPUT.BIN OUTPUT.TXT)

report() {
  awk -v name="$1" -v ns="$2" -v ref="$xxd_ns" \
    'BEGIN { printf "%-10s %8.3f s   %6.1f times faster than xxd -i\n", name, ns / 1e9, ref / ns }'
}
echo "64 MiB random input in $(dirname "$work"), best of $runs runs"
awk -v ns="$xxd_ns" 'BEGIN { printf "%-10s %8.3f s\n", "xxd -i", ns / 1e9 }'
report bytelist "$bytelist_ns"
report glyflist "$glyflist_ns"
