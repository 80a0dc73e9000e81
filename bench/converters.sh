#!/usr/bin/env bash
# Converts one 64 MiB random file with bytelist and with glyflist at heights 16, 14
# and 2 (glyflist lists any file byte by byte whatever its size; the height only groups
# the values), on a memory file system and on a disk. The reference for each is `dd`
# writing an output of the same size (from /dev/zero, in blocks of 1 MiB), and `xxd -i`
# is shown beside them. Every run is timed alone (bench/timer.c: spawn, program,
# wait), all of them taking turns; the median of RUNS is printed with the ratio to its
# dd (goal: at most 1.2).
#
# usage: bench/converters.sh [BUILD_DIR]   (default: build; BYTELIST_BIN and
#        GLYFLIST_BIN override the programs, PLACES the folders to work in, by default
#        /dev/shm and ${TMPDIR:-/tmp} when they are different file systems)
set -euo pipefail
source "$(dirname "$0")/fontdir.sh"

build=${1:-build}
bytelist=${BYTELIST_BIN:-$build/bytelist}
glyflist=${GLYFLIST_BIN:-$build/glyflist}
runs=${RUNS:-5}
for program in "$bytelist" "$glyflist"; do
  [[ -x $program ]] || { echo "no program at $program" >&2; exit 1; }
done
bytelist=$(realpath "$bytelist")
glyflist=$(realpath "$glyflist")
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

# The conversions: a name, then the command; each writes OUT.<name>.
names=(bytelist "glyflist 16" "glyflist 14" "glyflist 2")
convert() {
  case $1 in
    bytelist) echo "$bytelist INPUT.BIN OUT.$2" ;;
    "glyflist "*) echo "$glyflist INPUT.BIN OUT.$2 ${1#glyflist }" ;;
  esac
}

measure() {
  local place=$1 i size commands=() removed=() medians
  work=$(BENCH_DIR=$place bench_scratch convbench)
  cd "$work"
  bench_timer
  head -c $((64 * 1024 * 1024)) /dev/urandom > INPUT.BIN
  for i in "${!names[@]}"; do
    # One run first, for the size of the output that dd is to write.
    $(convert "${names[$i]}" "$i") >/dev/null
    size=$(stat -c %s "OUT.$i")
    # shellcheck disable=SC2207
    commands+=($(convert "${names[$i]}" "$i") :: dd if=/dev/zero of="DD.$i" bs=1M count="$size" iflag=count_bytes ::)
    removed+=(-r "OUT.$i" -r "DD.$i")
    sizes[$i]=$size
  done
  commands+=(xxd -i INPUT.BIN XXD.TXT)
  removed+=(-r XXD.TXT)
  mapfile -t medians < <("$TIMER" -n "$runs" "${removed[@]}" -- "${commands[@]}" | cut -d' ' -f1)
  echo "64 MiB random input in $place ($(stat -f -c %T "$place")), median of $runs runs"
  for i in "${!names[@]}"; do
    printf '  %-12s %s s   dd of its %3d MiB %s s: %s x (goal <= 1.2)\n' "${names[$i]}" \
      "$(seconds "${medians[2 * i]}")" $((sizes[i] >> 20)) "$(seconds "${medians[2 * i + 1]}")" \
      "$(ratio "${medians[2 * i]}" "${medians[2 * i + 1]}")"
  done
  printf '  %-12s %s s\n' "xxd -i" "$(seconds "${medians[${#names[@]} * 2]}")"
  cd /
  rm -rf "$work"
}

declare -a sizes
seconds() { awk -v n="$1" 'BEGIN { printf "%.3f", n / 1e9 }'; }
for place in "${places[@]}"; do measure "$place"; done
