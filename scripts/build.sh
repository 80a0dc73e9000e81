#!/usr/bin/env bash
# Configures build/ and builds the targets named (default: everything there is, the
# tests only when GoogleTest is installed: scripts/setup.sh test).
# usage: scripts/build.sh [TARGET...]   (e.g. programs: the programs and the window)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=()
[ $# -eq 0 ] || targets=(--target "$@")
cmake --build build -j"$(nproc)" "${targets[@]}"
