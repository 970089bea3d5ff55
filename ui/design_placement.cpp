#include "design_placement.h"

#include <algorithm>
#include <numeric>

namespace kolvane {

namespace {

// The most a grown control takes of the gap the design left after it.
constexpr int MIN_GAP = 8;

// Each spans [first, first + length); do they share a pixel?
bool Overlap(int first1, int length1, int first2, int length2)
{
    return first1 < first2 + length2 && first2 < first1 + length1;
}

} // namespace

Placement PlaceByDesign(QSize designSize, std::span<const DesignedControl> controls)
{
    Placement result{{}, designSize};
    std::vector<QRect> &placed = result.controls;
    placed.reserve(controls.size());
    for (const DesignedControl &control : controls) {
        QSize size = control.design.size();
        if (control.fit == ControlFit::Text)
            size = size.expandedTo(control.textSize);
        placed.emplace_back(control.design.topLeft(), size);
    }

    // Left to right: a control keeps clear of every control that stands to its left in the
    // design, on the same band of rows.
    std::vector<std::size_t> order(controls.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return controls[a].design.x() < controls[b].design.x();
    });
    for (const std::size_t i : order) {
        const QRect &design = controls[i].design;
        for (std::size_t j = 0; j < controls.size(); ++j) {
            const QRect &left = controls[j].design;
            if (left.x() + left.width() > design.x()
                || !Overlap(left.y(), left.height(), design.y(), design.height()))
                continue;
            const int gap = std::min(design.x() - left.x() - left.width(), MIN_GAP);
            placed[i].moveLeft(std::max(placed[i].x(), placed[j].x() + placed[j].width() + gap));
        }
    }
    // Top to bottom, the same, against what now stands above it on the same columns; controls
    // designed on one row stay on one row, as low as the lowest of them must go.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return controls[a].design.y() < controls[b].design.y();
    });
    for (auto row = order.begin(); row != order.end();) {
        const int designY = controls[*row].design.y();
        const auto rowEnd = std::find_if(
            row, order.end(), [&](std::size_t i) { return controls[i].design.y() != designY; });
        int top = designY;
        for (auto it = row; it != rowEnd; ++it) {
            const std::size_t i = *it;
            for (std::size_t j = 0; j < controls.size(); ++j) {
                const QRect &above = controls[j].design;
                if (above.y() + above.height() > designY
                    || !Overlap(placed[j].x(), placed[j].width(), placed[i].x(), placed[i].width()))
                    continue;
                const int gap = std::min(designY - above.y() - above.height(), MIN_GAP);
                top = std::max(top, placed[j].y() + placed[j].height() + gap);
            }
        }
        for (auto it = row; it != rowEnd; ++it)
            placed[*it].moveTop(top);
        row = rowEnd;
    }

    for (std::size_t i = 0; i < controls.size(); ++i) {
        const QRect &design = controls[i].design;
        const int right = std::min(designSize.width() - design.x() - design.width(), MIN_GAP);
        const int bottom = std::min(designSize.height() - design.y() - design.height(), MIN_GAP);
        result.client
            = result.client.expandedTo(QSize(placed[i].x() + placed[i].width() + right,
                                             placed[i].y() + placed[i].height() + bottom));
    }
    return result;
}

} // namespace kolvane
