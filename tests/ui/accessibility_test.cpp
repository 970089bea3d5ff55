/*
 * Checks what a screen reader gets from the main window and the palette dialog: names, roles,
 * states and actions, asked through Qt's accessibility interfaces and held against what clicks and
 * keys do. Each test opens a small ROM file through the fixture and moves about in it. Checks on
 * the dialog sit in a step queued in dialogs.modal before the double-click or press that opens it,
 * because the scripted dialogs run that step while the dialog is showing.
 */
#include "main_window_fixture.h"
#include "palette/frm_pal.h"
#include "temp_dir.h"

#include <QAccessible>
#include <QPushButton>

namespace kolvane::testing {
namespace {

using Accessibility = MainWindowTest;

// The index counts cells row by row, 16 to a row, so on the first page it equals the byte's
// offset.
QString NameOfCell(CellGrid *grid, int index)
{
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(grid);
    EXPECT_NE(table, nullptr);
    QAccessibleInterface *cell = table->child(index);
    EXPECT_NE(cell, nullptr);
    return cell ? cell->text(QAccessible::Name) : QString();
}

TEST_F(Accessibility, CellsReadTheirOffsetAndValueAndFollowThePage)
{
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(ui().picData);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->role(), QAccessible::Table);
    EXPECT_EQ(table->childCount(), 160);
    EXPECT_EQ(NameOfCell(ui().picData, 0), "Empty");

    // 200 bytes fill the first page of 160 and 40 cells of the second. 0x80 lies above the last
    // colour, 3F, so it reads as X; byte 161 is cell 1 of the second page.
    std::vector<std::uint8_t> bytes(200, 0x80);
    bytes[0] = 0x0F;
    bytes[161] = 0x30;
    OpenNew("a.nes", bytes);
    // The cursor's cell, on the selected byte, is read with its offset; the rest of a row by
    // what they show, so that a row read whole tells where the cursor is.
    EXPECT_EQ(NameOfCell(ui().picData, 0), "0x00000000, 0F");
    EXPECT_EQ(NameOfCell(ui().picData, 1), "X");

    ui().vsFile->setValue(1); // offsets 160 to 199, then past the end
    // Byte 0 stays behind on the first page, so cell 0 here has no offset in its name; the click
    // below gives cell 1 its own, 160 + 1 = 0xA1.
    EXPECT_EQ(NameOfCell(ui().picData, 0), "X");
    EXPECT_EQ(NameOfCell(ui().picData, 1), "30");
    ClickCell(1);
    EXPECT_EQ(NameOfCell(ui().picData, 1), "0x000000A1, 30");
    // Cell 100 would be offset 260, beyond the last byte at 199.
    EXPECT_EQ(NameOfCell(ui().picData, 100), "No byte, X");
    // Child to index and screen point to child must both lead back to the same cell. The pointer
    // comparison also needs the grid to hand out one interface object per cell, not a new one for
    // each query.
    EXPECT_EQ(table->indexOfChild(table->child(37)), 37);
    const QRect cell = table->child(17)->rect();
    EXPECT_EQ(table->childAt(cell.center().x(), cell.center().y()), table->child(17));
}

TEST_F(Accessibility, SwatchesAndTheSelectionDisplayAreNamed)
{
    OpenNew("a.nes", std::vector<std::uint8_t>(200, 0x16));
    ClickCell(3);
    EXPECT_EQ(ui().picHex->accessibleName(), "Colour of the selected byte: 0x16");
    QAccessibleInterface *offset = QAccessible::queryAccessibleInterface(ui().lblOffset);
    EXPECT_EQ(offset->text(QAccessible::Name), "0x00000003");

    // Queued first, since the double-click below shows the dialog and runs the step before it
    // returns.
    dialogs.modal.push_back([](QDialog &dialog) {
        auto &pal = static_cast<frmPal &>(dialog);
        EXPECT_EQ(pal.ui.picNesColor[0x16]->accessibleName(), "Colour 16");
        EXPECT_EQ(pal.ui.picNesColor[63]->accessibleName(), "Colour 3F");
        pal.ui.cmdCancel->click();
    });
    DoubleClickCell(3);
}

TEST_F(Accessibility, TheGridIsATableWhoseSelectedCellIsTheCursorAndWhoseCellsAct)
{
    // With counting bytes a cell's value is the low byte of its offset, so cell 2 * 16 + 5 = 37
    // reads 25 in hex.
    OpenNew("a.nes", CountingBytes(1000));
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(ui().picData);
    QAccessibleTableInterface *table = grid->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 10);
    EXPECT_EQ(table->columnCount(), 16);
    QAccessibleInterface *cell = table->cellAt(2, 5); // cell 37
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), "25");
    ASSERT_NE(cell->tableCellInterface(), nullptr);
    EXPECT_EQ(cell->tableCellInterface()->rowIndex(), 2);
    EXPECT_EQ(cell->tableCellInterface()->columnIndex(), 5);

    // Focusing a cell moves the cursor there and selects it, as the keyboard does.
    QAccessibleActionInterface *actions = cell->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::setFocusAction());
    EXPECT_EQ(ui().picData->CursorCell(), 37);
    EXPECT_EQ(ui().lblOffset->text(), "0x00000025");
    // The same interface now gives the longer name: it reads the grid's present state and keeps no
    // text from before.
    EXPECT_EQ(cell->text(QAccessible::Name), "0x00000025, 25");
    ASSERT_EQ(table->selectedCells().size(), 1);
    EXPECT_EQ(table->selectedCells()[0], cell);
    EXPECT_TRUE(cell->state().selected);

    // Pressing one opens the palette dialog on it, as a double-click does.
    QString preview;
    // Capturing preview by reference is sound because processEvents below runs the step while this
    // test is still on the stack.
    dialogs.modal.push_back([&](QDialog &dialog) {
        preview = static_cast<frmPal &>(dialog).ui.lblHx->text();
        dialog.hide();
    });
    table->cellAt(0, 3)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(dialogs.modalShown, 0); // the caller is answered first
    // The press only posts the opening of the dialog, so the event loop must turn once before the
    // step can run.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.modalShown, 1);
    EXPECT_EQ(preview, "03");
    // The press also moved the selection, from cell 37 to cell 3.
    EXPECT_EQ(ui().lblOffset->text(), "0x00000003");
}

