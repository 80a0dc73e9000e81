#!/usr/bin/env bash
# glyfdesk on a real Linux virtual console, in a throw-away VM: QEMU (software
# emulation) boots Debian's kernel with an initramfs whose /init (tests/vt/consolecheck.c)
# runs glyfdesk on tty1 several times and reads the console's font and Unicode map
# back with the console's own ioctls; then loads glyfpsf's PSF fonts of code pages 866
# and 852 with kbd's setfont and reads back which glyph each character of the code page
# shows. One boot; about a minute under software emulation.
# Exit 0 pass, 1 fail, 77 skip (no VM can start here).
set -uo pipefail
: "${GLYFDESK_BIN:?GLYFDESK_BIN must name the glyfdesk program}"
: "${GLYFPSF_BIN:?GLYFPSF_BIN must name the glyfpsf program}"
root=$(cd "$(dirname "$0")/../.." && pwd)
vt="$root/tests/vt"
skip() { echo "SKIP: $*"; exit 77; }

# What the VM needs: QEMU and cpio (scripts/setup.sh test installs them), Debian's
# kernel once per build directory.
command -v qemu-system-x86_64 >/dev/null || skip "qemu-system-x86_64 is not installed (Debian package qemu-system-x86)"
command -v cpio >/dev/null || skip "cpio is not installed"
kernel=${VT_KERNEL:-$(dirname "$GLYFDESK_BIN")/vt-kernel/vmlinuz}
if [ ! -r "$kernel" ]; then
  bash "$vt/get-kernel.sh" "$(dirname "$kernel")" >/dev/null || skip "cannot fetch Debian's kernel package (linux-image-amd64)"
fi

setfont=$(command -v setfont) || skip "setfont is not installed (Debian package kbd)"
fonts=/usr/share/consolefonts

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gcc -static -O2 -o "$work/init" "$vt/consolecheck.c" || skip "cannot link a static C program (libc6-dev)"
# Code pages 866 and 852 as glyfpsf makes them for the console: a console font to a
# .FNT in the code page's order, and that back to PSF. Beside each, the character of
# every printable code as iconv knows it, where the console must show that code.
pages=()
for page in 866:CyrKoi-VGA16 852:Lat2-VGA16; do
  cp=${page%%:*} font=$fonts/${page#*:}.psf.gz
  [ -r "$font" ] || skip "no console font $font (Debian package kbd)"
  (cd "$work" && "$GLYFPSF_BIN" "$font" "cp$cp.fnt" "/CP:$cp" && "$GLYFPSF_BIN" "cp$cp.fnt" "cp$cp.psf" "/CP:$cp") \
    >"$work/glyfpsf.log" || { cat "$work/glyfpsf.log"; exit 1; }
  codes=$(seq 32 126; seq 128 255)
  printf '%b' "$(printf '\\0%03o' $codes)" | iconv -f "CP$cp" -t UTF-32BE | od -An -v -tx1 -w4 | tr -d ' ' |
    paste -d ' ' <(echo "$codes") - >"$work/cp$cp.map"
  pages+=("$work/cp$cp.fnt" "$work/cp$cp.psf" "$work/cp$cp.map")
done
bash "$vt/mkinitrd.sh" "$work/initrd.cpio" "$work/init" "$GLYFDESK_BIN" "$root/src/fontdata/builtin-8x16.bin" \
  "$setfont" "${pages[@]}" || exit 1

# TCG on purpose: /dev/kvm may exist yet hang (nested virtualisation). -vga std: the
# console needs a VGA to take fonts. The checker powers the VM off when done.
timeout 280 qemu-system-x86_64 -accel tcg -m 256 -vga std -nographic -no-reboot \
  -kernel "$kernel" -initrd "$work/initrd.cpio" -append 'console=ttyS0 panic=-1 quiet' \
  </dev/null 2>"$work/qemu.err" | tr -d '\r' >"$work/serial.log"
if ! grep -q "CONSOLECHECK start" "$work/serial.log"; then
  cat "$work/qemu.err"
  tail -20 "$work/serial.log"
  skip "the VM did not start"
fi
sed -n '/CONSOLECHECK start/,$p' "$work/serial.log"
grep -q "CONSOLECHECK RESULT: PASS" "$work/serial.log"
