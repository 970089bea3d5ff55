#!/usr/bin/env bash
# Runs a check on a fresh minimal Debian 12, as a new user's machine is: a root made with
# `debootstrap --variant=minbase bookworm` from this machine's own Debian mirror, unpacked anew
# for every check from a copy kept between runs (in $KOLVANE_FRESH_CACHE, by default
# /var/cache/kolvane-fresh-debian, with the .deb files apt fetched, so a second run downloads
# little).
#
#   scripts/fresh-debian.sh readme        a user with sudo clones this repository and runs the
#                                         README's test command, ./scripts/test.sh
#   scripts/fresh-debian.sh package DEB   apt installs DEB; then `kolvane --version`, an
#                                         offscreen start with a file, and the real-window test
#                                         of the installed program
#
# Needs root (debootstrap, chroot and mounts do) and debootstrap; without them it says so and
# exits 1. Prints how long each stage took.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-}
case "$mode" in
readme) ;;
package)
    deb=$(realpath "${2:?usage: fresh-debian.sh package DEB}")
    ;;
*)
    echo "usage: fresh-debian.sh readme | package DEB" >&2
    exit 2
    ;;
esac

if [ "$(id -u)" -ne 0 ]; then
    echo "fresh-debian.sh: needs root, for debootstrap, chroot and mounts; run it as root" >&2
    exit 1
fi
if ! command -v debootstrap >/dev/null; then
    echo "fresh-debian.sh: needs debootstrap (apt-get install debootstrap)" >&2
    exit 1
fi

began=$SECONDS
stage() {
    echo "== [$((SECONDS - began)) s] $*"
}

# The machine's own Debian mirror for bookworm, from its apt sources (deb822 or one-line form).
mirror=$(python3 - <<'EOF'
import glob, re
for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
    for stanza in open(path).read().split("\n\n"):
        fields = dict(re.findall(r"^(\w[\w-]*):\s*(.*)$", stanza, re.M))
        if "deb" in fields.get("Types", "").split() and \
                "bookworm" in fields.get("Suites", "").split():
            print(fields["URIs"].split()[0]); raise SystemExit
for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
    try:
        lines = open(path).read().splitlines()
    except OSError:
        continue
    for line in lines:
        m = re.match(r"^deb\s+(?:\[[^]]*\]\s+)?(\S+)\s+bookworm\s", line)
        if m:
            print(m.group(1)); raise SystemExit
EOF
)
if [ -z "$mirror" ]; then
    echo "fresh-debian.sh: this machine's apt sources name no Debian bookworm mirror" >&2
    exit 1
fi

cache=${KOLVANE_FRESH_CACHE:-/var/cache/kolvane-fresh-debian}
base=$cache/bookworm-minbase.tar
mkdir -p "$cache/archives/partial"
if [ ! -s "$base" ]; then
    stage "making the base root with debootstrap from $mirror"
    staging=$(mktemp -d "$cache/debootstrap.XXXXXX")
    debootstrap --variant=minbase bookworm "$staging" "$mirror" >"$cache/debootstrap.log" 2>&1 || {
        tail -n 20 "$cache/debootstrap.log"
        rm -rf "$staging"
        exit 1
    }
    tar -C "$staging" -cf "$base.new" .
    mv "$base.new" "$base"
    rm -rf "$staging"
fi

root=$(mktemp -d /var/tmp/kolvane-fresh.XXXXXX)
mounts=()
cleanup() {
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        umount -l "${mounts[i]}" 2>/dev/null || true
    done
    rm -rf "$root"
}
trap cleanup EXIT
bind() {
    mkdir -p "$root$2"
    mount --bind "$1" "$root$2"
    mounts+=("$root$2")
}

stage "unpacking a fresh root"
tar -C "$root" -xf "$base"
chmod 0755 "$root" # the folder debootstrap filled was a private one
printf '127.0.0.1 localhost\n127.0.1.1 %s\n' "$(hostname)" >"$root/etc/hosts"
mount -t proc proc "$root/proc"
mounts+=("$root/proc")
bind /dev /dev
bind /dev/pts /dev/pts
bind "$cache/archives" /var/cache/apt/archives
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

if [ "$mode" = readme ]; then
    stage "a user with sudo, and a clone of the repository"
    in_root apt-get install -y -qq --no-install-recommends sudo git ca-certificates >/dev/null
    in_root useradd --create-home --shell /bin/bash newuser
    echo 'newuser ALL=(ALL) NOPASSWD:ALL' >"$root/etc/sudoers.d/newuser"
    chmod 0440 "$root/etc/sudoers.d/newuser"
    git clone -q --no-hardlinks "$here" "$root/home/newuser/kolvane"
    in_root chown -R newuser:newuser /home/newuser/kolvane
    stage "the README's test command, as that user"
    in_root sudo -u newuser -H bash -c 'cd ~/kolvane && ./scripts/test.sh'
    stage "the README's test command passed on a fresh Debian 12"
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
cp "$here/tests/e2e/e2e_test.py" "$root/tmp/e2e/"
in_root python3 /tmp/e2e/e2e_test.py /usr/bin/kolvane --installed --palette /usr/lib/kolvane/nes.pal \
    --desktop-entry /usr/share/applications/org.kolvane.kolvane.desktop
stage "the package installs and runs on a fresh Debian 12"
