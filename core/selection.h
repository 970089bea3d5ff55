#pragma once

#include "constants.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kolvane {

// "0x" and eight upper-case hex digits, as the offset label shows a selected offset.
[[nodiscard]] std::string OffsetCaption(std::int64_t offset);

// Reads back what OffsetCaption wrote: the last eight characters as hex. Anything else gives -1.
[[nodiscard]] std::int64_t OffsetFromCaption(std::string_view caption);

struct ColourDisplay
{
    Colour swatch = COLOUR_BLACK;
    std::string value; // "0x" and the cell's two digits, or "N/A"
};

// The swatch and value label for a cell of this caption and fill: a placeholder "X" gives black
// and "N/A", a colour cell its own fill and caption.
[[nodiscard]] ColourDisplay ColourDisplayFor(std::string_view caption, Colour fill);

} // namespace kolvane
