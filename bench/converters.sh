#!/usr/bin/env bash
# Converts one 64 MiB random file with bytelist and with glyflist at heights 16, 14
# and 2 (glyflist lists any file byte by byte whatever its size; the height only groups
# the values), on a memory file system and on a disk. The reference for each is `dd`
# writing an output of the same size (from /dev/zero, in blocks of 1 MiB), and `xxd -i`
# is shown beside them. Every run is timed alone (bench/timer.c: spawn, program,
# wait), all of them taking turns, each after the file systems are synced; the median
# of RUNS is printed with the ratio to its dd (goal: at most 1.2).
#
# usage: bench/converters.sh [BUILD_DIR...]   (default: build; several, e.g. an older
#        build, are measured side by side in the same runs. RUNS (5), and PLACES, the
#        folders to work in: by default /dev/shm and ${TMPDIR:-/tmp} when they are
#        different file systems)
set -euo pipefail
source "$(dirname "$0")/fontdir.sh"

builds=("$@")
[[ ${#builds[@]} -gt 0 ]] || builds=("$bench_home/../build")
for i in "${!builds[@]}"; do
  for program in bytelist glyflist; do
    [[ -x ${builds[$i]}/$program ]] || { echo "no program at ${builds[$i]}/$program" >&2; exit 1; }
  done
  builds[$i]=$(realpath "${builds[$i]}")
done
runs=${RUNS:-5}
command -v xxd >/dev/null || { echo "xxd is not installed (scripts/setup.sh bench)" >&2; exit 1; }

if [[ -n ${PLACES:-} ]]; then
  read -r -a places <<<"$PLACES"
else
  places=()
  [[ -d /dev/shm && -w /dev/shm ]] && places+=(/dev/shm)
  disk=${TMPDIR:-/tmp}
  [[ ${#places[@]} -gt 0 && $(stat -f -c %T "$disk") == $(stat -f -c %T /dev/shm) ]] || places+=("$disk")
fi

work=""
trap 'rm -rf "$work"' EXIT

# The conversions, by name; convert NAME BUILD OUTPUT prints the command.
names=(bytelist "glyflist 16" "glyflist 14" "glyflist 2")
convert() {
  case $1 in
    bytelist) echo "$2/bytelist INPUT.BIN $3" ;;
    "glyflist "*) echo "$2/glyflist INPUT.BIN $3 ${1#glyflist }" ;;
  esac
}
seconds() { awk -v n="$1" 'BEGIN { printf "%.3f", n / 1e9 }'; }

measure() {
  local place=$1 i b size commands=() removed=() medians at
  work=$(BENCH_DIR=$place bench_scratch convbench)
  cd "$work"
  bench_timer
  head -c $((64 * 1024 * 1024)) /dev/urandom > INPUT.BIN
  # For each conversion, every build's run and then dd's, which writes as much as the
  # first build's output (checked to be the same for every build).
  for i in "${!names[@]}"; do
    for b in "${!builds[@]}"; do
      $(convert "${names[$i]}" "${builds[$b]}" "OUT.$i.$b") >/dev/null
      cmp -s "OUT.$i.0" "OUT.$i.$b" || { echo "${builds[$b]}: ${names[$i]} gives another output" >&2; exit 1; }
      # shellcheck disable=SC2207
      commands+=($(convert "${names[$i]}" "${builds[$b]}" "OUT.$i.$b") ::)
      removed+=(-r "OUT.$i.$b")
    done
    size=$(stat -c %s "OUT.$i.0")
    sizes[$i]=$size
    commands+=(dd if=/dev/zero of="DD.$i" bs=1M count="$size" iflag=count_bytes ::)
    removed+=(-r "DD.$i")
    rm -f OUT.*
  done
  commands+=(xxd -i INPUT.BIN XXD.TXT)
  removed+=(-r XXD.TXT)
  mapfile -t medians < <("$TIMER" -n "$runs" -s "${removed[@]}" -- "${commands[@]}" | cut -d' ' -f1)
  echo "64 MiB random input in $place ($(stat -f -c %T "$place")), median of $runs runs"
  at=0
  for i in "${!names[@]}"; do
    local dd=${medians[at + ${#builds[@]}]}
    printf '  %-12s dd of its %3d MiB: %s s\n' "${names[$i]}" $((sizes[i] >> 20)) "$(seconds "$dd")"
    for b in "${!builds[@]}"; do
      printf '    %-40s %s s: %s x (goal <= 1.2)\n' "${builds[$b]}" "$(seconds "${medians[at + b]}")" \
        "$(ratio "${medians[at + b]}" "$dd")"
    done
    at=$((at + ${#builds[@]} + 1))
  done
  printf '  %-12s %s s\n' "xxd -i" "$(seconds "${medians[at]}")"
  cd /
  rm -rf "$work"
}

declare -a sizes
for place in "${places[@]}"; do measure "$place"; done
