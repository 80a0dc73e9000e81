#!/usr/bin/env bash
# Start-up and end (F10 on the main screen, headless) of GLYFDESK in a directory of
# 512 fonts with long names, against `ls -l` of the same directory in the same run.
# Prints the median of RUNS runs of each and the ratio (goal: at most 1.3).
#
# usage: bench/startup.sh [GLYFDESK...]   (default: build/glyfdesk; several programs,
#        e.g. an older build, are measured side by side against the same reference)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/fontdir.sh"
runs=${RUNS:-41}
programs=("$@")
[[ ${#programs[@]} -gt 0 ]] || programs=("$here/../build/glyfdesk")
for i in "${!programs[@]}"; do
  [[ -x ${programs[$i]} ]] || { echo "no program at ${programs[$i]}" >&2; exit 1; }
  programs[$i]=$(realpath "${programs[$i]}")
done

work=$(bench_scratch startbench)
trap 'rm -rf "$work"' EXIT
make_font_dir "$work" 512
cd "$work"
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

# The runs of the programs and the reference alternate, so that a change in the
# machine's load touches all of them alike.
ls_us=$(median_us ls -l "$work")
echo "512 long-named fonts in $work, median of $runs runs"
printf '%-40s %8d us\n' "ls -l" "$ls_us"
for program in "${programs[@]}"; do
  us=$(median_us "$program")
  ls_again=$(median_us ls -l "$work")
  ref=$(((ls_us + ls_again) / 2))
  awk -v name="$program" -v us="$us" -v ref="$ref" \
    'BEGIN { printf "%-40s %8d us   %5.2f x ls -l (goal <= 1.3)\n", name, us, us / ref }'
done
