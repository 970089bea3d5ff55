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
for target in fuzz_hex fuzz_scan fuzz_page_view fuzz_palette fuzz_session; do
    mkdir -p "$corpus/$target"
    echo "== $target for ${seconds}s"
    rc=0
    build/fuzz/fuzz/$target -max_total_time="$seconds" -print_final_stats=1 "$corpus/$target" \
        > "build/fuzz/$target.log" 2>&1 || rc=$?
    # Executions, their rate, and the coverage reached (the DONE line's cov and ft).
    grep -E '^stat::number_of_executed_units|^stat::average_exec_per_sec|DONE|ERROR|SUMMARY|Test unit written' \
        "build/fuzz/$target.log" || true
    if [ "$rc" -ne 0 ]; then
        tail -n 40 "build/fuzz/$target.log"
        exit "$rc"
    fi
done
