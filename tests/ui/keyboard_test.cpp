// The keyboard and the wheel: the focus orders, the grid's cell cursor, the palette dialog's
// swatches, and the wheel over the grid and the offset column.
#include "main_window_fixture.h"
#include "palette/frm_pal.h"

#include "selection.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QWheelEvent>

namespace kolvane::testing {
namespace {

// Drives the main window with synthetic keys, clicks and wheel events and reads the outcome back
// from its widgets. The fixture opens a 1,000-byte image and puts the focus on the grid; Cursor
// adds a table of step sequences, which Take plays one step at a time and
// ExpectCursorOnTheSelectedByte checks after each. A handler or an answer for a dialog has to be
// queued in dialogs before the input that opens it, because the dialog is dealt with while that
// input is still being processed.
class Keyboard : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        bytes = CountingBytes(1000);
        // Keeps the values within 0 to 0x3F, the indices of the 64 swatches. The pattern then
        // repeats every 64 bytes, so a search for 05 06 07 08 from 0x300 first matches at 0x305
        // (773 = 12 * 64 + 5).
        for (auto &b : bytes)
            b %= 0x40;
        OpenNew("a.nes", bytes);
        ui().picData->setFocus();
    }
    // Sends the key to the grid itself, whichever widget has the focus.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(ui().picData, key, modifiers);
    }
    std::vector<std::uint8_t> bytes;
};

TEST_F(Keyboard, TabFollowsTheMainWindowsFocusOrder)
{
    ui().picOffset->setFocus();
    std::vector<QWidget *> order;
    for (int i = 0; i < 5; ++i) {
        // Recorded before the Tab, so the list begins with the control the test focused; where the
        // fifth Tab leads is not checked.
        order.push_back(window->focusWidget());
        QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(order, (std::vector<QWidget *>{ui().picOffset, ui().picData, ui().vsFile, ui().picHex,
                                             ui().cmdSave}));
}

// One thing a user does: a key on the grid, a click, the scroll bar, Goto, a search for the four
// bytes that begin with `value` (from offset `from`), or an edit of the cursor's byte through the
// palette dialog, opened with Enter and closed with OK.
struct Step
{
    // The kind decides what value means: a Qt::Key, a cell of the page on show, a scroll value, a
    // file offset or the first byte of a pattern. EnterOk ignores it.
    enum class Kind { Key, Click, Scroll, Goto, Find, EnterOk } kind;
    int value = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    // Read only for Find.
    int from = 0;
};

Step Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return {Step::Kind::Key, key, modifiers};
}
Step Click(int cell)
{
    return {Step::Kind::Click, cell};
}
Step Scroll(int value)
{
    return {Step::Kind::Scroll, value};
}
Step Goto(int offset)
{
    return {Step::Kind::Goto, offset};
}
// The arguments come in reading order, not in the order of Step's fields: Find(0x300, 0x05) stores
// 5 in value and 0x300 in from.
Step Find(int from, int first)
{
    return {Step::Kind::Find, first, Qt::NoModifier, from};
}
Step EnterOk()
{
    return {Step::Kind::EnterOk};
}

struct SequenceRow
{
    const char *name;
    std::vector<Step> steps;
    // Compared as text, so the 0x prefix, the eight digits and their upper case all count.
    const char *offset; // the selection display after the last step
    int scrollAfter;
    const char *firstLine; // of the offset column after the last step
};

void PrintTo(const SequenceRow &row, std::ostream *os)
{
    *os << row.name;
}

