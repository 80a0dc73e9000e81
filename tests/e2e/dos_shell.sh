#!/usr/bin/env bash
# Programs and the DOS shell from the main screen: F9 with a scripted command
# interpreter headless, Enter on a batch file through DOSBox, the window front end
# (F9 with no terminal, DOSBox in a window of its own), and F9 with a real shell in
# a real terminal (a private tmux server), Ctrl+C in the shell included.
set -u
# DOS programs run in DOSBox here, as this test is about DOSBox.
export GLYFDESK_DOS=dosbox
# shellcheck source=SCRIPTDIR/lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
tmux_work shell

# 1. F9 headless: the interpreter gets no arguments and /dev/null as input; what it
# makes shows in the list once the shell is left.
mkdir "$WORK/headless" && cd "$WORK/headless"
cat > "$WORK/shell.sh" <<'SH'
#!/bin/sh
readlink /proc/self/fd/0 > stdin.txt
echo "$#" > args.txt
: > MADE.FNT
SH
chmod +x "$WORK/shell.sh"
# The keys run out at the main loop's next key wait (124), so the dump shows its screen.
rc=$(COMSPEC="$WORK/shell.sh" run_headless 60 "F9" f9.txt)
[ "$rc" = 124 ] || fail "F9 headless: exit status $rc"
[ "$(cat stdin.txt 2>/dev/null)" = /dev/null ] || fail "F9 headless: standard input is not /dev/null"
[ "$(cat args.txt 2>/dev/null)" = 0 ] || fail "F9 headless: the interpreter got arguments"
grep -q 'MADE\.FNT' f9.txt || fail "F9 headless: the list was not rebuilt"
grep -q 'F9 - DOS shell' f9.txt || fail "F9 headless: the main screen was not redrawn"

# 2. Enter on a batch file: DOSBox runs it; the key pressed at "Type EXIT" (F10) is
# the main loop's next key. The list is "..", RUN.BAT.
if command -v dosbox >/dev/null 2>&1; then
  mkdir "$WORK/batch" && cd "$WORK/batch"
  printf '@echo off\r\necho from dos> DOSMADE.TXT\r\n' > RUN.BAT
  rc=$(run_headless 60 "Down Enter F10" batch.txt)
  [ "$rc" = 0 ] || fail "batch: exit status $rc (F10 after the batch file should end the program)"
  [ "$(tr -d '\r' < DOSMADE.TXT 2>/dev/null)" = "from dos" ] || fail "batch: the batch file did not run"
else
  echo "SKIP: dosbox is not installed; batch file case not run"
fi

# 3. The window front end: F9 without a terminal to lend only says so; a batch file
# runs in DOSBox's own window on the display.
if command -v xvfb-run >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1; then
  mkdir "$WORK/window" && cd "$WORK/window"
  printf '@echo off\r\necho from window> WINMADE.TXT\r\n' > RUN.BAT
  cat > inner.sh <<'INNER'
#!/usr/bin/env bash
set -u
export SDL_VIDEODRIVER=x11
focus_and_press() {
  xdotool search --name '^GLYFDESK$' windowfocus --sync >/dev/null 2>&1
  xdotool key "$1"
}
COMSPEC="$PWD/../shell.sh" GLYFDESK_DISPLAY=window "$GLYFDESK_BIN" </dev/null >window.log 2>&1 &
pid=$!
for _ in $(seq 100); do xdotool search --name '^GLYFDESK$' >/dev/null 2>&1 && break; sleep 0.1; done
sleep 0.5
focus_and_press F9
sleep 1
[ -e MADE.FNT ] && echo "FAIL: window: F9 ran the interpreter without a terminal"
# The screen says that no shell can be opened until a key is pressed.
focus_and_press Escape
sleep 0.5
if command -v dosbox >/dev/null 2>&1; then
  focus_and_press Down
  focus_and_press Return
  for _ in $(seq 300); do [ -s WINMADE.TXT ] && ! pgrep -P "$pid" >/dev/null && break; sleep 0.1; done
  [ -s WINMADE.TXT ] || echo "FAIL: window: the batch file did not run in DOSBox"
fi
sleep 0.5
focus_and_press F10
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && { echo "FAIL: window: still running"; kill -KILL "$pid"; }
wait "$pid"
echo "rc=$?"
INNER
  out=$(run_in_xvfb 120 1400x900x24 ./inner.sh 2>&1)
  while IFS= read -r line; do
    case "$line" in FAIL:*) fail "${line#FAIL: }" ;; esac
  done <<< "$out"
  grep -qx "rc=0" <<< "$out" || fail "window: did not end with F10 ($out)"
else
  echo "SKIP: xvfb-run or xdotool missing; window cases not run"
fi

# 4. F9 in a terminal with a real shell.
if ! command -v tmux >/dev/null 2>&1; then
  echo "SKIP: tmux is not installed; terminal case not run"
  [ "$failures" -eq 0 ] && echo ok
  exit "$failures"
fi
# Waits here are up to 15 s.
start_case terminal 80 25 "-u COMSPEC SHELL=/bin/sh"
dir="$WORK/terminal"
if ! wait_for terminal "Exit from program" 150; then
  fail "terminal: main screen not shown"
else
  tmux -L "$SOCKET" send-keys -t terminal F9
  wait_for terminal "Type EXIT to return to GLYFDESK" 150 || fail "terminal: no 'Type EXIT' line for the shell"
  # Ctrl+C reaches the shell's command, not GLYFDESK.
  tmux -L "$SOCKET" send-keys -t terminal "sleep 30" Enter
  sleep 0.5
  tmux -L "$SOCKET" send-keys -t terminal C-c
  tmux -L "$SOCKET" send-keys -t terminal "echo alive > alive.txt; : > SHELL.FNT; exit" Enter
  wait_for terminal "SHELL.FNT" 150 || { fail "terminal: the list after the shell lacks SHELL.FNT"; screen_text terminal; }
  wait_for terminal "Exit from program" 150 || fail "terminal: the main screen did not come back"
  [ -f "$dir/alive.txt" ] || fail "terminal: the shell did not outlive Ctrl+C"
  tmux -L "$SOCKET" send-keys -t terminal F10
fi
check_result terminal 0
[ "$failures" -eq 0 ] && echo ok
exit "$failures"
