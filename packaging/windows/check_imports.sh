#!/usr/bin/env bash
# Fails unless every library that the programs and libraries of FOLDER load is in FOLDER itself
# or is one of Windows's own (as Wine provides them), so the folder runs on a Windows without
# anything installed beside it.
set -euo pipefail
folder=$1
system=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
missing=0
while IFS= read -r -d '' binary; do
    while read -r dll; do
        lower=${dll,,}
        if [ -n "$(find "$folder" -maxdepth 1 -iname "$dll" -print -quit)" ]; then
            continue
        fi
        case "$lower" in api-ms-win-* | ext-ms-win-*) continue ;; esac
        if [ -e "$system/$lower" ]; then
            continue
        fi
        echo "check_imports.sh: ${binary#"$folder"/} loads $dll, which is neither in the folder nor part of Windows" >&2
        missing=1
    done < <(x86_64-w64-mingw32-objdump -p "$binary" | sed -n 's/^\s*DLL Name: //p')
done < <(find "$folder" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0)
exit "$missing"
