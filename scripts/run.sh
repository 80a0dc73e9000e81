#!/usr/bin/env bash
# Builds GLYFDESK and starts it in the current directory.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/build.sh"
exec "$here/build/glyfdesk" "$@"
