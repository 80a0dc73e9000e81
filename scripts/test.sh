#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test, then the same
# suite under the sanitizers. Ends by naming the tests that skipped, and fails when
# one skipped for want of a tool the test tier installs (scripts/skipped.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test
bash scripts/build.sh
status=0
ctest --test-dir build --output-on-failure -j"$(nproc)" --output-log build/ctest.log || status=$?
if [ "$status" -eq 0 ]; then bash scripts/sanitize.sh || status=$?; fi
if ! bash scripts/skipped.sh build build/ctest.log && [ "$status" -eq 0 ]; then status=1; fi
exit "$status"
