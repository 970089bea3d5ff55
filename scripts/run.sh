#!/usr/bin/env bash
# Sets up what building and running need, builds the program alone (no tests, no benchmarks) and
# starts it with the default palette beside it. Needs a desktop session (a display to open the
# window on).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh run
cmake --preset run >/dev/null
cmake --build --preset run --target kolvane
exec build/run/app/kolvane "$@"
