#pragma once

namespace kolvane {

// Installs the accessible interfaces of the program's own controls; once, at start-up, before
// the first window is built.
void InstallAccessibleFactories();

} // namespace kolvane
