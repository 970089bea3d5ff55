#!/usr/bin/env bash
# Builds Kolvane for Windows x86-64 on Debian 12 and tests it under Wine:
#   1. installs what it needs with apt (the MinGW-w64 compilers, Wine, NSIS, Xvfb, ...) and a
#      deb-src source beside the machine's Debian one;
#   2. fetches Debian's qt6-base, highway and googletest source packages and builds them for
#      Windows once, into $KOLVANE_WINDOWS_CACHE (by default /var/cache/kolvane-windows), in a
#      folder keyed by their versions, the options below and the compiler's version;
#   3. builds Kolvane in build/windows with cmake/mingw-w64-x86_64.cmake, runs its tests under
#      Wine (ctest), and makes build/windows/package/kolvane-VERSION-windows-x64.zip and
#      kolvane-VERSION-windows-x64-setup.exe;
#   4. runs the real-window checks under Wine on Xvfb, on the unzipped program and on the
#      installed one.
#
#   scripts/windows.sh          all of it
#   scripts/windows.sh deps     steps 1 and 2 only
#
# Needs root for apt when something is missing. Prints how long each stage took.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-all}
case "$mode" in
all | deps) ;;
*)
    echo "usage: windows.sh [deps]" >&2
    exit 2
    ;;
esac

# Whatever this run starts under Wine uses prefixes of its own in a temporary folder, which is
# removed with everything in it on every way out, after their wineservers have ended.
run=$(mktemp -d /tmp/kolvane-windows.XXXXXX)
# Reachable by the unprivileged user that Wine runs the tests as.
chmod 755 "$run"
. "$here/tests/windows/wine_env.sh"
export WINEPREFIX=$run/build-wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
    set +e
    wine_env_stop
    WINEPREFIX=$run/build-wine wineserver -k 2>/dev/null
    remove_folder "$run"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

began=$SECONDS
stage() {
    echo "== [$((SECONDS - began)) s] $*"
}

packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    mingw-w64-x86-64-dev cmake ninja-build dpkg-dev python3 qt6-base-dev qt6-base-dev-tools
    wine wine64 nsis zip unzip xvfb xdotool x11-apps fonts-liberation2 fonts-dejavu-core
    util-linux python3-fonttools
)

# --- 1. Packages -------------------------------------------------------------------------------
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "windows.sh: needs these Debian packages: ${missing[*]}; run it as root, or" \
            "apt-get install them" >&2
        exit 1
    fi
    stage "installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" \
        >/dev/null
fi

# A deb-src source with the same mirror, suites and keyring as the machine's Debian deb source.
cache=${KOLVANE_WINDOWS_CACHE:-/var/cache/kolvane-windows}
has_deb_src() {
    grep -rqsE '^(Types:.*\bdeb-src\b|deb-src[[:space:]])' /etc/apt/sources.list \
        /etc/apt/sources.list.d/
}
fetched_before() {
    ls "$cache"/src/qt6-base_*.dsc "$cache"/src/highway_*.dsc "$cache"/src/googletest_*.dsc \
        >/dev/null 2>&1
}
if ! has_deb_src && { [ "$(id -u)" -eq 0 ] || ! fetched_before; }; then
    src=$(python3 "$here/scripts/bookworm_source.py" deb-src) || src=""
    if [ -z "$src" ]; then
        echo "windows.sh: this machine's apt sources name no Debian bookworm mirror" >&2
        exit 1
    fi
    if [ "$(id -u)" -ne 0 ]; then
        echo "windows.sh: needs a deb-src source for Debian's source packages; run it as root" >&2
        exit 1
    fi
    case "$src" in
    Types:*) printf '%s\n' "$src" >/etc/apt/sources.list.d/kolvane-deb-src.sources ;;
    *) printf '%s\n' "$src" >/etc/apt/sources.list.d/kolvane-deb-src.list ;;
    esac
    stage "added a deb-src source"
    apt-get update -qq
fi

# --- 2. Qt, Highway and GoogleTest for Windows, built once -------------------------------------
mkdir -p "$cache/src"
exec 9>"$cache/lock"
flock 9
# Without a deb-src source (as a user other than root), the sources fetched before are used.
if has_deb_src; then
    (cd "$cache/src" && apt-get source --download-only -qq qt6-base highway googletest >/dev/null)
fi
toolchain=$here/cmake/mingw-w64-x86_64.cmake
jobs=$(nproc)

qt_options=(
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DQT_HOST_PATH=/usr
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_icu=OFF -DFEATURE_zstd=OFF
    -DFEATURE_vulkan=OFF -DINPUT_opengl=no -DFEATURE_tabletevent=OFF -DFEATURE_jpeg=OFF
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_freetype=OFF
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
)
common_options=(-DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF)
hwy_options=(-DHWY_ENABLE_TESTS=OFF -DHWY_ENABLE_EXAMPLES=OFF -DHWY_ENABLE_CONTRIB=OFF
    -DHWY_SYSTEM_GTEST=OFF)
gtest_options=(-DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF)

# The newest version fetched of a source package: its .dsc file.
dsc_of() {
    ls "$cache"/src/"$1"_*.dsc | sort -V | tail -n 1
}
key=$( {
    cat "$(dsc_of googletest)" "$(dsc_of highway)" "$(dsc_of qt6-base)"
    printf '%s\n' "${qt_options[@]}" "${common_options[@]}" "${hwy_options[@]}" \
        "${gtest_options[@]}"
    cat "$toolchain"
    x86_64-w64-mingw32-g++-posix --version
    dpkg-query -W -f='${Version}\n' mingw-w64-x86-64-dev qt6-base-dev-tools
} | sha256sum | cut -c1-16)
prefix=$cache/$key/prefix

