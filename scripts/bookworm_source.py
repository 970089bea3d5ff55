#!/usr/bin/env python3
"""The first apt source of this machine for Debian bookworm, deb822 or one-line form.

    bookworm_source.py mirror    the address of its mirror
    bookworm_source.py deb-src   a deb-src source with the same mirror, suites, components and
                                 keyring, in the same form, to write into sources.list.d

Prints nothing and exits 1 when no source names bookworm.
"""
import glob
import re
import sys


def stanzas():
    for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
        for stanza in open(path).read().split("\n\n"):
            fields = dict(re.findall(r"^(\w[\w-]*):\s*(.*)$", stanza, re.M))
            if "deb" in fields.get("Types", "").split() and \
                    "bookworm" in fields.get("Suites", "").split():
                yield fields


def lines():
    for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
        try:
            text = open(path).read()
        except OSError:
            continue
        for line in text.splitlines():
            m = re.match(r"^deb(\s+(?:\[[^]]*\]\s+)?(\S+)\s+bookworm\s.*)$", line)
            if m:
                yield m


def main(what):
    for fields in stanzas():
        if what == "mirror":
            print(fields["URIs"].split()[0])
        else:
            print("Types: deb-src")
            for key in ("URIs", "Suites", "Components", "Signed-By"):
                if key in fields:
                    print(f"{key}: {fields[key]}")
        return 0
    for m in lines():
        print(m.group(2) if what == "mirror" else "deb-src" + m.group(1))
        return 0
    return 1


if __name__ == "__main__":
    if sys.argv[1:] not in (["mirror"], ["deb-src"]):
        sys.exit("usage: bookworm_source.py mirror | deb-src")
    sys.exit(main(sys.argv[1]))
