#!/usr/bin/env bash
# Installs the build into a fresh prefix and runs the real-window test on the installed command,
# which must find the palette installed beside the program through its link on the path.
set -euo pipefail
build=$1
here=$(dirname "$0")
prefix=$(mktemp -d)
trap 'rm -rf --one-file-system "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
test -L "$prefix/bin/kolvane"
# The test ends what it starts; stopped, this script stops it and waits for that before the
# prefix goes.
python3 "$here/e2e_test.py" "$prefix/bin/kolvane" --installed --palette "$prefix/lib/kolvane/nes.pal" \
    --desktop-entry "$prefix/share/applications/org.kolvane.kolvane.desktop" &
test=$!
trap 'kill -TERM "$test" 2>/dev/null; wait "$test"; exit 143' TERM INT HUP
wait "$test"
