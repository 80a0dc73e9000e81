#!/bin/bash
# mkinitrd.sh OUT INIT PROG FILE...: an uncompressed initramfs with INIT as /init, PROG
# as /glyfdesk with the shared libraries ldd names, each FILE in / under its own name (a
# program with its libraries), and what an ncurses program needs on the Linux console
# (the terminfo entry for TERM=linux, the C.UTF-8 locale). From the project's shared VM
# recipe (recipes/vt, mkinitrd.sh).
set -euo pipefail
out=$1 init=$2 prog=$3
shift 3
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
chmod 755 "$root"
mkdir -p "$root/dev" "$root/proc" "$root/sys"
cp "$init" "$root/init"
cp "$prog" "$root/glyfdesk"
copy() { mkdir -p "$root$(dirname "$1")"; cp -a -L "$1" "$root$1"; }
for lib in $(ldd "$prog" | grep -o '/[^ ]*'); do copy "$lib"; done
terminfo=$(for t in /usr/share/terminfo/l/linux /lib/terminfo/l/linux; do [ -r "$t" ] && echo "$t" && break; done)
[ -n "$terminfo" ] || { echo "no terminfo entry for TERM=linux" >&2; exit 1; }
mkdir -p "$root/usr/share/terminfo/l"
cp -L "$terminfo" "$root/usr/share/terminfo/l/linux"
[ -d /usr/lib/locale/C.utf8 ] && copy /usr/lib/locale/C.utf8
for f in "$@"; do
  cp "$f" "$root/"
  # A program among the files takes its shared libraries along.
  if [ -x "$f" ] && ldd "$f" >/dev/null 2>&1; then
    for lib in $(ldd "$f" | grep -o '/[^ ]*'); do copy "$lib"; done
  fi
done
(cd "$root" && find . | cpio -o -H newc --quiet) > "$out"
