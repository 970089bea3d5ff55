#!/usr/bin/env bash
# Finds processes that the test suite started and left running: X servers, accessibility buses
# and their launchers and registries, the editor, xdotool, and the window manager, screen reader
# and speech server of the screen-reader tests.
#
#   scripts/leftover-processes.sh snapshot FILE   notes every process running now in FILE
#   scripts/leftover-processes.sh check FILE      names each such process that was not in FILE
#                                                 and exits 1; exits 0 when there is none
#
# A process is known by its ID and its start time, so one that was running before the suite
# (a daemon of the machine) never counts, nor does a new one that took an old one's ID. A check
# waits up to 10 s for processes that are ending still.
set -euo pipefail
mode=${1:-}
file=${2:-}
if [[ "$mode" != snapshot && "$mode" != check ]] || [ -z "$file" ]; then
    echo "usage: leftover-processes.sh snapshot|check FILE" >&2
    exit 2
fi

# Prints "PID STARTTIME STATE" for every process; what ends while it is read is passed over.
processes() {
    local dir stat rest fields
    for dir in /proc/[0-9]*; do
        stat=$(cat "$dir/stat" 2>/dev/null) || continue
        rest=${stat##*) } # the name, in parentheses, may hold spaces
        read -ra fields <<<"$rest"
        echo "${dir#/proc/} ${fields[19]} ${fields[0]}"
    done
}

# Whether the process is one of those the suite starts.
started_by_suite() {
    local pid=$1 argv0 args
    args=$(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline") || return 1
    argv0=${args%% *}
    case "${argv0##*/}" in
    Xvfb | at-spi-bus-launcher | at-spi2-registryd | kolvane | xdotool) return 0 ;;
    openbox | speech-dispatcher | sd_*) return 0 ;; # the screen-reader tests' desktop and speech
    dbus-daemon) [[ "$args" == *accessibility.conf* ]] ;;
    python3*) [[ "$args" == *" /usr/bin/orca"* ]] ;;
    *) return 1 ;;
    esac
}

if [ "$mode" = snapshot ]; then
    processes | awk '{ print $1, $2 }' >"$file"
    exit 0
fi

if [ ! -r "$file" ]; then
    echo "leftover-processes.sh: no snapshot $file; take one first with: snapshot $file" >&2
    exit 2
fi
declare -A before=()
while read -r pid start; do
    before["$pid $start"]=1
done <"$file"

leftovers() {
    local pid start state
    while read -r pid start state; do
        [ "$state" = Z ] && continue
        [ -n "${before["$pid $start"]:-}" ] && continue
        if started_by_suite "$pid"; then
            echo "  $pid (parent $(awk '{ print $4 }' "/proc/$pid/stat" 2>/dev/null)):" \
                "$(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | cut -c1-200)"
        fi
    done < <(processes)
}

left=""
for _ in $(seq 20); do
    left=$(leftovers)
    [ -z "$left" ] && exit 0
    sleep 0.5
done
echo "leftover-processes.sh: processes started by the tests are still running after them:" >&2
echo "$left" >&2
exit 1
