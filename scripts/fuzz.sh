#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs each for a while
# (GLYF_FUZZ_SECONDS, 60 by default) from its seed corpus in tests/fuzz/corpus/<target>/,
# with the dictionary tests/fuzz/<target>.dict where there is one.
# New inputs go to build-fuzz/corpus/, crashes to build-fuzz/crashes/<target>/; the
# script prints each target's figures and fails when any target found a crash.
# Usage: scripts/fuzz.sh [target...]   (default: all five)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${GLYF_FUZZ_SECONDS:-60}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fontfile_fuzz converters_fuzz fontformats_fuzz dosnames_fuzz expandpath_fuzz)

bash scripts/setup.sh fuzz

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLYF_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}"
source scripts/sanitizer-env.sh

# Longest input per target: fonts up to 40 rows with a header; converter sources are
# made larger by repetition inside the target.
declare -A maxlen=([fontfile_fuzz]=10261 [converters_fuzz]=512 [fontformats_fuzz]=16384 [dosnames_fuzz]=1024
                   [expandpath_fuzz]=255)
# The targets work in scratch directories of their own and read their corpora by
# absolute path.
root=$(pwd)
export TMPDIR=$root/build-fuzz/tmp
rm -rf "$TMPDIR"
mkdir -p "$TMPDIR"
failed=0
printf '%-18s %10s %8s %8s %8s  %s\n' target runs exec/s cov corpus result
for t in "${targets[@]}"; do
  seeds=$root/tests/fuzz/corpus/${t%_fuzz}
  work=$root/build-fuzz/corpus/$t
  crashes=$root/build-fuzz/crashes/$t
  mkdir -p "$work" "$crashes"
  log=build-fuzz/$t.log
  dict=()
  [ -f "$root/tests/fuzz/${t%_fuzz}.dict" ] && dict=(-dict="$root/tests/fuzz/${t%_fuzz}.dict")
  rc=0
  "build-fuzz/tests/fuzz/$t" -max_total_time="$seconds" -max_len="${maxlen[$t]}" -timeout=20 \
    -rss_limit_mb=4096 -print_final_stats=1 "${dict[@]}" -artifact_prefix="$crashes/" "$work" "$seeds" >"$log" 2>&1 || rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  corpus=$(find "$work" -type f | wc -l)
  result=ok
  if [ "$rc" -ne 0 ]; then
    result="CRASH (see $log, inputs in $crashes)"
    failed=1
  fi
  printf '%-18s %10s %8s %8s %8s  %s\n' "$t" "${runs:-?}" "${speed:-?}" "${cov:-?}" "$corpus" "$result"
done
rm -rf "$TMPDIR"
exit "$failed"
