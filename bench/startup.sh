#!/usr/bin/env bash
# Start-up and end (F10 on the main screen, headless) of GLYFDESK in a directory of
# 512 fonts with long names, against `ls -l` of the same directory; then the same in
# an empty directory, which shows the program's own start-up cost. Each run is timed
# alone (bench/timer.c: spawn, program, wait), the reference and every program taking
# turns, and the median of RUNS runs of each is printed with the ratio (goal: at most
# 1.2 in the font directory).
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
bench_timer
make_font_dir "$work/fonts" 512
mkdir "$work/empty"
export GLYFDESK_DISPLAY=headless GLYFDESK_KEYS=F10
unset GLYFDESK_DUMP

compare() {
  local dir=$1 goal=$2 commands=(ls -l) program i
  cd "$dir"
  for program in "${programs[@]}"; do commands+=(:: "$program"); done
  mapfile -t medians < <("$TIMER" -n "$runs" -- "${commands[@]}" | cut -d' ' -f1)
  printf '  %-38s %8d us\n' "ls -l (reference)" $((medians[0] / 1000))
  for i in "${!programs[@]}"; do
    printf '  %-38s %8d us: %s x%s\n' "${programs[$i]}" $((medians[i + 1] / 1000)) \
      "$(ratio "${medians[i + 1]}" "${medians[0]}")" "${goal:+ $goal}"
  done
}
echo "start + F10 (headless), median of $runs runs, each program timed alone"
echo "512 long-named fonts:"
compare "$work/fonts" "(goal <= 1.2)"
echo "empty directory:"
compare "$work/empty" ""