// Takes WithParamInterface rather than TestWithParam because Keyboard already brings in
// ::testing::Test, and a second copy of that base would make the fixture ambiguous.
class Cursor : public Keyboard, public ::testing::WithParamInterface<SequenceRow>
{
protected:
    void Take(const Step &step)
    {
        switch (step.kind) {
        case Step::Kind::Key:
            Press(static_cast<Qt::Key>(step.value), step.modifiers);
            break;
        case Step::Kind::Click:
            ClickCell(step.value);
            break;
        case Step::Kind::Scroll:
            // Moves the page without touching the selection, so the selected byte can end up off
            // the page.
            ui().vsFile->setValue(step.value);
            break;
        case Step::Kind::Goto:
            // Goto reads its answer as hexadecimal without a prefix: 0x1E5 is queued as "1e5". The
            // answer must be in place before trigger(), which runs the action before it returns.
            dialogs.answers.push_back(QString::number(step.value, 16));
            ui().mnuEditGoto->trigger();
            break;
        case Step::Kind::Find: {
            const auto b = static_cast<std::uint8_t>(step.value);
            // Calls the search directly, without the Find dialog. The four bytes rise by one, and
            // the image's values fall back to 0 after 0x3F, so in the unedited image only a first
            // byte up to 0x3C can match.
            window->Global().FindPattern(step.from, b, static_cast<std::uint8_t>(b + 1),
                                         static_cast<std::uint8_t>(b + 2),
                                         static_cast<std::uint8_t>(b + 3));
            break;
        }
        case Step::Kind::EnterOk:
            // Queued before the key press, which opens the dialog. OK is clicked without picking a
            // swatch, so the step exercises the redraw after an edit rather than a change of
            // colour.
            dialogs.modal.push_back(
                [](QDialog &dialog) { static_cast<frmPal &>(dialog).ui.cmdOk->click(); });
            Press(Qt::Key_Return);
            break;
        }
        // A step may leave the focus elsewhere; handing it back gives each following step the same
        // start.
        ui().picData->setFocus();
    }

    // The cell the grid marks, and the one assistive technology reports selected, is the one
    // whose offset the selection display shows; none when that offset is not on the page.
    void ExpectCursorOnTheSelectedByte(const std::string &after)
    {
        // Both offsets are read from what the window displays, the caption and the first line of
        // the offset column, so the expected cell does not depend on the grid's own idea of its
        // cursor.
        const std::int64_t selected = OffsetFromCaption(ui().lblOffset->text().toStdString());
        const std::int64_t start = FirstLine().toLongLong(nullptr, 16);
        const std::int64_t cell = selected - start;
        // For example, Goto 0x1DF and a click on cell 100 select 0x243 (579). After the edit the
        // page starts at 0x140 (320), the difference is 259, beyond the 160 cells, and no cell may
        // be marked. With Goto 0x1A5 and cell 5 the selection is 0x1AA (426), so the difference is
        // 106 and the cell is row 6, column 10.
        const int expected = cell >= 0 && cell < BYTES_PER_PAGE ? static_cast<int>(cell) : -1;
        EXPECT_EQ(ui().picData->CursorCell(), expected) << "after " << after;
        QAccessibleTableInterface *table
            = QAccessible::queryAccessibleInterface(ui().picData)->tableInterface();
        const QList<QAccessibleInterface *> cells = table->selectedCells();
        if (expected < 0) {
            EXPECT_TRUE(cells.isEmpty()) << "after " << after;
        } else {
            // Has to be an ASSERT, since the next check indexes the list. It leaves only this
            // helper; the test goes on with its next step.
            ASSERT_EQ(cells.size(), 1) << "after " << after;
            // Compares pointers, so the grid must hand out the same interface object for a cell
            // from selectedCells() and from cellAt().
            EXPECT_EQ(cells[0], table->cellAt(expected / CELLS_PER_ROW, expected % CELLS_PER_ROW))
                << "after " << after;
        }
    }
};

TEST_P(Cursor, MarksTheSelectedByteAfterEveryStep)
{
    const SequenceRow &row = GetParam();
    for (std::size_t i = 0; i < row.steps.size(); ++i) {
        Take(row.steps[i]);
        ExpectCursorOnTheSelectedByte("step " + std::to_string(i + 1));
    }
    EXPECT_EQ(ui().lblOffset->text(), row.offset);
    EXPECT_EQ(ui().vsFile->value(), row.scrollAfter);
    EXPECT_EQ(FirstLine(), row.firstLine);
}

constexpr Qt::KeyboardModifiers CONTROL = Qt::ControlModifier;

