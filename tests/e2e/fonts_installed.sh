#!/usr/bin/env bash
# A font made for every modern program, installed as a user installs one: glyfconv
# writes it into ~/.local/share/fonts, fc-cache takes it in, and fontconfig then knows
# it by its family, monospaced, the bitmap-only one at its one pixel size; glyfconv
# reads the installed file back into the same glyphs. fontconfig matches the scalable
# ones by family; many systems' settings (Debian's 70-no-bitmaps) keep bitmap fonts
# out of matching, so the bitmap-only one is checked as fontconfig scans it.
set -euo pipefail
: "${GLYFDESK_BIN:?}"
# shellcheck source=SCRIPTDIR/lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
need_tools fc-cache fc-scan fc-match
glyfconv="$(dirname "$GLYFDESK_BIN")/glyfconv"
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap '[ -n "${GLYF_KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
export HOME=$work/home
unset XDG_DATA_HOME XDG_CACHE_HOME XDG_CONFIG_HOME
fonts=$HOME/.local/share/fonts
mkdir -p "$fonts"
cd "$work"
cp "$here/../../src/fontdata/builtin-8x16.bin" MYFONT.FNT

# file options... | family | fontconfig's pixel size ("" for a scalable font)
cases=(
  "MyFont.ttf||MyFont|"
  "Nine.ttf|/9 /NAME:Nine Dot|Nine Dot|"
  "Strike.otb|-name:My Strike|My Strike|16"
)
for c in "${cases[@]}"; do
  IFS='|' read -r file options family size <<<"$c"
  args=()
  # The options as a shell gives them: /NAME: and its family one word.
  case $options in
    "/9 /NAME:"*) args=(/9 "${options#/9 }") ;;
    ?*) args=("$options") ;;
  esac
  "$glyfconv" MYFONT.FNT "$fonts/$file" "${args[@]}" >"$file.said" 2>&1 && fc-cache >/dev/null 2>&1 ||
    { fail "$file: glyfconv or fc-cache failed: $(cat "$file.said")"; continue; }
  scanned=$(fc-scan --format '%{family}|%{spacing}|%{pixelsize}\n' "$fonts/$file")
  [ "$scanned" = "$family|100|$size" ] || fail "$file: fontconfig finds '$scanned', not '$family|100|$size'"
  if [ -z "$size" ]; then
    matched=$(fc-match --format '%{file}' "$family:spacing=mono")
    [ "$matched" = "$fonts/$file" ] || fail "$file: fontconfig matches $family with $matched"
  fi
  "$glyfconv" "$fonts/$file" back.fnt >/dev/null 2>&1 || { fail "$file: glyfconv does not read it back"; continue; }
  cmp -s back.fnt MYFONT.FNT || fail "$file: the glyphs read back are not the font's"
done

[ "$failures" = 0 ] || exit 1
echo "fonts installed: all passed"
