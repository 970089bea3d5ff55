// Where each key takes the grid's cursor, worked out without a window.
#include "grid_cursor.h"

#include <gtest/gtest.h>

namespace kolvane::testing {
namespace {

// Runs MoveGridCursor over a table of key presses and compares all three numbers of the place it
// returns: the scroll value, the offset of the page's first byte and the offset of the cursor. A
// row gives the starting place, the action and the image length; the test derives the extent from
// that length, so a row cannot state an extent that disagrees with its image. Rows share no state
// and can run in any order.
struct MoveRow
{
    const char *name;
    // The page start is stored apart from the scroll value because the two can disagree: after
    // Goto, scroll value 3 can go with a page that starts at 0x1E5 (485), though page 3 itself
    // starts at 480.
    GridPlace from;
    CursorAction action;
    std::int64_t length;
    GridPlace to;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in MoveRow's namespace;
// failures then print the row's name instead of its raw bytes.
void PrintTo(const MoveRow &row, std::ostream *os)
{
    *os << row.name;
}

class GridCursorMove : public ::testing::TestWithParam<MoveRow>
{};

TEST_P(GridCursorMove, LandsWhereTheKeySays)
{
    const MoveRow &row = GetParam();
    // The highest scroll value is the number of whole 160s in the length. 1000 gives 6, a page
    // that starts at 960 and is partly filled; 960 also gives 6, but that page holds no byte, so
    // LastByte must land on page 5 at offset 959. The 10 is the paging step: PageDown from page 1
    // would reach 11 and is held at 6.
    const GridExtent extent{row.length, static_cast<int>(row.length / 160), 10};
    const GridPlace to = MoveGridCursor(row.from, row.action, extent);
    EXPECT_EQ(to.scrollValue, row.to.scrollValue);
    EXPECT_EQ(to.viewStart, row.to.viewStart);
    EXPECT_EQ(to.cursor, row.to.cursor);
}

using A = CursorAction;
constexpr std::int64_t MAX = 5'242'720; // 32,767 pages: the last lies wholly past the end

INSTANTIATE_TEST_SUITE_P(
    Table, GridCursorMove,
    ::testing::Values(
        // Pages aligned to 160.
        MoveRow{"rightWithinThePage", {1, 160, 170}, A::Right, 1000, {1, 160, 171}},
        MoveRow{"rightOffThePage", {1, 160, 319}, A::Right, 1000, {2, 320, 320}},
        MoveRow{"leftOffThePage", {1, 160, 160}, A::Left, 1000, {0, 0, 159}},
        MoveRow{"leftAtTheFirstByte", {0, 0, 0}, A::Left, 1000, {0, 0, 0}},
        MoveRow{"upAtTheTop", {0, 0, 5}, A::Up, 1000, {0, 0, 5}},
        MoveRow{"downOffTheLastPage", {6, 960, 1110}, A::Down, 1000, {6, 960, 1110}},
        MoveRow{"downIntoTheLastPage", {5, 800, 950}, A::Down, 1000, {6, 960, 966}},
        MoveRow{"homeAndEnd", {2, 320, 400}, A::PageEnd, 1000, {2, 320, 479}},
        MoveRow{"pageDownHeldAtTheLast", {1, 160, 167}, A::PageDown, 1000, {6, 960, 967}},
        MoveRow{"pageUpAtTheFirstPage", {0, 0, 7}, A::PageUp, 1000, {0, 0, 7}},
        MoveRow{"controlEndIsTheLastByte", {0, 0, 7}, A::LastByte, 1000, {6, 960, 999}},
        MoveRow{"controlEndOnAWholePageLength", {0, 0, 7}, A::LastByte, 960, {5, 800, 959}},
        MoveRow{"controlEndOnAnEmptyImage", {0, 0, 0}, A::LastByte, 0, {0, 0, 0}},
        MoveRow{"controlHome", {6, 960, 999}, A::FirstByte, 1000, {0, 0, 0}},
        // Pages that start elsewhere, as Goto and Find leave them.
        MoveRow{"leftFromAGotoPage", {3, 0x1E5, 0x1E5}, A::Left, 1000, {3, 0x1E0, 0x1E4}},
        MoveRow{"downFromAGotoPage", {3, 0x1E5, 0x1E5 + 150}, A::Down, 1000, {4, 0x280, 0x28B}},
        MoveRow{"rightWithinAGotoPage", {3, 0x1E5, 0x1F0}, A::Right, 1000, {3, 0x1E5, 0x1F1}},
        MoveRow{"homeOnAGotoPage", {3, 0x1E5, 0x1F0}, A::PageStart, 1000, {3, 0x1E5, 0x1E5}},
        MoveRow{"pageDownFromAGotoPage", {3, 0x1E5, 0x1E7}, A::PageDown, 1000, {6, 960, 962}},
        MoveRow{
            "anArrowOffThePageTakesTheFirstCell", {3, 0x1E5, 7}, A::Down, 1000, {3, 0x1E5, 0x1E5}},
        MoveRow{"pagingLeavesACursorOffThePage", {0, 0, 900}, A::PageDown, 1000, {6, 960, 900}},
        // The far end of the largest image.
        MoveRow{"rightOntoThePagePastTheEnd",
                {32766, MAX - 160, MAX - 1},
                A::Right,
                MAX,
                {32767, MAX, MAX}},
        MoveRow{"controlEndOnTheLargestImage",
                {0, 0, 0},
                A::LastByte,
                MAX,
                {32766, MAX - 160, MAX - 1}},
        MoveRow{"rightBeyondTheLastPage",
                {32767, MAX, MAX + 159},
                A::Right,
                MAX,
                {32767, MAX, MAX + 159}},
        MoveRow{"upFromTheLastByteOfAGotoPage",
                {32766, MAX - 1, MAX - 1},
                A::Up,
                MAX,
                {32766, MAX - 160, MAX - 17}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace kolvane::testing
