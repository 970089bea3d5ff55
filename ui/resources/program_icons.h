#pragma once

#include <QIcon>

namespace kolvane {

// The pencil at 16 and 32 pixels, from drawings compiled into the program.
[[nodiscard]] QIcon ProgramIcon();

} // namespace kolvane
