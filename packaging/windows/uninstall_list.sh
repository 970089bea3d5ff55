#!/usr/bin/env bash
# Prints the uninstaller's lines for the files of FOLDER, as installed under $INSTDIR: each file
# by name, then each folder, deepest first, removed only once empty. The uninstaller thus takes
# away what was installed and nothing that a user put beside it.
set -euo pipefail
folder=$1
cd "$folder"
find . -type f | LC_ALL=C sort | while read -r file; do
    file=${file#./}
    printf 'Delete "$INSTDIR\\%s"\n' "${file//\//\\}"
done
find . -mindepth 1 -type d | LC_ALL=C sort -r | while read -r dir; do
    dir=${dir#./}
    printf 'RMDir "$INSTDIR\\%s"\n' "${dir//\//\\}"
done
