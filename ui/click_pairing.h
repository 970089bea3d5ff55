#pragma once

#include <cstdint>
#include <optional>

namespace kolvane {

// Turns the presses and releases of one mouse button over a row of cells into clicks and
// double-clicks, with these rules:
// - A press and a release on the same cell is a click of that cell.
// - A press completes a double-click only when the gesture just before it was a click of the same
//   cell, and the press comes within the double-click interval of that click's press. The click
//   has then already been delivered, so a double-click always follows its own cell's click; its
//   release clicks nothing.
// - Any other press is a first press of its own: it clicks on release over its cell, and a quick
//   press after that click can complete a double-click. A press released elsewhere clicks nothing
//   and leaves nothing for the next press to pair with.
// The windowing system's own pairing is not consulted: it pairs presses a few pixels apart, which
// may lie on two cells.
class ClickPairing
{
public:
    struct Gesture
    {
        enum class Kind { Click, DoubleClick } kind;
        int cell;
        bool operator==(const Gesture &) const = default;
    };

    explicit ClickPairing(std::uint64_t doubleClickMs)
        : doubleClickMs_(doubleClickMs)
    {}

    // A press on `cell` (-1: on no cell) at `timeMs`; a double-click, or nothing yet.
    [[nodiscard]] std::optional<Gesture> Press(int cell, std::uint64_t timeMs);
    // The release of the button over `cell` (-1: over no cell); a click, or nothing.
    [[nodiscard]] std::optional<Gesture> Release(int cell);
    // Forgets every press and click, as when the grid is left or acted on by other means.
    void Reset();

    void SetDoubleClickInterval(std::uint64_t ms) { doubleClickMs_ = ms; }

private:
    std::uint64_t doubleClickMs_;
    int pressedCell_ = -1;
    std::uint64_t pressTime_ = 0;
    int clickedCell_ = -1;
    std::uint64_t clickPressTime_ = 0;
};

} // namespace kolvane
