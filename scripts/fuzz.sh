#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (FUZZ_SECONDS, 60 by
# default); non-zero when any target finds a fault.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
seconds=${FUZZ_SECONDS:-60}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
corpus=build/fuzz/corpus
for target in fuzz_hex fuzz_scan fuzz_page_view fuzz_palette; do
    mkdir -p "$corpus/$target"
    echo "== $target for ${seconds}s"
    build/fuzz/fuzz/$target -max_total_time="$seconds" -print_final_stats=1 "$corpus/$target" \
        2>&1 | grep -E '^stat::number_of_executed_units|ERROR|SUMMARY|Test unit written' || true
    test "${PIPESTATUS[0]}" -eq 0
done