// 1,000 bytes, byte k holding k mod 64: the scroll maximum is 6, whose page ends at 999.
INSTANTIATE_TEST_SUITE_P(
    Table, Cursor,
    ::testing::Values(
        SequenceRow{"rightMovesOne", {Click(5), Key(Qt::Key_Right)}, "0x00000006", 0, "00000000"},
        SequenceRow{
            "rightAtRowEndWraps", {Click(15), Key(Qt::Key_Right)}, "0x00000010", 0, "00000000"},
        SequenceRow{"downMovesARow", {Click(5), Key(Qt::Key_Down)}, "0x00000015", 0, "00000000"},
        SequenceRow{
            "downOnTheLastRowPages", {Click(150), Key(Qt::Key_Down)}, "0x000000A6", 1, "000000A0"},
        SequenceRow{"rightOnTheLastCellPages",
                    {Click(159), Key(Qt::Key_Right)},
                    "0x000000A0",
                    1,
                    "000000A0"},
        SequenceRow{"arrowsReachTheLastCellAndEnterEditsIt",
                    {Click(142), Key(Qt::Key_Right), Key(Qt::Key_Down), EnterOk()},
                    "0x0000009F",
                    0,
                    "00000000"},
        SequenceRow{"endIsThePagesLastCell",
                    {Scroll(1), Click(40), Key(Qt::Key_End), EnterOk()},
                    "0x0000013F",
                    1,
                    "000000A0"},
        SequenceRow{"leftOnTheFirstCellPagesBack",
                    {Scroll(2), Click(0), Key(Qt::Key_Left)},
                    "0x0000013F",
                    1,
                    "000000A0"},
        SequenceRow{
            "upOnTheFirstPageStays", {Click(3), Key(Qt::Key_Up)}, "0x00000003", 0, "00000000"},
        SequenceRow{"downOnTheLastPageStays",
                    {Scroll(6), Click(150), Key(Qt::Key_Down)},
                    "0x00000456",
                    6,
                    "000003C0"},
        SequenceRow{"endThenHome",
                    {Scroll(1), Click(40), Key(Qt::Key_End), Key(Qt::Key_Home)},
                    "0x000000A0",
                    1,
                    "000000A0"},
        SequenceRow{"pageDownIsTheLargeStepAndKeepsTheCell",
                    {Click(7), Key(Qt::Key_PageDown)},
                    "0x000003C7",
                    6,
                    "000003C0"},
        SequenceRow{"pageUpIsTheLargeStepAndKeepsTheCell",
                    {Scroll(6), Click(7), Key(Qt::Key_PageUp)},
                    "0x00000007",
                    0,
                    "00000000"},
        SequenceRow{"controlEndIsTheLastByte",
                    {Click(7), Key(Qt::Key_End, CONTROL)},
                    "0x000003E7",
                    6,
                    "000003C0"},
        SequenceRow{"controlHomeIsTheFirstByte",
                    {Scroll(3), Click(7), Key(Qt::Key_Home, CONTROL)},
                    "0x00000000",
                    0,
                    "00000000"},
        SequenceRow{"theScrollBarMovesThePageNotTheSelection",
                    {Click(7), Scroll(1)},
                    "0x00000007",
                    1,
                    "000000A0"},
        SequenceRow{"gotoThenLeftIsTheByteBefore",
                    {Goto(0x1E5), Click(0), Key(Qt::Key_Left)},
                    "0x000001E4",
                    3,
                    "000001E0"},
        SequenceRow{"gotoThenDownIsTheByteARowOn",
                    {Goto(0x1E5), Click(150), Key(Qt::Key_Down)},
                    "0x0000028B",
                    4,
                    "00000280"},
        SequenceRow{"gotoThenRightWithinThePage",
                    {Goto(0x1E5), Click(20), Key(Qt::Key_Right)},
                    "0x000001FA",
                    3,
                    "000001E5"},
        SequenceRow{"gotoAwayFromTheSelectionThenAnArrowTakesTheFirstCell",
                    {Click(7), Goto(0x1E5), Key(Qt::Key_Right)},
                    "0x000001E5",
                    3,
                    "000001E5"},
        SequenceRow{"gotoThenPageDownKeepsTheCell",
                    {Goto(0x1E5), Click(2), Key(Qt::Key_PageDown)},
                    "0x000003C2",
                    6,
                    "000003C0"},
        SequenceRow{"anEditAfterGotoMarksTheEditedByteOnTheRedrawnPage",
                    {Goto(0x1A5), Click(5), EnterOk()},
                    "0x000001AA",
                    2,
                    "00000140"},
        SequenceRow{"anEditAfterGotoWhoseByteLeavesThePageMarksNone",
                    {Goto(0x1DF), Click(100), EnterOk()},
                    "0x00000243",
                    2,
                    "00000140"},
        SequenceRow{"findMarksTheMatch", {Find(0x300, 0x05)}, "0x00000305", 4, "00000305"},
        SequenceRow{"findThenPageUpKeepsTheCell",
                    {Find(0x300, 0x05), Key(Qt::Key_PageUp)},
                    "0x00000000",
                    0,
                    "00000000"},
        SequenceRow{"findThenUpIsTheByteARowBefore",
                    {Find(0x300, 0x05), Key(Qt::Key_Up)},
                    "0x000002F5",
                    4,
                    "00000280"}),
    [](const auto &info) { return std::string(info.param.name); });

