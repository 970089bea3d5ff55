#pragma once

namespace kolvane {

// A style in front of the application's that keeps two costs out of the main window's first frame
// and passes everything else through, unchanged to the pixel:
// - Qt's own style reads the menu bar's overflow arrow from PNG files by file name, and a file
//   read without a stated format is probed by every image-format plug-in installed (GIF, ICO,
//   JPEG with libjpeg, SVG with QtSvg), all of them loaded for that. This style reads the same
//   files as PNG, stated.
// - Qt's raster engine hands a fill of 96 spans or more to a pool of threads, which it starts on
//   the first such fill; a scroll bar's groove is one, a span for each row of pixels. This style
//   draws Fusion's scroll bars in bands of 95 rows, so that the pool is not started for them.
// Installed once; later calls do nothing unless the application's style was replaced meanwhile.
void UseProgramStyle();

} // namespace kolvane
