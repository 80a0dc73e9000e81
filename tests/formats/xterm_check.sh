#!/usr/bin/env bash
# xterm draws text in a TrueType font installed as a user installs one (copied to
# ~/.local/share/fonts, fc-cache), named by its family at its native pixel size:
# the screenshot's cells must be the font's glyphs, pixel for pixel, black or white.
# usage: xterm_check.sh FONT FAMILY HEIGHT WIDTH GLYPHS CHARS
#   GLYPHS and CHARS as screen_check.py takes them; WIDTH 8 or 9 (the cell's pixels)
# ImageMagick by its path: /usr/local/bin may hold a stand-in called convert.
set -u
font=$1 family=$2 height=$3 width=$4 glyphs=$5 chars=$6
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
python=/usr/bin/python3
[ -x "$python" ] || python=python3
# The full block first, where the text starts; a letter, a face, an accented letter,
# line drawing (C4h joins into the ninth column), a fraction, a descender, Greek, a shade.
codes=(219 65 1 142 206 171 103 224 196 177)

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work/home
unset XDG_DATA_HOME XDG_CACHE_HOME XDG_CONFIG_HOME
mkdir -p "$HOME/.local/share/fonts"
cp "$font" "$HOME/.local/share/fonts/"
fc-cache -f "$HOME/.local/share/fonts" >/dev/null 2>&1
matched=$(fc-match -f '%{file}' "$family:pixelsize=$height")
if [ "$matched" != "$HOME/.local/share/fonts/$(basename "$font")" ]; then
  echo "fontconfig matches $family with $matched"
  exit 1
fi
"$python" "$here/screen_check.py" text "$chars" "${codes[@]}" > "$work/text"
# xterm makes its cells as wide as the ink of the narrowest ASCII characters unless
# told to take the advance, which 9-pixel cells need: their ninth column has no ink there.
options=()
[ "$width" = 9 ] && options=(-xrm 'XTerm*forcePackedFont: false')

# The server picks a free display itself and says which: no race with other tests.
Xvfb -displayfd 3 -screen 0 400x160x24 -nolisten tcp -wr 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "Xvfb did not start: $(cat "$work/xvfb.log")"
  exit 1
fi
export DISPLAY=:$(head -1 "$work/display")
LANG=C.UTF-8 LC_ALL=C.UTF-8 xterm "${options[@]}" -fa "$family:pixelsize=$height" -fg black -bg white -bw 0 \
  -geometry 20x2+0+0 -e sh -c 'cat "$1"; sleep 60' sh "$work/text" 2>"$work/xterm.log" &
pids+=($!)
# Until xterm has drawn something (up to 20 s on a loaded machine), and a moment more.
for _ in $(seq 40); do
  sleep 0.5
  /usr/bin/import -window root "$work/shot.png" 2>/dev/null &&
    [ "$(/usr/bin/convert "$work/shot.png" -format '%[fx:mean==1]' info:)" = 0 ] && break
done
sleep 1
/usr/bin/import -window root "$work/shot.png" || exit 1
/usr/bin/convert "$work/shot.png" -colorspace gray -depth 8 "pgm:$work/shot.pgm" || exit 1
"$python" "$here/screen_check.py" compare "$work/shot.pgm" "$glyphs" "$height" "$width" "${codes[@]}"
