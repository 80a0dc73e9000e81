# shellcheck shell=bash
# Sourced by the end-to-end scripts and the soak: failures counted as they come, the
# program headless, glyfdesk in a private tmux server, and a private mount namespace.
# (Kept out of tests/e2e itself, where every script is a test of its own.) A script
# that cannot run here ends with 77, which CTest counts as skipped.

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# run_headless SECONDS KEYS DUMPFILE: the exit status of a headless run with the key
# script KEYS, ended by timeout (124) after SECONDS.
run_headless() {
  local rc=0
  GLYFDESK_DISPLAY=headless GLYFDESK_KEYS="$2" GLYFDESK_DUMP="$3" timeout "$1" "$GLYFDESK_BIN" >/dev/null 2>&1 || rc=$?
  echo "$rc"
}

# private_mounts SKIP_MESSAGE ARGS...: runs the script again, with ARGS, in a mount
# namespace of its own, so that what it mounts is seen nowhere else; without root or
# mount namespaces the script is skipped with SKIP_MESSAGE.
private_mounts() {
  if [ -n "${GLYF_PRIVATE_MOUNTS:-}" ]; then
    return 0
  fi
  if [ "$(id -u)" -ne 0 ] || ! unshare -m --propagation private true 2>/dev/null; then
    echo "SKIP: $1"
    exit 77
  fi
  shift
  GLYF_PRIVATE_MOUNTS=1 exec unshare -m --propagation private bash "$0" "$@"
}

# need_tmux: the script is skipped where tmux is missing.
need_tmux() {
  if ! command -v tmux >/dev/null 2>&1; then
    echo "SKIP: tmux is not installed"
    exit 77
  fi
}

# picture_work: WORK, a fresh folder that goes when the script ends (kept with
# GLYF_KEEP_WORK set), holding the built-in 8x14 font as fonts/F14.FNT; data, the
# folder of the built-in tables.
picture_work() {
  WORK=$(mktemp -d)
  trap '[ -n "${GLYF_KEEP_WORK:-}" ] || rm -rf "$WORK"' EXIT
  data="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../../src/fontdata" && pwd)"
  mkdir "$WORK/fonts"
  cp "$data/builtin-8x14.bin" "$WORK/fonts/F14.FNT"
}

# tmux_work NAME: WORK, a fresh folder, and SOCKET, a private tmux server named after
# NAME (tmux -L "$SOCKET"); both go when the script ends. The server's socket lies in
# WORK (TMUX_TMPDIR), not in the shared /tmp/tmux-UID, so nothing is left behind.
tmux_work() {
  : "${GLYFDESK_BIN:?GLYFDESK_BIN must name the glyfdesk program}"
  WORK=$(mktemp -d)
  SOCKET="glyf-$1"
  export TMUX_TMPDIR=$WORK
  trap 'tmux -L "$SOCKET" kill-server >/dev/null 2>&1; rm -rf "$WORK"' EXIT
}

screen_text() { tmux -L "$SOCKET" capture-pane -p -t "$1" 2>/dev/null; }

# wait_for SESSION TEXT [TENTHS]: up to TENTHS tenths of a second (100) for TEXT to
# appear on the pane.
wait_for() {
  local i
  for i in $(seq "${3:-100}"); do
    screen_text "$1" | grep -qF -- "$2" && return 0
    sleep 0.1
  done
  return 1
}

