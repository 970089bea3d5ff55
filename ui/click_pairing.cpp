/*
 * Pairs presses and releases by remembering two things: the press still held and the last
 * completed click. Each press uses up the remembered click.
 */
#include "click_pairing.h"

namespace kolvane {

std::optional<ClickPairing::Gesture> ClickPairing::Press(int cell, std::uint64_t timeMs)
{
    const int clicked = clickedCell_;
    clickedCell_ = -1;
    // The order check keeps the unsigned subtraction from wrapping. With a 500 ms interval,
    // presses at 1000 and 1400 pair.
    if (cell >= 0 && cell == clicked && timeMs >= clickPressTime_
        && timeMs - clickPressTime_ <= doubleClickMs_) {
        pressedCell_ = -1;
        return Gesture{Gesture::Kind::DoubleClick, cell};
    }
    pressedCell_ = cell;
    pressTime_ = timeMs;
    return std::nullopt;
}

std::optional<ClickPairing::Gesture> ClickPairing::Release(int cell)
{
    const int pressed = pressedCell_;
    pressedCell_ = -1;
    if (pressed < 0 || pressed != cell)
        return std::nullopt;
    clickedCell_ = cell;
    clickPressTime_ = pressTime_;
    return Gesture{Gesture::Kind::Click, cell};
}

void ClickPairing::Reset()
{
    pressedCell_ = -1;
    clickedCell_ = -1;
}

} // namespace kolvane
