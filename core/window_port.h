#pragma once

#include "constants.h"

#include <string>

namespace kolvane {

struct PageView;

enum class MsgIcon { Error, Information };

// What the core may do to the main window, and nothing more. The window implements it; tests
// implement it with a recording fake. Text is UTF-8.
class WindowPort
{
public:
    virtual ~WindowPort() = default;

    // A modal box with a single OK button; returns once it is dismissed.
    virtual void MsgBox(const std::string &text, const std::string &title, MsgIcon icon) = 0;

    [[nodiscard]] virtual int ScrollValue() const = 0;
    // The value falls to the new maximum when it lies above it, and then runs the change handling.
    virtual void SetScrollMax(int maximum) = 0;
    // Runs the change handling at once, before returning, but only when the value differs.
    virtual void SetScrollValue(int value) = 0;

    // Puts a page view on the 160 cells and the offset column.
    virtual void ApplyPageView(const PageView &view) = 0;

    // The selection display below the grid.
    virtual void SetOffsetCaption(const std::string &caption) = 0;
    virtual void SetColourDisplay(Colour swatch, const std::string &valueCaption) = 0;
};

} // namespace kolvane
