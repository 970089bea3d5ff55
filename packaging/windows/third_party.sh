#!/usr/bin/env bash
# Puts Qt's licences into FOLDER, and a note of where the Qt in it comes from: the Debian source
# package DSC (its files in SOURCES), built for Windows by scripts/windows.sh.
set -euo pipefail
folder=$1 dsc=$2 sources=$3
version=$(sed -n 's/^Version: //p' "$dsc")
mkdir -p "$folder/licenses/qt"
orig=$(ls "$sources"/qt6-base_"${version%-*}".orig.tar.* | head -n 1)
tar -xf "$orig" -C "$folder/licenses/qt" --strip-components=2 --wildcards '*/LICENSES/*.txt'
debian=$(ls "$sources"/qt6-base_"$version".debian.tar.* | head -n 1)
tar -xOf "$debian" debian/copyright >"$folder/licenses/qt/debian-copyright.txt"
cat >"$folder/licenses/qt/SOURCE.txt" <<NOTE
The Qt libraries in this folder (Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll and the plug-ins in
platforms\ and styles\) are Qt $version, under the GNU Lesser General Public License version 3
(LGPL-3.0-only.txt beside this note; other parts under the licences named in
debian-copyright.txt). They were built for Windows from Debian's source package qt6-base
$version, with Debian's patches, as it stands:

    $(basename "$dsc")
    $(basename "$orig")
    $(basename "$debian")

which "apt-get source qt6-base=$version" fetches on Debian 12, and which Debian publishes at
https://sources.debian.org/src/qt6-base/$version/ and in its archive. scripts/windows.sh in
Kolvane's source builds them again with the same options. The MinGW-w64 runtime libraries
(libstdc++-6.dll, libgcc_s_seh-1.dll: GPL-3.0 with the GCC Runtime Library Exception;
libwinpthread-1.dll: MIT and BSD) come from Debian's g++-mingw-w64-x86-64-posix and
mingw-w64-x86-64-dev packages.
NOTE
