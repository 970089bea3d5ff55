/*
 * Turns a selected cell into the texts shown for it, and an offset text back into its number.
 */
#include "selection.h"

#include "hex.h"

namespace kolvane {

std::string OffsetCaption(std::int64_t offset)
{
    return "0x" + PadHex(Hex(static_cast<std::uint64_t>(offset)), 8);
}

std::int64_t OffsetFromCaption(std::string_view caption)
{
    if (caption.size() < 8)
        return -1;
    // Eight hex digits reach at most 0xFFFFFFFF, so the limit of 2^32 turns away no eight-digit
    // value.
    const auto value = ParseHexBelow(caption.substr(caption.size() - 8), std::uint64_t{1} << 32);
    return value ? static_cast<std::int64_t>(*value) : -1;
}

ColourDisplay ColourDisplayFor(std::string_view caption, Colour fill)
{
    if (caption == "X")
        return {COLOUR_BLACK, "N/A"};
    return {fill, "0x" + std::string(caption)};
}

} // namespace kolvane
