#!/usr/bin/python3
"""Writes copies of Liberation Mono, whose metrics are Courier New's, under the family name
Courier New into FOLDER: Qt's FreeType font database, which the offscreen platform uses on
Windows, has no font substitution, and Windows itself has the real Courier New.

Usage: courier_new_from_liberation_mono.py FOLDER [SOURCE_FOLDER]"""
import os
import sys

from fontTools.ttLib import TTFont

STYLES = {"Regular": "", "Bold": " Bold", "Italic": " Italic", "BoldItalic": " Bold Italic"}


def main():
    folder = sys.argv[1]
    source = sys.argv[2] if len(sys.argv) > 2 else "/usr/share/fonts/truetype/liberation2"
    for style, suffix in STYLES.items():
        font = TTFont(os.path.join(source, f"LiberationMono-{style}.ttf"))
        names = font["name"]
        for record in list(names.names):
            if record.nameID in (1, 16):
                names.setName("Courier New", record.nameID, record.platformID, record.platEncID,
                              record.langID)
            elif record.nameID == 4:
                names.setName("Courier New" + suffix, 4, record.platformID, record.platEncID,
                              record.langID)
            elif record.nameID == 6:
                names.setName("CourierNew" + suffix.replace(" ", "-", 1).replace(" ", ""), 6,
                              record.platformID, record.platEncID, record.langID)
        font.save(os.path.join(folder, f"CourierNew-{style}.ttf"))


if __name__ == "__main__":
    main()
