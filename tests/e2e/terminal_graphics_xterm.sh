#!/usr/bin/env bash
# GLYFDESK in xterm as a VT340 (sixel, 256 colour registers) on a virtual X display:
# an 8-row and a 14-row font are loaded with Enter, and a screenshot of xterm's text
# area, cut to the emulated screen and scaled down, equals the PNG dump pixel for
# pixel, at 10x20 cells (scale 1) and at a TrueType font of twice the adapter's cell
# or more (scale 2); so does the screen after a stop of the job and fg. Colours come
# back from xterm's colour registers within a few units, so both pictures are mapped
# to the PC palette before they are compared.
set -u
: "${GLYFDESK_BIN:?GLYFDESK_BIN must name the glyfdesk program}"
: "${GLYFFIT_BIN:?GLYFFIT_BIN must name the glyffit program}"
lib="$(cd "$(dirname "${BASH_SOURCE[0]}")/lib" && pwd)"
# shellcheck source=SCRIPTDIR/lib/common.sh
. "$lib/common.sh"
need_tools xvfb-run xterm xdotool xwininfo import /usr/bin/convert /usr/bin/compare /usr/bin/identify

picture_work
"$GLYFFIT_BIN" "$data/builtin-8x16.bin" "$WORK/fonts/F8.FNT" 8 >/dev/null || { echo "FAIL: glyffit"; exit 1; }

cat > "$WORK/inner.sh" <<'INNER'
#!/usr/bin/env bash
set -u
. "$GLYF_E2E_LIB/common.sh"
. "$GLYF_E2E_LIB/screenshots.sh"
make_palette
shot() { import -window "$WINDOW" "$1" 2>/dev/null; }

# run_case NAME ROWS KEYS XTERM-FONT-OPTIONS...: GLYFDESK in a fresh xterm of 80 x
# ROWS cells in the fonts folder; KEYS (xdotool names) load a font; the screenshot of
# the text area against the dump written on SIGTERM.
run_case() {
  local name=$1 rows=$2 keys=$3 pid cw ch w h
  shift 3
  rm -f pid.txt
  xterm -ti vt340 -xrm 'XTerm*numColorRegisters: 256' "$@" -geometry "80x$rows+0+0" \
    -e sh -c "cd fonts && echo \$\$ > ../pid.txt && GLYFDESK_DUMP=\$PWD/../$name.png exec \"$GLYFDESK_BIN\" 2>../$name.err; " &
  local xterm_pid=$!
  for _ in $(seq 100); do [ -s pid.txt ] && break; sleep 0.1; done
  WINDOW=$(xdotool search --sync --pid "$xterm_pid" 2>/dev/null | head -1)
  [ -n "$WINDOW" ] || WINDOW=$(xdotool search --sync --class xterm | head -1)
  settle "$name-start.png" || fail "$name: the main screen did not show"
  # Keys go to the window under the pointer (there is no window manager).
  xdotool mousemove 40 40 2>/dev/null
  xdotool key $keys 2>/dev/null
  cp "$name-start.png" "$name-shot.png"
  settle "$name-shot.png" || fail "$name: the screen did not change after the keys"
  pid=$(cat pid.txt)
  kill -TERM "$pid"
  wait "$xterm_pid"
  [ -s "$name.png" ] || { fail "$name: no dump ($(cat "$name.err"))"; return; }

  # The cells from xterm's window: 80 x ROWS of them inside a border of 2 pixels.
  read -r w h < <(xwininfo -id "$WINDOW" 2>/dev/null | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
  [ -n "$w" ] || read -r w h < <(/usr/bin/identify -format '%w %h' "$name-shot.png")
  cw=$(((w - 4) / 80))
  ch=$(((h - 4) / rows))
  same_as_dump "$name" "$name-shot.png" "$name.png" "$cw" "$ch" 2 || return
  # The margin around the screen stays black.
  local margin
  margin=$(/usr/bin/convert "$name-shot.png" -crop "$((80 * cw))x$((25 * ch))+2+2" +repage \
    -fill black -draw "rectangle $left,$top $((left + dw * scale - 1)),$((top + dh * scale - 1))" \
    -format '%[fx:maxima.r+maxima.g+maxima.b]' info:)
  [ "$margin" = 0 ] || fail "$name: the margin around the screen is not black"
}

# stop_case: GLYFDESK started from an interactive bash in xterm, stopped by kill -TSTP
# (Ctrl+Z, where the terminal makes it a signal) and brought back with fg: the whole
# picture is there again, as the dump.
stop_case() {
  local shell_pid pid
  xterm -ti vt340 -xrm 'XTerm*numColorRegisters: 256' -fn 10x20 -geometry 80x25+0+0 \
    -e env PS1='$ ' bash --norc --noprofile -i &
  local xterm_pid=$!
  WINDOW=$(xdotool search --sync --pid "$xterm_pid" 2>/dev/null | head -1)
  [ -n "$WINDOW" ] || WINDOW=$(xdotool search --sync --class xterm | head -1)
  for _ in $(seq 100); do shell_pid=$(pgrep -P "$xterm_pid") && break; sleep 0.1; done
  xdotool mousemove 40 40 2>/dev/null
  shot stop-before.png
  xdotool type --delay 20 "cd fonts; GLYFDESK_DUMP=\$PWD/../stop.png $GLYFDESK_BIN 2>../stop.err"
  xdotool key Return
  cp stop-before.png stop-start.png
  settle stop-start.png || fail "stop: the main screen did not show"
  pid=$(pgrep -P "$shell_pid")
  kill -TSTP "$pid"
  for _ in $(seq 50); do [ "$(ps -o stat= -p "$pid" | cut -c1)" = T ] && break; sleep 0.1; done
  [ "$(ps -o stat= -p "$pid" | cut -c1)" = T ] || fail "stop: GLYFDESK did not stop"
  cp stop-start.png stop-shell.png
  settle stop-shell.png || fail "stop: the shell did not show"
  xdotool type fg
  xdotool key Return
  cp stop-shell.png stop-shot.png
  settle stop-shot.png || fail "stop: nothing came back after fg"
  kill -TERM "$pid"
  for _ in $(seq 50); do [ -s stop.png ] && break; sleep 0.1; done
  kill "$xterm_pid"
  wait "$xterm_pid"
  [ -s stop.png ] || { fail "stop: no dump ($(cat stop.err))"; return; }
  same_as_dump stop stop-shot.png stop.png 10 20 2
}

# The list in the fonts folder: "..", F14.FNT, F8.FNT.
stop_case
run_case f14 25 "Down Return" -fn 10x20
run_case f8 25 "Down Down Return" -fn 10x20
# Twice the adapter's cells and more: a picture wider than xterm's largest sixel
# picture (1000 x 1000), sent in pieces.
if fc-list 2>/dev/null | grep -q "DejaVu Sans Mono"; then
  run_case f8-large 26 "Down Down Return" -fa "DejaVu Sans Mono" -fs 26
else
  echo "note: DejaVu Sans Mono is not installed; scale 2 is not tried"
fi
exit $((failures > 0))
INNER
cd "$WORK" || exit 1
run_in_xvfb 240 1800x1200x24 ./inner.sh
rc=$?
[ "$rc" = 0 ] && echo "xterm with sixel: all cases passed"
exit "$rc"
