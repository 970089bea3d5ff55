// Where the controls of a pixel design go for texts of other sizes, worked out without a widget.
#include "design_placement.h"

#include <gtest/gtest.h>

#include <ostream>

// Found by argument-dependent lookup: QRect lives in the global namespace.
static void PrintTo(const QRect &r, std::ostream *os)
{
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace kolvane::testing {
namespace {

DesignedControl Text(QRect design, QSize text)
{
    return {design, ControlFit::Text, text};
}

// Its text is made larger than its design, which a fixed control must not heed.
DesignedControl Fixed(QRect design)
{
    return {design, ControlFit::Fixed, design.size() * 3};
}

struct PlacementRow
{
    const char *name;
    QSize design;
    std::vector<DesignedControl> controls;
    std::vector<QRect> placed;
    QSize client;
};

void PrintTo(const PlacementRow &row, std::ostream *os)
{
    *os << row.name;
}

class PlaceByDesignTable : public ::testing::TestWithParam<PlacementRow>
{};

TEST_P(PlaceByDesignTable, PlacesEveryControlAndTheEdge)
{
    const PlacementRow &row = GetParam();
    const Placement placement = PlaceByDesign(row.design, row.controls);
    ASSERT_EQ(placement.controls.size(), row.placed.size());
    for (std::size_t i = 0; i < row.placed.size(); ++i)
        EXPECT_EQ(placement.controls[i], row.placed[i]) << "control " << i;
    EXPECT_EQ(placement.client.width(), row.client.width());
    EXPECT_EQ(placement.client.height(), row.client.height());
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlaceByDesignTable,
    ::testing::Values(
        PlacementRow{"noControlsKeepTheDesignSize", {120, 40}, {}, {}, {120, 40}},
        // Texts smaller than or just as large as their design; gaps to the edges of 5 and 4.
        PlacementRow{
            "textsThatFitKeepEveryFigure",
            {200, 40},
            {Text({8, 8, 40, 16}, {30, 12}), Text({56, 8, 50, 16}, {50, 16}),
             Fixed({120, 8, 16, 16}), Text({144, 8, 51, 16}, {51, 16}),
             Text({8, 28, 100, 8}, {100, 8})},
            {{8, 8, 40, 16}, {56, 8, 50, 16}, {120, 8, 16, 16}, {144, 8, 51, 16}, {8, 28, 100, 8}},
            {200, 40}},
        // The grown text pushes the fixed box, which pushes the last; each keeps the gap it was
        // drawn with, and the edge keeps its 8 pixels from the last.
        PlacementRow{"aGrownControlPushesItsNeighboursAndTheEdge",
                     {120, 32},
                     {Text({8, 8, 40, 16}, {60, 16}), Fixed({56, 8, 16, 16}),
                      Text({80, 8, 32, 16}, {32, 16})},
                     {{8, 8, 60, 16}, {76, 8, 16, 16}, {100, 8, 32, 16}},
                     {140, 32}},
        PlacementRow{"aSmallDesignedGapIsKept",
                     {87, 32},
                     {Text({8, 8, 40, 16}, {50, 16}), Text({52, 8, 30, 16}, {30, 16})},
                     {{8, 8, 50, 16}, {62, 8, 30, 16}},
                     {97, 32}},
        PlacementRow{"aWideDesignedGapIsTakenDownToEight",
                     {118, 32},
                     {Text({8, 8, 40, 16}, {80, 16}), Text({80, 8, 30, 16}, {30, 16})},
                     {{8, 8, 80, 16}, {96, 8, 30, 16}},
                     {134, 32}},
        PlacementRow{"growthWithinTheDesignedGapMovesNothing",
                     {118, 32},
                     {Text({8, 8, 40, 16}, {56, 16}), Text({80, 8, 30, 16}, {30, 16})},
                     {{8, 8, 56, 16}, {80, 8, 30, 16}},
                     {118, 32}},
        // A taller text pushes the row below, the control beside it not under it too, and the
        // bottom edge keeps its designed 6 pixels; the fixed box beside it stays.
        PlacementRow{"growthPushesTheRowBelowAndTheBottomEdge",
                     {104, 54},
                     {Text({8, 8, 40, 16}, {40, 24}), Fixed({56, 8, 40, 16}),
                      Text({8, 32, 40, 16}, {40, 16}), Text({56, 32, 40, 16}, {40, 16})},
                     {{8, 8, 40, 24}, {56, 8, 40, 16}, {8, 40, 40, 16}, {56, 40, 40, 16}},
                     {104, 62}},
        PlacementRow{"aWiderControlPushesWhatItNowStandsOver",
                     {112, 56},
                     {Text({8, 8, 40, 16}, {80, 20}), Text({64, 32, 40, 16}, {40, 16})},
                     {{8, 8, 80, 20}, {64, 36, 40, 16}},
                     {112, 60}},
        PlacementRow{"aControlNotUnderATallerOneStays",
                     {112, 56},
                     {Text({8, 8, 40, 16}, {40, 20}), Text({64, 32, 40, 16}, {40, 16})},
                     {{8, 8, 40, 20}, {64, 32, 40, 16}},
                     {112, 56}},
        // As the offset column reaches one pixel under the grid.
        PlacementRow{"aDesignedOverlapStays",
                     {180, 56},
                     {Fixed({8, 8, 65, 40}), Fixed({72, 8, 100, 40})},
                     {{8, 8, 65, 40}, {72, 8, 100, 40}},
                     {180, 56}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace kolvane::testing
