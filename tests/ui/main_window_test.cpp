/*
 * Drives the main window from its first appearance to its first opened file, then its start-up
 * palette reading. The StartUp tests share the fixture's window and its scripted dialogs, which
 * record each box and input request, so an empty record proves that nothing was asked. The
 * StartUpPalette tests build their own window instead, because nes.pal is read during construction
 * and must be in the program folder by then.
 */
#include "main_window_fixture.h"

#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>

namespace kolvane::testing {
namespace {

using StartUp = MainWindowTest;

TEST_F(StartUp, OpensWithTheEmptyGridAndTheFileControlsOff)
{
    EXPECT_EQ(window->windowTitle(), "Kolvane");
    EXPECT_EQ(window->centralWidget()->size(), QSize(609, 355));
    EXPECT_EQ(window->minimumSize(), window->maximumSize()); // cannot be resized

    // Stops the test on a wrong count, as the loop below indexes all 160 cells.
    ASSERT_EQ(ui().picData->Count(), 160);
    for (int k = 0; k < 160; ++k) {
        EXPECT_TRUE(Cell(k).Caption().isEmpty());
        EXPECT_EQ(Cell(k).BackColor(), COLOUR_BLACK);
        // Cells run row by row, 16 to a row: cell 37 is column 5 of row 2, so its corner is at
        // (160, 64). Ten such rows of 32 pixels fill the 512 by 320 grid.
        EXPECT_EQ(Cell(k).Geometry(), QRect(32 * (k % 16), 32 * (k / 16), 32, 32));
    }
    // QRect's bottom is its last row of pixels, 31 for cell 0, so the extra 1 reaches the top of
    // cell 16 at 32.
    EXPECT_EQ(Cell(16).Geometry().topLeft(), Cell(0).Geometry().bottomLeft() + QPoint(0, 1));
    EXPECT_EQ(Cell(31).Geometry().x(), Cell(15).Geometry().x());
    EXPECT_EQ(Cell(159).Geometry().topLeft(), QPoint(480, 288));
    EXPECT_EQ(ui().picData->geometry(), QRect(72, 8, 512, 320));
    EXPECT_TRUE(ui().picOffset->Lines().empty());

    EXPECT_EQ(ui().Label1[0]->text(), "Offset:");
    EXPECT_EQ(ui().lblOffset->text(), "0x00000000");
    EXPECT_EQ(ui().Label1[1]->text(), "Color:");
    EXPECT_EQ(ui().picHex->BackColor(), ToColour(window->palette().color(QPalette::Window)));
    EXPECT_EQ(ui().lblHex->text(), "0x00");
    EXPECT_EQ(ui().cmdSave->text(), "&Save");
    EXPECT_EQ(ui().Label1[2]->text(), "Double-click a color to edit");

    EXPECT_FALSE(ui().picData->isEnabled());
    EXPECT_FALSE(ui().cmdSave->isEnabled());
    EXPECT_FALSE(ui().mnuFileSave->isEnabled());
    EXPECT_FALSE(ui().mnuEdit->isEnabled());
    EXPECT_FALSE(ui().vsFile->isEnabled());
    EXPECT_TRUE(ui().mnuFileOpen->isEnabled());
    EXPECT_TRUE(ui().mnuFileQuit->isEnabled());
    EXPECT_TRUE(ui().mnuAbout->isEnabled());
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(StartUp, BottomLineLabelsHoldTheirWholeText)
{
    // A label that is too narrow still returns its full text(), so only the width shows clipping.
    for (QLabel *label :
         {ui().Label1[0], ui().lblOffset, ui().Label1[1], ui().lblHex, ui().Label1[2]})
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
}

TEST_F(StartUp, MenusCarryTheirCaptionsAndKeys)
{
    EXPECT_EQ(ui().mnuFile->title(), "&File");
    EXPECT_EQ(ui().mnuFileOpen->text(), "&Open...");
    EXPECT_EQ(ui().mnuFileSave->text(), "&Save...");
    EXPECT_TRUE(ui().mnuFileSep1->isSeparator());
    EXPECT_EQ(ui().mnuFileQuit->text(), "&Quit");
    EXPECT_EQ(ui().mnuEdit->title(), "&Edit");
    EXPECT_EQ(ui().mnuEditGoto->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(ui().mnuEditFind->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_EQ(ui().mnuAbout->text(), "&About");
}

TEST_F(StartUp, FunctionKeysAndCellsDoNothingBeforeAFileIsOpen)
{
    // Qt delivers shortcuts only to the active window. Without this wait the zero counts below
    // would pass even if the keys were live.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QSignalSpy gotos(ui().mnuEditGoto, &QAction::triggered);
    QSignalSpy finds(ui().mnuEditFind, &QAction::triggered);
    QTest::keyClick(window.get(), Qt::Key_F5);
    QTest::keyClick(window.get(), Qt::Key_F3);
    EXPECT_EQ(gotos.count(), 0);
    EXPECT_EQ(finds.count(), 0);
    EXPECT_TRUE(dialogs.inputs.empty());
    EXPECT_EQ(window->FindDialog(), nullptr);

    // With a file open at its first page, cell 37 would show offset 0x00000025; here the labels
    // must keep their start-up text.
    ClickCell(37);
    DoubleClickCell(37);
    EXPECT_EQ(ui().lblOffset->text(), "0x00000000");
    EXPECT_EQ(ui().lblHex->text(), "0x00");
    EXPECT_EQ(window->PaletteDialog(), nullptr);

    // Once a file is open the same keys reach Goto and Find.
    OpenNew("a.nes", std::vector<std::uint8_t>(400, 0x0F));
    QTest::keyClick(window.get(), Qt::Key_F5);
    QTest::keyClick(window.get(), Qt::Key_F3);
    // The spies count from the start of the test, so exactly 1 also confirms that the earlier
    // presses added nothing.
    EXPECT_EQ(gotos.count(), 1);
    EXPECT_EQ(finds.count(), 1);
}

TEST_F(StartUp, AboutNamesTheProgramAndACreditLine)
{
    ui().mnuAbout->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    const QStringList lines = dialogs.boxes[0].text.split(QStringLiteral("\r\n"));
    // Exactly two parts: a trailing line break would add an empty third. The index accesses below
    // rely on this size.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "Kolvane v1.0");
    EXPECT_FALSE(lines[1].trimmed().isEmpty());
    EXPECT_EQ(dialogs.boxes[0].title, "About...");
    EXPECT_EQ(dialogs.boxes[0].icon, MsgIcon::Information);
}

TEST_F(StartUp, QuitClosesTheWindowWithoutAsking)
{
    // The file is opened but not edited before quitting.
    OpenNew("a.nes", std::vector<std::uint8_t>(400, 0x0F));
    ui().mnuFileQuit->trigger();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST(StartUpPalette, WrongLengthIsToldBeforeTheWindowIsShown)
{
    TempDir programDir;
    // One byte short of the required 192.
    WriteBytes(programDir / "nes.pal", std::vector<std::uint8_t>(191, 0x11));
    ScriptedDialogs dialogs;
    // Starts as true so that the test fails if the hook never runs.
    bool windowShownAtBox = true;
    frmMain *constructing = nullptr;
    // Set before the window is built, since the box comes from within its constructor. A null
    // parent is taken as the sign that no window was up yet.
    dialogs.onMsgBox = [&](const ScriptedDialogs::Box &box) {
        windowShownAtBox = box.parent != nullptr;
    };
    frmMain window(dialogs, programDir.Path());
    constructing = &window;
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "The pallette file must be 192 bytes");
    EXPECT_EQ(dialogs.boxes[0].title, "Error");
    EXPECT_FALSE(windowShownAtBox);
    EXPECT_FALSE(constructing->isVisible());
    EXPECT_EQ(constructing->ui.picData->Count(), 160); // start-up went on
    // A short file is refused whole: had its bytes been used, entries would read 0x111111 rather
    // than 0.
    for (Colour colour : constructing->Global().PaletteColors())
        EXPECT_EQ(colour, 0u);
}

TEST(StartUpPalette, IsReadFromTheProgramsOwnFolder)
{
    TempDir programDir;
    WriteBytes(programDir / "nes.pal", TestPaletteBytes());
    ScriptedDialogs dialogs;
    frmMain window(dialogs, programDir.Path());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(window.Global().PaletteColors()[0x21], TestPaletteColour(0x21));
}

} // namespace
} // namespace kolvane::testing
