#!/usr/bin/env bash
# Peak memory (maximum resident set size) of GLYFDESK in a directory of 512 fonts
# with long names: headless, and in a terminal (a private tmux server), each moving
# the highlight a little and leaving with F10. `ls -l` of the same directory is
# the reference measured in the same run. Goal: under 6 MB both.
#
# usage: bench/memory.sh [GLYFDESK...]   (default: build/glyfdesk)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/fontdir.sh"
bench_programs "$@"
[[ -x /usr/bin/time ]] || { echo "GNU time is not installed (Debian package time)" >&2; exit 1; }
bench_fonts_in_tmux membench

# Peak resident set of one command, in kB.
peak_kb() { /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1 || true; cat "$work/rss"; }

# The same in a terminal: started in an 80x25 pane, keys sent once the main screen
# shows, then F10.
terminal_peak_kb() {
  rm -f "$work/rss"
  bench_pane "/usr/bin/time -f %M -o '$work/rss' '$1'" 5 0.05 100
  cat "$work/rss"
}

mb() { awk -v kb="$1" 'BEGIN { printf "%6.1f MB", kb / 1024 }'; }
echo "peak resident memory in a directory of 512 long-named fonts"
printf '%-40s %s\n' "ls -l (reference)" "$(mb "$(peak_kb ls -l)")"
for program in "${programs[@]}"; do
  printf '%-40s headless %s   terminal %s   (goal < 6 MB)\n' "$program" \
    "$(mb "$(GLYFDESK_DISPLAY=headless GLYFDESK_KEYS='Down Down Down Down Down F10' peak_kb "$program")")" \
    "$(mb "$(terminal_peak_kb "$program")")"
done