TEST_F(Accessibility, SwatchesAreButtonsThatPressAndTheColumnAndBarAreNamed)
{
    EXPECT_EQ(ui().picOffset->accessibleName(), "Offsets");
    EXPECT_EQ(ui().vsFile->accessibleName(), "Pages");
    OpenNew("a.nes", std::vector<std::uint8_t>(200, 0x21));
    dialogs.modal.push_back([](QDialog &dialog) {
        auto &pal = static_cast<frmPal &>(dialog);
        QAccessibleInterface *swatch
            = QAccessible::queryAccessibleInterface(pal.ui.picNesColor[0x1A]);
        EXPECT_EQ(swatch->role(), QAccessible::CheckBox);
        EXPECT_EQ(swatch->text(QAccessible::Name), "Colour 1A");
        // The press action must pick the colour as a click does: the preview label follows at
        // once, and OK then writes 1A over the 21 at offset 4.
        swatch->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(pal.ui.lblHx->text(), "1A");
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(pal.ui.picColor)
                         ->text(QAccessible::Name)
                         .isEmpty());
        pal.ui.cmdOk->click();
    });
    DoubleClickCell(4);
    EXPECT_EQ(window->Global().RomData()[4], 0x1A);
}

// Which swatches say they are checked, as a screen reader reads them.
std::vector<int> CheckedSwatches(const frmPal &pal)
{
    // Filled in rising order, so that the result can be compared with a plain list; an empty one
    // means no swatch is checked.
    std::vector<int> checked;
    for (int i = 0; i < 64; ++i) {
        const QAccessible::State state
            = QAccessible::queryAccessibleInterface(pal.ui.picNesColor[static_cast<std::size_t>(i)])
                  ->state();
        EXPECT_TRUE(state.checkable) << i;
        if (state.checked)
            checked.push_back(i);
    }
    return checked;
}

QString NameOf(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name);
}

