#include "main_window_fixture.h"
#include "palette/frm_pal.h"

#include <QAccessible>
#include <QPushButton>

namespace kolvane::testing {
namespace {

using Accessibility = MainWindowTest;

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

    std::vector<std::uint8_t> bytes(200, 0x80);
    bytes[0] = 0x0F;
    bytes[161] = 0x30;
    OpenNew("a.nes", bytes);
    EXPECT_EQ(NameOfCell(ui().picData, 0), "0x00000000, 0F");
    EXPECT_EQ(NameOfCell(ui().picData, 1), "0x00000001, X");

    ui().vsFile->setValue(1); // offsets 160 to 199, then past the end
    EXPECT_EQ(NameOfCell(ui().picData, 1), "0x000000A1, 30");
    EXPECT_EQ(NameOfCell(ui().picData, 100), "No byte, X");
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

    dialogs.modal.push_back([](QDialog &dialog) {
        auto &pal = static_cast<frmPal &>(dialog);
        EXPECT_EQ(pal.ui.picNesColor[0x16]->accessibleName(), "Colour 16");
        EXPECT_EQ(pal.ui.picNesColor[63]->accessibleName(), "Colour 3F");
        pal.ui.cmdCancel->click();
    });
    DoubleClickCell(3);
}

} // namespace
} // namespace kolvane::testing
