#!/usr/bin/env bash
# After a ctest run: names the tests it skipped, each with its reason, and fails when
# one skipped for want of a tool. CTest counts a skip as passed, and every tool the
# tests use comes with the test tier of scripts/setup.sh, so such a skip means the
# tier lacks it. A test that cannot run for want of a tool says so in one wording,
# "... is not installed" (GTEST_SKIP, or the "SKIP:" line of an end-to-end script);
# other skips (no root, a sanitizer build) are only named.
# usage: scripts/skipped.sh BUILD_DIR CTEST_OUTPUT_LOG   (ctest --output-log)
set -euo pipefail
build=$1
console=$2
details="$build/Testing/Temporary/LastTest.log"

# CTest lists them at the end: "  345 - GlyfList.NasmAssemblesTheListing (Skipped)".
mapfile -t names < <(sed -n 's/^[[:space:]]*[0-9][0-9]* - \(.*\) (Skipped)$/\1/p' "$console")
if [ ${#names[@]} -eq 0 ]; then
  echo "Skipped: none in $build"
  exit 0
fi

# A test's output as LastTest.log keeps it, between its start and "<end of output>".
output_of() {
  awk -v start="\"$1\" start time:" '
    index($0, start) == 1 { inside = 1; next }
    inside && $0 == "<end of output>" { exit }
    inside && $0 != "Output:" && $0 !~ /^-+$/ { print }
  ' "$details"
}

# The reason: a script's "SKIP:" line, or the message under GoogleTest's "...: Skipped".
reason_of() {
  awk '
    /^SKIP: / { sub(/^SKIP: /, ""); print; exit }
    skipped { print; exit }
    /: Skipped$/ { skipped = 1 }
  '
}

echo "Skipped: ${#names[@]} in $build"
missing=0
for name in "${names[@]}"; do
  output=$(output_of "$name")
  echo "  $name: $(reason_of <<<"$output")"
  if grep -q "is not installed" <<<"$output"; then missing=1; fi
done
if [ "$missing" -ne 0 ]; then
  echo "A tool the test tier installs is missing (bash scripts/setup.sh test)." >&2
  exit 1
fi
