# Sourced by the benchmarks: make_font_dir DIR COUNT fills DIR with COUNT fonts
# whose names are too long for 8.3, so that every one needs an alias, as a user's
# collection of downloaded fonts would. The glyphs are the built-in 8x16 and 8x14
# tables, so every file is a font GLYFDESK reads.
make_font_dir() {
  local dir=$1 count=$2 data i height
  data=$(cd "$(dirname "${BASH_SOURCE[0]}")/../src/fonts/data" && pwd)
  mkdir -p "$dir"
  for ((i = 1; i <= count; i++)); do
    height=$((i % 2 ? 16 : 14))
    cp "$data/builtin-8x$height.bin" "$dir/$(printf 'downloaded-font-%03d-8x%d-regular.fnt' "$i" "$height")"
  done
}

# Memory-backed scratch space when there is some, so that the disk does not decide the figures.
bench_scratch() {
  local base=${BENCH_DIR:-$([[ -d /dev/shm && -w /dev/shm ]] && echo /dev/shm || echo "${TMPDIR:-/tmp}")}
  mktemp -d "$base/$1.XXXXXX"
}

# bench_programs [GLYFDESK...]: the programs to measure, as absolute paths in the
# array programs (default: this tree's build/glyfdesk).
bench_programs() {
  programs=("$@")
  [[ ${#programs[@]} -gt 0 ]] || programs=("$(dirname "${BASH_SOURCE[0]}")/../build/glyfdesk")
  local i
  for i in "${!programs[@]}"; do
    [[ -x ${programs[$i]} ]] || { echo "no program at ${programs[$i]}" >&2; exit 1; }
    programs[$i]=$(realpath "${programs[$i]}")
  done
}
