#!/usr/bin/env bash
# Small conversions, one process each, as a batch file or a shell loop makes them:
#  1. one 4 KiB font alone in its folder, converted by each converter, against `dd`
#     copying it (goal: at most 1.3);
#  2. the same font converted by GLYFFIT and GLYFPSF in a folder beside COUNTS long
#     names (2,000, 20,000 and 200,000), against the font alone (goal: at most 1.3);
#  3. many conversions: each of FILES (512) long-named fonts in a folder of
#     BATCH_COUNT (20,000) long names, converted one after another by GLYFFIT and
#     GLYFPSF, each to an output of its own (a new name in the large folder), per
#     file, against `dd` copying each of them (goal: at most 1.3).
# Every process is timed alone (bench/timer.c: spawn, program, wait), the conversions
# and their references taking turns; medians of RUNS runs (a fifth of them for 3).
#
# usage: bench/smallconv.sh [BUILD_DIR...]   (default: build; several, e.g. an older
#        build, are measured side by side in the same runs. RUNS (21), COUNTS, FILES,
#        BATCH_COUNT, TIMEOUT (seconds per process, 60) and BENCH_DIR change the
#        defaults)
set -euo pipefail
source "$(dirname "$0")/fontdir.sh"
builds=("$@")
[[ ${#builds[@]} -gt 0 ]] || builds=("$bench_home/../build")
for i in "${!builds[@]}"; do
  for tool in glyffit glyfpsf glyflist bytelist; do
    [[ -x ${builds[$i]}/$tool ]] || { echo "no program at ${builds[$i]}/$tool" >&2; exit 1; }
  done
  builds[$i]=$(realpath "${builds[$i]}")
done
runs=${RUNS:-21}
read -r -a counts <<<"${COUNTS:-2000 20000 200000}"
files=${FILES:-512}
batch_count=${BATCH_COUNT:-20000}
limit=${TIMEOUT:-60}

work=$(bench_scratch smallconv)
trap 'rm -rf "$work"' EXIT
bench_timer
font=$bench_home/../src/fontdata/builtin-8x16.bin

# Outputs: OUT.FNT, OUT.PSF, OUT.DB and OUT.BIN, or, with own set to a prefix, the
# prefix before the font's name, an output of its own for each font.
own=""
# conversion TOOL BUILD: the command that converts the font named {} (for the timer).
conversion() {
  local fnt=OUT.FNT psf=OUT.PSF db=OUT.DB
  [[ -z $own ]] || fnt=$own{} psf=$own{}.psf db=$own{}
  case $1 in
    glyffit) echo "$2/glyffit {} $fnt 14" ;;
    glyfpsf) echo "$2/glyfpsf {} $psf" ;;
    *) echo "$2/$1 {} $db" ;;
  esac
}
copy() {
  local out=OUT.BIN
  [[ -z $own ]] || out=$own{}
  echo "dd if={} of=$out status=none"
}

# add_long_names DIR COUNT: COUNT empty files with long names that share their first letters.
add_long_names() {
  local n
  for ((n = 1; n <= $2; n++)); do : > "$1/a long file name of the folder $n.txt"; done
}

# medians DIR LIST RUNS COMMAND...: the medians of the commands (joined by ::), run in
# DIR over the names in the file LIST, one per line; nothing when one ran out of time.
medians() {
  local dir=$1 list=$2 n=$3
  shift 3
  (cd "$dir" && "$TIMER" -n "$n" -t "$limit" -i "$list" -r OUT.FNT -r OUT.PSF -r OUT.DB -r OUT.BIN ${own:+-r "$own{}" -r "$own{}.psf"} -- "$@" |
    cut -d' ' -f1) || true
}

# commands TOOLS...: every build's conversion by each tool, then the copy, joined by ::.
commands() {
  local tool b out=()
  for tool in "$@"; do
    for b in "${builds[@]}"; do
      # shellcheck disable=SC2207
      out+=($(conversion "$tool" "$b") ::)
    done
  done
  # shellcheck disable=SC2206
  echo "${out[@]}" "$(copy)"
}

us() { awk -v n="$1" 'BEGIN { printf "%7.0f", n / 1000 }'; }

echo "small conversions, median of $runs runs, each process timed alone"
mkdir "$work/alone"
cp "$font" "$work/alone/small.fnt"
echo small.fnt > "$work/small.list"
tools=(glyffit glyfpsf glyflist bytelist)
# shellcheck disable=SC2046
mapfile -t alone < <(medians "$work/alone" "$work/small.list" "$runs" $(commands "${tools[@]}"))
dd_alone=${alone[-1]}
echo "1. a 4 KiB font alone in its folder; dd $(us "$dd_alone") us"
at=0
for tool in "${tools[@]}"; do
  for b in "${builds[@]}"; do
    printf '   %-9s %-36s %s us: %s x dd (goal <= 1.3)\n' "$tool" "$b" "$(us "${alone[at]}")" \
      "$(ratio "${alone[at]}" "$dd_alone")"
    at=$((at + 1))
  done
done

echo "2. the same font beside long names, against it alone"
for count in "${counts[@]}"; do
  dir=$work/beside-$count
  mkdir "$dir"
  cp "$font" "$dir/small.fnt"
  add_long_names "$dir" "$count"
  at=0
  for tool in glyffit glyfpsf; do
    for b in "${builds[@]}"; do
      # shellcheck disable=SC2046
      mapfile -t one < <(medians "$dir" "$work/small.list" "$runs" $(conversion "$tool" "$b"))
      if [[ ${#one[@]} -eq 0 ]]; then
        printf '   %-9s %-36s %6d names: >%d s\n' "$tool" "$b" "$count" "$limit"
      else
        printf '   %-9s %-36s %6d names: %s us: %s x alone (goal <= 1.3)\n' "$tool" "$b" "$count" \
          "$(us "${one[0]}")" "$(ratio "${one[0]}" "${alone[at]}")"
      fi
      at=$((at + 1))
    done
  done
  rm -rf "$dir"
done

echo "3. $files long-named fonts in a folder of $batch_count long names, converted one by one"
dir=$work/batch
make_font_dir "$dir" "$files"
add_long_names "$dir" $((batch_count - files))
(cd "$dir" && ls -- *.fnt) > "$work/batch.list"
own=NEW-
# shellcheck disable=SC2046
mapfile -t batch < <(medians "$dir" "$work/batch.list" $(((runs + 4) / 5)) $(commands glyffit glyfpsf))
if [[ ${#batch[@]} -eq 0 ]]; then
  echo "   a conversion ran out of time (${limit} s)"
  exit 0
fi
dd_batch=${batch[-1]}
echo "   dd $(us $((dd_batch / files))) us a file"
at=0
for tool in glyffit glyfpsf; do
  for b in "${builds[@]}"; do
    printf '   %-9s %-36s %s us a file: %s x dd (goal <= 1.3)\n' "$tool" "$b" "$(us $((batch[at] / files)))" \
      "$(ratio "${batch[at]}" "$dd_batch")"
    at=$((at + 1))
  done
done
