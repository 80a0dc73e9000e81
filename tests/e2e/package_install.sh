#!/usr/bin/env bash
# The Debian package installs with dpkg -i and goes with dpkg -r: the installed
# glyfdesk runs a headless key script and opens its window module from
# /usr/lib/glyfdesk, glyfconv writes a PNG sheet (libpng, which is opened at run
# time), and man shows the pages.
#
# dpkg runs for real, as root, but in a mount namespace of its own whose /usr, /var
# and /etc are overlays on the machine's: it checks the dependencies against the
# machine's package database and runs its triggers as it would, while everything it
# writes is gone when the script ends. So the test never replaces or removes a
# glyfdesk the machine has installed, never waits for or holds the machine's dpkg
# lock (CI, other builds), and leaves nothing behind if it is killed half-way.
set -u
lib="$(cd "$(dirname "${BASH_SOURCE[0]}")/lib" && pwd)"
# shellcheck source=SCRIPTDIR/lib/common.sh
. "$lib/common.sh"
if [ -z "${GLYF_PACKAGE_NAMESPACE:-}" ]; then
  need_tools cpack dpkg dpkg-shlibdeps unshare man
  if grep -Eq '^GLYF_(SANITIZE|FUZZ):BOOL=ON' "$(dirname "${GLYFDESK_BIN:?}")/CMakeCache.txt"; then
    echo "SKIP: packages are made from the plain build, not a sanitizer build"
    exit 77
  fi
  if [ "$(id -u)" -ne 0 ] || ! unshare -m --propagation private true 2>/dev/null; then
    echo "SKIP: needs root and mount namespaces"
    exit 77
  fi
  GLYF_PACKAGE_NAMESPACE=1 exec unshare -m --propagation private bash "$0" "$@"
fi
: "${GLYFDESK_BIN:?GLYFDESK_BIN must name the glyfdesk program}"
BUILD=$(cd "$(dirname "$GLYFDESK_BIN")" && pwd)
WORK=$(mktemp -d)
trap 'cd / && umount /etc /var /usr 2>/dev/null; rm -rf "$WORK"' EXIT

for dir in usr var etc; do
  mkdir -p "$WORK/overlay/$dir/upper" "$WORK/overlay/$dir/work"
  if ! mount -t overlay overlay -o "lowerdir=/$dir,upperdir=$WORK/overlay/$dir/upper,workdir=$WORK/overlay/$dir/work" "/$dir"; then
    echo "SKIP: no overlay file system here"
    exit 77
  fi
done

(cd "$WORK" && cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/deb" > cpack.log 2>&1) ||
  { fail "cpack: $(tail -5 "$WORK/cpack.log")"; exit 1; }
deb=$(ls "$WORK"/deb/*.deb)
# A glyfdesk the machine has is taken away first (in the overlay only).
dpkg -r glyfdesk > /dev/null 2>&1
if ! DEBIAN_FRONTEND=noninteractive dpkg -i "$deb" > "$WORK/dpkg.log" 2>&1; then
  fail "dpkg -i: $(tail -5 "$WORK/dpkg.log")"
  exit 1
fi

for program in glyfdesk glyflist glyffit bytelist glyfpsf glyfconv glyffind; do
  [ "$(command -v "$program")" = "/usr/bin/$program" ] || fail "$program is not installed in /usr/bin"
  page=$(MANWIDTH=80 MANPAGER=cat man "$program" 2>/dev/null)
  grep -q "^NAME" <<<"$page" && grep -q "$program" <<<"$page" || fail "man $program shows no page"
done

mkdir "$WORK/run"
cd "$WORK/run" || exit 1
head -c 4096 /dev/zero > BLANK.FNT
rc=0
GLYFDESK_DISPLAY=headless GLYFDESK_KEYS="F3" GLYFDESK_DUMP=screen.txt timeout 20 glyfdesk > /dev/null 2>&1 || rc=$?
[ "$rc" = 124 ] || fail "the installed glyfdesk ended with $rc"
grep -q "BLANK.FNT" screen.txt 2>/dev/null || fail "the installed glyfdesk's viewer does not show BLANK.FNT"
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER GLYFDESK_DISPLAY=window timeout 20 glyfdesk >/dev/null 2>window.err </dev/null
grep -q "no graphical display" window.err || fail "the installed glyfdesk did not open its window module: $(cat window.err)"
glyfconv BLANK.FNT SHEET.PNG > conv.log || fail "the installed glyfconv failed: $(tr -d '\r' < conv.log)"
[ "$(head -c 4 SHEET.PNG | od -An -c | tr -d ' ')" = "211PNG" ] || fail "the installed glyfconv wrote no PNG"

cd "$WORK" || exit 1
dpkg -r glyfdesk > "$WORK/dpkg.log" 2>&1 || fail "dpkg -r: $(tail -5 "$WORK/dpkg.log")"
for path in /usr/bin/glyfdesk /usr/lib/glyfdesk /usr/share/man/man1/glyfdesk.1.gz /usr/share/doc/glyfdesk; do
  [ ! -e "$path" ] || fail "$path is still there after dpkg -r"
done

[ "$failures" -eq 0 ] || exit 1
echo "package_install: all passed"
