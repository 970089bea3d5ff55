/*
 * Computes where a cursor key leads, as a new scroll value, view start and cursor offset, and
 * changes nothing itself. A move that cannot be made returns the place it was given.
 */
#include "grid_cursor.h"

#include "constants.h"

#include <algorithm>

namespace kolvane {

namespace {

bool OnPage(const GridPlace &place, std::int64_t offset)
{
    return offset >= place.viewStart && offset < place.viewStart + BYTES_PER_PAGE;
}

// The page that holds `offset`, shown from its start, with the cursor there.
GridPlace PageHolding(std::int64_t offset)
{
    // If a page held 256 bytes, offset 600 would give page 2, starting at 512.
    const auto page = static_cast<int>(offset / BYTES_PER_PAGE);
    return {page, std::int64_t{page} * BYTES_PER_PAGE, offset};
}

int StepOf(CursorAction action)
{
    switch (action) {
    case CursorAction::Left:
        return -1;
    case CursorAction::Right:
        return 1;
    case CursorAction::Up:
        return -CELLS_PER_ROW;
    default:
        return CELLS_PER_ROW;
    }
}

} // namespace

GridPlace MoveGridCursor(const GridPlace &from, CursorAction action, const GridExtent &extent)
{
    GridPlace to = from;
    switch (action) {
    case CursorAction::Left:
    case CursorAction::Right:
    case CursorAction::Up:
    case CursorAction::Down: {
        // With the cursor out of view, an arrow key of any direction just brings it to the first
        // byte shown.
        if (!OnPage(from, from.cursor)) {
            to.cursor = from.viewStart;
            return to;
        }
        const std::int64_t target = from.cursor + StepOf(action);
        if (target < 0)
            return from;
        // Within the page the view start stays put, even if it is not a multiple of the page size.
        if (OnPage(from, target)) {
            to.cursor = target;
            return to;
        }
        if (target / BYTES_PER_PAGE > extent.scrollMax)
            return from;
        return PageHolding(target);
    }
    case CursorAction::PageStart:
        to.cursor = from.viewStart;
        return to;
    case CursorAction::PageEnd:
        to.cursor = from.viewStart + BYTES_PER_PAGE - 1;
        return to;
    case CursorAction::PageUp:
    case CursorAction::PageDown: {
        const int by = action == CursorAction::PageUp ? -extent.pageStep : extent.pageStep;
        to.scrollValue = std::clamp(from.scrollValue + by, 0, extent.scrollMax);
        // Already at the end of the range, so the cursor stays too.
        if (to.scrollValue == from.scrollValue)
            return from;
        to.viewStart = std::int64_t{to.scrollValue} * BYTES_PER_PAGE;
        // Keeps the cursor's position within the page: 20 bytes in stays 20 bytes in. A cursor out
        // of view keeps its offset.
        if (OnPage(from, from.cursor))
            to.cursor = to.viewStart + (from.cursor - from.viewStart);
        return to;
    }
    case CursorAction::FirstByte:
        return PageHolding(0);
    case CursorAction::LastByte:
        // An empty file gives offset 0, not -1.
        return PageHolding(std::max<std::int64_t>(extent.length - 1, 0));
    }
    return from;
}

} // namespace kolvane
