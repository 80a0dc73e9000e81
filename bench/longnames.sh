#!/usr/bin/env bash
# Long file names against the shell's cost. Prints, for each program given:
#  - the time from start to the end after F10 in a directory of 2,000, 20,000 and
#    200,000 long-named fonts that share their first letters (every one gets a ~N
#    alias), median of RUNS, each run timed alone (bench/timer.c: spawn, program,
#    wait) and taking turns with `ls -l` of the same directory; the ratio to `ls -l`,
#    and of 20,000 to 2,000 (linear is 10);
#  - the instructions one Down key costs (callgrind: N keys minus none, over N) in a
#    long-named directory beside no and beside 300 long-named sibling directories.
#
# usage: bench/longnames.sh [GLYFDESK ...]   (default: build/glyfdesk)
#        RUNS (3), KEYS (50), TIMEOUT (seconds per start, 300) and BENCH_DIR (the
#        scratch directory) change the defaults. A start that runs out of time is
#        shown as ">TIMEOUT s" and larger counts are then skipped for that program.
# Needs only bash, coreutils, a C compiler and valgrind (scripts/setup.sh bench).
set -euo pipefail

source "$(dirname "$0")/fontdir.sh"
bench_programs "$@"
runs=${RUNS:-3}
keys=${KEYS:-50}
limit=${TIMEOUT:-300}
command -v valgrind >/dev/null || { echo "valgrind is not installed (scripts/setup.sh bench)" >&2; exit 1; }

work=$(bench_scratch longnames)
trap 'rm -rf "$work"' EXIT
bench_timer
export GLYFDESK_DISPLAY=headless

# count fonts named "longfontname <n>.fnt" in directory dir.
make_fonts() {
  local dir=$1 count=$2 n
  mkdir -p "$dir"
  for ((n = 1; n <= count; n++)); do : > "$dir/longfontname $n.fnt"; done
}

# The medians in nanoseconds of `ls -l` and of program started in dir and ended by F10,
# taking turns; nothing when the program ran out of time.
start_and_reference() {
  (cd "$2" && GLYFDESK_KEYS=F10 "$TIMER" -n "$runs" -t "$limit" -- ls -l :: "$1" 2>/dev/null | cut -d' ' -f1 | tr '\n' ' ')
}

# Instructions of one run of program in dir with the key script; read from the
# "totals:" line of callgrind's output.
instructions() {
  local program=$1 dir=$2 script=$3 out=$work/callgrind.out total
  (cd "$dir" && GLYFDESK_KEYS=$script valgrind --tool=callgrind --callgrind-out-file="$out" "$program" \
    >/dev/null 2>&1) || true
  total=$(callgrind_totals "$out")
  [[ -n $total ]] || { echo "no callgrind totals for $program" >&2; exit 1; }
  echo "$total"
}

seconds() { printf '%d.%03d' $(($1 / 1000000000)) $(($1 / 1000000 % 1000)); }

# Per-key scenes: the current directory has a long name of its own (so its DOS name
# needs its parent's aliases) and 60 fonts to move over.
plain=$work/keys/plain
crowded=$work/keys/crowded
for scene in "$plain" "$crowded"; do make_fonts "$scene/the current directory" 60; done
for ((n = 1; n <= 300; n++)); do mkdir "$crowded/a sibling directory $n"; done

counts=(2000 20000 200000)
for count in "${counts[@]}"; do make_fonts "$work/start/$count" "$count"; done

declare -A per=()
downs=""
for ((n = 0; n < keys; n++)); do downs+="Down "; done

for program in "${programs[@]}"; do
  echo "$program"
  declare -A took=()
  skip=0
  for count in "${counts[@]}"; do
    if [[ $skip -eq 1 ]]; then
      printf '  start + F10, %6d long names: skipped\n' "$count"
      continue
    fi
    read -r reference t <<<"$(start_and_reference "$program" "$work/start/$count" || true)"
    if [[ -z ${t:-} ]]; then
      printf '  start + F10, %6d long names: >%d s\n' "$count" "$limit"
      skip=1
      continue
    fi
    took[$count]=$t
    printf '  start + F10, %6d long names: %s s, ls -l %s s: %s x\n' "$count" "$(seconds "$t")" \
      "$(seconds "$reference")" "$(ratio "$t" "$reference")"
  done
  if [[ -n ${took[2000]:-} && -n ${took[20000]:-} ]]; then
    growth=$((took[20000] * 100 / took[2000]))
    printf '  20,000 / 2,000: %d.%02d times (goal: at most 15)\n' $((growth / 100)) $((growth % 100))
  fi
  unset took

  for scene in plain crowded; do
    dir=$work/keys/$scene/"the current directory"
    none=$(instructions "$program" "$dir" "F10")
    many=$(instructions "$program" "$dir" "${downs}F10")
    per[$scene]=$(((many - none) / keys))
  done
  printf '  instructions per Down key, no siblings:         %d\n' "${per[plain]}"
  printf '  instructions per Down key, 300 long siblings:   %d\n' "${per[crowded]}"
  growth=$((per[crowded] * 100 / per[plain]))
  printf '  with siblings / without: %d.%02d times (goal: 1)\n' $((growth / 100)) $((growth % 100))
done
