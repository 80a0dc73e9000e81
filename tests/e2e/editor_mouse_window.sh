#!/usr/bin/env bash
# The editor in the window, on a virtual X display with xdotool's pointer and keys: a
# click, a drag and the wheel change the glyph and the saved file; the preview is
# seen in the window's own pixels; the glyph goes into an 8-row font, is flipped and
# shifted there, and everything is undone, so that Esc asks nothing.
set -u
# shellcheck source=SCRIPTDIR/lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
need_tools xvfb-run xdotool import
: "${GLYFDESK_BIN:?}" "${TEST_SOURCE_DIR:?}"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1
cp "$TEST_SOURCE_DIR/../src/fontdata/builtin-8x16.bin" A.FNT
cp A.FNT A.ORIG
head -c 2048 /dev/zero > B.FNT

cat > inner.sh <<'INNER'
#!/usr/bin/env bash
set -u
. "$GLYF_E2E_LIB/common.sh"
export SDL_VIDEODRIVER=x11

# The points below are those of 8-dot cells.
GLYFDESK_DOTS=8 GLYFDESK_DISPLAY=window GLYFDESK_DUMP="$PWD/end.txt" "$GLYFDESK_BIN" >run.log 2>&1 &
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
# shot NAME: the window's pixels as an 8-bit PPM file.
shot() { import -window "$WID" -depth 8 "$1" 2>/dev/null || fail "no picture of the window"; }
# pixels PPM SCALE X,Y,R,G,B...: the pixels of the unscaled screen are those colours.
pixels() {
  python3 - "$@" <<'PY'
import sys
data, scale = open(sys.argv[1], "rb").read(), int(sys.argv[2])
fields, at = [], 0
while len(fields) < 4:
    while data[at:at + 1].isspace(): at += 1
    start = at
    while not data[at:at + 1].isspace(): at += 1
    fields.append(data[start:at])
width, pixels = int(fields[1]), data[at + 1:]
for want in sys.argv[3:]:
    x, y, *rgb = map(int, want.split(","))
    i = ((y * scale) * width + x * scale) * 3
    if tuple(pixels[i:i + 3]) != tuple(rgb):
        sys.exit(f"{x},{y}: {tuple(pixels[i:i + 3])}, not {tuple(rgb)}")
PY
}

# eventually COMMAND...: true once the command is, tried for up to 10 s, since a loaded
# machine may take its time over the keys before.
eventually() {
  for _ in $(seq 100); do "$@" 2>/dev/null && return 0; sleep 0.1; done
  "$@"
}
# shown PPM PIXEL...: a picture of the window now has those pixels.
shown() {
  local picture=$1
  shift
  shot "$picture" && pixels "$picture" "$SCALE" "$@"
}

# The list is "..", A.FNT, B.FNT.
xdotool key Down F4; sleep 0.5

# The pixel cells start at column 30, row 5. Glyph 0 of the font is blank.
at 30 5; xdotool click 1; sleep 0.1                      # row 1, column 1
at 30 6; xdotool mousedown 1; sleep 0.1
for c in 31 32 33 34 35 36 37; do at "$c" 6; done        # across row 2
xdotool mouseup 1; sleep 0.1
at 33 10; xdotool click 4; sleep 0.1; xdotool click 4; sleep 0.1; xdotool click 5; sleep 0.1
at 37 5; xdotool click 1; sleep 0.1                      # glyph 1, row 1, column 8
xdotool key F2 Home
saved() { [ "$(od -An -tx1 -N3 A.FNT | tr -s ' \n' ' ')" = " 80 ff 00 " ]; }
eventually saved || fail "glyph 0 as saved:$(od -An -tx1 -N3 A.FNT | tr -s ' \n' ' ')"
[ "$(od -An -tx1 -j16 -N1 A.FNT | tr -d ' \n')" = "$(printf '%02x' $((0x$(od -An -tx1 -j16 -N1 A.ORIG | tr -d ' \n') ^ 1)))" ] ||
  fail "glyph 1, row 1: not the original with column 8 flipped"

# The preview: the window shows the table in the edited font. Glyph 0 stands at
# column 6, row 4 of the table, white on blue; its first two rows are as drawn.
xdotool key t
want=()
for c in 0 1 2 3 4 5 6 7; do
  [ "$c" = 0 ] && want+=("$((40 + c)),48,255,255,255") || want+=("$((40 + c)),48,0,0,170")
  want+=("$((40 + c)),49,255,255,255")
done
eventually shown preview.ppm "${want[@]}" || fail "the window's preview does not show the edited glyph 0"
xdotool key x; sleep 0.3
xdotool key c Escape; sleep 0.5  # glyph 0 copied; the saved font left at once

# Glyph 0 (rows 80h, FFh, then blank) into B's glyph A: its top 8 rows, flipped
# left-right (01h, FFh, ...), shifted up (FFh, blank, ..., 01h). The grid cells
# (columns 30-37 from row 5, 16 lines each) show light grey blocks for set pixels.
xdotool key Down F4 g A Return v h w
grey=170,170,170 blue=0,0,170
want=()
for c in 0 1 2 3 4 5 6 7; do
  want+=("$((236 + c * 8)),72,$grey" "$((236 + c * 8)),88,$blue")
  [ "$c" = 7 ] && want+=("$((236 + c * 8)),184,$grey") || want+=("$((236 + c * 8)),184,$blue")
done
eventually shown pasted.ppm "${want[@]}" || fail "the pasted glyph, flipped and shifted, shows otherwise"
xdotool key u u u Escape F10
for _ in $(seq 100); do kill -0 "$PID" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$PID" 2>/dev/null; then
  fail "Esc after undoing everything asked, or F10 did not end the program"
  kill "$PID"
fi
wait "$PID"
rc=$?
[ "$rc" = 0 ] || fail "exit status $rc ($(cat run.log))"
cmp -s B.FNT <(head -c 2048 /dev/zero) || fail "B.FNT was written"
grep -qx "char-height: 16" end.txt || fail "the cells did not keep their height"
exit $((failures > 0))
INNER

run_in_xvfb 120 1400x900x24 ./inner.sh
rc=$?
[ "$rc" = 0 ] && echo "ok"
exit "$rc"
