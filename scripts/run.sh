#!/usr/bin/env bash
# Builds the programs (not the tests) and starts GLYFDESK in the current directory.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/build.sh" programs
exec "$here/build/glyfdesk" "$@"
