# shellcheck shell=bash
# Sourced by the scripts that run DOS programs in DOSBox headless. DOSBox's own exit
# status is always 0: results come back through files in the work folder.

# run_dos OUTPUT COMMAND...: runs the commands in DOSBox with the folder $work as C:
# (each followed by a check of its exit code, which an error notes in RESULT.TXT) and
# ends DOSBox; fails unless the commands wrote OUTPUT and every one ended well.
run_dos() {
  local output=$1 commands="" c
  shift
  rm -f "$output" RESULT.TXT
  for c in "$@"; do commands+="$c"$'\n'"if errorlevel 1 echo $c FAILED>>C:\\RESULT.TXT"$'\n'; done
  cat > dosbox.conf <<CONF
[sdl]
fullscreen=false
output=surface
[dosbox]
machine=svga_s3
memsize=16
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
mount c "$work"
c:
${commands}exit
CONF
  HOME="$work" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 dosbox -conf dosbox.conf \
    </dev/null >dosbox.log 2>&1 || { grep -v '^ALSA' dosbox.log; fail "dosbox did not end"; }
  [ -f "$output" ] || { grep -v '^ALSA' dosbox.log; fail "DOSBox ran no dump (is its dummy video driver there?)"; }
  if [ -s RESULT.TXT ]; then cat RESULT.TXT; fail "a DOS program ended with an error"; fi
  return 0
}
