#pragma once

#include <QRect>
#include <QSize>

#include <span>
#include <vector>

namespace kolvane {

// How a control meets a font other than the one its window was drawn for.
enum class ControlFit {
    Fixed, // keeps its design size
    Text,  // grows to its text
};

// One control as its window describes it: where the design draws it, and what its text needs in
// the font and style it has now (only a Text control's counts).
struct DesignedControl
{
    QRect design;
    ControlFit fit = ControlFit::Text;
    QSize textSize;
};

// Where the controls go, in the order they were given, and the client size that holds them.
struct Placement
{
    std::vector<QRect> controls;
    QSize client;
};

// Places controls drawn on a client of `designSize`. A Text control grows to its text; whatever
// stands to its right (or below it) then moves over only as far as it must to keep clear of it,
// by its designed gap or 8 pixels, whichever is less, and so does the client's edge. Controls
// designed on one row stay on one row. Where every text fits the design, every figure stays as
// designed; a Fixed control keeps its size and moves only when pushed.
[[nodiscard]] Placement PlaceByDesign(QSize designSize, std::span<const DesignedControl> controls);

} // namespace kolvane
