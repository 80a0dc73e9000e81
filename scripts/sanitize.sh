#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs the whole test suite against those programs. Any report
# fails the test that met it; a test skipped for want of a tool fails the run
# (scripts/skipped.sh).
#
# GLYF_SANITIZE_SKIP: a ctest -E pattern of tests left out of this run. By default
# the end-to-end runs inside DOSBox and QEMU are left out: they spend minutes in the
# emulators, exercise our code no further than the plain run does, and would push CI
# past its limit on two cores. Set it empty to run everything.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLYF_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$(nproc)"
source scripts/sanitizer-env.sh
skip=${GLYF_SANITIZE_SKIP-'[Dd][Oo][Ss][Bb][Oo][Xx]|[Qq][Ee][Mm][Uu]'}
leave_out=()
[ -z "$skip" ] || leave_out=(-E "$skip")
status=0
ctest --test-dir build-asan --output-on-failure -j"$(nproc)" --output-log build-asan/ctest.log "${leave_out[@]}" || status=$?
if ! bash scripts/skipped.sh build-asan build-asan/ctest.log && [ "$status" -eq 0 ]; then status=1; fi
exit "$status"
