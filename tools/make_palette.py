#!/usr/bin/env python3
"""Computes data/nes.pal, the default palette: the 64 colours of the NTSC NES (2C02) PPU.

No table is copied from anywhere: each colour is worked out from the video signal the PPU sends
for it, as that signal is documented for the 2C02. A colour index is a hue (low four bits) and a
brightness level (next two bits). The PPU draws a square wave, 12 phases long, between a low and
a high voltage picked by the level; hue h is high during the 6 phases where (h + phase) mod 12 < 6.
Hue 0 is high only, hues 13 to 15 low only, and hues 14 and 15 always use level 1 (black).

A television decodes that wave: the mean over the 12 phases is the luma Y, and the products with
a cosine and a sine at the colour-burst frequency are the chroma I and Q. YIQ becomes RGB by the
FCC NTSC matrix (chroma scaled by a television's usual gain), and the result is gamma-corrected from the television's 2.2 to the 1.8 the
palettes of NES tools are usually made for (sRGB screens come close), then clamped to 0..255.

Facts used (voltages relative to sync, as measured on a 2C02): low levels 0.350, 0.518, 0.962,
1.550 V; high levels 1.094, 1.506, 1.962, 1.962 V; black is 0.518 V and white 1.962 V.
The result has 0F (and 0D, 0E, 1D to 1F, 2E, 2F, 3E, 3F) black, and 20 and 30 white.

Run from the repository root: python3 tools/make_palette.py
"""
import math

LOW = [0.350, 0.518, 0.962, 1.550]
HIGH = [1.094, 1.506, 1.962, 1.962]
BLACK, WHITE = 0.518, 1.962
# Where the decoder's colour reference lies against the PPU's 12 phases. Four phases puts hue 6 at
# red, hue 2 at blue and hue A at green, as a television locked to the colour burst shows them.
HUE_SHIFT = 4.0
# The chroma gain of a television at its usual setting, a little above unity.
SATURATION = 1.2


def signal(colour, phase):
    hue, level = colour & 0x0F, (colour >> 4) & 3
    if hue > 13:
        level = 1
    low, high = LOW[level], HIGH[level]
    if hue == 0:
        low = high
    if hue > 12:
        high = low
    return high if (hue + phase) % 12 < 6 else low


def rgb(colour):
    y = i = q = 0.0
    for phase in range(12):
        v = (signal(colour, phase) - BLACK) / (WHITE - BLACK)
        angle = math.pi * (phase + HUE_SHIFT) / 6
        y += v
        i += v * math.cos(angle)
        q += v * math.sin(angle)
    y, i, q = y / 12, SATURATION * i / 12, SATURATION * q / 12

    def gamma(c):
        c = max(0.0, c)
        return c ** (2.2 / 1.8)

    r = y + 0.946882 * i + 0.623557 * q
    g = y - 0.274788 * i - 0.635691 * q
    b = y - 1.108545 * i + 1.709007 * q
    return tuple(max(0, min(255, round(255 * gamma(c)))) for c in (r, g, b))


if __name__ == "__main__":
    data = bytearray()
    for colour in range(64):
        data += bytes(rgb(colour))
    assert len(data) == 192
    with open("data/nes.pal", "wb") as out:
        out.write(data)
