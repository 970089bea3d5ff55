// Page redraw, offscreen: a page change as the user makes it, against 160 plain labels restyled
// through per-cell style sheets, the obvious way to build the grid.
#include "bench.h"
#include "fake_window.h"
#include "registration.h"
#include "shown_window.h"

#include "mod_global.h"
#include "page_view.h"

#include <QLabel>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace kolvane::bench {

namespace {

void PageRedraw(benchmark::State &state)
{
    // Made before the loop, so opening the image and the first paint are not timed.
    ShownWindow shown;
    for (auto _ : state)
        shown.NextPage();
}

void StyleSheetLabels(benchmark::State &state)
{
    testing::FakeWindow nowhere;
    modGlobal global(nowhere); // the palette only
    global.LoadPalette(KOLVANE_DEFAULT_PALETTE);
    const auto image = NoisyImage(0);
    QWidget grid;
    grid.resize(512, 320);
    std::vector<QLabel *> labels;
    // Sixteen labels of 32 pixels fill the 512 across: label 17 sits at (32, 32), the second in
    // the second row.
    for (int k = 0; k < BYTES_PER_PAGE; ++k) {
        auto *label = new QLabel(&grid);
        label->setGeometry(32 * (k % 16), 32 * (k / 16), 32, 32);
        label->setAlignment(Qt::AlignCenter);
        labels.push_back(label);
    }
    grid.show();
    QCoreApplication::processEvents();
    int page = 0;
    // A Colour holds red in its lowest byte, so the bytes are written from the lowest up: 0x332211
    // becomes #112233.
    const auto rgb = [](Colour c) {
        return QStringLiteral("#%1%2%3")
            .arg(c & 0xFF, 2, 16, QLatin1Char('0'))
            .arg((c >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
            .arg((c >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
    };
    for (auto _ : state) {
        // Turns between offsets 0 and BYTES_PER_PAGE, beginning with the second page, so each pass
        // has new contents to show. Computing the view is part of the timed work, as are the style
        // sheets.
        page ^= 1;
        const PageView view = ComputePageView(std::span<const std::uint8_t>(image),
                                              global.PaletteColors(), page * BYTES_PER_PAGE);
        for (int k = 0; k < BYTES_PER_PAGE; ++k) {
            const CellState &cell = view.cells[static_cast<std::size_t>(k)];
            labels[static_cast<std::size_t>(k)]->setStyleSheet(
                QStringLiteral("background-color: %1; color: %2;")
                    .arg(rgb(cell.fill), rgb(cell.text)));
            labels[static_cast<std::size_t>(k)]->setText(QString::fromStdString(cell.caption));
        }
        // Runs the repaints the changes have queued; without it they would fall outside the pass
        // that caused them.
        QCoreApplication::processEvents();
    }
}

} // namespace

void RegisterPageRedraw()
{
    Register("PageRedraw", PageRedraw);
    Register("StyleSheetLabels", StyleSheetLabels);
}

} // namespace kolvane::bench