// The click on cell 3 and the Right key put the cursor on cell 4, whose byte is 4, hence the
// preview "04". Starting one cell away shows that the dialog opens on the cursor's cell and not on
// the one last clicked.
TEST_F(Keyboard, EnterAndSpaceOpenThePaletteOnTheCursorsCellAsADoubleClickDoes)
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        ClickCell(3);
        Press(Qt::Key_Right);
        QString preview;
        dialogs.modal.push_back([&](QDialog &dialog) {
            // Read inside the handler, while the dialog is open, and kept in a local that outlives
            // it. Hiding the dialog then ends it through neither OK nor Cancel.
            preview = static_cast<frmPal &>(dialog).ui.lblHx->text();
            dialog.hide();
        });
        // The counter runs on across both keys of the loop, so each pass compares with its own
        // starting value.
        const int shown = dialogs.modalShown;
        Press(key);
        EXPECT_EQ(dialogs.modalShown, shown + 1);
        EXPECT_EQ(preview, "04");
        EXPECT_EQ(ui().lblOffset->text(), "0x00000004");
    }
}

// The cursor's frame is two pixels along its cell's edge and leaves every pixel within as it
// was; it shows once the keyboard moves the cursor or brings the focus, and a click hides it.
TEST_F(Keyboard, TheCursorsFrameIsThinAndShowsOnlyForTheKeyboard)
{
    const auto grabCell = [&](int k) {
        return ui().picData->grab(Cell(k).Geometry()).toImage();
    };
    // With the focus on another control the grid draws no cursor frame, which makes this shot the
    // reference for the comparisons below.
    ui().picOffset->setFocus();
    const QImage plain = grabCell(18);
    ClickCell(17);
    // The mouse reason keeps the arrival of the focus from counting as keyboard use, so the frame
    // in the next shot is due to the Right key alone.
    ui().picData->setFocus(Qt::MouseFocusReason);
    Press(Qt::Key_Right);
    ASSERT_EQ(ui().picData->CursorCell(), 18);
    const QImage framed = grabCell(18);
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            // The outer two pixels on each side. Each of them must change, so a frame with gaps or
            // one that matches the cell's colour anywhere fails, and each pixel within must stay
            // the same.
            const bool edge = x < 2 || y < 2 || x >= plain.width() - 2 || y >= plain.height() - 2;
            if (edge)
                ASSERT_NE(framed.pixel(x, y), plain.pixel(x, y)) << x << ", " << y;
            else
                ASSERT_EQ(framed.pixel(x, y), plain.pixel(x, y)) << x << ", " << y;
        }
    }

    ClickCell(18);
    EXPECT_FALSE(ui().picData->ShowsCursorFrame());
    // The click lands on the cell the cursor is already on, so hiding the frame has to come from
    // the use of the mouse, not from a move.
    EXPECT_EQ(grabCell(18), plain);

    // The focus comes back by a real Tab key, not by setFocus(), because the reason for the focus
    // change decides whether the frame shows. The cursor is still on cell 18, so the picture must
    // equal the earlier framed one.
    ui().picOffset->setFocus();
    QTest::keyClick(ui().picOffset, Qt::Key_Tab);
    ASSERT_EQ(window->focusWidget(), ui().picData);
    EXPECT_TRUE(ui().picData->ShowsCursorFrame());
    EXPECT_EQ(grabCell(18), framed);
}

