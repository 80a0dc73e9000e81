#!/usr/bin/env bash
# The editor's mouse in the window, on a virtual X display with xdotool's pointer: a
# click, a drag and the wheel change the glyph and the saved file; the preview is
# seen in the window's own pixels, and the program's font comes back after it.
set -u
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v xdotool >/dev/null 2>&1 ||
  ! command -v import >/dev/null 2>&1; then
  echo "SKIP: xvfb-run, xdotool or ImageMagick's import is not installed"
  exit 0
fi
: "${GLYFDESK_BIN:?}" "${TEST_SOURCE_DIR:?}"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1
cp "$TEST_SOURCE_DIR/../src/fonts/data/builtin-8x16.bin" A.FNT
cp A.FNT A.ORIG

cat > inner.sh <<'INNER'
#!/usr/bin/env bash
set -u
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
export SDL_VIDEODRIVER=x11

GLYFDESK_DISPLAY=window GLYFDESK_DUMP="$PWD/end.txt" "$GLYFDESK_BIN" A.FNT /E >run.log 2>&1 &
PID=$!
WID=
for _ in $(seq 100); do
  WID=$(xdotool search --name GLYFDESK 2>/dev/null | head -1)
  [ -n "$WID" ] && break
  sleep 0.1
done
[ -n "$WID" ] || { echo "FAIL: no window ($(cat run.log))"; kill "$PID"; exit 1; }
sleep 1  # the window takes its size and scale
eval "$(xdotool getwindowgeometry --shell "$WID")"
SCALE=$((WIDTH / 640))
[ "$SCALE" -ge 1 ] && [ "$HEIGHT" = $((400 * SCALE)) ] || fail "window of ${WIDTH}x$HEIGHT"
xdotool windowfocus --sync "$WID" >/dev/null 2>&1
# at COLUMN ROW: the pointer to the middle of a screen cell (1-based), 16-line cells.
at() { xdotool mousemove --window "$WID" $((((($1 - 1) * 8) + 4) * SCALE)) $((((($2 - 1) * 16) + 8) * SCALE)); sleep 0.1; }

# The pixel cells start at column 30, row 5. Glyph 0 of the font is blank.
at 30 5; xdotool click 1; sleep 0.1                      # row 1, column 1
at 30 6; xdotool mousedown 1; sleep 0.1
for c in 31 32 33 34 35 36 37; do at "$c" 6; done        # across row 2
xdotool mouseup 1; sleep 0.1
at 33 10; xdotool click 4; sleep 0.1; xdotool click 4; sleep 0.1; xdotool click 5; sleep 0.1
at 37 5; xdotool click 1; sleep 0.1                      # glyph 1, row 1, column 8
xdotool key F2 Home; sleep 0.5
got=$(od -An -tx1 -N3 A.FNT | tr -s ' \n' ' ')
[ "$got" = " 80 ff 00 " ] || fail "glyph 0 as saved:$got"
[ "$(od -An -tx1 -j16 -N1 A.FNT | tr -d ' \n')" = "$(printf '%02x' $((0x$(od -An -tx1 -j16 -N1 A.ORIG | tr -d ' \n') ^ 1)))" ] ||
  fail "glyph 1, row 1: not the original with column 8 flipped"

# The preview: the window shows the table in the edited font. Glyph 0 stands at
# column 6, row 4 of the table, white on blue; its first two rows are as drawn.
xdotool key t; sleep 1
import -window "$WID" -depth 8 shot.ppm 2>/dev/null || fail "no picture of the window"
python3 - shot.ppm "$SCALE" <<'PY' || fail "the window's preview does not show the edited glyph 0"
import sys
data, scale = open(sys.argv[1], "rb").read(), int(sys.argv[2])
fields, at = [], 0
while len(fields) < 4:
    while data[at:at + 1].isspace(): at += 1
    start = at
    while not data[at:at + 1].isspace(): at += 1
    fields.append(data[start:at])
width, pixels = int(fields[1]), data[at + 1:]
def pixel(x, y):
    i = ((y * scale) * width + x * scale) * 3
    return tuple(pixels[i:i + 3])
for r, bits in enumerate([0x80, 0xFF]):
    for c in range(8):
        want = (255, 255, 255) if bits & (0x80 >> c) else (0, 0, 0xAA)
        got = pixel(5 * 8 + c, 3 * 16 + r)
        if got != want: sys.exit(f"row {r} column {c}: {got}")
PY
xdotool key x; sleep 0.3
xdotool key Escape
for _ in $(seq 50); do kill -0 "$PID" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$PID" 2>/dev/null; then
  fail "Esc after the save did not end the program"
  kill "$PID"
fi
wait "$PID"
rc=$?
[ "$rc" = 0 ] || fail "exit status $rc ($(cat run.log))"
grep -qx "char-height: 16" end.txt || fail "the cells did not keep their height"
exit $((failures > 0))
INNER
chmod +x inner.sh

GLYFDESK_BIN="$GLYFDESK_BIN" timeout 120 xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" ./inner.sh
rc=$?
[ "$rc" = 0 ] && echo "ok"
exit "$rc"
