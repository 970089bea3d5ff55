#!/usr/bin/env bash
# Builds everything with every warning an error (build/ci), then runs clang-tidy (the checks in
# .clang-tidy) over the project's own sources; non-zero on any warning or finding.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
command -v clang-tidy >/dev/null || { echo "lint.sh: clang-tidy is missing" >&2; exit 1; }
cmake --preset ci >/dev/null
cmake --build --preset ci
# The fuzz targets build with clang in a tree of their own, so they are left out here.
git ls-files -z '*.cpp' | grep -zv '^fuzz/' \
    | xargs -0 -P "$(nproc)" -n 4 clang-tidy -p build/ci --quiet
echo "lint.sh: no warnings, no findings"
