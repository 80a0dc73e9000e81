#!/usr/bin/env bash
# A program run twice from GLYFDESK in xterm as a VT340 (sixel pictures), as a person
# would: F7 makes a font loader LOADB.COM, Enter runs it in DOSBox (in a window of its
# own), and Enter at "Type EXIT" runs it again. xterm keeps the pictures it was sent
# apart and redraws them where its window is uncovered (DOSBox's window goes away, and
# then another window passes over it once more): the screen must then show what
# GLYFDESK shows, the cleared screen with "Type EXIT", and no piece of an older one
# (the loader's name box, the panel). A screenshot against the PNG dump.
set -u
# DOS programs run in DOSBox here, as this test is about DOSBox.
export GLYFDESK_DOS=dosbox
: "${GLYFDESK_BIN:?GLYFDESK_BIN must name the glyfdesk program}"
lib="$(cd "$(dirname "${BASH_SOURCE[0]}")/lib" && pwd)"
# shellcheck source=SCRIPTDIR/lib/common.sh
. "$lib/common.sh"
need_tools xvfb-run xterm xdotool import dosbox /usr/bin/convert /usr/bin/compare /usr/bin/identify

picture_work

cat > "$WORK/inner.sh" <<'INNER'
#!/usr/bin/env bash
set -u
. "$GLYF_E2E_LIB/common.sh"
. "$GLYF_E2E_LIB/screenshots.sh"
make_palette
shot() { import -window "$WINDOW" "$1" 2>/dev/null; }
# steady FILE: waits until two screenshots a moment apart are the same; keeps it.
steady() {
  for _ in $(seq 40); do
    shot a.png
    sleep 0.5
    shot b.png
    if [ "$(/usr/bin/compare -metric AE a.png b.png null: 2>&1)" = 0 ]; then
      mv b.png "$1"
      return 0
    fi
  done
  return 1
}
# run_program: Enter on the program; waits for GLYFDESK's child (DOSBox) to come and go.
run_program() {
  local pid=$1 i
  xdotool key Return
  for i in $(seq 100); do [ -n "$(pgrep -P "$pid")" ] && break; sleep 0.1; done
  [ -n "$(pgrep -P "$pid")" ] || { fail "DOSBox did not start"; return 1; }
  for i in $(seq 600); do [ -z "$(pgrep -P "$pid")" ] && return 0; sleep 0.1; done
  fail "DOSBox did not end"
  return 1
}

xterm -ti vt340 -xrm 'XTerm*numColorRegisters: 256' -fn 10x20 -geometry 80x25+0+0 \
  -e sh -c "cd fonts && echo \$\$ > ../pid.txt && GLYFDESK_DUMP=\$PWD/../rerun.png exec \"$GLYFDESK_BIN\" 2>../rerun.err" &
xterm_pid=$!
for _ in $(seq 100); do [ -s pid.txt ] && break; sleep 0.1; done
pid=$(cat pid.txt)
WINDOW=$(xdotool search --sync --pid "$xterm_pid" 2>/dev/null | head -1)
[ -n "$WINDOW" ] || WINDOW=$(xdotool search --sync --class xterm | head -1)
steady start.png || fail "the main screen did not show"
# Keys go to the window under the pointer (there is no window manager).
xdotool mousemove 40 40
for keys in F7 "Up Return"; do xdotool key $keys; sleep 0.5; done
xdotool type --delay 50 F14.FNT
xdotool key Return
sleep 0.5
xdotool type --delay 50 LOADB
xdotool key Return
for _ in $(seq 100); do [ -s fonts/LOADB.COM ] && break; sleep 0.1; done
[ -s fonts/LOADB.COM ] || fail "the loader was not written"
sleep 1
# The list: "..", F14.FNT, LOADB.COM.
xdotool key Down Down
sleep 1
run_program "$pid" && sleep 1 && run_program "$pid"
# Another window over xterm and away again: xterm redraws what it keeps.
xterm -geometry 80x25+0+0 -e sleep 1
steady rerun-shot.png || fail "the screen did not settle"
kill -TERM "$pid"
wait "$xterm_pid"
[ -s rerun.png ] || { fail "no dump ($(cat rerun.err))"; exit 1; }
# The screen in xterm's cells of 10x20 (inside a border of 2 pixels), centred at scale
# 1, against the dump; the cell of the cursor, which the dump leaves out, at the end of
# the line "Type EXIT to return to GLYFDESK . . ." (37 characters; cells of 8 or 9
# dots as the adapter draws them) is left out of both.
read -r dw dh < <(/usr/bin/identify -format '%w %h' rerun.png)
/usr/bin/convert rerun-shot.png -crop "${dw}x$dh+$(((800 - dw) / 2 + 2))+$(((500 - dh) / 2 + 2))" +repage \
  +dither -remap palette.png -type truecolor seen.png
/usr/bin/convert rerun.png +dither -remap palette.png -type truecolor want.png
for picture in seen.png want.png; do
  /usr/bin/convert "$picture" -fill black -draw "rectangle $((37 * dw / 80)),0 $((38 * dw / 80 - 1)),$((dh / 25 - 1))" "$picture"
done
diff=$(/usr/bin/compare -metric AE seen.png want.png null: 2>&1)
[ "$diff" = 0 ] || fail "$diff pixels differ from the dump: xterm shows pieces of older pictures"
exit $((failures > 0))
INNER
cd "$WORK" || exit 1
run_in_xvfb 240 1800x1200x24 ./inner.sh
rc=$?
[ "$rc" = 0 ] && echo "xterm after a program ran twice: the screen is GLYFDESK's"
exit "$rc"
