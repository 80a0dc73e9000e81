#!/usr/bin/env bash
# The editor's mouse over the picture in kitty (the kitty graphics protocol), drawn
# with Mesa's software OpenGL, in cells of 9 x 18 pixels or whatever kitty's font
# gives: kitty reports the mouse in pixels, so that each of a glyph's 128 pixels is
# set by one click on it, and a drag along a row sets that row alone.
set -u
: "${GLYFDESK_BIN:?GLYFDESK_BIN must name the glyfdesk program}"
lib="$(cd "$(dirname "${BASH_SOURCE[0]}")/lib" && pwd)"
# shellcheck source=SCRIPTDIR/lib/common.sh
. "$lib/common.sh"
need_tools xvfb-run kitty xdotool import /usr/bin/compare

WORK=$(mktemp -d)
trap '[ -n "${GLYF_KEEP_WORK:-}" ] || rm -rf "$WORK"' EXIT
mkdir "$WORK/fonts"
head -c 4096 /dev/zero > "$WORK/fonts/A.FNT"

cat > "$WORK/inner.sh" <<'INNER'
#!/usr/bin/env bash
set -u
. "$GLYF_E2E_LIB/common.sh"
. "$GLYF_E2E_LIB/screenshots.sh"
shot() { import -window root "$1" 2>/dev/null; }

# The cell size kitty tells (CSI 16 t) and its size in cells, then GLYFDESK there.
cat > run.sh <<'RUN'
#!/usr/bin/env bash
stty raw -echo
printf '\033[16t'
IFS= read -r -d t -t 5 answer
stty sane
echo "${answer#*[} $(stty size)" > ../cell.txt
echo $$ > ../pid.txt
exec "$GLYFDESK_BIN" 2> ../glyfdesk.err
RUN
chmod +x run.sh

shot empty.png
cp empty.png start.png
# The cells from the window's top left corner, without padding.
(cd fonts && LIBGL_ALWAYS_SOFTWARE=1 exec kitty -o placement_strategy=top-left -o window_padding_width=0 \
  -o initial_window_width=1000 -o initial_window_height=700 -o remember_window_size=no \
  ../run.sh >../kitty.log 2>&1) &
kitty_pid=$!
settle start.png || fail "the main screen did not show"
[ -s pid.txt ] || { echo "SKIP: kitty did not start here ($(tail -3 kitty.log))"; kill "$kitty_pid"; exit 77; }
WINDOW=$(xdotool search --class kitty 2>/dev/null | head -1)
IFS='; ' read -r _ ch cw rows cols < cell.txt
# The list is "..", A.FNT.
xdotool mousemove --window "$WINDOW" 5 5 key Down F4 2>/dev/null
cp start.png editor.png
settle editor.png || fail "the editor did not show"
editor_mouse_case kitty "$WINDOW" 0 "$cw" "$ch" "$cols" "$rows" fonts/A.FNT
kill -TERM "$(cat pid.txt)"
wait "$kitty_pid"
[ -s glyfdesk.err ] && echo "glyfdesk said: $(cat glyfdesk.err)"
exit $((failures > 0))
INNER
cd "$WORK" || exit 1
run_in_xvfb 200 1000x700x24 ./inner.sh
rc=$?
[ "$rc" = 0 ] && echo "kitty: every pixel clicked, the row dragged"
exit "$rc"
