#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Kolvane need.
# Quick when everything is already there: it asks dpkg first and calls apt only for what is missing.
set -euo pipefail

packages=(
    cmake
    ninja-build
    g++
    pkg-config
    qt6-base-dev
    libgl-dev
    libgtest-dev
    libgmock-dev
    libbenchmark-dev
    libxcb1-dev
    libhwy-dev
    clang
    libclang-rt-14-dev
    fonts-liberation2
    fonts-dejavu-core
    xvfb
    xdotool
    x11-apps
    python3
    x11-utils
    dbus-daemon
    at-spi2-core
    python3-pyatspi
    imagemagick
    appstream
    desktop-file-utils
    dpkg-dev
    lintian
)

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
