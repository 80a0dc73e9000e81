#!/usr/bin/env bash
# The window front end on a virtual X display: it waits without using the
# processor, ends on SIGTERM with its screen dump written, and (when xdotool is
# there to press keys) ends on F10 and breaks on Ctrl+C.
set -u
# shellcheck source=SCRIPTDIR/lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
need_tools xvfb-run
: "${GLYFDESK_BIN:?GLYFDESK_BIN must name the glyfdesk program}"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1

cat > inner.sh <<'INNER'
#!/usr/bin/env bash
set -u
. "$GLYF_E2E_LIB/common.sh"

# SDL names the reason when the X connection itself fails.
export SDL_VIDEODRIVER=x11

# start NAME: glyfdesk in a window, dumping to NAME.txt; waits for its window.
# A program that could not reach the X server is started once more: the virtual
# server sometimes refuses a connection on a loaded machine.
start() {
  local attempt
  for attempt in 1 2; do
    GLYFDESK_DISPLAY=window GLYFDESK_DUMP="$PWD/$1.txt" "$GLYFDESK_BIN" >"$1.log" 2>&1 &
    PID=$!
    sleep 0.3
    kill -0 "$PID" 2>/dev/null && break
    wait "$PID"
    echo "note: $1: no window on attempt $attempt: $(cat "$1.log")"
    sleep 1
  done
  for _ in $(seq 100); do
    if command -v xdotool >/dev/null 2>&1; then
      xdotool search --name GLYFDESK >/dev/null 2>&1 && break
    else
      sleep 1 && break
    fi
    sleep 0.1
  done
}

# finish NAME RC: the program ended with RC and wrote its dump saying so.
finish() {
  local rc
  for _ in $(seq 100); do kill -0 "$PID" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$PID" 2>/dev/null; then
    fail "$1: still running"
    kill -KILL "$PID"
  fi
  wait "$PID"
  rc=$?
  [ "$rc" = "$2" ] || fail "$1: expected exit $2, got $rc ($(cat "$1.log"))"
  grep -qx "exit: $2" "$1.txt" 2>/dev/null || fail "$1: no dump with exit: $2"
}

start term
sleep 2  # past start-up, which may be slow on a loaded machine
before=$(awk '{ print $14 + $15 }' "/proc/$PID/stat")
sleep 2
after=$(awk '{ print $14 + $15 }' "/proc/$PID/stat")
[ $((after - before)) -lt $(($(getconf CLK_TCK) / 5)) ] || fail "busy while waiting ($((after - before)) ticks in 2 s)"
kill -TERM "$PID"
finish term 143
grep -qF "Exit from program" term.txt 2>/dev/null || fail "term: the dump does not show the main screen"

if command -v xdotool >/dev/null 2>&1; then
  for keys in "F10 0" "ctrl+c 255" "ctrl+Pause 255"; do
    set -- $keys
    name="key-${1//+/-}"
    start "$name"
    xdotool search --name GLYFDESK windowfocus --sync >/dev/null 2>&1
    xdotool key "$1"
    finish "$name" "$2"
  done
else
  echo "note: xdotool is not installed; keys in the window are not tried"
fi
exit $((failures > 0))
INNER

run_in_xvfb 120 1400x900x24 ./inner.sh
rc=$?
[ "$rc" = 0 ] && echo "window front end: all cases passed"
exit "$rc"
