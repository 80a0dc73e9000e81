#!/usr/bin/env bash
# A font written as BDF reaches X: bdftopcf and mkfontdir take it, an X server whose
# font path holds its folder lists it under its XLFD name, and xterm draws text in it
# whose screenshot shows the source font's own glyphs, pixel for pixel. Both ways of
# encoding: by Unicode (xterm in UTF-8) and by code page 437 codes (/O, xterm 8-bit).
set -u
lib="$(cd "$(dirname "${BASH_SOURCE[0]}")/lib" && pwd)"
# shellcheck source=SCRIPTDIR/lib/common.sh
. "$lib/common.sh"

need_tools bdftopcf mkfontdir xvfb-run Xvfb xterm xlsfonts xxd
# /usr/local/bin may hold a stand-in called convert: ImageMagick's own, by path.
if [ ! -x /usr/bin/convert ] || [ ! -x /usr/bin/import ]; then
  echo "SKIP: ImageMagick is not installed"
  exit 77
fi
: "${GLYFCONV_BIN:?GLYFCONV_BIN must name the glyfconv program}"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1

# A font no X server has: pseudo-random rows, except the full block (DBh) whose
# glyph is solid, so that it marks where the text starts.
awk 'BEGIN { x = 12345; for (i = 0; i < 4096; i++) {
  x = (x * 1103515245 + 12345) % 2147483648
  printf "%02x", (int(i / 16) == 219) ? 255 : int(x / 8388608) % 256 } }' | xxd -r -p > FONT.FNT

mkdir fonts
for variant in unicode codes; do
  option=()
  [ "$variant" = codes ] && option=(/O)
  if ! "$GLYFCONV_BIN" FONT.FNT "$variant.bdf" "${option[@]}" > "$variant.out"; then
    fail "$variant: glyfconv failed: $(tr -d '\r' < "$variant.out")"
    continue
  fi
  bdftopcf -o "fonts/$variant.pcf" "$variant.bdf" || fail "$variant: bdftopcf refused the font"
  grep '^FONT ' "$variant.bdf" | cut -d' ' -f2 > "$variant.name"
done
(cd fonts && mkfontdir .) || fail "mkfontdir failed"
[ "$failures" -eq 0 ] || exit 1

# White on the root and no window border, so that the first black pixel is the text's.
# Each case: the codes of the text (the block first), the locale, xterm's UTF-8 switch
# and what printf sends.
cat > cases.txt <<'CASES'
unicode 219,65,1,142,206,171,103,224 C.UTF-8 -u8 \342\226\210A\342\230\272\303\204\342\225\254\302\275g\316\261
codes 219,65,206,171,103,224,177 C +u8 \333A\316\253g\340\261
CASES

cat > inner.sh <<'INNER'
#!/usr/bin/env bash
set -u
xlsfonts > listed.txt
while read -r variant codes locale utf8 text; do
  LANG=$locale LC_ALL=$locale xterm "$utf8" -fn "$(cat "$variant.name")" -fg black -bg white -bw 0 \
    -geometry 20x2+0+0 -e sh -c "printf '$text'; sleep 30" &
  pid=$!
  # Until xterm has drawn something (up to 20 s on a loaded machine), and a moment more.
  for _ in $(seq 40); do
    sleep 0.5
    import -window root -crop 240x60+0+0 "$variant.png" 2>/dev/null &&
      [ "$(/usr/bin/convert "$variant.png" -format '%[fx:mean==1]' info:)" = 0 ] && break
  done
  sleep 1
  import -window root -crop 240x60+0+0 "$variant.png"
  kill "$pid"
  wait "$pid" 2>/dev/null
done < cases.txt
true
INNER
run_in_xvfb 240 320x120x24 ./inner.sh -wr -fp "built-ins,$WORK/fonts" > inner.log 2>&1 ||
  fail "the X session failed: $(cat inner.log)"

while read -r variant codes _; do
  name=$(cat "$variant.name")
  grep -qixF -- "$name" listed.txt || fail "$variant: the X server does not list $name"
  if [ ! -s "$variant.png" ]; then
    fail "$variant: no screenshot"
    continue
  fi
  # The glyphs of the text as rows of 0 and 1, one cell after the other.
  expected=""
  for code in ${codes//,/ }; do
    expected+=$(od -An -v -tu1 -j $((code * 16)) -N16 FONT.FNT |
      awk '{ for (i = 1; i <= NF; i++) { s = ""; for (b = 128; b >= 1; b /= 2) s = s (int($i / b) % 2); printf "%s", s } }')
  done
  # The screenshot as plain PBM (1 is black); the text starts at the top left corner
  # of the first black pixel, the solid block's.
  /usr/bin/convert "$variant.png" -threshold 50% -compress none pbm:- | awk -v want="$expected" -v cells="${codes//[^,]/}" '
    NR == 1 { next }
    NR == 2 { w = $1; next }
    { for (i = 1; i <= NF; i++) { pix[n % w, int(n / w)] = $i; n++ } }
    END {
      h = n / w; x0 = -1
      for (y = 0; y < h && x0 < 0; y++) for (x = 0; x < w; x++) if (pix[x, y] == 1) { x0 = x; y0 = y; break }
      if (x0 < 0) { print "no text on the screenshot"; exit 1 }
      got = ""
      for (c = 0; c <= length(cells); c++)
        for (y = 0; y < 16; y++) for (x = 0; x < 8; x++) got = got pix[x0 + 8 * c + x, y0 + y]
      if (got != want) {
        for (c = 0; c <= length(cells); c++) for (y = 0; y < 16; y++) {
          g = substr(got, c * 128 + y * 8 + 1, 8); e = substr(want, c * 128 + y * 8 + 1, 8)
          if (g != e) printf "cell %d row %d: drawn %s, font %s\n", c, y, g, e
        }
        exit 1
      }
    }' > "$variant.diff" || fail "$variant: xterm did not draw the font's glyphs: $(head -5 "$variant.diff")"
done < cases.txt

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "glyfconv_xterm: all passed"
