# shellcheck shell=bash
# Sourced by the scripts that photograph a terminal on a virtual X display and hold
# the picture against GLYFDESK's PNG dump. The caller defines shot FILE (a screenshot)
# and fail MESSAGE.

# palette.png: the PC's 16 colours, for -remap. A terminal gives colours back within a
# few units, so both pictures are mapped to the palette before they are compared.
make_palette() {
  local c args=()
  for c in "#000000" "#0000AA" "#00AA00" "#00AAAA" "#AA0000" "#AA00AA" "#AA5500" "#AAAAAA" \
    "#555555" "#5555FF" "#55FF55" "#55FFFF" "#FF5555" "#FF55FF" "#FFFF55" "#FFFFFF"; do
    args+=(xc:"$c")
  done
  /usr/bin/convert "${args[@]}" +append palette.png
}

# settle FILE: waits until two screenshots a moment apart are the same and differ from
# FILE's picture (the screen before the keys), then keeps the last one in FILE.
settle() {
  local i
  cp "$1" before.png 2>/dev/null || : > before.png
  for i in $(seq 80); do
    sleep 0.25
    shot a.png
    sleep 0.25
    shot b.png
    if [ "$(/usr/bin/compare -metric AE a.png b.png null: 2>&1)" = 0 ] &&
      [ "$(/usr/bin/compare -metric AE a.png before.png null: 2>&1)" != 0 ]; then
      mv b.png "$1"
      return 0
    fi
  done
  return 1
}

# same_as_dump NAME SHOT DUMP CW CH BORDER: the 80 x 25 cells of CW x CH pixels that
# start BORDER pixels into SHOT hold the dump, centred, at the largest whole scale that
# fits; they are cut out, scaled down and compared with the dump pixel for pixel. Sets
# dw and dh (the dump's size), scale, and left and top (where it starts in the cells)
# for further checks; 1 when the cells are smaller than the adapter's or a pixel differs.
same_as_dump() {
  local name=$1 shot=$2 dump=$3 cw=$4 ch=$5 border=$6 diff
  read -r dw dh < <(/usr/bin/identify -format '%w %h' "$dump")
  scale=$((80 * cw / dw))
  [ $((25 * ch / dh)) -lt "$scale" ] && scale=$((25 * ch / dh))
  if [ "$scale" -lt 1 ]; then
    fail "$name: cells of ${cw}x$ch are smaller than the adapter's"
    return 1
  fi
  left=$(((80 * cw - dw * scale) / 2))
  top=$(((25 * ch - dh * scale) / 2))
  /usr/bin/convert "$shot" -crop "$((dw * scale))x$((dh * scale))+$((left + border))+$((top + border))" +repage \
    -sample "${dw}x${dh}!" +dither -remap palette.png -type truecolor "$name-seen.png"
  /usr/bin/convert "$dump" +dither -remap palette.png -type truecolor "$name-want.png"
  diff=$(/usr/bin/compare -metric AE "$name-seen.png" "$name-want.png" null: 2>&1)
  if [ "$diff" != 0 ]; then
    fail "$name: $diff pixels differ from the dump (cells ${cw}x$ch, scale $scale)"
    return 1
  fi
  echo "$name: ${dw}x$dh screen in cells of ${cw}x$ch at scale $scale: same as the dump"
}
