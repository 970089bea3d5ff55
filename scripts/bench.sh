#!/usr/bin/env bash
# Sets up what is missing, builds, and runs the benchmarks; non-zero when a budget is missed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target kolvane_bench kolvane kolvane_empty_window
exec build/default/bench/kolvane_bench "$@"
