#!/usr/bin/env bash
# What a run maps: SDL (the window module), libpng and libcrypto only when that run
# uses them; zlib and libx86emu (the emulated PC's CPU) not for a run that packs no
# picture and starts no DOS program. The window module is found beside the program wherever the program is
# (the build tree, a copied install, through a symbolic link); without it a window
# run says so plainly and a run that only might show a window goes on headless.
set -u
: "${GLYFDESK_BIN:?GLYFDESK_BIN must name the glyfdesk program}"
module="$(dirname "$GLYFDESK_BIN")/glyfdesk-window.so"
[ -f "$module" ] || { echo "FAIL: no window module beside $GLYFDESK_BIN"; exit 1; }

# shellcheck source=SCRIPTDIR/lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1
unset GLYFDESK_DISPLAY GLYFDESK_KEYS GLYFDESK_DUMP DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER

# The libraries a headless run opens, as the dynamic loader reports them.
loaded() { LD_DEBUG=files GLYFDESK_DISPLAY=headless GLYFDESK_KEYS=F10 "$@" "$GLYFDESK_BIN" </dev/null 2>&1 >/dev/null | sed -n 's/.*file=\([^ ]*\).*/\1/p' | sort -u; }

# dump file | libraries that must be opened | libraries that must not
while read -r dump wanted unwanted; do
  libs=$(if [ "$dump" = - ]; then loaded env; else loaded env GLYFDESK_DUMP="$WORK/$dump"; fi)
  for lib in ${wanted//,/ }; do
    [ "$lib" = - ] || grep -q "^$lib" <<<"$libs" || fail "dump $dump: $lib not opened"
  done
  for lib in ${unwanted//,/ }; do
    grep -q "^$lib" <<<"$libs" && fail "dump $dump: $lib opened without need"
  done
  [ "$dump" = - ] || [ -s "$WORK/$dump" ] || fail "dump $dump: not written"
done <<'CASES'
- - libSDL2,libpng,libcrypto,glyfdesk-window,libx86emu,libz
screen.txt libcrypto libSDL2,libpng,glyfdesk-window,libx86emu,libz
screen.png libpng libSDL2,libcrypto,glyfdesk-window,libx86emu
CASES
grep -Eq '^font: [0-9a-f]{64}$' screen.txt || fail "the text dump has no font hash"

# A window on SDL's dummy display (no X needed), ended by SIGTERM with its dump.
# run_window NAME PROGRAM: the exit status must be 143 and the dump written.
run_window() {
  GLYFDESK_DISPLAY=window SDL_VIDEODRIVER=dummy GLYFDESK_DUMP="$WORK/$1.txt" "$2" >"$1.log" 2>&1 &
  local pid=$! rc
  # Up once the module is in and the program catches SIGTERM (bit 15 of the caught
  # signals; the shell that starts it catches SIGTERM too until it runs the program).
  for _ in $(seq 100); do
    mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
    grep -q glyfdesk-window "/proc/$pid/maps" 2>/dev/null && [ -n "$mask" ] && (((0x$mask >> 14) & 1)) && break
    sleep 0.1
  done
  grep -q libSDL2 "/proc/$pid/maps" 2>/dev/null || fail "$1: SDL not mapped in a window run ($(cat "$1.log"))"
  kill -TERM "$pid"
  wait "$pid"
  rc=$?
  [ "$rc" = 143 ] || fail "$1: expected exit 143, got $rc ($(cat "$1.log"))"
  grep -qx "exit: 143" "$1.txt" 2>/dev/null || fail "$1: no dump ($(cat "$1.log"))"
}
mkdir -p install/bin alone
cp "$GLYFDESK_BIN" "$module" install/bin/
ln -s "$WORK/install/bin/glyfdesk" linked
run_window build "$GLYFDESK_BIN"
run_window install "$WORK/install/bin/glyfdesk"
run_window link "$WORK/linked"

# The program without its module.
cp "$GLYFDESK_BIN" alone/
GLYFDESK_DISPLAY=window alone/glyfdesk >none.out 2>none.err </dev/null
rc=$?
[ "$rc" = 2 ] || fail "no module: expected exit 2, got $rc"
grep -q "window display is not available: .*glyfdesk-window.so" none.err || fail "no module: unclear message: $(cat none.err)"
DISPLAY=:99 GLYFDESK_KEYS=F10 alone/glyfdesk >fallback.out 2>fallback.err </dev/null
rc=$?
[ "$rc" = 0 ] || fail "no module, display named: expected the headless run to end with 0, got $rc ($(cat fallback.err))"
grep -q "window display is not available" fallback.err || fail "no module, display named: the missing module is not named"

[ "$failures" = 0 ] && echo "optional parts: all cases passed"
exit $((failures > 0))
