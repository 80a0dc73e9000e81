#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
set -euo pipefail
packages=(g++ cmake ninja-build pkg-config libncurses-dev libsdl2-dev libpng-dev libssl-dev
          libgtest-dev tmux xxd xvfb xauth xdotool)
packages+=(qemu-system-x86 cpio)  # the throw-away VM of the Linux console test
packages+=(zlib1g-dev kbd console-setup-linux)  # GLYFPSF and the console fonts its tests read
packages+=(dosbox nasm fp-compiler)  # the font loader run in DOSBox, its dump program, FONTLOAD.PAS
packages+=(valgrind time)  # the benchmarks in bench/
# tools/fuzz.sh alone also needs clang with its sanitizer and libFuzzer runtimes.
[ "${1:-}" = fuzz ] && packages+=(clang libclang-rt-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
