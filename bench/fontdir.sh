# Sourced by the benchmarks, which need only the build tier and their own tools
# (scripts/setup.sh bench): make_font_dir DIR COUNT fills DIR with COUNT fonts
# whose names are too long for 8.3, so that every one needs an alias, as a user's
# collection of downloaded fonts would. The glyphs are the built-in 8x16 and 8x14
# tables, so every file is a font GLYFDESK reads.
bench_home=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
make_font_dir() {
  local dir=$1 count=$2 data=$bench_home/../src/fontdata i height
  mkdir -p "$dir"
  for ((i = 1; i <= count; i++)); do
    height=$((i % 2 ? 16 : 14))
    cp "$data/builtin-8x$height.bin" "$dir/$(printf 'downloaded-font-%03d-8x%d-regular.fnt' "$i" "$height")"
  done
}

# callgrind_totals FILE: the instructions on the "totals:" line of a callgrind output
# file (nothing when the line is missing).
callgrind_totals() { awk '/^totals:/ { print $2; exit }' "$1"; }

# Memory-backed scratch space when there is some, so that the disk does not decide the figures.
bench_scratch() {
  local base=${BENCH_DIR:-$([[ -d /dev/shm && -w /dev/shm ]] && echo /dev/shm || echo "${TMPDIR:-/tmp}")}
  mktemp -d "$base/$1.XXXXXX"
}

# bench_timer: TIMER, bench/timer.c compiled into the scratch folder $work. It times
# each run of a program alone (spawn, program, wait) and runs several commands
# interleaved; see the file for its options.
bench_timer() {
  TIMER=$work/timer
  cc -O2 -o "$TIMER" "$bench_home/timer.c" || { echo "cannot compile bench/timer.c" >&2; exit 1; }
}

# ratio A B: A / B with two decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# bench_programs [GLYFDESK...]: the programs to measure, as absolute paths in the
# array programs (default: this tree's build/glyfdesk).
bench_programs() {
  programs=("$@")
  [[ ${#programs[@]} -gt 0 ]] || programs=("$bench_home/../build/glyfdesk")
  local i
  for i in "${!programs[@]}"; do
    [[ -x ${programs[$i]} ]] || { echo "no program at ${programs[$i]}" >&2; exit 1; }
    programs[$i]=$(realpath "${programs[$i]}")
  done
}

# bench_fonts_in_tmux NAME: work, a scratch folder (named after NAME) whose fonts folder
# holds 512 long-named fonts and is the current directory from here on, and socket, a
# private tmux server whose socket lies in work; both go when the script ends.
bench_fonts_in_tmux() {
  command -v tmux >/dev/null || { echo "tmux is not installed (scripts/setup.sh bench)" >&2; exit 1; }
  work=$(bench_scratch "$1")
  socket=$work/tmux.socket
  # The server is usually gone already; under set -e its failed kill would end the
  # script with status 1 before the folder is removed.
  trap 'tmux -S "$socket" kill-server >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
  make_font_dir "$work/fonts" 512
  cd "$work/fonts"
  unset GLYFDESK_DUMP GLYFDESK_DISPLAY GLYFDESK_KEYS
}

# bench_pane COMMAND DOWNS PAUSE TENTHS: runs the command line COMMAND in an 80x25 pane
# in $work/fonts, what it writes to the terminal copied to $work/bytes; once the main
# screen shows, DOWNS Down keys PAUSE seconds apart, then F10. Each wait, for the main
# screen and then for the command's end, is up to TENTHS tenths of a second.
bench_pane() {
  local k
  rm -f "$work/bytes" "$work/ended"
  tmux -S "$socket" -f /dev/null new-session -d -s bench -x 80 -y 25 -c "$work/fonts" \
    "TERM=screen LANG=C.UTF-8 $1; touch '$work/ended'; sleep 60"
  tmux -S "$socket" pipe-pane -o -t bench "cat > '$work/bytes'"
  for ((k = 0; k < $4; k++)); do
    tmux -S "$socket" capture-pane -p -t bench | grep -qF "Exit from program" && break
    sleep 0.1
  done
  sleep 0.5
  for ((k = 0; k < $2; k++)); do
    tmux -S "$socket" send-keys -t bench Down
    sleep "$3"
  done
  tmux -S "$socket" send-keys -t bench F10
  for ((k = 0; k < $4; k++)); do [[ -e $work/ended ]] && break; sleep 0.1; done
  tmux -S "$socket" kill-session -t bench
}
