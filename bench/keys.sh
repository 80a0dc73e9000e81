#!/usr/bin/env bash
# Work per Down key on the main screen of GLYFDESK in a directory of 512 fonts with
# long names: instructions counted by callgrind for a run with N Down keys minus a
# run with none, divided by N; headless and in a terminal (a private tmux server,
# keys sent one at a time), where the bytes written to the terminal per key are
# counted too, and the part of the terminal's instructions spent in ncurses' own
# screen update (doupdate). The reference in the same run is `ls -l` of the
# directory under callgrind. Goals: headless < 25,000, terminal < 150,000
# instructions, < 600 bytes.
#
# usage: bench/keys.sh [GLYFDESK...]   (default: build/glyfdesk; KEYS=N headless,
#        TERMINAL_KEYS=N in the terminal)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/fontdir.sh"
keys=${KEYS:-200}
terminal_keys=${TERMINAL_KEYS:-40}
bench_programs "$@"
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }
command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 1; }

work=$(bench_scratch keybench)
socket="glyf-keybench-$$"
trap 'tmux -L "$socket" kill-server >/dev/null 2>&1; rm -rf "$work"' EXIT
make_font_dir "$work/fonts" 512
cd "$work/fonts"
unset GLYFDESK_DUMP GLYFDESK_DISPLAY GLYFDESK_KEYS

# Instructions of a whole run, from callgrind's totals.
callgrind() {
  rm -f "$work/cg.out"
  valgrind -q --tool=callgrind --callgrind-out-file="$work/cg.out" "$@" >/dev/null 2>&1 || true
  awk '/^totals:/ { print $2 }' "$work/cg.out"
}

headless_run() { GLYFDESK_DISPLAY=headless GLYFDESK_KEYS="$2 F10" callgrind "$1"; }

screen_has() { tmux -L "$socket" capture-pane -p -t keys | grep -qF -- "$1"; }

# Instructions spent inside ncurses' doupdate in a callgrind file.
doupdate_part() {
  callgrind_annotate --inclusive=yes "$1" 2>/dev/null |
    awk '/:doupdate(_sp)? / { gsub(",", "", $1); v = $1 + 0; if (v > n) n = v } END { print n + 0 }'
}

# terminal_run PROGRAM N: prints the instructions, the bytes written to the terminal
# and the instructions inside ncurses' update of a run with N Down keys in an 80x25
# pane.
terminal_run() {
  rm -f "$work/cg.out" "$work/bytes" "$work/done"
  tmux -L "$socket" -f /dev/null new-session -d -s keys -x 80 -y 25 -c "$work/fonts" \
    "TERM=screen LANG=C.UTF-8 valgrind -q --tool=callgrind --callgrind-out-file='$work/cg.out' '$1'; touch '$work/done'; sleep 60"
  tmux -L "$socket" pipe-pane -o -t keys "cat > '$work/bytes'"
  for _ in $(seq 300); do screen_has "Exit from program" && break; sleep 0.1; done
  sleep 0.5
  for ((k = 0; k < $2; k++)); do
    tmux -L "$socket" send-keys -t keys Down
    sleep 0.15  # one key at a time, as a person types: each is drawn before the next
  done
  tmux -L "$socket" send-keys -t keys F10
  for _ in $(seq 300); do [[ -e $work/done ]] && break; sleep 0.1; done
  tmux -L "$socket" kill-session -t keys
  echo "$(awk '/^totals:/ { print $2 }' "$work/cg.out") $(stat -c %s "$work/bytes") $(doupdate_part "$work/cg.out")"
}

downs() { local i s=""; for ((i = 0; i < $1; i++)); do s+="Down "; done; echo "$s"; }

echo "per Down key in a directory of 512 long-named fonts ($keys keys headless, $terminal_keys in the terminal)"
printf '%-40s %12s instructions for the whole run\n' "ls -l (reference)" "$(callgrind ls -l "$work/fonts")"
for program in "${programs[@]}"; do
  none=$(headless_run "$program" "")
  many=$(headless_run "$program" "$(downs "$keys")")
  read -r tnone tbytes_none tcurses_none <<<"$(terminal_run "$program" 0)"
  read -r tmany tbytes_many tcurses_many <<<"$(terminal_run "$program" "$terminal_keys")"
  echo "$program"
  awk -v a="$none" -v b="$many" -v n="$keys" \
    'BEGIN { printf "  headless  %9d instructions per key (goal < 25,000)\n", (b - a) / n }'
  awk -v a="$tnone" -v b="$tmany" -v ba="$tbytes_none" -v bb="$tbytes_many" -v n="$terminal_keys" \
    -v ca="$tcurses_none" -v cb="$tcurses_many" \
    'BEGIN { printf "  terminal  %9d instructions per key (goal < 150,000), %d bytes per key (goal < 600)\n", (b - a) / n, (bb - ba) / n
             printf "            %9d of them in ncurses'"'"' own update (doupdate)\n", (cb - ca) / n }'
done
