#!/usr/bin/env bash
# Installs the Debian packages Kolvane needs. `scripts/setup.sh run` installs only what building
# and running the program need (what scripts/run.sh uses); with no argument it also installs what
# the tests, benchmarks, fuzzing and packaging add (what scripts/test.sh uses).
# Quick when everything is already there: it asks dpkg first and calls apt only for what is missing.
set -euo pipefail

# Building with tests and benchmarks off, and running: the compiler and build tools, Qt (whose
# development package brings the platform plug-ins), Highway, and the fonts the windows use.
run_packages=(
    cmake
    ninja-build
    g++
    qt6-base-dev
    libgl-dev
    libhwy-dev
    fonts-liberation2
    fonts-dejavu-core
)

# What the tests, benchmarks, fuzzing and packaging add.
test_packages=(
    pkg-config
    libgtest-dev
    libgmock-dev
    libbenchmark-dev
    libxcb1-dev
    clang
    clang-tidy
    libclang-rt-14-dev
    xvfb
    xdotool
    x11-apps
    python3
    python3-xlib
    x11-utils
    dbus-daemon
    at-spi2-core
    python3-pyatspi
    orca
    openbox
    speech-dispatcher
    imagemagick
    appstream
    desktop-file-utils
    dpkg-dev
    lintian
)

case "${1:-all}" in
run) packages=("${run_packages[@]}") ;;
all) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
*)
    echo "usage: $0 [run]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
