#!/usr/bin/env bash
# The text screen as the adapter draws it, against DOSBox's own capture: a program
# (tests/dos/charset.asm) writes every code in four colours with blinking off and the
# cursor hidden, and waits for a key. GLYFDESK runs it from its list on the emulated
# PC and writes its PNG dump while the program waits; DOSBox runs it too and captures
# its frame. Both must be equal pixel for pixel, colour by colour: on a VGA 720x400
# with nine-dot cells and the line-drawing codes joined, with the adapter's font and
# with fonts of 8, 14 and 16 rows loaded; on an EGA 640x350 (dark backgrounds only:
# DOSBox's EGA keeps blinking on).
set -u
# shellcheck source=SCRIPTDIR/lib/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
: "${GLYFDESK_BIN:?}"
: "${TEST_SOURCE_DIR:?}"
need_tools dosbox nasm xvfb-run xdotool python3 /usr/bin/convert /usr/bin/identify
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# Fonts unlike the adapter's own: glyph g, row r holds (g * 7 + r * 13 + seed) & 255,
# so that the last dot of the line-drawing codes is set in some rows and not in others.
make_font() {  # file height seed
  python3 - "$@" <<'PY'
import sys
name, height, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
open(name, "wb").write(bytes((g * 7 + r * 13 + seed) & 255 for g in range(256) for r in range(height)))
PY
}

# DOSBox's frame while the program waits: its own capture (Ctrl+F5), without scaling.
cat > "$WORK/dosbox.sh" <<'INNER'
#!/usr/bin/env bash
# dosbox.sh FOLDER:MACHINE...: CHARSET.COM in each FOLDER run by DOSBox, its frame in
# FOLDER/cap. One X display for all.
set -u
for job; do
  dir=${job%%:*}
  cat > "$dir/dosbox.conf" <<CONF
[sdl]
fullscreen=false
output=surface
autolock=false
[dosbox]
machine=${job##*:}
memsize=16
captures=$dir/cap
[render]
frameskip=0
aspect=false
scaler=none
[cpu]
core=normal
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
mididevice=none
[serial]
serial1=disabled
serial2=disabled
[autoexec]
@echo off
mount c "$dir"
c:
CHARSET
exit
CONF
  mkdir -p "$dir/cap"
  HOME=$dir SDL_AUDIODRIVER=dummy timeout 60 dosbox -conf "$dir/dosbox.conf" >"$dir/dosbox.log" 2>&1 &
  pid=$!
  # The title names the program once it runs; it waits for its key at once.
  window=
  for _ in $(seq 400); do
    window=$(xdotool search --name CHARSET 2>/dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.05
  done
  sleep 0.5
  # A busy machine may miss a key: asked again until the capture is there.
  for _ in $(seq 20); do
    xdotool mousemove 10 10 key --window "$window" ctrl+F5 2>/dev/null
    for _ in $(seq 20); do
      ls "$dir"/cap/*.png >/dev/null 2>&1 && break 2
      sleep 0.1
    done
  done
  sleep 0.2
  kill "$pid" 2>/dev/null
  wait
done
INNER

# case NAME ADAPTER MACHINE HEIGHT(0: the adapter's font) [NASM-OPTION...]: the
# program built in WORK/NAME, and GLYFDESK's dump of it in WORK/NAME.png.
jobs=()
names=()
case_of() {
  local name=$1 adapter=$2 machine=$3 height=$4 rc
  local dir="$WORK/$name"
  shift 4
  mkdir -p "$dir"
  if [ "$height" != 0 ]; then
    make_font "$dir/FONT.FNT" "$height" "$((height * 5))"
    set -- "$@" -DHEIGHT="$height"
  fi
  (cd "$dir" && nasm -f bin "$@" -o CHARSET.COM "$TEST_SOURCE_DIR/dos/charset.asm") || { fail "$name: nasm"; return; }
  rm -f "$dir/FONT.FNT"
  rc=$(cd "$dir" && GLYFDESK_DOS=pc GLYFDESK_ADAPTER=$adapter run_headless 60 "Down Enter" "$WORK/$name.png")
  [ "$rc" = 124 ] || { fail "$name: glyfdesk exit status $rc, not the key script's end"; return; }
  jobs+=("$dir:$machine")
  names+=("$name")
}

case_of vga-own vga vgaonly 0
case_of vga-8 vga vgaonly 8
case_of vga-14 vga vgaonly 14
case_of vga-16 vga vgaonly 16
case_of ega-14 ega ega 14 -DDARK

chmod +x "$WORK/dosbox.sh"
timeout 240 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$WORK/dosbox.sh" "${jobs[@]}" >/dev/null 2>&1
for name in "${names[@]}"; do
  shot=$(ls "$WORK/$name"/cap/*.png 2>/dev/null | head -1)
  if [ -z "$shot" ]; then
    fail "$name: DOSBox captured nothing"
    continue
  fi
  said=$(python3 "$E2E_LIB/palette_compare.py" "$WORK/$name.png" "$shot") || fail "$name: GLYFDESK and DOSBox differ: $said"
done

[ "$failures" = 0 ] || exit 1
echo "the text screen as DOSBox draws it: all cases passed"
