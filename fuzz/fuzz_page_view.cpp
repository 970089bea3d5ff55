// The page view of random images and starts, checked cell by cell against the rules it follows.
#include "constants.h"
#include "fuzz_input.h"
#include "hex.h"
#include "page_view.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace kolvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzing::Input input(data, size);
    const bool loaded = (input.Take<std::uint8_t>() & 1) != 0;
    // The start may be any value up to and including MAX_ROM_SIZE, whatever the image's length, so
    // pages wholly past the end come up as well.
    const auto start = static_cast<std::int32_t>(input.Take<std::uint32_t>() % (MAX_ROM_SIZE + 1));
    const auto rest = input.Rest();
    const std::vector<std::uint8_t> image(rest.begin(), rest.end());
    PaletteTable palette{};
    // Each index gets a colour of its own, so a fill taken from the wrong entry shows.
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<Colour>(i * 0x030507u);

    // Having no image differs from having an empty one: the first is an empty optional, the second
    // a span of length 0.
    std::optional<std::span<const std::uint8_t>> shown;
    if (loaded)
        shown = std::span<const std::uint8_t>(image);
    const PageView view = ComputePageView(shown, palette, start);
    // Without an image the length is 0 even when input bytes are left, so all the cells must then
    // be past the end.
    const std::int64_t length = loaded ? static_cast<std::int64_t>(image.size()) : 0;

    for (int r = 0; r < ROWS_PER_PAGE; ++r) {
        char line[16];
        std::snprintf(line, sizeof line, "%08llX", static_cast<unsigned long long>(start) + 16 * r);
        if (view.lines[static_cast<std::size_t>(r)].text != line)
            std::abort();
    }
    for (int k = 0; k < BYTES_PER_PAGE; ++k) {
        const CellState &cell = view.cells[static_cast<std::size_t>(k)];
        const std::int64_t o = static_cast<std::int64_t>(start) + k;
        if (o >= length) {
            if (cell.kind != CellKind::PlaceholderPastEnd || cell.offset || cell.caption != "X")
                std::abort();
            continue;
        }
        const std::uint8_t b = image[static_cast<std::size_t>(o)];
        // An empty optional is unequal to any number, so a missing offset ends the run too. This
        // holds for placeholders inside the image as well: they keep their offset and tag.
        if (cell.offset != o || cell.tag != Hex(static_cast<std::uint64_t>(o)))
            std::abort();
        if (b <= 0x3F) {
            char caption[3];
            std::snprintf(caption, sizeof caption, "%02X", b);
            if (cell.kind != CellKind::Colour || cell.caption != caption || cell.fill != palette[b]
                || cell.text != ((b == 0x20 || b == 0x30) ? COLOUR_BLACK : COLOUR_WHITE))
                std::abort();
        } else if (cell.kind != CellKind::PlaceholderInside || cell.caption != "X"
                   || cell.fill != COLOUR_BLACK || cell.text != COLOUR_WHITE) {
            std::abort();
        }
    }
    return 0;
}
