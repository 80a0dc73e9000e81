#!/usr/bin/env bash
# GLYFDESK in kitty (the kitty graphics protocol) on a virtual X display, drawn with
# Mesa's software OpenGL: after the 14-row font is loaded with Enter, a screenshot of
# kitty's cells, cut to the emulated screen, equals the PNG dump pixel for pixel.
set -u
: "${GLYFDESK_BIN:?GLYFDESK_BIN must name the glyfdesk program}"
lib="$(cd "$(dirname "${BASH_SOURCE[0]}")/lib" && pwd)"
# shellcheck source=SCRIPTDIR/lib/common.sh
. "$lib/common.sh"
need_tools xvfb-run kitty xdotool xwininfo import /usr/bin/convert /usr/bin/compare /usr/bin/identify

picture_work

cat > "$WORK/inner.sh" <<'INNER'
#!/usr/bin/env bash
set -u
. "$GLYF_E2E_LIB/common.sh"
. "$GLYF_E2E_LIB/screenshots.sh"
make_palette

# The cell size kitty tells (CSI 16 t), then GLYFDESK in the same terminal.
cat > run.sh <<'RUN'
#!/usr/bin/env bash
stty raw -echo
printf '\033[16t'
IFS= read -r -d t -t 5 answer
stty sane
echo "${answer#*[}" > ../cell.txt
echo $$ > ../pid.txt
GLYFDESK_DUMP=$PWD/../dump.png exec "$GLYFDESK_BIN" 2> ../glyfdesk.err
RUN
chmod +x run.sh

shot() { import -window root "$1" 2>/dev/null; }

shot empty.png
cp empty.png start.png
# The cells from the window's top left corner, without padding, so that they start there.
(cd fonts && LIBGL_ALWAYS_SOFTWARE=1 exec kitty -o placement_strategy=top-left -o window_padding_width=0 \
  -o initial_window_width=1000 -o initial_window_height=700 -o remember_window_size=no \
  ../run.sh >../kitty.log 2>&1) &
kitty_pid=$!
settle start.png || fail "the main screen did not show"
[ -s pid.txt ] || { echo "SKIP: kitty did not start here ($(tail -3 kitty.log))"; kill "$kitty_pid"; exit 77; }
# Enter on F14.FNT ("..", F14.FNT).
xdotool mousemove 100 100 2>/dev/null
xdotool key Down Return 2>/dev/null
cp start.png shot.png
settle shot.png || fail "the screen did not change after the keys"
kill -TERM "$(cat pid.txt)"
wait "$kitty_pid"
[ -s dump.png ] || { fail "no dump ($(cat glyfdesk.err))"; exit 1; }

# The window fills the screen from its top left corner, and so do the cells.
IFS=';' read -r _ ch cw < cell.txt
same_as_dump kitty shot.png dump.png "$cw" "$ch" 0
exit $((failures > 0))
INNER
cd "$WORK" || exit 1
run_in_xvfb 200 1000x700x24 ./inner.sh
rc=$?
[ "$rc" = 0 ] && echo "kitty: all cases passed"
exit "$rc"
