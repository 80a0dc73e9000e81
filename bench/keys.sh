#!/usr/bin/env bash
# Work per Down key on the main screen of GLYFDESK in a directory of 512 fonts with
# long names: instructions counted by callgrind for a run with N Down keys minus a
# run with none, divided by N; headless and in a terminal (a private tmux server,
# keys sent one at a time), where the bytes written to the terminal per key are
# counted too, and the part of the terminal's instructions spent in ncurses' own
# screen update (doupdate). The reference in the same run is `ls -l` of the
# directory under callgrind. Goals: headless < 25,000 instructions, < 600 bytes; the
# terminal's instructions, most of them ncurses' own update, are kept from growing.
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
bench_fonts_in_tmux keybench

# Instructions of a whole run, from callgrind's totals.
callgrind() {
  rm -f "$work/cg.out"
  valgrind -q --tool=callgrind --callgrind-out-file="$work/cg.out" "$@" >/dev/null 2>&1 || true
  callgrind_totals "$work/cg.out"
}

headless_run() { GLYFDESK_DISPLAY=headless GLYFDESK_KEYS="$2 F10" callgrind "$1"; }

# Instructions spent inside ncurses' doupdate in a callgrind file.
doupdate_part() {
  callgrind_annotate --inclusive=yes "$1" 2>/dev/null |
    awk '/:doupdate(_sp)? / { gsub(",", "", $1); v = $1 + 0; if (v > n) n = v } END { print n + 0 }'
}

# terminal_run PROGRAM N: prints the instructions, the bytes written to the terminal
# and the instructions inside ncurses' update of a run with N Down keys in an 80x25
# pane, sent one at a time, as a person types: each is drawn before the next.
terminal_run() {
  rm -f "$work/cg.out"
  bench_pane "valgrind -q --tool=callgrind --callgrind-out-file='$work/cg.out' '$1'" "$2" 0.15 300
  echo "$(callgrind_totals "$work/cg.out") $(stat -c %s "$work/bytes") $(doupdate_part "$work/cg.out")"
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
    'BEGIN { printf "  terminal  %9d instructions per key, %d bytes per key (goal < 600)\n", (b - a) / n, (bb - ba) / n
             printf "            %9d of them in ncurses'"'"' own update (doupdate)\n", (cb - ca) / n }'
done
