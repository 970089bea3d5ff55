#!/usr/bin/env bash
# Sets up what is missing, builds, and runs the benchmarks; non-zero when a budget is missed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
# The benchmark depends on every program it starts, so this builds them too.
cmake --build --preset default --target kolvane_bench
exec build/default/bench/kolvane_bench "$@"
