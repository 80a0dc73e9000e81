#!/usr/bin/env bash
# The terminal front end as a person meets it: glyfdesk in a real terminal (a private
# tmux server), ended in each way a session can end; the shell's terminal must come
# back in its usual mode every time.
set -u
# shellcheck source=SCRIPTDIR/lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
need_tmux
tmux_work e2e

# One session lives for the whole script. Without it the server exits whenever a
# case's session is killed, and the next case's new-session, arriving while that
# server is still going away, fails with "server exited unexpectedly" (seen under
# load as a case whose main screen never showed).
tmux -L "$SOCKET" -f /dev/null new-session -d -s keeper "sleep infinity"

# check_end NAME RC: glyfdesk ended with RC and left a sane terminal behind.
check_end() {
  check_result "$1" "$2" || return
  screen_text "$1" | grep -qF "Exit from program" && fail "$1: the program's screen is still shown"
  # The shell takes a typed line again and runs it: only the run shows "42usable".
  tmux -L "$SOCKET" send-keys -t "$1" 'echo $((6 * 7))usable' Enter
  wait_for "$1" "42usable" || fail "$1: the shell does not take typed commands afterwards"
  tmux -L "$SOCKET" kill-session -t "$1" >/dev/null 2>&1
}

wait_for_main_screen() {
  if ! wait_for "$1" "Exit from program" || ! screen_text "$1" | grep -qF "GLYFDESK"; then
    fail "$1: main screen not shown"
    screen_text "$1"
    return 1
  fi
}

# CPU seconds (utime + stime, in clock ticks) of a process.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# F10 ends normally; while it waits for a key it must cost no processor time.
start_case f10 80 25
if wait_for_main_screen f10; then
  pid=$(cat "$WORK/f10/pid.txt")
  before=$(cpu_ticks "$pid")
  sleep 2
  after=$(cpu_ticks "$pid")
  ticks_per_second=$(getconf CLK_TCK)
  # Below a tenth of a core over the two seconds.
  [ $((after - before)) -lt $((ticks_per_second / 5)) ] ||
    fail "f10: busy while waiting for a key ($((after - before)) ticks in 2 s)"
  tmux -L "$SOCKET" send-keys -t f10 F10
fi
check_end f10 0

# Keys sent faster than the program reads them wait their turn, more of them than
# the 15 the keyboard buffer holds: 20 x Down from ".." highlights the 20th directory.
mkdir -p "$WORK/typeahead"
for i in $(seq -w 1 30); do mkdir "$WORK/typeahead/D$i"; done
start_case typeahead 80 25
if wait_for_main_screen typeahead; then
  tmux -L "$SOCKET" send-keys -t typeahead $(printf 'Down %.0s' $(seq 20))
  wait_for typeahead "File name   : D20" || fail "typeahead: keys were lost ($(screen_text typeahead | grep -o 'File name   : [^ ]*'))"
  tmux -L "$SOCKET" send-keys -t typeahead F10
fi
check_end typeahead 0

# Ctrl+C is the break request.
start_case ctrlc 80 25
wait_for_main_screen ctrlc && tmux -L "$SOCKET" send-keys -t ctrlc C-c
check_end ctrlc 255

# Hang-up and termination end the program at once and restore the terminal; so
# do a crash and a quit signal, which then still end the process by their signal.
# An interrupt from outside is the break request, acted on without waiting for a key.
for sig in HUP TERM SEGV QUIT INT; do
  name="sig$sig"
  start_case "$name" 80 25
  if wait_for_main_screen "$name"; then
    kill "-$sig" "$(cat "$WORK/$name/pid.txt")"
  fi
  if [ "$sig" = INT ]; then check_end "$name" 255; else check_end "$name" $((128 + $(kill -l "$sig"))); fi
done

# Too small a terminal is named plainly; growing it brings the screen up.
start_case small 70 20
if wait_for small "GLYFDESK needs a terminal of 80x25 or larger"; then
  screen_text small | grep -qF "70x20" || fail "small: the current size is not shown"
  screen_text small | grep -qF "Exit from program" && fail "small: the screen was drawn into a small terminal"
  tmux -L "$SOCKET" resize-window -t small -x 80 -y 25
  wait_for_main_screen small && tmux -L "$SOCKET" send-keys -t small F10
else
  fail "small: no size message"
  screen_text small
fi
check_end small 0

# So narrow that the message wraps: it must still be whole (wrapped lines joined).
start_case narrow 30 10
if wait_for narrow "This one is 30x10."; then
  tmux -L "$SOCKET" capture-pane -p -J -t narrow | tr '\n' ' ' | tr -s ' ' |
    grep -qF "GLYFDESK needs a terminal of 80x25 or larger" || fail "narrow: the message is cut"
  tmux -L "$SOCKET" send-keys -t narrow C-c
else
  fail "narrow: no size message"
  screen_text narrow
fi
check_end narrow 255

# A terminal that cannot place the cursor is refused with a plain message.
mkdir -p "$WORK/dumb"
tmux -L "$SOCKET" -f /dev/null new-session -d -s dumb -x 80 -y 25 -c "$WORK/dumb" \
  "env -u GLYFDESK_DISPLAY TERM=dumb LANG=C.UTF-8 \"$GLYFDESK_BIN\" 2> err.txt; echo \"rc=\$?\" > rc.tmp; mv rc.tmp rc.txt"
if wait_for_file "$WORK/dumb/rc.txt"; then
  grep -qx "rc=2" "$WORK/dumb/rc.txt" || fail "dumb: expected rc=2, got $(cat "$WORK/dumb/rc.txt")"
  grep -qF "cannot place the cursor" "$WORK/dumb/err.txt" || fail "dumb: no message ($(cat "$WORK/dumb/err.txt"))"
else
  fail "dumb: glyfdesk did not end"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "terminal front end: all cases passed"
