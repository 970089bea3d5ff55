#!/usr/bin/env bash
# Kolvane for Windows as a user gets it, under Wine on Xvfb, in a Wine prefix made for this run:
#   1. the zip unzipped into a folder named in characters outside the ANSI code page, and the
#      program in it run on a file of such a name (wine_e2e.py);
#   2. the installer run silently (/S): the program under Program Files, the Start menu entry,
#      the Apps & Features entry, "Open with" for .nes files with the file type's own default
#      program left alone; then the installed program run as in 1;
#   3. the uninstaller run silently: all of it gone again, and the .nes default still there.
#
#   tests/windows/wine_e2e.sh ZIP SETUP
#
# Every process it starts (the X server, Wine's, the program) ends on every way out.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
zip=$(realpath "${1:?usage: wine_e2e.sh ZIP SETUP}")
setup=$(realpath "${2:?usage: wine_e2e.sh ZIP SETUP}")

run=$(mktemp -d /tmp/kolvane-wine-e2e.XXXXXX)
. "$here/wine_env.sh"
xvfb=
cleanup() {
    set +e
    wine_env_stop
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null
        wait "$xvfb" 2>/dev/null
    fi
    remove_folder "$run"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
ok() {
    echo "ok: $*"
}

# An X server on a free display, which it names once it listens. -ac: Wine runs as another user.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset -ac 3>"$run/display" \
    >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do
    [ -s "$run/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || fail "Xvfb did not start"
    sleep 0.1
done
[ -s "$run/display" ] || fail "Xvfb named no display"
export DISPLAY=:$(head -n 1 "$run/display")

wine_env_start "$run" ""
export KOLVANE_E2E_DIR=$run

# --- 1. Unzipped ---------------------------------------------------------------------------------
unzipped="$run/ポケモン Pokémon"
mkdir "$unzipped"
unzip -q "$zip" -d "$unzipped"
[ -n "${KOLVANE_WINE_UID:-}" ] && chown -R "$KOLVANE_WINE_UID:$KOLVANE_WINE_GID" "$unzipped"
[ -f "$unzipped/Kolvane/kolvane.exe" ] || fail "the zip holds no Kolvane\\kolvane.exe"
echo "== the unzipped program, in $unzipped"
# Screenshots (and the screen at a failure) go to KOLVANE_E2E_SHOTS, when it names a folder.
shots=${KOLVANE_E2E_SHOTS:-$run}
python3 "$here/wine_e2e.py" "$unzipped/Kolvane/kolvane.exe" --screenshot "$shots/unzipped.png"

# --- 2. Installed --------------------------------------------------------------------------------
echo "== the installer, silent"
classes='HKLM\Software\Classes'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kolvane'
# Another program already opens .nes files; the installer must leave it so.
run_wine reg add "$classes\\.nes" /ve /d Other.Emulator /f >/dev/null
default_of_nes() {
    run_wine reg query "$classes\\.nes" /ve 2>/dev/null | tr -d '\r' | grep -o 'Other\.Emulator'
}
run_wine "$(winepath_of "$setup")" /S
installed="$WINEPREFIX/drive_c/Program Files/Kolvane"
menu_entry="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Kolvane.lnk"
for file in kolvane.exe nes.pal Qt6Core.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll \
    uninstall.exe LICENSE; do
    [ -f "$installed/$file" ] || fail "the installer left no Program Files\\Kolvane\\$file"
done
ok "the program, its palette, Qt, its plug-ins and the uninstaller are under Program Files"
[ -f "$menu_entry" ] || fail "no Start menu entry"
ok "the Start menu has Kolvane"
query() {
    run_wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
[ "$(query "$uninstall_key" DisplayName)" = Kolvane ] || fail "no Apps & Features entry"
[ "$(query "$uninstall_key" UninstallString)" = '"C:\Program Files\Kolvane\uninstall.exe"' ] ||
    fail "the Apps & Features entry names no uninstaller: $(query "$uninstall_key" UninstallString)"
[ "$(query "$uninstall_key" DisplayIcon)" = 'C:\Program Files\Kolvane\kolvane.exe,0' ] ||
    fail "the Apps & Features entry shows no icon"
ok "Apps & Features lists Kolvane, its icon and its uninstaller"
command=$(run_wine reg query "$classes\\Applications\\kolvane.exe\\shell\\open\\command" /ve |
    tr -d '\r' | sed -n 's/^ *(Default) *REG_SZ *//p')
[ "$command" = '"C:\Program Files\Kolvane\kolvane.exe" "%1"' ] ||
    fail "Open with runs no Kolvane: $command"
run_wine reg query "$classes\\.nes\\OpenWithList\\kolvane.exe" >/dev/null 2>&1 ||
    fail "Kolvane is not offered under Open with for .nes files"
default_of_nes >/dev/null || fail "the installer took over the .nes file type"
ok "Open with offers Kolvane for .nes files; their default program is unchanged"

echo "== the installed program"
python3 "$here/wine_e2e.py" "$installed/kolvane.exe" --screenshot "$shots/installed.png"

# --- 3. Uninstalled ------------------------------------------------------------------------------
echo "== the uninstaller, silent"
run_wine 'C:\Program Files\Kolvane\uninstall.exe' /S
# It runs on from a copy of itself in the temporary folder, so the folder goes a moment later.
for _ in $(seq 600); do
    [ -e "$installed" ] || break
    sleep 0.1
done
[ ! -e "$installed" ] || fail "Program Files\\Kolvane is still there: $(ls -R "$installed")"
[ ! -e "$menu_entry" ] || fail "the Start menu entry is still there"
! run_wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "the Apps & Features entry stayed"
! run_wine reg query "$classes\\Applications\\kolvane.exe" >/dev/null 2>&1 ||
    fail "the Open with entry stayed"
! run_wine reg query "$classes\\.nes\\OpenWithList\\kolvane.exe" >/dev/null 2>&1 ||
    fail "Kolvane is still under Open with for .nes files"
default_of_nes >/dev/null || fail "the uninstaller removed the .nes default"
ok "the uninstaller took away the program, its entries and nothing else"
echo "2 passed, 0 failed"