// One notch of the wheel over the grid, the offset column or the scroll bar moves one page, with
// or without Shift or Ctrl; eight high-resolution steps of 15 make one notch.
TEST_F(Keyboard, OneNotchOfTheWheelIsOnePage)
{
    // Sends the deltas as separate events and returns the scroll value they lead to. It starts
    // from page 2 of 0 to 6, which leaves room to move both ways without reaching an end.
    const auto turn = [&](QWidget &over, std::vector<int> deltas,
                          Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ui().vsFile->setValue(2);
        for (const int delta : deltas) {
            // The pixel delta is null and there is no scroll phase, as with an ordinary mouse
            // wheel, so just the angle delta counts: 120 is one notch, and negative values move
            // towards the end of the file.
            QWheelEvent wheel(QPointF(10, 10), over.mapToGlobal(QPointF(10, 10)), QPoint(),
                              QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&over, &wheel);
        }
        return ui().vsFile->value();
    };
    for (QWidget *over : {static_cast<QWidget *>(ui().vsFile), static_cast<QWidget *>(ui().picData),
                          static_cast<QWidget *>(ui().picOffset)}) {
        SCOPED_TRACE(over->accessibleName().toStdString());
        EXPECT_EQ(turn(*over, {-120}), 3);
        EXPECT_EQ(FirstLine(), "000001E0");
        EXPECT_EQ(turn(*over, {120}), 1);
        EXPECT_EQ(turn(*over, std::vector<int>(8, -15)), 3);
        // QAbstractSlider by itself moves by its page step when Shift or Ctrl is held; here the
        // result must be the same single page as without them.
        EXPECT_EQ(turn(*over, {-120}, Qt::ShiftModifier), 3);
        EXPECT_EQ(turn(*over, {-120}, Qt::ControlModifier), 3);
        EXPECT_EQ(turn(*over, {-240}), 4);
        // Most of a notch moves nothing yet, and a turn back is one whole notch on its own.
        EXPECT_EQ(turn(*over, std::vector<int>(7, -15)), 2);
        // The seven steps before this left -105 pending. Were that carried over, 120 would bring
        // the sum to just 15 and the page would stay at 2; reaching 1 shows that a change of
        // direction drops the remainder.
        EXPECT_EQ(turn(*over, {120}), 1);
    }
}

TEST_F(Keyboard, PaletteFocusRunsFromThePreviewThroughTheSwatchesToOkAndCancel)
{
    ClickCell(3);
    dialogs.modal.push_back([](QDialog &dialog) {
        auto &pal = static_cast<frmPal &>(dialog);
        EXPECT_EQ(pal.focusWidget(), pal.ui.picColor);
        std::vector<QWidget *> order;
        // 67 stops: the preview, 64 swatches, OK and Cancel. As the focus is recorded before each
        // Tab, the first entry is the control focused when the dialog opens.
        for (int i = 0; i < 67; ++i) {
            order.push_back(pal.focusWidget());
            QTest::keyClick(pal.focusWidget(), Qt::Key_Tab);
        }
        std::vector<QWidget *> expected{pal.ui.picColor};
        expected.insert(expected.end(), pal.ui.picNesColor.begin(), pal.ui.picNesColor.end());
        expected.push_back(pal.ui.cmdOk);
        expected.push_back(pal.ui.cmdCancel);
        EXPECT_EQ(order, expected);
        dialog.hide();
    });
    Press(Qt::Key_Return);
}

// Starting from swatch 0, six Rights reach 6 and Down adds a row of 16, giving 22 (0x16). Left and
// Right then go to 0x15 and back, which covers all the directions but Up.
TEST_F(Keyboard, ArrowsMoveBetweenSwatchesSpacePicksAndEnterIsOk)
{
    ClickCell(9);
    dialogs.modal.push_back([](QDialog &dialog) {
        auto &pal = static_cast<frmPal &>(dialog);
        pal.ui.picNesColor[0]->setFocus();
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(pal.focusWidget(), Qt::Key_Right);
        QTest::keyClick(pal.focusWidget(), Qt::Key_Down);
        QTest::keyClick(pal.focusWidget(), Qt::Key_Left); // back to 15
        QTest::keyClick(pal.focusWidget(), Qt::Key_Right);
        EXPECT_EQ(pal.focusWidget(), pal.ui.picNesColor[0x16]);
        // Space picks the focused swatch and leaves the dialog open, as the preview is read next.
        QTest::keyClick(pal.focusWidget(), Qt::Key_Space);
        EXPECT_EQ(pal.ui.lblHx->text(), "16");
        // Return must act as OK even though a swatch has the focus; nothing else in this handler
        // closes the dialog.
        QTest::keyClick(pal.focusWidget(), Qt::Key_Return);
    });
    Press(Qt::Key_Return);
    // Byte 9 held 9 before, so 0x16 can only come from the pick being written to the image.
    EXPECT_EQ(window->Global().RomData()[9], 0x16);
}

} // namespace
} // namespace kolvane::testing
