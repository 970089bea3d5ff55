#!/usr/bin/env bash
# CTest's emulator for the Windows build: runs a test program under Wine in the prefix that
# scripts/windows.sh set up (WINEPREFIX, and KOLVANE_WINE_UID when it runs as root).
. "$(dirname "$0")/wine_env.sh"
run_wine "$@"
