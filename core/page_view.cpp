/*
 * Builds a page as plain data, without touching a window: first the offset column, then the cells
 * from start onward. Offset lines are filled for every row, even past the image's end.
 */
#include "page_view.h"

#include "hex.h"

namespace kolvane {

PageView ComputePageView(std::optional<std::span<const std::uint8_t>> image,
                         const PaletteTable &palette, std::int32_t start)
{
    PageView view;
    view.start = start;
    for (int r = 0; r < ROWS_PER_PAGE; ++r) {
        // Added in 64 bits, so a start near the 32-bit maximum cannot overflow on the lower rows.
        const auto lineOffset
            = static_cast<std::uint64_t>(start) + std::uint64_t{CELLS_PER_ROW} * r;
        view.lines[r] = {PadHex(Hex(lineOffset), 8), ROW_HEIGHT * r};
    }

    const auto length = image ? static_cast<std::int64_t>(image->size()) : 0;
    for (int k = 0; k < BYTES_PER_PAGE; ++k) {
        const std::int64_t o = static_cast<std::int64_t>(start) + k;
        // Without an image the length is 0, so the loop leaves at k = 0 and *image is never read.
        if (o >= length)
            break; // this cell and every later one lie past the end: default state
        CellState &cell = view.cells[k];
        const std::uint8_t b = (*image)[static_cast<std::size_t>(o)];
        cell.offset = static_cast<std::int32_t>(o);
        cell.value = b;
        cell.tag = Hex(static_cast<std::uint64_t>(o));
        // This test also keeps the palette index in range.
        if (b <= 0x3F) {
            cell.kind = CellKind::Colour;
            cell.caption = PadHex(Hex(b), 2);
            cell.fill = palette[b];
            cell.text = CaptionColourFor(b);
        } else {
            cell.kind = CellKind::PlaceholderInside;
        }
    }
    return view;
}

} // namespace kolvane
