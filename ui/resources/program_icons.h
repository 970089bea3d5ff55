#pragma once

#include <QIcon>

namespace kolvane {

// The pencil at 16 and 32 pixels, from drawings compiled into the program.
[[nodiscard]] QIcon ProgramIcon();

// Opening the main window reads no image through an image-format plug-in. Qt's own style reads
// the menu bar's overflow arrow from PNG files by file name, and a file read without a stated
// format is probed by every plug-in installed (GIF, ICO, JPEG with libjpeg, SVG with QtSvg),
// all of them loaded for that; this puts a style in front of the application's that reads the
// same files as PNG, stated, and passes everything else through. Installed once; later calls do
// nothing unless the application's style was replaced meanwhile.
void UseStyleIconsWithoutPlugins();

} // namespace kolvane
