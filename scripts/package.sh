#!/usr/bin/env bash
# Builds the Debian package build/package/kolvane_<version>_<arch>.deb with Debian's hardening
# flags, and checks it with lintian: non-zero on any error or warning.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# Fortify, stack protector, read-only relocations and immediate binding, as Debian builds.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake --preset package \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build --preset package
(cd build/package && cpack -G DEB)
deb=$(ls build/package/kolvane_*.deb)
echo "== lintian $deb"
lintian --fail-on error,warning --info "$deb"
