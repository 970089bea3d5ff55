#pragma once

#include <QLineEdit>

#include <limits>

namespace kolvane {

// The program's text boxes take any number of characters. A QLineEdit stops at 32,767 and cuts
// a longer paste there silently, which can turn a typed number into another one.
inline void LiftLengthLimit(QLineEdit &box)
{
    box.setMaxLength(std::numeric_limits<int>::max());
}

} // namespace kolvane
