#!/usr/bin/env bash
# Builds everything with every warning an error (build/ci), then runs clang-tidy (the checks in
# .clang-tidy) over the project's own sources; non-zero on any warning or finding.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
command -v clang-tidy >/dev/null || { echo "lint.sh: clang-tidy is missing" >&2; exit 1; }
cmake --preset ci >/dev/null
cmake --build --preset ci
# The project's sources this build compiles (the Windows and fuzz ones build in trees of their
# own, so they are left out here).
python3 - <<'PY' | xargs -0 -P "$(nproc)" -n 4 clang-tidy -p build/ci --quiet
import json, os, subprocess, sys
built = {os.path.realpath(entry["file"]) for entry in json.load(open("build/ci/compile_commands.json"))}
tracked = subprocess.run(["git", "ls-files", "-z", "*.cpp"], capture_output=True, check=True).stdout
for name in tracked.decode().split("\0"):
    if name and os.path.realpath(name) in built:
        sys.stdout.write(name + "\0")
PY
echo "lint.sh: no warnings, no findings"
