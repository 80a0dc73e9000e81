#!/usr/bin/env bash
# The short key soak (tests/soak/soak.sh): 3,000 keys with a fixed seed. Under the
# sanitizer run it drives the sanitizer build. bench/soak.sh runs the long one.
set -euo pipefail
: "${GLYFDESK_BIN:?GLYFDESK_BIN must name the glyfdesk program}"
exec bash "$(dirname "$0")/../soak/soak.sh" 3000 "${SOAK_SEED:-11}" 150
