#!/usr/bin/env bash
# The desktop entry and the AppStream data validate, with whichever validators are installed.
set -euo pipefail
dir=$1
ran=0
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$dir/org.kolvane.Kolvane.desktop"
    ran=1
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$dir/org.kolvane.Kolvane.metainfo.xml"
    ran=1
fi
if [ "$ran" -eq 0 ]; then
    echo "SKIPPED: neither desktop-file-validate nor appstreamcli is installed"
    exit 77
fi
