#pragma once

#include <cstdint>

namespace kolvane {

// A 24-bit colour with red in the low byte, then green, then blue: 0x00BBGGRR.
using Colour = std::uint32_t;

inline constexpr Colour COLOUR_BLACK = 0x000000;
inline constexpr Colour COLOUR_WHITE = 0xFFFFFF;

inline constexpr int BYTES_PER_PAGE = 160;
inline constexpr int CELLS_PER_ROW = 16;
inline constexpr int ROWS_PER_PAGE = 10;
inline constexpr int PALETTE_ENTRIES = 64;
inline constexpr int PALETTE_FILE_SIZE = 192;
// 32,767 pages (the largest value a signed 16-bit scroll bar holds) of 160 bytes each.
inline constexpr std::int32_t MAX_ROM_SIZE = 5'242'720;
inline constexpr int MAX_SCROLL_VALUE = 32'767;

// Rows of the grid and lines of the offset column are this many pixels apart.
inline constexpr int ROW_HEIGHT = 32;

} // namespace kolvane
