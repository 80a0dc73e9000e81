#!/usr/bin/env bash
# The screen as a picture in a terminal, in a directory of 512 fonts with long names:
# - per Down key on the main screen, the bytes written to the terminal and the
#   instructions (callgrind, a run with N Down keys minus a run with none, over N),
#   with sixel and with the kitty protocol, asked for by name in a private tmux server
#   (which shows no pictures itself but passes on what it is sent, copied here). tmux
#   gives its cells as 16 x 32 pixels, so the picture is drawn at twice the adapter's
#   size; cells drawn as before are measured beside for the reference.
#   Goals: < 40 KB and < 2,000,000 instructions per Down key.
# - the start's wait for the terminal's answers, from the questions' write to the
#   terminal mode's restore (strace), in tmux, which answers that it shows no
#   pictures, and with TERM=linux, where no question is asked. Goal: well below
#   a tenth of a second: nothing to see.
#
# usage: bench/graphics.sh [GLYFDESK...]   (default: build/glyfdesk; KEYS=N Down keys)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/fontdir.sh"
keys=${KEYS:-20}
bench_programs "$@"
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }
command -v strace >/dev/null || { echo "strace is not installed" >&2; exit 1; }
bench_fonts_in_tmux graphbench

# settle_bytes TENTHS: waits, up to TENTHS tenths of a second, until the terminal has
# been sent something and then nothing more for half a second.
settle_bytes() {
  local k last=-1 size still=0
  for ((k = 0; k < $1; k++)); do
    sleep 0.1
    size=$(stat -c %s "$work/bytes" 2>/dev/null || echo 0)
    if [[ $size -gt 0 && $size -eq $last ]]; then
      ((++still >= 5)) && return 0
    else
      still=0
    fi
    last=$size
  done
}

# graphics_pane COMMAND DOWNS: COMMAND in an 80x25 pane, what it writes copied to
# $work/bytes; once the first screen is out, DOWNS Down keys, each drawn before the
# next, then F10. (tmux shows no picture, so the wait is for the bytes to settle.)
graphics_pane() {
  local k
  rm -f "$work/bytes" "$work/ended"
  tmux -L "$socket" -f /dev/null new-session -d -s bench -x 80 -y 25 -c "$work/fonts" \
    "TERM=screen LANG=C.UTF-8 $1; touch '$work/ended'; sleep 60"
  tmux -L "$socket" pipe-pane -o -t bench "cat > '$work/bytes'"
  settle_bytes 600
  for ((k = 0; k < $2; k++)); do
    tmux -L "$socket" send-keys -t bench Down
    settle_bytes 100
  done
  tmux -L "$socket" send-keys -t bench F10
  for ((k = 0; k < 300; k++)); do [[ -e $work/ended ]] && break; sleep 0.1; done
  tmux -L "$socket" kill-session -t bench
}

# run_with SETTING PROGRAM N: the instructions and the bytes of a run with N Down keys.
run_with() {
  rm -f "$work/cg.out"
  graphics_pane "GLYFDESK_GRAPHICS=$1 valgrind -q --tool=callgrind --callgrind-out-file='$work/cg.out' '$2'" "$3"
  echo "$(callgrind_totals "$work/cg.out") $(stat -c %s "$work/bytes")"
}

# start_wait TERM PROGRAM: milliseconds from the questions to the terminal mode's
# restore, or "-" when no question was asked.
start_wait() {
  rm -f "$work/trace"
  graphics_pane "TERM=$1 strace -ttt -e trace=write,ioctl -o '$work/trace' '$2'" 0
  awk '/write\(1, "\\33_Gi=31/ { asked = $1 } asked && /ioctl\(0, TCSETS/ { printf "%.2f", ($1 - asked) * 1000; done = 1; exit }
       END { if (!done) print "-" }' "$work/trace"
}

echo "per Down key in a directory of 512 long-named fonts ($keys keys), 80x25 cells of 16x32 pixels"
for program in "${programs[@]}"; do
  echo "$program"
  for setting in off sixel kitty; do
    read -r none bytes_none <<<"$(run_with "$setting" "$program" 0)"
    read -r many bytes_many <<<"$(run_with "$setting" "$program" "$keys")"
    label=$([[ $setting == off ]] && echo "cells" || echo "$setting")
    awk -v a="$none" -v b="$many" -v ba="$bytes_none" -v bb="$bytes_many" -v n="$keys" -v s="$label" \
      'BEGIN { printf "  %-6s %9d instructions per key, %7d bytes per key", s, (b - a) / n, (bb - ba) / n
               if (s != "cells") printf " (goals < 2,000,000 and < 40,960)"
               printf "\n" }'
  done
  echo "  start's wait for the answers: tmux $(start_wait screen "$program") ms," \
    "TERM=linux $(start_wait linux "$program") ms (- : nothing asked)"
done
