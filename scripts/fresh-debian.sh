#!/usr/bin/env bash
# Runs a check on a fresh minimal Debian 12, as a new user's machine is: a root made with
# `debootstrap --variant=minbase bookworm` from this machine's own Debian mirror, unpacked anew
# for every check from a copy kept between runs (in $KOLVANE_FRESH_CACHE, by default
# /var/cache/kolvane-fresh-debian, with the .deb files apt fetched, so a second run downloads
# little).
#
#   scripts/fresh-debian.sh readme        a user with sudo clones this repository and runs the
#                                         README's test command, ./scripts/test.sh
#   scripts/fresh-debian.sh run           that user runs ./scripts/run.sh offscreen: it must
#                                         start the program, and install no test-only package
#   scripts/fresh-debian.sh package DEB   apt installs DEB; then `kolvane --version`, an
#                                         offscreen start with a file, and the real-window test
#                                         of the installed program
#   scripts/fresh-debian.sh windows       that user runs `sudo ./scripts/windows.sh`, as the
#                                         README says: the Windows build, its tests under Wine,
#                                         the zip and the installer (the Windows libraries it
#                                         builds are kept in the cache, in windows/, as apt's
#                                         .deb files are)
#   scripts/fresh-debian.sh cleanup-test  the removal of a root is safe: a process left running
#                                         inside it is ended, nothing stays mounted, the
#                                         machine's /dev is untouched
#
# The root has a /dev of its own (a few device nodes, its own devpts and /dev/shm), never the
# machine's. Everything is mounted in a private mount namespace, so no mount is ever seen
# outside this script, and all of them end with it. The root is removed only after every
# process inside it has ended and nothing is mounted below it any more, and never across into
# another file system.
#
# Needs root (debootstrap, chroot and mounts do), debootstrap and unshare; without them it says
# so and exits 1. Prints how long each stage took.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
script="$here/scripts/$(basename "$0")"
mode=${1:-}
case "$mode" in
readme | run | windows | cleanup-test) ;;
package)
    deb=$(realpath "${2:?usage: fresh-debian.sh package DEB}")
    ;;
*)
    echo "usage: fresh-debian.sh readme | run | windows | package DEB | cleanup-test" >&2
    exit 2
    ;;
esac

if [ "$(id -u)" -ne 0 ]; then
    echo "fresh-debian.sh: needs root, for debootstrap, chroot and mounts; run it as root" >&2
    exit 1
fi
for tool in debootstrap unshare; do
    if ! command -v "$tool" >/dev/null; then
        echo "fresh-debian.sh: needs $tool (apt-get install $tool)" >&2
        exit 1
    fi
done

# --- Removing a tree that may have had file systems mounted in it ------------------------------

