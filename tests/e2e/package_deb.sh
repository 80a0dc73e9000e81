#!/usr/bin/env bash
# Installing: cmake --install puts the programs, the modules (in lib/glyfdesk), the
# man pages and the README under the prefix, and the installed glyfdesk runs from
# there and finds its modules; CPack makes a Debian package of the same files that
# declares what the programs need (DOSBox, the print spooler and libsixel only
# recommended), and lintian finds no error in it and no warning about the modules.
set -u
lib="$(cd "$(dirname "${BASH_SOURCE[0]}")/lib" && pwd)"
# shellcheck source=SCRIPTDIR/lib/common.sh
. "$lib/common.sh"
need_tools cpack dpkg-deb dpkg-shlibdeps lintian
: "${GLYFDESK_BIN:?GLYFDESK_BIN must name the glyfdesk program}"
BUILD=$(cd "$(dirname "$GLYFDESK_BIN")" && pwd)
if grep -Eq '^GLYF_(SANITIZE|FUZZ):BOOL=ON' "$BUILD/CMakeCache.txt"; then
  echo "SKIP: packages are made from the plain build, not a sanitizer build"
  exit 77
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

programs="glyfdesk glyflist glyffit bytelist glyfpsf glyfconv glyffind"
expected=$(
  for p in $programs; do echo "bin/$p" "share/man/man1/$p.1.gz"; done | tr ' ' '\n'
  echo lib/glyfdesk/glyfdesk-window.so
  echo lib/glyfdesk/glyfdesk-sixel.so
  echo share/doc/glyfdesk/README.md
  echo share/doc/glyfdesk/copyright
  echo share/doc/glyfdesk/changelog.gz
  for picture in "$BUILD"/../docs/*.png; do echo "share/doc/glyfdesk/docs/$(basename "$picture")"; done
)

cmake --install "$BUILD" --prefix "$WORK/prefix" > "$WORK/install.log" 2>&1 || fail "cmake --install: $(cat "$WORK/install.log")"
installed=$(cd "$WORK/prefix" && find . -type f | sed 's|^\./||' | sort)
[ "$installed" = "$(sort <<<"$expected")" ] ||
  fail "cmake --install gave other files: $(diff <(sort <<<"$expected") - <<<"$installed" | grep '^[<>]' | head)"
for p in $programs; do
  [ -x "$WORK/prefix/bin/$p" ] || fail "bin/$p is not executable"
  zcat "$WORK/prefix/share/man/man1/$p.1.gz" 2>/dev/null | cmp -s - "$BUILD/../docs/man/$p.1" ||
    fail "the installed man page of $p is not its source"
done
mkdir "$WORK/run" && printf 'font' > "$WORK/run/HELLO.FNT"
# One key, then the script is used up: status 124, the main screen in the dump.
rc=0
(cd "$WORK/run" && GLYFDESK_DISPLAY=headless GLYFDESK_KEYS=Down GLYFDESK_DUMP=screen.txt timeout 20 \
  "$WORK/prefix/bin/glyfdesk" >/dev/null 2>&1) || rc=$?
[ "$rc" = 124 ] || fail "the installed glyfdesk ended with $rc"
grep -q "HELLO.FNT" "$WORK/run/screen.txt" 2>/dev/null || fail "the installed glyfdesk did not list its folder"
# The window module comes from lib/glyfdesk: it is opened, and finds no display.
(cd "$WORK/run" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER GLYFDESK_DISPLAY=window timeout 20 \
  "$WORK/prefix/bin/glyfdesk" >/dev/null 2>"$WORK/window.err" </dev/null)
grep -q "no graphical display" "$WORK/window.err" ||
  fail "the installed glyfdesk did not open its window module: $(cat "$WORK/window.err")"

if ! (cd "$WORK" && cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/deb" > cpack.log 2>&1); then
  fail "cpack: $(tail -5 "$WORK/cpack.log")"
else
  deb=$(ls "$WORK"/deb/*.deb)
  contents=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\/usr\//, "", $6); print $6 }' | sort)
  [ "$contents" = "$(sort <<<"$expected")" ] ||
    fail "the package holds other files: $(diff <(sort <<<"$expected") - <<<"$contents" | grep '^[<>]' | head)"
  depends=$(dpkg-deb -f "$deb" Depends)
  for needed in libncursesw6 libsdl2 libpng zlib1g libssl; do
    grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
  done
  for optional in dosbox cups-client libsixel; do
    grep -q "$optional" <<<"$depends" && fail "Depends holds $optional, which is only recommended"
    grep -q "$optional" <<<"$(dpkg-deb -f "$deb" Recommends)" || fail "Recommends lacks $optional"
  done
  lintian --fail-on error "$deb" > "$WORK/lintian.log" 2>&1 ||
    fail "lintian: $(grep '^E:' "$WORK/lintian.log" | head)"
  grep '^[EW]:' "$WORK/lintian.log"
  grep -q '^W:.*glyfdesk-[a-z]*\.so' "$WORK/lintian.log" && fail "lintian warns about the modules"
fi

[ "$failures" -eq 0 ] || exit 1
echo "package_deb: all passed"
