#!/bin/bash
# get-kernel.sh DESTDIR: Debian's current amd64 kernel image as DESTDIR/vmlinuz, unpacked
# from its package (downloaded with apt-get, not installed; about 71 MB, of which only
# vmlinuz, about 8 MB, is kept). From the project's shared VM recipe (recipes/vt).
set -euo pipefail
dest=$(mkdir -p "$1" && cd "$1" && pwd)
kernel_package() { apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/{print $2; exit}'; }
pkg=$(kernel_package)
# A machine whose package lists were never fetched knows no kernel package yet.
[ -n "$pkg" ] || { apt-get update -q >/dev/null && pkg=$(kernel_package); }
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
chmod 755 "$tmp"  # apt-get downloads as its own user
(cd "$tmp" && apt-get download "$pkg" >/dev/null)
dpkg-deb -x "$tmp"/*.deb "$tmp/x"
cp "$tmp"/x/boot/vmlinuz-* "$dest/vmlinuz.part"
mv "$dest/vmlinuz.part" "$dest/vmlinuz"
echo "$dest/vmlinuz"