wait_for_file() {
  for _ in $(seq 100); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# start_case NAME WIDTH HEIGHT [ENV]: a shell in a fresh pane (session NAME, in
# $WORK/NAME) that runs glyfdesk, then notes its exit status and the terminal modes in
# result.txt (written whole, by a rename, so that it is never read half-written). ENV
# adds options and settings of env(1) for the shell.
start_case() {
  local dir="$WORK/$1"
  mkdir -p "$dir"
  tmux -L "$SOCKET" -f /dev/null new-session -d -s "$1" -x "$2" -y "$3" -c "$dir" \
    "env -u GLYFDESK_DISPLAY -u GLYFDESK_DUMP -u GLYFDESK_KEYS ${4:-} TERM=screen LANG=C.UTF-8 PS1='$ ' sh" ||
    fail "$1: tmux could not start the session"
  tmux -L "$SOCKET" send-keys -t "$1" \
    "sh -c 'echo \$\$ > pid.txt; exec \"$GLYFDESK_BIN\"'; echo \"rc=\$?\" > result.tmp; stty -a >> result.tmp; mv result.tmp result.txt" Enter
}

# check_result NAME RC: the case's glyfdesk ended with RC and gave the terminal back
# with canonical input and echo. Fails (status 1) when glyfdesk did not end.
check_result() {
  local result="$WORK/$1/result.txt"
  if ! wait_for_file "$result"; then
    fail "$1: glyfdesk did not end"
    return 1
  fi
  grep -qx "rc=$2" "$result" || fail "$1: expected rc=$2, got $(head -1 "$result")"
  grep -Eq '(^| )icanon( |;|$)' "$result" || fail "$1: canonical input not restored"
  grep -Eq '(^| )echo( |;|$)' "$result" || fail "$1: echo not restored"
  return 0
}

# need_tools TOOL...: skips the script unless every tool is installed.
need_tools() {
  local tool
  for tool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIP: $tool is not installed"
      exit 77
    fi
  done
}

# This folder, for scripts that run under run_in_xvfb and source these files again.
E2E_LIB=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# run_in_xvfb SECONDS SCREEN SCRIPT [SERVER-OPTION...]: the exit status of SCRIPT run
# under a virtual X display of its own (xvfb-run -a finds a free one) whose screen 0
# is SCREEN (WIDTHxHEIGHTxDEPTH), with the X server's further options; ended by
# timeout (124) after SECONDS. The script gets GLYFDESK_BIN and GLYF_E2E_LIB (this
# folder). CTest gives the scripts that call this one X display at a time.
run_in_xvfb() {
  local seconds=$1 screen=$2 script=$3
  shift 3
  chmod +x "$script"
  GLYFDESK_BIN="${GLYFDESK_BIN:-}" GLYF_E2E_LIB="$E2E_LIB" timeout "$seconds" \
    xvfb-run -a -s "-screen 0 $screen $* -nolisten tcp" "$script"
}

# picture_point COLUMN ROW CW CH COLUMNS ROWS [LINES]: "X Y", the pixel of a terminal's
# text area at the middle of the screen's cell COLUMN, ROW (1-based, 16 lines a row),
# where the 720 x LINES (400) screen of nine-dot cells stands as a picture over the
# terminal's COLUMNS x ROWS cells of CW x CH pixels (80 x 25 of them at most): centred
# at the largest whole scale that fits.
picture_point() {
  local cols=$5 rows=$6 lines=${7:-400} scale left top
  [ "$cols" -gt 80 ] && cols=80
  [ "$rows" -gt 25 ] && rows=25
  scale=$((cols * $3 / 720))
  [ $((rows * $4 / lines)) -lt "$scale" ] && scale=$((rows * $4 / lines))
  left=$(((cols * $3 - 720 * scale) / 2))
  top=$(((rows * $4 - lines * scale) / 2))
  echo "$((left + ((($1 - 1) * 9) + 4) * scale)) $((top + ((($2 - 1) * 16) + 8) * scale))"
}

# glyph_bits FILE GLYPH [HEIGHT]: how many pixels of the glyph (HEIGHT rows, 16) are set.
glyph_bits() {
  od -An -tu1 -v -j $(($2 * ${3:-16})) -N "${3:-16}" "$1" |
    awk '{ for (i = 1; i <= NF; i++) for (b = $i; b > 0; b = int(b / 2)) n += b % 2 } END { print n + 0 }'
}

# editor_mouse_case NAME WINDOW BORDER CW CH COLUMNS ROWS FONT: the editor, open on the
# blank 8x16 FONT in a terminal window under the pointer, whose text area of COLUMNS x
# ROWS cells of CW x CH starts BORDER pixels into WINDOW: each of glyph 0's 128 pixels
# (the grid's cells from column 30, row 5) is clicked once, F2 saves, and all 128 are
# set; on glyph 1 (PgUp) a drag along its fifth row, F2, and only that row is set.
editor_mouse_case() {
  local name=$1 window=$2 border=$3 cw=$4 ch=$5 cols=$6 rows=$7 font=$8 r c x y
  for r in $(seq 5 20); do
    for c in $(seq 30 37); do
      read -r x y < <(picture_point "$c" "$r" "$cw" "$ch" "$cols" "$rows")
      xdotool mousemove --window "$window" $((x + border)) $((y + border)) click 1 2>/dev/null
    done
  done
  xdotool key F2 2>/dev/null
  for _ in $(seq 100); do [ "$(glyph_bits "$font" 0)" = 128 ] && break; sleep 0.1; done
  [ "$(glyph_bits "$font" 0)" = 128 ] || fail "$name: $(glyph_bits "$font" 0) of glyph 0's 128 pixels are set"
  xdotool key Prior 2>/dev/null
  read -r x y < <(picture_point 30 9 "$cw" "$ch" "$cols" "$rows")
  xdotool mousemove --window "$window" $((x + border)) $((y + border)) mousedown 1 2>/dev/null
  for c in $(seq 31 37); do
    read -r x y < <(picture_point "$c" 9 "$cw" "$ch" "$cols" "$rows")
    xdotool mousemove --window "$window" $((x + border)) $((y + border)) 2>/dev/null
  done
  xdotool mouseup 1 key F2 2>/dev/null
  local want got
  want=$(printf '0 0 0 0 255'; printf ' 0%.0s' $(seq 11))
  for _ in $(seq 100); do
    got=$(od -An -tu1 -v -j 16 -N 16 "$font" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')
    [ "$got" = "$want" ] && break
    sleep 0.1
  done
  [ "$got" = "$want" ] || fail "$name: after a drag along row 5, glyph 1 holds $got"
}
