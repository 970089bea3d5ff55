#!/usr/bin/env bash
# The desktop entry and the AppStream data validate cleanly, with whichever validators are
# installed: any error, warning, info or pedantic note fails.
set -euo pipefail
dir=$1
ran=0
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$dir/org.kolvane.kolvane.desktop"
    ran=1
fi
if command -v appstreamcli >/dev/null; then
    report=$(appstreamcli validate --pedantic --no-net "$dir/org.kolvane.kolvane.metainfo.xml")
    echo "$report"
    if grep -qE '^[EWIP]: ' <<<"$report"; then
        exit 1
    fi
    ran=1
fi
if [ "$ran" -eq 0 ]; then
    echo "SKIPPED: neither desktop-file-validate nor appstreamcli is installed"
    exit 77
fi
