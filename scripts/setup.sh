#!/usr/bin/env bash
# Installs the Debian packages a tier needs, when they are missing:
#   build  the compiler and the libraries: enough to build and run the programs
#   test   build, and what the tests run: GoogleTest, tmux, a virtual X display,
#          DOSBox, nasm, Free Pascal, QEMU, the console fonts, xterm, kitty,
#          ImageMagick, the X font tools, lintian and man, and the font tools that
#          check the TrueType files (FreeType and fontTools for Python, FontForge,
#          fontconfig)
#   bench  build, and what the benchmarks measure with: valgrind, GNU time, tmux, xxd
#   fuzz   build, and clang with its sanitizer and libFuzzer runtimes (scripts/fuzz.sh)
# usage: scripts/setup.sh [TIER...]   (default: build)
set -euo pipefail
build=(g++ cmake ninja-build pkg-config libncurses-dev libsdl2-dev libpng-dev libssl-dev zlib1g-dev libsixel-dev)
build+=(libx86emu-dev)                         # the emulated PC's x86 CPU, which runs DOS programs
test=(libgtest-dev tmux xxd xvfb xauth xdotool)
test+=(python3)                               # the harnesses that play a terminal or make test data
test+=(qemu-system-x86 cpio)                  # the throw-away VM of the Linux console test
test+=(kbd console-setup-linux)               # the console fonts GLYFPSF's tests read
test+=(dosbox nasm fp-compiler)               # the font loader run in DOSBox, its dump program, FONTLOAD.PAS
test+=(xterm xfonts-base xfonts-utils x11-utils x11-apps imagemagick fonts-dejavu-core)  # xterm's sixel and X fonts from BDF
test+=(pcf2bdf)                               # X fonts as BDF text, written back
test+=(kitty libgl1-mesa-dri)                 # the kitty graphics protocol, drawn with Mesa's software OpenGL
test+=(lintian man-db dpkg-dev)               # the man pages and the Debian package
test+=(python3-freetype python3-fonttools fontforge-nox fontconfig)  # TrueType files drawn, read, validated, installed
bench=(valgrind time tmux xxd strace python3)
fuzz=(clang libclang-rt-dev libgtest-dev)  # the font file target links the test support

tiers=("$@")
[ ${#tiers[@]} -gt 0 ] || tiers=(build)
packages=("${build[@]}")
for tier in "${tiers[@]}"; do
  case $tier in
    build) ;;
    test) packages+=("${test[@]}") ;;
    bench) packages+=("${bench[@]}") ;;
    fuzz) packages+=("${fuzz[@]}") ;;
    *) echo "usage: scripts/setup.sh [build|test|bench|fuzz]..." >&2; exit 2 ;;
  esac
done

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
