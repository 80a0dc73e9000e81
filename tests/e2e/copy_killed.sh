#!/usr/bin/env bash
# A copy killed half-way leaves nothing under the name it was to have, and what it
# left beside it is swept when that folder is next listed, also when it is not the
# folder GLYFDESK started in. Also: a save of a read-only file says that it is read-only.
set -uo pipefail
: "${GLYFDESK_BIN:?}"
# shellcheck source=SCRIPTDIR/lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/SUB"
cd "$work" || exit 1

# The list: "..", BIG.FNT, SUB. The source grows until the copy is caught running
# (a sparse file: reading it costs no disk).
caught=
for megabytes in 64 256 1024; do
  rm -f BIG.FNT SUB/BIG.FNT SUB/.glyfsave-*
  truncate -s "${megabytes}M" BIG.FNT
  GLYFDESK_DISPLAY=headless GLYFDESK_KEYS="Down F5 SUB\\ Enter" "$GLYFDESK_BIN" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 4000); do
    if compgen -G "SUB/.glyfsave-*" >/dev/null; then
      kill -9 "$pid"
      caught=1
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.005
  done
  wait "$pid" 2>/dev/null
  pid=
  [ -n "$caught" ] && break
done
if [ -z "$caught" ]; then
  fail "the copy never showed a file on its way in SUB: $(ls -A SUB)"
else
  [ ! -e SUB/BIG.FNT ] || fail "a part of the copy stands under its name"
  compgen -G "SUB/.glyfsave-*" >/dev/null || fail "the killed copy left nothing to sweep"
  # The list in the start folder does not reach SUB; entering SUB lists it.
  GLYFDESK_DISPLAY=headless GLYFDESK_KEYS="Down Down Enter" timeout 20 "$GLYFDESK_BIN" >/dev/null 2>&1
  if compgen -G "SUB/.glyfsave-*" >/dev/null; then fail "the folder was listed and kept the killed copy's file"; fi
fi
rm -f BIG.FNT

# The editor's save of a read-only font.
head -c 4096 /dev/urandom > RO.FNT
chmod a-w RO.FNT
GLYFDESK_DISPLAY=headless GLYFDESK_KEYS="Space F2" GLYFDESK_DUMP="$work/dump.txt" timeout 20 "$GLYFDESK_BIN" RO.FNT /E \
  >/dev/null 2>&1
sed -n 11p "$work/dump.txt" | grep -q "Error writing file RO.FNT\." || fail "no error box for the read-only font"
sed -n 12p "$work/dump.txt" | grep -q "Read-only file\." || fail "the box does not say that the font is read-only"

[ "$failures" -eq 0 ] || exit 1
echo "a killed copy and a read-only save: all cases passed"