TEST_F(Accessibility, ThePaletteDialogSaysWhatItEditsAndWhichSwatchIsPicked)
{
    std::vector<std::uint8_t> bytes = CountingBytes(200);
    // Puts a byte that is no colour at 0x10, where the counting bytes would have had colour 10.
    bytes[0x10] = 0x80;
    OpenNew("a.nes", bytes);
    struct Opening
    {
        const char *name;
        int cell;
        // Expected twice: as the dialog's description and as the name of its colour preview before
        // a pick.
        QString says;
        std::vector<int> checked;
    };
    // The last row's cell is 0xC8 - 0xA0 = 40: 0xC8 is 200, the first offset past the file, and
    // 0xA0 is 160, where the second page starts.
    const Opening openings[] = {
        {"a colour byte", 0x12, "Byte 0x00000012, colour 12", {0x12}},
        {"colour 3F", 0x3F, "Byte 0x0000003F, colour 3F", {0x3F}},
        {"a byte of no colour", 0x10, "Byte 0x00000010, colour X", {}},
        {"a cell past the end", 0xC8 - 0xA0, "No byte, colour X", {}},
    };
    for (const Opening &opening : openings) {
        // Only the row past the end has cell 40, so it alone is shown on the second page; the
        // others are at 18, 63 and 16.
        ui().vsFile->setValue(opening.cell == 0xC8 - 0xA0 ? 1 : 0);
        ClickCell(opening.cell);
        // The step refers to the loop's opening, which is still alive because DoubleClickCell runs
        // it within the same turn.
        dialogs.modal.push_back([&](QDialog &dialog) {
            auto &pal = static_cast<frmPal &>(dialog);
            EXPECT_EQ(pal.windowTitle(), "Kolvane") << opening.name;
            EXPECT_EQ(QAccessible::queryAccessibleInterface(&pal)->text(QAccessible::Description),
                      opening.says)
                << opening.name;
            EXPECT_EQ(NameOf(pal.ui.picColor), opening.says) << opening.name;
            EXPECT_EQ(CheckedSwatches(pal), opening.checked) << opening.name;

            // A pick, by the swatch's press action and by Space, checks that swatch alone.
            QAccessible::queryAccessibleInterface(pal.ui.picNesColor[0x16])
                ->actionInterface()
                ->doAction(QAccessibleActionInterface::pressAction());
            EXPECT_EQ(CheckedSwatches(pal), std::vector<int>{0x16}) << opening.name;
            // After a pick the preview's name speaks of the new colour and no longer of the byte
            // being edited.
            EXPECT_EQ(NameOf(pal.ui.picColor), "New colour 16") << opening.name;
            pal.ui.picNesColor[0x30]->setFocus();
            QTest::keyClick(pal.ui.picNesColor[0x30], Qt::Key_Space);
            EXPECT_EQ(CheckedSwatches(pal), std::vector<int>{0x30}) << opening.name;
            EXPECT_EQ(NameOf(pal.ui.picColor), "New colour 30") << opening.name;
            // Pressing the checked one again leaves it checked.
            pal.ui.picNesColor[0x30]->click();
            EXPECT_EQ(CheckedSwatches(pal), std::vector<int>{0x30}) << opening.name;
            pal.ui.cmdCancel->click();
        });
        DoubleClickCell(opening.cell);
    }
    // The checks above count only if their steps ran; four shows that each row opened the dialog,
    // the cell past the end included.
    EXPECT_EQ(dialogs.modalShown, 4);
}

TEST_F(Accessibility, TheOffsetColumnReadsItsOffsetsAndTheSelectionDisplayStartsAtNone)
{
    EXPECT_EQ(NameOf(ui().picHex), "Colour of the selected byte: none");
    OpenNew("a.nes", CountingBytes(1000));
    // Opening a file selects nothing for this display; it stays at none until a cell is clicked.
    EXPECT_EQ(NameOf(ui().picHex), "Colour of the selected byte: none");
    // Ten rows of 16 bytes: the last offset named is where the tenth row starts, 9 * 16 = 0x90
    // after the first.
    EXPECT_EQ(NameOf(ui().picOffset), "Offsets 0x00000000 to 0x00000090");

    ui().vsFile->setValue(1);
    EXPECT_EQ(NameOf(ui().picOffset), "Offsets 0x000000A0 to 0x00000130");
    // The answer is read as hex and need not be a multiple of 160: the page then starts at 0x1E5
    // itself, and its last row at 0x1E5 + 0x90 = 0x275. It is queued before the trigger, which
    // asks for it.
    dialogs.answers.push_back("1E5");
    ui().mnuEditGoto->trigger();
    EXPECT_EQ(NameOf(ui().picOffset), "Offsets 0x000001E5 to 0x00000275");

    // Cells count from the moved start: 0x212 - 0x1E5 = 45, and the byte at 0x212 is its low part,
    // 12.
    ClickCell(0x212 - 0x1E5);
    EXPECT_EQ(NameOf(ui().picHex), "Colour of the selected byte: 0x12");
}

} // namespace
} // namespace kolvane::testing
