/*
 * Checks ComputePageView, which turns an image, a palette and a start offset into the 160 cells
 * and ten offset lines of one page. The tests need no window or file, since the result depends on
 * the arguments alone. Cells fall into three kinds: a colour for values up to 3F, a placeholder
 * for higher values inside the image, and a placeholder past its end. The offset lines are
 * computed from the start and do not care where the image stops.
 */
#include "page_view.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace kolvane {
namespace {

// Entry i is 0x010203 times i + 1, so the entries differ from one another and none is black. The
// last, 64 times the base, is 0x4080C0: no channel overflows into the next, and a cell filled from
// the wrong entry cannot pass.
PaletteTable DistinctPalette()
{
    PaletteTable palette{};
    for (int i = 0; i < PALETTE_ENTRIES; ++i)
        palette[static_cast<std::size_t>(i)] = 0x010203u * static_cast<Colour>(i + 1);
    return palette;
}

// Byte i holds the value i, so offset and value coincide and one number can check both.
std::vector<std::uint8_t> AllByteValues()
{
    std::vector<std::uint8_t> bytes(256);
    std::iota(bytes.begin(), bytes.end(), 0);
    return bytes;
}

TEST(PageView, EachByteValueGetsItsKindCaptionAndColours)
{
    const PaletteTable palette = DistinctPalette();
    const auto bytes = AllByteValues();
    // A page holds 160 cells, so two starts are needed: 0 covers the values 0 to 159 and 96 covers
    // 96 to 255. Both pages stay inside the 256 bytes, so no cell is past the end.
    for (int start : {0, 96}) {
        const PageView view = ComputePageView(std::span<const std::uint8_t>(bytes), palette, start);
        for (int k = 0; k < BYTES_PER_PAGE; ++k) {
            const int b = start + k;
            const CellState &cell = view.cells[static_cast<std::size_t>(k)];
            ASSERT_EQ(cell.offset, b);
            EXPECT_EQ(cell.value, b);
            if (b <= 0x3F) {
                EXPECT_EQ(cell.kind, CellKind::Colour);
                // Two digits and the terminating zero.
                char caption[3];
                std::snprintf(caption, sizeof caption, "%02X", b);
                EXPECT_EQ(cell.caption, caption);
                EXPECT_EQ(cell.fill, palette[static_cast<std::size_t>(b)]);
                // Black text is expected on 0x20 and 0x30 only; other colour cells use white.
                EXPECT_EQ(cell.text, b == 0x20 || b == 0x30 ? COLOUR_BLACK : COLOUR_WHITE) << b;
            } else {
                EXPECT_EQ(cell.kind, CellKind::PlaceholderInside);
                EXPECT_EQ(cell.caption, "X");
                EXPECT_EQ(cell.fill, COLOUR_BLACK);
                EXPECT_EQ(cell.text, COLOUR_WHITE);
            }
        }
    }
}

TEST(PageView, TagsAreBareHexOfTheOffset)
{
    const std::vector<std::uint8_t> bytes(1000, 0x0F);
    const PageView view = ComputePageView(std::span<const std::uint8_t>(bytes), {}, 0);
    EXPECT_EQ(view.cells[0].tag, "0");
    EXPECT_EQ(view.cells[10].tag, "A");
    EXPECT_EQ(view.cells[159].tag, "9F");
    // Tags follow the offset in the image and not the position on the page: cell 0 of a page
    // starting at 416 is tagged 1A0.
    const PageView later = ComputePageView(std::span<const std::uint8_t>(bytes), {}, 416);
    EXPECT_EQ(later.cells[0].tag, "1A0");
}

TEST(PageView, OffsetLinesDependOnTheStartAlone)
{
    const std::vector<std::uint8_t> bytes(100, 0);
    const PageView view = ComputePageView(std::span<const std::uint8_t>(bytes), {}, 0x1234);
    // Rows advance by 16 bytes, so the last line is 0x1234 + 9 * 0x10 = 0x12C4. The start lies far
    // beyond the 100 bytes, yet the lines are complete.
    ASSERT_EQ(view.lines.size(), 10u);
    EXPECT_EQ(view.lines[0].text, "00001234");
    EXPECT_EQ(view.lines[1].text, "00001244");
    EXPECT_EQ(view.lines[9].text, "000012C4");
    for (int r = 0; r < ROWS_PER_PAGE; ++r)
        EXPECT_EQ(view.lines[static_cast<std::size_t>(r)].y, 32 * r);
    // Every cell lies past the end of a 100-byte image here.
    for (const CellState &cell : view.cells) {
        EXPECT_EQ(cell.kind, CellKind::PlaceholderPastEnd);
        EXPECT_FALSE(cell.offset.has_value());
        EXPECT_FALSE(cell.value.has_value());
        EXPECT_TRUE(cell.tag.empty());
    }
}

TEST(PageView, ShortImageEndsInPlaceholdersButKeepsAllLines)
{
    const std::vector<std::uint8_t> bytes(100, 0x05);
    const PageView view = ComputePageView(std::span<const std::uint8_t>(bytes), {}, 0);
    EXPECT_EQ(view.cells[99].kind, CellKind::Colour);
    EXPECT_EQ(view.cells[99].caption, "05");
    EXPECT_EQ(view.cells[100].kind, CellKind::PlaceholderPastEnd);
    EXPECT_EQ(view.cells[100].caption, "X");
    EXPECT_EQ(view.cells[159].kind, CellKind::PlaceholderPastEnd);
    EXPECT_EQ(view.lines[9].text, "00000090");
}

TEST(PageView, NoImageAndEmptyImageShowOnlyPlaceholders)
{
    const std::vector<std::uint8_t> empty;
    // An absent image and a present one of length zero are separate inputs, but must give the same
    // page.
    for (const auto &image : {std::optional<std::span<const std::uint8_t>>{},
                              std::optional<std::span<const std::uint8_t>>{empty}}) {
        const PageView view = ComputePageView(image, {}, 0);
        EXPECT_EQ(view.lines[0].text, "00000000");
        for (const CellState &cell : view.cells)
            EXPECT_EQ(cell.kind, CellKind::PlaceholderPastEnd);
    }
}

TEST(PageView, LargestStartDoesNotOverflow)
{
    const std::vector<std::uint8_t> bytes(MAX_ROM_SIZE, 0x01);
    // A start equal to the length is accepted and shows no bytes. The last line is 5,242,720 + 144
    // = 5,242,864, which is 4FFFF0.
    const PageView last = ComputePageView(std::span<const std::uint8_t>(bytes), {}, MAX_ROM_SIZE);
    EXPECT_EQ(last.lines[9].text, "004FFFF0");
    EXPECT_EQ(last.cells[0].kind, CellKind::PlaceholderPastEnd);
    // One step back, the final byte fills cell 0 and the very next cell is already past the end.
    const PageView lastByte
        = ComputePageView(std::span<const std::uint8_t>(bytes), {}, MAX_ROM_SIZE - 1);
    EXPECT_EQ(lastByte.cells[0].offset, MAX_ROM_SIZE - 1);
    EXPECT_EQ(lastByte.cells[1].kind, CellKind::PlaceholderPastEnd);
}

} // namespace
} // namespace kolvane
