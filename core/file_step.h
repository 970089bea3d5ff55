#pragma once

#include "file.h"

namespace kolvane {

// The errno a test wants this step of a File to fail with, or 0 (see SetFileStepHook).
[[nodiscard]] int InjectedError(FileStep step);

} // namespace kolvane
