#!/usr/bin/env bash
# Start-up and end (F10 on the main screen, headless) of GLYFDESK in a directory of
# 512 fonts with long names, against `ls -l` of the same directory in the same run.
# Prints the median of RUNS runs of each and the ratio (goal: at most 1.3); then the
# same in an empty directory, which shows the program's own start-up cost.
#
# usage: bench/startup.sh [GLYFDESK...]   (default: build/glyfdesk; several programs,
#        e.g. an older build, are measured side by side against the same reference)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/fontdir.sh"
runs=${RUNS:-41}
bench_programs "$@"

work=$(bench_scratch startbench)
trap 'rm -rf "$work"' EXIT
make_font_dir "$work/fonts" 512
mkdir "$work/empty"
export GLYFDESK_DISPLAY=headless GLYFDESK_KEYS=F10
unset GLYFDESK_DUMP

# Median wall time in microseconds of $runs runs of the command (after one warm-up run).
median_us() {
  local times=() start end
  "$@" >/dev/null 2>&1 || true
  for ((r = 0; r < runs; r++)); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$((runs / 2 + 1))p"
}

# The reference is measured before and after each program, so that a change in the
# machine's load touches both alike.
compare() {
  local dir=$1 program us ref
  cd "$dir"
  for program in "${programs[@]}"; do
    ref=$(median_us ls -l "$dir")
    us=$(median_us "$program")
    ref=$(((ref + $(median_us ls -l "$dir")) / 2))
    awk -v name="$program" -v us="$us" -v ref="$ref" \
      'BEGIN { printf "  %-38s %8d us, ls -l %6d us: %5.2f x (goal <= 1.3)\n", name, us, ref, us / ref }'
  done
}
echo "start + F10, median of $runs runs"
echo "512 long-named fonts:"
compare "$work/fonts"
echo "empty directory:"
compare "$work/empty"
