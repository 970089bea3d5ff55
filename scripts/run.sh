#!/usr/bin/env bash
# Sets up what is missing, builds Kolvane and starts it with the default palette beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target kolvane
exec build/default/app/kolvane "$@"
