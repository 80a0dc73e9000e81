#!/usr/bin/env bash
# The editor's mouse over the picture in xterm as a VT340 (sixel) at its default 80 x
# 24 cells of 10 x 20 pixels, which hold the 720 x 400 picture though they are fewer
# than 80 x 25: xterm reports the mouse in pixels, so that each of a glyph's 128
# pixels is set by one click on it, and a drag along a row sets that row alone.
set -u
: "${GLYFDESK_BIN:?GLYFDESK_BIN must name the glyfdesk program}"
lib="$(cd "$(dirname "${BASH_SOURCE[0]}")/lib" && pwd)"
# shellcheck source=SCRIPTDIR/lib/common.sh
. "$lib/common.sh"
need_tools xvfb-run xterm xdotool import /usr/bin/compare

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

shot empty.png
cp empty.png start.png
xterm -ti vt340 -xrm 'XTerm*numColorRegisters: 256' -fn 10x20 -geometry +0+0 \
  -e sh -c "cd fonts && echo \$\$ > ../pid.txt && exec \"$GLYFDESK_BIN\" 2>../glyfdesk.err" &
xterm_pid=$!
WINDOW=$(xdotool search --sync --pid "$xterm_pid" 2>/dev/null | head -1)
[ -n "$WINDOW" ] || WINDOW=$(xdotool search --sync --class xterm | head -1)
settle start.png || fail "the main screen did not show"
read -r cols rows < <(stty -F "$(readlink "/proc/$(cat pid.txt)/fd/0")" size 2>/dev/null | awk '{ print $2, $1 }')
[ "$cols $rows" = "80 24" ] || fail "xterm has ${cols}x$rows cells, not its default 80x24"
# The list is "..", A.FNT. Keys go to the window under the pointer (no window manager).
xdotool mousemove --window "$WINDOW" 5 5 key Down F4 2>/dev/null
cp start.png editor.png
settle editor.png || fail "the editor did not show"
editor_mouse_case xterm "$WINDOW" 2 10 20 80 24 fonts/A.FNT
kill -TERM "$(cat pid.txt)"
wait "$xterm_pid"
[ -s glyfdesk.err ] && echo "glyfdesk said: $(cat glyfdesk.err)"
exit $((failures > 0))
INNER
cd "$WORK" || exit 1
run_in_xvfb 200 1000x700x24 ./inner.sh
rc=$?
[ "$rc" = 0 ] && echo "xterm: every pixel clicked, the row dragged"
exit "$rc"
