#!/usr/bin/env bash
# Every program has its man page, which man reads without a warning and shows with
# the program's name and synopsis.
set -u
if ! command -v man >/dev/null 2>&1; then
  echo "SKIP: man (man-db) is not installed"
  exit 77
fi
pages="$(dirname "${BASH_SOURCE[0]}")/../../docs/man"
failures=0
for program in glyfdesk glyflist glyffit bytelist glyfpsf glyfconv glyffind; do
  page="$pages/$program.1"
  if [ ! -f "$page" ]; then
    echo "FAIL: no man page for $program"
    failures=$((failures + 1))
    continue
  fi
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "FAIL: $program.1: $warnings"
    failures=$((failures + 1))
  fi
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat man -l "$page" 2>/dev/null)
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS"; do
    if ! grep -qx "$section" <<<"$text"; then
      echo "FAIL: $program.1 has no $section section"
      failures=$((failures + 1))
    fi
  done
  grep -q "^       $program " <<<"$text" || { echo "FAIL: $program.1 does not name $program"; failures=$((failures + 1)); }
done
[ "$failures" -eq 0 ] || exit 1
echo "man_pages: all passed"
