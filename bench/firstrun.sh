#!/usr/bin/env bash
# The first screen on a fresh clone: `bash scripts/run.sh` (setup, configure, build of
# the programs, GLYFDESK up to its main screen, headless, and F10) against configuring
# and building everything (the tests too) in another fresh clone, in the same run.
# Neither uses ccache. Goal: at most 0.35. The packages must be there already
# (scripts/setup.sh test), so that neither waits for apt-get.
#
# usage: bench/firstrun.sh [REPOSITORY]   (default: the repository this script is in,
#        at its last commit; BENCH_DIR the scratch directory)
set -euo pipefail
source "$(dirname "$0")/fontdir.sh"
repo=$(realpath "${1:-$bench_home/..}")
work=$(bench_scratch firstrun)
trap 'rm -rf "$work"' EXIT
export CCACHE_DISABLE=1
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER

git clone -q "$repo" "$work/run"
git clone -q "$repo" "$work/all"
mkdir "$work/fonts"
make_font_dir "$work/fonts" 16

start=$EPOCHREALTIME
(cd "$work/fonts" && GLYFDESK_DISPLAY=headless GLYFDESK_KEYS=F10 bash "$work/run/scripts/run.sh" >"$work/run.log" 2>&1) ||
  { echo "scripts/run.sh failed:" >&2; tail -20 "$work/run.log" >&2; exit 1; }
run=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')

start=$EPOCHREALTIME
(cd "$work/all" && cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
  cmake --build build -j"$(nproc)") >"$work/all.log" 2>&1 ||
  { echo "building everything failed:" >&2; tail -20 "$work/all.log" >&2; exit 1; }
all=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')

targets() { grep -c '^\[[0-9]*/[0-9]*\]' "$1" || true; }
echo "fresh clone of $repo"
printf '  bash scripts/run.sh up to the first screen: %6s s (%d build steps)\n' "$run" "$(targets "$work/run.log")"
printf '  configuring and building everything:       %6s s (%d build steps)\n' "$all" "$(targets "$work/all.log")"
printf '  %s x (goal <= 0.35)\n' "$(ratio "$run" "$all")"
