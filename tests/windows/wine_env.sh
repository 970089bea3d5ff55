# Sourced by the Windows test scripts: a Wine prefix of a run's own, in a folder the caller made
# and removes. As root, Wine runs as the unprivileged user nobody: Windows refuses a read-only
# file to everyone, but Wine lets root write through the file's Unix modes.
#
#   wine_env_start DIR PLATFORM   makes DIR/wine, with the test fonts and the QT_* settings
#                                 (QT_QPA_PLATFORM=PLATFORM unless PLATFORM is empty) in the
#                                 prefix's registry (HKCU\Environment), which every program of
#                                 the prefix gets, however it is started
#   run_wine PROGRAM ARGS...      runs a Windows program in that prefix
#   wine_env_stop                 ends every process of the prefix (wineserver -k)
#   remove_folder DIR             removes a folder a run made, never crossing into another
#                                 file system, and not at all while something is mounted in it

wine_env_start() {
    local dir=$1 platform=$2
    export WINEPREFIX=$dir/wine WINEDEBUG=${WINEDEBUG:--all} HOME=$dir/home
    # No prompts to install Wine's Mono and Gecko into the new prefix.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    mkdir -p "$HOME" "$dir/fonts" "$WINEPREFIX"
    # The fonts the window tests name, in one folder for Qt's FreeType font database.
    local font
    for font in /usr/share/fonts/truetype/liberation2/*.ttf /usr/share/fonts/truetype/dejavu/*.ttf; do
        [ -e "$font" ] && ln -sf "$font" "$dir/fonts/"
    done
    /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/courier_new_from_liberation_mono.py" \
        "$dir/fonts"
    if [ "$(id -u)" -eq 0 ]; then
        export KOLVANE_WINE_UID=65534 KOLVANE_WINE_GID=65534
        chown -R "$KOLVANE_WINE_UID:$KOLVANE_WINE_GID" "$dir"
    fi
    # One server for the whole run: one that ends between two programs can turn the next away.
    as_wine_user wineserver -p
    if ! run_wine wineboot -i >"$dir/wineboot.log" 2>&1; then
        cat "$dir/wineboot.log" >&2
        echo "wine_env.sh: wineboot could not make the prefix $WINEPREFIX" >&2
        return 1
    fi
    local fontdir
    fontdir=$(winepath_of "$dir/fonts")
    run_wine reg add 'HKCU\Environment' /v QT_QPA_FONTDIR /d "$fontdir" /f >/dev/null
    run_wine reg add 'HKCU\Environment' /v QT_ENABLE_HIGHDPI_SCALING /d 0 /f >/dev/null
    if [ -n "$platform" ]; then
        run_wine reg add 'HKCU\Environment' /v QT_QPA_PLATFORM /d "$platform" /f >/dev/null
    fi
    # Windows has Courier New; here Liberation Mono, of the same metrics, stands in for it.
    run_wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Courier New' \
        /d 'Liberation Mono' /f >/dev/null
}

# The Windows name (Z:\...) of a folder of this machine.
winepath_of() {
    local path
    path=$(realpath "$1")
    printf 'Z:%s\n' "${path//\//\\}"
}

# A command as the user Wine runs as.
as_wine_user() {
    if [ -n "${KOLVANE_WINE_UID:-}" ] && [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid="$KOLVANE_WINE_UID" --regid="$KOLVANE_WINE_GID" --clear-groups -- "$@"
    else
        "$@"
    fi
}

# Each Windows program has ten minutes at most; what it leaves running ends with wine_env_stop.
run_wine() {
    as_wine_user timeout --kill-after=10 600 wine "$@"
}

wine_env_stop() {
    [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ] || return 0
    as_wine_user wineserver -k 2>/dev/null || true
}

remove_folder() {
    [ -e "$1" ] || return 0
    if awk -v d="$(realpath "$1")" '$2 == d || index($2, d "/") == 1 { found = 1 }
        END { exit !found }' /proc/self/mounts; then
        echo "$1 holds a mount; not removing it" >&2
        return 1
    fi
    rm -rf --one-file-system "$1"
}
