#!/usr/bin/env bash
# GLYFDESK in kitty (the kitty graphics protocol) on a virtual X display, drawn with
# Mesa's software OpenGL: after the 14-row font is loaded with Enter, a screenshot of
# kitty's cells, cut to the emulated screen, equals the PNG dump pixel for pixel.
set -u
: "${GLYFDESK_BIN:?GLYFDESK_BIN must name the glyfdesk program}"
for tool in xvfb-run kitty xdotool xwininfo import /usr/bin/convert /usr/bin/compare /usr/bin/identify; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

WORK=$(mktemp -d)
trap '[ -n "${GLYF_KEEP_WORK:-}" ] || rm -rf "$WORK"' EXIT
data="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../src/fonts/data" && pwd)"
mkdir "$WORK/fonts"
cp "$data/builtin-8x14.bin" "$WORK/fonts/F14.FNT"

cat > "$WORK/inner.sh" <<'INNER'
#!/usr/bin/env bash
set -u
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

pc_colours="#000000 #0000AA #00AA00 #00AAAA #AA0000 #AA00AA #AA5500 #AAAAAA
            #555555 #5555FF #55FF55 #55FFFF #FF5555 #FF55FF #FFFF55 #FFFFFF"
args=()
for c in $pc_colours; do args+=(xc:"$c"); done
/usr/bin/convert "${args[@]}" +append palette.png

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
# settle FILE: as in the xterm test, the screen once it has changed from FILE and stays.
settle() {
  cp "$1" before.png 2>/dev/null || : > before.png
  for _ in $(seq 80); do
    sleep 0.25
    shot a.png
    sleep 0.25
    shot b.png
    if [ "$(/usr/bin/compare -metric AE a.png b.png null: 2>&1)" = 0 ] &&
      [ "$(/usr/bin/compare -metric AE a.png before.png null: 2>&1)" != 0 ]; then
      mv b.png "$1"
      return 0
    fi
  done
  return 1
}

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
read -r dw dh < <(/usr/bin/identify -format '%w %h' dump.png)
k=$((80 * cw / dw))
[ $((25 * ch / dh)) -lt "$k" ] && k=$((25 * ch / dh))
left=$(((80 * cw - dw * k) / 2))
top=$(((25 * ch - dh * k) / 2))
/usr/bin/convert shot.png -crop "$((dw * k))x$((dh * k))+$left+$top" +repage -sample "${dw}x${dh}!" \
  +dither -remap palette.png -type truecolor seen.png
/usr/bin/convert dump.png +dither -remap palette.png -type truecolor want.png
diff=$(/usr/bin/compare -metric AE seen.png want.png null: 2>&1)
[ "$diff" = 0 ] || fail "$diff pixels differ from the dump (cells ${cw}x$ch, scale $k)"
[ "$failures" = 0 ] && echo "kitty: ${dw}x$dh screen in cells of ${cw}x$ch at scale $k: same as the dump"
exit $((failures > 0))
INNER
chmod +x "$WORK/inner.sh"

cd "$WORK" || exit 1
GLYFDESK_BIN="$GLYFDESK_BIN" timeout 200 xvfb-run -a -s "-screen 0 1000x700x24 -nolisten tcp" ./inner.sh
rc=$?
[ "$rc" = 0 ] && echo "kitty: all cases passed"
exit "$rc"
