#pragma once

#include "qt_printing.h"
#include "cell_grid.h"
#include "main/frm_main.h"
#include "picture_box.h"
#include "qt_convert.h"
#include "scripted_dialogs.h"
#include "scroll_bar.h"
#include "temp_dir.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace kolvane::testing {

// A palette whose entry i is easy to tell apart from every other: red i*4, green 255 - i, blue 7.
inline std::vector<std::uint8_t> TestPaletteBytes()
{
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < PALETTE_ENTRIES; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(i * 4));
        bytes.push_back(static_cast<std::uint8_t>(255 - i));
        bytes.push_back(7);
    }
    return bytes;
}

inline Colour TestPaletteColour(int i)
{
    return static_cast<Colour>(i * 4) | static_cast<Colour>(255 - i) << 8 | Colour{7} << 16;
}

// The main window over a program folder with the test palette, shown offscreen, its boxes
// answered by a script.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WriteBytes(programDir / "nes.pal", TestPaletteBytes());
        window = std::make_unique<frmMain>(dialogs, programDir.Path());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override { window.reset(); }

    // Writes a ROM file and opens it through File > Open.
    std::filesystem::path OpenNew(const std::string &name, const std::vector<std::uint8_t> &bytes)
    {
        const auto path = files / name;
        WriteBytes(path, bytes);
        Open(path);
        return path;
    }
    void Open(const std::filesystem::path &path)
    {
        dialogs.files.push_back(ToQString(path));
        window->ui.mnuFileOpen->trigger();
    }

    QPoint CellCentre(int k) const { return QPoint(32 * (k % 16) + 16, 32 * (k / 16) + 16); }
    // Clicks go in through the window, as the windowing system delivers them, so that Qt makes
    // the press, release and double-click events a real mouse gives.
    void ClickCell(int k) { ClickAt(*ui().picData, CellCentre(k)); }
    void DoubleClickCell(int k)
    {
        QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {},
                           ui().picData->mapTo(window.get(), CellCentre(k)));
    }
    static void ClickAt(QWidget &widget, QPoint point)
    {
        QWidget *top = widget.window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget.mapTo(top, point));
    }

    [[nodiscard]] frmMain::Controls &ui() const { return window->ui; }
    [[nodiscard]] ColorCell &Cell(int k) const { return window->lblColor(k); }
    [[nodiscard]] QString FirstLine() const { return ui().picOffset->Lines().at(0).text; }

    TempDir programDir;
    TempDir files;
    ScriptedDialogs dialogs;
    std::unique_ptr<frmMain> window;
};

} // namespace kolvane::testing