# Unpacks a Debian source package (with Debian's patches applied) into a fresh folder.
unpack() {
    local name=$1 dest=$2
    remove_folder "$dest"
    dpkg-source --no-check -x "$(dsc_of "$name")" "$dest" >/dev/null
}

if [ ! -e "$cache/$key/done" ]; then
    work=$cache/$key/work
    remove_folder "$cache/$key"
    mkdir -p "$work"
    log=$cache/$key/build.log
    stage "building Qt, Highway and GoogleTest for Windows into $cache/$key (log: $log)"
    build_one() {
        local name=$1
        shift
        unpack "$name" "$work/$name"
        cmake -S "$work/$name" -B "$work/$name-build" -G Ninja \
            -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKOLVANE_WINDOWS_PREFIX="$prefix" \
            -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >>"$log" 2>&1
        cmake --build "$work/$name-build" -j "$jobs" >>"$log" 2>&1
        cmake --install "$work/$name-build" >>"$log" 2>&1
    }
    if ! (build_one googletest "${common_options[@]}" "${gtest_options[@]}" &&
        build_one highway "${common_options[@]}" "${hwy_options[@]}" &&
        build_one qt6-base "${qt_options[@]}"); then
        tail -n 40 "$log"
        echo "windows.sh: building the Windows libraries failed; see $log" >&2
        exit 1
    fi
    remove_folder "$work"
    touch "$cache/$key/done"
    stage "Windows libraries built"
else
    stage "Windows libraries from the cache: $cache/$key"
fi
flock -u 9
[ "$mode" = deps ] && exit 0

# --- 3. Kolvane for Windows, its tests under Wine, the zip and the installer -------------------
build=$here/build/windows
stage "building Kolvane for Windows in $build"
# -Wno-restrict: GCC 12 warns falsely on std::string concatenation at -O3 (GCC bug 105329).
# Fresh each time, so that a newly built set of libraries is found, never the one cached before.
cmake --fresh -S "$here" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DKOLVANE_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
    -DKOLVANE_BUILD_BENCHMARKS=OFF -DCMAKE_CXX_FLAGS=-Wno-restrict \
    -DCMAKE_AUTORCC_OPTIONS=--no-zstd \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$here/tests/windows/wine.sh" >/dev/null
cmake --build "$build" -j "$jobs"

mingw_runtime=(
    "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)"
    "$(x86_64-w64-mingw32-g++-posix -print-file-name=libgcc_s_seh-1.dll)"
    /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll
)

stage "running the tests under Wine"
wine_env_start "$run/ctest" offscreen
# The Qt and MinGW libraries, from where they were built and installed.
WINEPATH="$(winepath_of "$prefix/bin");$(winepath_of "$(dirname "${mingw_runtime[0]}")")"
WINEPATH+=";$(winepath_of /usr/x86_64-w64-mingw32/lib)"
export WINEPATH
# A Wine program now and then ends before its first line when many start at once (seen here:
# no output, 0.03 s); such a test gets one more run. A test that fails in earnest fails twice.
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300 --no-tests=error \
    --repeat until-pass:2
wine_env_stop
unset WINEPATH

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
package=$build/package
stage "making the zip and the installer in $package"
remove_folder "$package"
folder=$package/Kolvane
mkdir -p "$folder/platforms" "$folder/styles"
x86_64-w64-mingw32-strip -o "$folder/kolvane.exe" "$build/kolvane.exe"
cp "$here/data/nes.pal" "$here/LICENSE" "$folder/"
cp "$prefix"/bin/Qt6{Core,Gui,Widgets}.dll "${mingw_runtime[@]}" "$folder/"
cp "$prefix/plugins/platforms/qwindows.dll" "$folder/platforms/"
cp "$prefix/plugins/styles/qwindowsvistastyle.dll" "$folder/styles/"
# Without their debugging symbols: a third of the size.
find "$folder" -name '*.dll' -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
"$here/packaging/windows/third_party.sh" "$folder" "$(dsc_of qt6-base)" "$cache/src"
# Every library the program and its plug-ins load is in the folder or part of Windows.
"$here/packaging/windows/check_imports.sh" "$folder"

(cd "$package" && zip -qr -X "kolvane-$version-windows-x64.zip" Kolvane)
python3 "$here/packaging/windows/make_ico.py" "$package/kolvane.ico" \
    "$here/packaging/icons/pencil-16.png" "$here/packaging/icons/pencil-32.png"
"$here/packaging/windows/uninstall_list.sh" "$folder" >"$package/uninstall_files.nsh"
makensis -V2 -DVERSION="$version" -DSOURCE="$folder" -DICON="$package/kolvane.ico" \
    -DFILES="$package/uninstall_files.nsh" \
    -DOUTFILE="$package/kolvane-$version-windows-x64-setup.exe" \
    "$here/packaging/windows/kolvane.nsi"
ls -l "$package"/kolvane-"$version"-windows-x64*

# --- 4. The real windows under Wine on Xvfb ------------------------------------------------------
stage "the real-window checks under Wine: the unzipped program and the installed one"
"$here/tests/windows/wine_e2e.sh" "$package/kolvane-$version-windows-x64.zip" \
    "$package/kolvane-$version-windows-x64-setup.exe"
stage "done"
