#pragma once

#include "constants.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kolvane {

using PaletteTable = std::array<Colour, PALETTE_ENTRIES>;

enum class CellKind : std::uint8_t {
    Colour,            // a byte 00 to 3F, painted in its palette colour
    PlaceholderInside, // a byte 40 to FF: "X", but it still stands for a byte
    PlaceholderPastEnd // no byte at all
};

struct CellState
{
    CellKind kind = CellKind::PlaceholderPastEnd;
    std::optional<std::int32_t> offset; // set exactly when the cell stands for a byte
    std::optional<std::uint8_t> value;  // that byte
    std::string caption = "X";
    Colour fill = COLOUR_BLACK;
    Colour text = COLOUR_WHITE;
    std::string tag; // hex of the offset; empty past the end, where the view leaves tags alone
};

struct OffsetLine
{
    std::string text; // eight upper-case hex digits
    int y = 0;        // pixels below the top of the offset column
};

struct PageView
{
    std::int32_t start = 0;
    std::array<OffsetLine, ROWS_PER_PAGE> lines;
    std::array<CellState, BYTES_PER_PAGE> cells;
};

// The text colour of a colour cell or swatch: only 20 and 30, the two whites, take black.
[[nodiscard]] constexpr Colour CaptionColourFor(int colourIndex)
{
    return colourIndex == 0x20 || colourIndex == 0x30 ? COLOUR_BLACK : COLOUR_WHITE;
}

// What the grid and the offset column show for start offset `start` (never negative). An image
// of `std::nullopt` is "no image loaded", which shows like an empty one.
[[nodiscard]] PageView ComputePageView(std::optional<std::span<const std::uint8_t>> image,
                                       const PaletteTable &palette, std::int32_t start);

} // namespace kolvane
