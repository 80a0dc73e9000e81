#!/usr/bin/env bash
# Small conversions, one process each, as a batch file or a shell loop makes them:
#  1. one 4 KiB font alone in its folder, converted by each converter, against `dd`
#     copying it (goal: at most 1.3);
#  2. the same font converted in a folder beside COUNTS long names (2,000, 20,000 and
#     200,000 by default), against the font alone in its folder (goal: at most 1.3);
#  3. many conversions: each of FILES (512) long-named fonts in a folder of 20,000
#     long names (BATCH_COUNT), converted one after another, per file, against `dd`
#     copying each of them (goal: at most 1.3).
# Every process is timed alone (bench/timer.c: spawn, program, wait), the conversions
# and their references taking turns; medians of RUNS runs.
#
# usage: bench/smallconv.sh [BUILD_DIR]   (default: build; RUNS (21), COUNTS, FILES,
#        BATCH_COUNT, TIMEOUT (seconds per process, 60) and BENCH_DIR change the defaults)
set -euo pipefail
source "$(dirname "$0")/fontdir.sh"
build=$(realpath "${1:-build}")
runs=${RUNS:-21}
read -r -a counts <<<"${COUNTS:-2000 20000 200000}"
files=${FILES:-512}
batch_count=${BATCH_COUNT:-20000}
limit=${TIMEOUT:-60}
for tool in glyffit glyfpsf glyflist bytelist; do
  [[ -x $build/$tool ]] || { echo "no program at $build/$tool" >&2; exit 1; }
done

work=$(bench_scratch smallconv)
trap 'rm -rf "$work"' EXIT
bench_timer
font=$bench_home/../src/fonts/data/builtin-8x16.bin

# The conversions of a font named {} (for the timer), and the reference.
conversions=(glyffit glyfpsf glyflist bytelist)
declare -A command=(
  [glyffit]="$build/glyffit {} OUT.FNT 14"
  [glyfpsf]="$build/glyfpsf {} OUT.PSF"
  [glyflist]="$build/glyflist {} OUT.DB"
  [bytelist]="$build/bytelist {} OUT.DB"
)
copy="dd if={} of=OUT.BIN status=none"

# dir count: count empty files with long names that share their first letters.
add_long_names() {
  local n
  for ((n = 1; n <= $2; n++)); do : > "$1/a long file name of the folder $n.txt"; done
}

# medians DIR LIST COMMAND...: the medians of the commands (joined by ::) run in DIR
# over the names in the file LIST, one per line.
medians() {
  local dir=$1 list=$2
  shift 2
  (cd "$dir" && "$TIMER" -n "$runs" -t "$limit" -i "$list" -r OUT.FNT -r OUT.PSF -r OUT.DB -r OUT.BIN -- "$@" |
    cut -d' ' -f1)
}

us() { awk -v n="$1" 'BEGIN { printf "%7.0f", n / 1000 }'; }

echo "small conversions, median of $runs runs, each process timed alone"
mkdir "$work/alone"
cp "$font" "$work/alone/small.fnt"
echo small.fnt > "$work/small.list"
all=()
for c in "${conversions[@]}"; do
  # shellcheck disable=SC2206
  all+=(${command[$c]} ::)
done
# shellcheck disable=SC2206
all+=($copy)
mapfile -t alone < <(medians "$work/alone" "$work/small.list" "${all[@]}")
dd_alone=${alone[${#conversions[@]}]}
echo "1. a 4 KiB font alone in its folder; dd $(us "$dd_alone") us"
for i in "${!conversions[@]}"; do
  printf '   %-9s %s us: %s x dd (goal <= 1.3)\n' "${conversions[$i]}" "$(us "${alone[$i]}")" \
    "$(ratio "${alone[$i]}" "$dd_alone")"
done

echo "2. the same font beside long names, against it alone"
for count in "${counts[@]}"; do
  dir=$work/beside-$count
  mkdir "$dir"
  cp "$font" "$dir/small.fnt"
  add_long_names "$dir" "$count"
  for c in glyffit glyfpsf; do
    # shellcheck disable=SC2086
    if ! mapfile -t pair < <(medians "$dir" "$work/small.list" ${command[$c]}) || [[ ${#pair[@]} -eq 0 ]]; then
      printf '   %-9s %6d names: >%d s\n' "$c" "$count" "$limit"
      continue
    fi
    i=0
    while [[ ${conversions[$i]} != "$c" ]]; do i=$((i + 1)); done
    printf '   %-9s %6d names: %s us: %s x alone (goal <= 1.3)\n' "$c" "$count" "$(us "${pair[0]}")" \
      "$(ratio "${pair[0]}" "${alone[$i]}")"
  done
  rm -rf "$dir"
done

echo "3. $files long-named fonts in a folder of $batch_count long names, converted one by one"
dir=$work/batch
make_font_dir "$dir" "$files"
add_long_names "$dir" $((batch_count - files))
(cd "$dir" && ls -- *.fnt) > "$work/batch.list"
runs=$(((runs + 4) / 5))
for c in glyffit glyfpsf; do
  # shellcheck disable=SC2086
  mapfile -t pair < <(medians "$dir" "$work/batch.list" ${command[$c]} :: $copy)
  printf '   %-9s %s us a file, dd %s us: %s x (goal <= 1.3)\n' "$c" "$(us $((pair[0] / files)))" \
    "$(us $((pair[1] / files)))" "$(ratio "${pair[0]}" "${pair[1]}")"
done
