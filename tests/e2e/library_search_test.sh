#!/usr/bin/env bash
# The program never loads a library from the folder it is started in, as built and as installed:
# a library planted there under each name the program needs is passed over.
#
# Usage: library_search_test.sh BUILD_DIR PLANTED_LIBRARY EXPECTED_VERSION_LINE
set -euo pipefail
build=$1
planted=$2
expected=$3
work=$(mktemp -d)
trap 'rm -rf --one-file-system "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
mkdir "$work/cwd"
needed=$(readelf -d "$build/app/kolvane" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
for name in $needed; do
    cp "$planted" "$work/cwd/$name"
done
failures=0
for program in "$build/app/kolvane" "$work/prefix/bin/kolvane"; do
    status=0
    output=$(cd "$work/cwd" && "$program" --version 2>&1) || status=$?
    if [ "$status" -ne 0 ] || [ "$output" != "$expected" ]; then
        echo "FAIL: $program, started in a folder holding ${needed//$'\n'/ } (status $status): $output"
        failures=$((failures + 1))
    else
        echo "ok: $program passed over the libraries in the folder it was started in"
    fi
done
exit "$failures"
