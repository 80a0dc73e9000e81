#!/usr/bin/env bash
# The long key soak: 100,000 keys (KEYS) with a seed (SEED, default the date's day
# number, printed so that a failure can be repeated) against the sanitizer build,
# which scripts/sanitize.sh makes in build-asan/. Prints the soak's figures.
# usage: bench/soak.sh [BUILD_DIR]   (default: build-asan)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-asan}
[ -x "$build/glyfdesk" ] || { echo "no program at $build/glyfdesk (run scripts/sanitize.sh first)" >&2; exit 1; }
source scripts/sanitizer-env.sh
seed=${SEED:-$(( $(date +%s) / 86400 ))}
echo "seed $seed"
GLYFDESK_BIN=$build/glyfdesk exec bash tests/soak/soak.sh "${KEYS:-100000}" "$seed" 500
