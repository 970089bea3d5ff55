#!/usr/bin/env bash
# Builds the Debian package kolvane_<version>_<arch>.deb with Debian's hardening flags, from
# scratch in FOLDER (build/package by default; removed first), and checks it with lintian:
# non-zero on any error or warning. The same commit gives the same bytes. Prints the package's
# path as the last line of standard output; everything else goes to standard error.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-build/package}
exec 3>&1 1>&2
scripts/setup.sh

# A folder that something is mounted under is never removed.
mkdir -p "$folder"
folder=$(realpath "$folder")
if awk -v f="$folder" '$2 == f || index($2, f "/") == 1 { found = 1 } END { exit !found }' \
    /proc/self/mounts; then
    echo "package.sh: something is mounted under $folder; not removing it" >&2
    exit 1
fi
rm -rf --one-file-system "$folder"

# Every time stamp the package holds is the last commit's, unless the caller fixed one.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export SOURCE_DATE_EPOCH
# Fortify, stack protector, read-only relocations and immediate binding, as Debian builds; the
# build folder's name is kept out of the program.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake --preset package -B "$folder" \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS) -ffile-prefix-map=$PWD=. -ffile-prefix-map=$folder=." \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$folder"
(cd "$folder" && cpack -G DEB >/dev/null)

version=$(sed -n 's/^project(Kolvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb="$folder/kolvane_${version}_$(dpkg --print-architecture).deb"
if [ ! -f "$deb" ]; then
    echo "package.sh: cpack made no $deb" >&2
    exit 1
fi
echo "== lintian $deb"
lintian --fail-on error,warning --info "$deb"
echo "$deb" >&3