# The mount points at or below DIR, as /proc/self/mounts writes them (octal escapes undone).
mounts_below() {
    local dir=$1 point
    while read -r _ point _; do
        point=$(printf '%b' "${point//\\/\\0}")
        if [ "$point" = "$dir" ] || [[ "$point" == "$dir"/* ]]; then
            printf '%s\n' "$point"
        fi
    done </proc/self/mounts
}

# The processes whose root directory is DIR or below it.
processes_inside() {
    { find /proc -mindepth 2 -maxdepth 2 -name root -printf '%h %l\n' 2>/dev/null || true; } |
        awk -v dir="$1" '{
            pid = substr($1, 7); sub(/^[^ ]* /, "")
            if ($0 == dir || index($0, dir "/") == 1) print pid
        }'
}

# Ends every process inside DIR: SIGTERM, then SIGKILL to what is left after 5 s. Fails if any
# is still there after 10 s more.
end_processes_inside() {
    local dir=$1 step signal waits pids tries
    for step in TERM:50 KILL:100; do
        IFS=: read -r signal waits <<<"$step"
        pids=$(processes_inside "$dir")
        [ -z "$pids" ] && return 0
        # shellcheck disable=SC2086 # one process ID a word
        kill -s "$signal" $pids 2>/dev/null || true
        for ((tries = 0; tries < waits; tries++)); do
            [ -z "$(processes_inside "$dir")" ] && return 0
            sleep 0.1
        done
    done
    echo "fresh-debian.sh: processes still running inside $dir:" "$(processes_inside "$dir" | xargs)" >&2
    return 1
}

# Removes DIR, a tree this script made: ends the processes inside it, unmounts what is mounted
# below it, deepest first, reads /proc/self/mounts again and refuses to remove anything while a
# mount remains; then removes it without crossing into another file system. Fails, leaving DIR
# in place, when it cannot be made safe.
remove_tree() {
    local dir=$1 point left
    [ -e "$dir" ] || return 0
    end_processes_inside "$dir" || {
        echo "fresh-debian.sh: not removing $dir while processes run inside it" >&2
        return 1
    }
    for _ in 1 2 3; do
        # A mount below another comes after it in the table and has a longer path: longest first.
        while IFS= read -r point; do
            umount "$point" 2>/dev/null || umount --lazy "$point" 2>/dev/null || true
        done < <(mounts_below "$dir" | awk '{ print length($0) "\t" $0 }' | sort -rn | cut -f2-)
        [ -z "$(mounts_below "$dir")" ] && break
    done
    left=$(mounts_below "$dir")
    if [ -n "$left" ]; then
        echo "fresh-debian.sh: not removing $dir: still mounted below it:" >&2
        echo "$left" >&2
        return 1
    fi
    rm -rf --one-file-system "$dir"
}

# --- The host-side check of the cleanup ---------------------------------------------------------

# The cleanup test runs the root's whole life in a namespace of its own, then looks from the
# machine's side: the process it left inside is gone, nothing of the root is mounted, the root
# is removed, the machine's /dev is as it was and the kept cache is there still.
if [ "$mode" = cleanup-test ] && [ -z "${KOLVANE_FRESH_NAMESPACE:-}" ]; then
    sentinel=$(mktemp /dev/shm/kolvane-sentinel.XXXXXX)
    echo "the machine's /dev/shm" >"$sentinel"
    devices_before=$(find /dev -mindepth 1 -maxdepth 1 -printf '%f\n' | sort)
    null_before=$(stat -c '%F %t:%T %i' /dev/null)
    report=$(mktemp)
    status=0
    KOLVANE_FRESH_NAMESPACE=1 KOLVANE_FRESH_REPORT=$report \
        unshare --mount --propagation private -- bash "$script" cleanup-test || status=$?
    read -r root pid started <"$report" || true
    rm -f "$report"
    failures=()
    [ "$status" -eq 0 ] || failures+=("the run inside its namespace failed (status $status)")
    if [ -z "${root:-}" ]; then
        failures+=("the run reported no root")
    else
        if [ -r "/proc/$pid/stat" ] && [ "$(awk '{ print $22 }' "/proc/$pid/stat")" = "$started" ]; then
            failures+=("the process left inside the root is still running ($pid)")
            kill -KILL "$pid" 2>/dev/null || true
        fi
        inside=$(processes_inside "$root")
        [ -z "$inside" ] || failures+=("processes still inside the root: $inside")
        left=$(mounts_below "$root")
        [ -z "$left" ] || failures+=("still mounted below the root: $left")
        [ ! -e "$root" ] || failures+=("the root $root is still there")
    fi
    [ "$(cat "$sentinel" 2>/dev/null)" = "the machine's /dev/shm" ] ||
        failures+=("a file in the machine's /dev/shm was lost")
    missing=$(comm -23 <(echo "$devices_before") <(find /dev -mindepth 1 -maxdepth 1 -printf '%f\n' | sort))
    [ -z "$missing" ] || failures+=("gone from the machine's /dev: $missing")
    [ "$(stat -c '%F %t:%T %i' /dev/null)" = "$null_before" ] ||
        failures+=("the machine's /dev/null changed")
    cache=${KOLVANE_FRESH_CACHE:-/var/cache/kolvane-fresh-debian}
    [ -s "$cache/bookworm-minbase.tar" ] && [ -d "$cache/archives" ] ||
        failures+=("the kept cache $cache lost its base root or its archives")
    rm -f "$sentinel"
    if [ ${#failures[@]} -gt 0 ]; then
        printf 'fresh-debian.sh cleanup-test: FAIL: %s\n' "${failures[@]}" >&2
        exit 1
    fi
    echo "fresh-debian.sh cleanup-test: the process left inside the root was ended, nothing" \
        "stayed mounted, the root is gone, the machine's /dev and the kept cache are as they were"
    exit 0
fi

# Everything from here runs in a mount namespace of its own, private, so that no mount made
# here reaches the machine's and all of them end with this script.
if [ -z "${KOLVANE_FRESH_NAMESPACE:-}" ]; then
    exec env KOLVANE_FRESH_NAMESPACE=1 unshare --mount --propagation private -- \
        bash "$script" "$@"
fi

began=$SECONDS
stage() {
    echo "== [$((SECONDS - began)) s] $*"
}

# The machine's own Debian mirror for bookworm, from its apt sources (deb822 or one-line form).
mirror=$(python3 "$here/scripts/bookworm_source.py" mirror) || mirror=""
if [ -z "$mirror" ]; then
    echo "fresh-debian.sh: this machine's apt sources name no Debian bookworm mirror" >&2
    exit 1
fi

# The kept cache is never removed; only the folder debootstrap fills, once it is safe to.
cache=${KOLVANE_FRESH_CACHE:-/var/cache/kolvane-fresh-debian}
base=$cache/bookworm-minbase.tar
mkdir -p "$cache/archives/partial"
if [ ! -s "$base" ]; then
    stage "making the base root with debootstrap from $mirror"
    staging=$(mktemp -d "$cache/debootstrap.XXXXXX")
    debootstrap --variant=minbase bookworm "$staging" "$mirror" >"$cache/debootstrap.log" 2>&1 || {
        tail -n 20 "$cache/debootstrap.log"
        remove_tree "$staging"
        exit 1
    }
    tar -C "$staging" -cf "$base.new" .
    mv "$base.new" "$base"
    remove_tree "$staging"
fi

root=$(mktemp -d /var/tmp/kolvane-fresh.XXXXXX)
cleanup() {
    remove_tree "$root" || {
        echo "fresh-debian.sh: left $root in place" >&2
        exit 1
    }
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

stage "unpacking a fresh root"
tar -C "$root" -xf "$base"
chmod 0755 "$root" # the folder debootstrap filled was a private one
printf '127.0.0.1 localhost\n127.0.1.1 %s\n' "$(hostname)" >"$root/etc/hosts"
mount -t proc proc "$root/proc"
# A /dev of the root's own: the device nodes programs and tests use, a devpts instance of its
# own for terminals, and a /dev/shm.
mount -t tmpfs -o mode=0755,nosuid,noexec,size=1m dev "$root/dev"
for node in null:1:3 zero:1:5 full:1:7 random:1:8 urandom:1:9 tty:5:0; do
    IFS=: read -r name major minor <<<"$node"
    mknod -m 0666 "$root/dev/$name" c "$major" "$minor"
done
ln -s pts/ptmx "$root/dev/ptmx"
ln -s /proc/self/fd "$root/dev/fd"
for fd in 0:stdin 1:stdout 2:stderr; do
    ln -s "/proc/self/fd/${fd%%:*}" "$root/dev/${fd#*:}"
done
mkdir "$root/dev/pts" "$root/dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts "$root/dev/pts"
mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
mkdir -p "$root/var/cache/apt/archives"
mount --bind "$cache/archives" "$root/var/cache/apt/archives"
if [ "$mode" = windows ]; then
    mkdir -p "$cache/windows" "$root/var/cache/kolvane-windows"
    mount --bind "$cache/windows" "$root/var/cache/kolvane-windows"
fi

if [ "$mode" = cleanup-test ]; then
    # Left running on purpose: it ignores SIGTERM and works in the root's /dev/shm, which keeps
    # that mount busy until it has ended.
    chroot "$root" /usr/bin/setsid /bin/sh -c 'trap "" TERM; cd /dev/shm; exec sleep 1000' \
        </dev/null >/dev/null 2>&1 &
    left=$!
    disown "$left"
    for ((tries = 0; tries < 100; tries++)); do
        [ "$(readlink "/proc/$left/cwd" 2>/dev/null)" = "$root/dev/shm" ] && break
        sleep 0.1
    done
    echo "$root $left $(awk '{ print $22 }' "/proc/$left/stat")" >"$KOLVANE_FRESH_REPORT"
    stage "removing the root with process $left still running inside it"
    exit 0
fi

cp /etc/resolv.conf "$root/etc/resolv.conf"
# Keep what apt fetches for the next run; a fresh machine installs it all the same.
rm -f "$root/etc/apt/apt.conf.d/docker-clean"
echo 'Binary::apt::APT::Keep-Downloaded-Packages "true";' \
    >"$root/etc/apt/apt.conf.d/10keep-downloads"

in_root() {
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
        DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8 "$@"
}
in_root chown _apt:root /var/cache/apt/archives/partial
in_root apt-get update -qq

if [ "$mode" = readme ] || [ "$mode" = run ] || [ "$mode" = windows ]; then
    stage "a user with sudo, and a clone of the repository"
    in_root apt-get install -y -qq --no-install-recommends sudo git ca-certificates >/dev/null
    in_root useradd --create-home --shell /bin/bash newuser
    echo 'newuser ALL=(ALL) NOPASSWD:ALL' >"$root/etc/sudoers.d/newuser"
    chmod 0440 "$root/etc/sudoers.d/newuser"
    git clone -q --no-hardlinks "$here" "$root/home/newuser/kolvane"
    in_root chown -R newuser:newuser /home/newuser/kolvane
fi

if [ "$mode" = readme ]; then
    stage "the README's test command, as that user"
    in_root sudo -u newuser -H bash -c 'cd ~/kolvane && ./scripts/test.sh'
    stage "the README's test command passed on a fresh Debian 12"
    exit 0
fi

if [ "$mode" = windows ]; then
    stage "the README's Windows build command, as that user with sudo"
    in_root sudo -u newuser -H bash -c 'cd ~/kolvane && sudo ./scripts/windows.sh'
    package=$root/home/newuser/kolvane/build/windows/package
    version=$(sed -n 's/^project(Kolvane VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
    for made in "kolvane-$version-windows-x64.zip" "kolvane-$version-windows-x64-setup.exe"; do
        if [ ! -s "$package/$made" ]; then
            echo "fresh-debian.sh: windows.sh left no $made" >&2
            exit 1
        fi
    done
    stage "windows.sh built, tested and packaged Kolvane for Windows on a fresh Debian 12"
    exit 0
fi

if [ "$mode" = run ]; then
    # run.sh sets up what running needs, builds and starts the program, which runs until it is
    # stopped. `timeout` bounds all of it; once the program has been up for `settle` seconds,
    # its window is there, and timeout is given its own alarm signal, SIGALRM, ending the run
    # exactly as its time running out would: the program is stopped and timeout exits 124.
    limit=1800
    settle=10
    clone="$root/home/newuser/kolvane"
    stage "./scripts/run.sh as that user, offscreen, for at most $limit s"
    in_root sudo -u newuser -H env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp/runtime-newuser \
        bash -c "mkdir -m 0700 -p /tmp/runtime-newuser && cd ~/kolvane &&
                 exec timeout $limit ./scripts/run.sh" >"$root/tmp/run.log" 2>&1 &
    runner=$!
    up="" # when the program was first seen running
    alarmed=""
    while kill -0 "$runner" 2>/dev/null; do
        for pid in $(processes_inside "$root"); do
            # The program as run.sh builds it, in a build folder of the clone.
            [[ "$(readlink "/proc/$pid/exe" 2>/dev/null)" == "$clone"/build/*/app/kolvane ]] ||
                continue
            up=${up:-$SECONDS}
            # run.sh ends in exec, so the program is timeout's own child.
            parent=$(awk '{ print $4 }' "/proc/$pid/stat" 2>/dev/null) || continue
            if [ -z "$alarmed" ] && ((SECONDS - up >= settle)) &&
                [ "$(cat "/proc/$parent/comm" 2>/dev/null)" = timeout ]; then
                kill -ALRM "$parent" && alarmed=yes
            fi
        done
        sleep 1
    done
    status=0
    wait "$runner" || status=$?
    tail -n 30 "$root/tmp/run.log"
    if [ "$status" -ne 124 ] || [ -z "$up" ]; then
        echo "fresh-debian.sh: run.sh did not keep the program running until it was stopped" \
            "(status $status${up:+, the program started})" >&2
        exit 1
    fi
    stage "the program started and ran until stopped"
    test_only=(xvfb xdotool lintian clang libgtest-dev python3-pyatspi imagemagick)
    present=()
    for p in "${test_only[@]}"; do
        # shellcheck disable=SC2016 # a dpkg-query format, not a shell expansion
        if in_root dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            present+=("$p")
        fi
    done
    if [ ${#present[@]} -gt 0 ]; then
        echo "fresh-debian.sh: run.sh installed packages only the tests need: ${present[*]}" >&2
        exit 1
    fi
    stage "run.sh installed no test-only package"
    exit 0
fi

stage "installing $(basename "$deb") with apt"
cp "$deb" "$root/tmp/kolvane.deb"
in_root apt-get install -y -qq /tmp/kolvane.deb >/dev/null
stage "kolvane --version"
version=$(in_root kolvane --version)
echo "$version"
[ "$version" = "Kolvane 1.0" ]

stage "an offscreen start with a file"
head -c 1000 /dev/urandom >"$root/tmp/game.nes"
mkdir -m 0700 "$root/tmp/runtime"
status=0
in_root env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp/runtime timeout 5 kolvane /tmp/game.nes \
    >"$root/tmp/start.log" 2>&1 || status=$?
cat "$root/tmp/start.log"
# Still running when stopped (124), having said nothing: the plugins, fonts and libraries it
# needs all came with the package's dependencies.
if [ "$status" -ne 124 ] || [ -s "$root/tmp/start.log" ]; then
    echo "fresh-debian.sh: the installed program did not start cleanly (status $status)" >&2
    exit 1
fi

stage "the real-window test of the installed program"
in_root apt-get install -y -qq --no-install-recommends xvfb xdotool x11-apps x11-utils python3 \
    >/dev/null
mkdir -p "$root/tmp/e2e"
cp "$here/tests/e2e/e2e_test.py" "$here/tests/e2e/processes.py" "$root/tmp/e2e/"
in_root python3 /tmp/e2e/e2e_test.py /usr/bin/kolvane --installed --palette /usr/lib/kolvane/nes.pal \
    --desktop-entry /usr/share/applications/org.kolvane.kolvane.desktop
stage "the package installs and runs on a fresh Debian 12"
