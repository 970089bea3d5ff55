#!/usr/bin/env bash
# Builds the Debian package build/default/kolvane_<version>_<arch>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target kolvane
(cd build/default && cpack -G DEB)
