#pragma once

#include <cstdint>

namespace kolvane {

// The keys that move the grid's cursor, in the manner of QAbstractItemView::CursorAction.
enum class CursorAction {
    Left,
    Right,
    Up,
    Down,
    PageStart, // Home
    PageEnd,   // End
    PageUp,
    PageDown,
    FirstByte, // Ctrl+Home
    LastByte,  // Ctrl+End
};

// Where the grid stands: the scroll bar's value, the offset its first cell shows, and the offset
// the cursor marks (the selected one, which need not be on the page).
struct GridPlace
{
    int scrollValue = 0;
    std::int64_t viewStart = 0;
    std::int64_t cursor = 0;
    bool operator==(const GridPlace &) const = default;
};

// What the image and the scroll bar allow: the image's length, the scroll maximum and the
// scroll bar's page step, in pages.
struct GridExtent
{
    std::int64_t length = 0;
    int scrollMax = 0;
    int pageStep = 1;
};

// Where a key takes the cursor, and which page then shows. An arrow moves to the next offset in
// the file; when that lies off the page shown, the page that holds it shows, from its start. A
// cursor that is not on the page comes to the page's first cell with the first arrow. Home and
// End go to the page's first and last cell; Page Up and Down turn the scroll bar by its page step,
// the cursor keeping its cell; Ctrl+Home goes to the first byte and Ctrl+End to the last. A move
// that has nowhere to go changes nothing.
[[nodiscard]] GridPlace MoveGridCursor(const GridPlace &from, CursorAction action,
                                       const GridExtent &extent);

} // namespace kolvane
