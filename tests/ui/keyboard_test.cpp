// The keyboard and the wheel: the focus orders, the grid's cell cursor, the palette dialog's
// swatches, and the wheel over the grid and the offset column.
#include "main_window_fixture.h"
#include "palette/frm_pal.h"

#include <QApplication>
#include <QPushButton>
#include <QWheelEvent>

namespace kolvane::testing {
namespace {

class Keyboard : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        bytes = CountingBytes(1000);
        for (auto &b : bytes)
            b %= 0x40;
        OpenNew("a.nes", bytes);
        ui().picData->setFocus();
    }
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
        order.push_back(window->focusWidget());
        QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(order, (std::vector<QWidget *>{ui().picOffset, ui().picData, ui().vsFile, ui().picHex,
                                             ui().cmdSave}));
}

struct CursorRow
{
    const char *name;
    int scrollValue; // before
    int cell;        // clicked before
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    int cursor; // after
    int scrollAfter;
    const char *offset; // the selection display after
};

void PrintTo(const CursorRow &row, std::ostream *os)
{
    *os << row.name;
}

class Cursor : public Keyboard, public ::testing::WithParamInterface<CursorRow>
{};

TEST_P(Cursor, MovesSelectsAndPages)
{
    const CursorRow &row = GetParam();
    ui().vsFile->setValue(row.scrollValue);
    ClickCell(row.cell);
    ASSERT_EQ(ui().picData->CursorCell(), row.cell);
    for (const auto &[key, modifiers] : row.keys)
        Press(key, modifiers);
    EXPECT_EQ(ui().picData->CursorCell(), row.cursor);
    EXPECT_EQ(ui().vsFile->value(), row.scrollAfter);
    EXPECT_EQ(ui().lblOffset->text(), row.offset);
    EXPECT_EQ(FirstLine(), QString::asprintf("%08X", row.scrollAfter * 160));
}

constexpr Qt::KeyboardModifiers NONE = Qt::NoModifier;

INSTANTIATE_TEST_SUITE_P(
    Table, Cursor,
    ::testing::Values(
        CursorRow{"rightMovesOne", 0, 5, {{Qt::Key_Right, NONE}}, 6, 0, "0x00000006"},
        CursorRow{"rightAtRowEndWraps", 0, 15, {{Qt::Key_Right, NONE}}, 16, 0, "0x00000010"},
        CursorRow{"downMovesARow", 0, 5, {{Qt::Key_Down, NONE}}, 21, 0, "0x00000015"},
        CursorRow{"downOnTheLastRowPages", 0, 150, {{Qt::Key_Down, NONE}}, 6, 1, "0x000000A6"},
        CursorRow{"rightOnTheLastCellPages", 0, 159, {{Qt::Key_Right, NONE}}, 0, 1, "0x000000A0"},
        CursorRow{
            "leftOnTheFirstCellPagesBack", 2, 0, {{Qt::Key_Left, NONE}}, 159, 1, "0x0000013F"},
        CursorRow{"upOnTheFirstPageStays", 0, 3, {{Qt::Key_Up, NONE}}, 3, 0, "0x00000003"},
        CursorRow{"downOnTheLastPageStays", 6, 150, {{Qt::Key_Down, NONE}}, 150, 6, "0x00000456"},
        CursorRow{
            "endThenHome", 1, 40, {{Qt::Key_End, NONE}, {Qt::Key_Home, NONE}}, 0, 1, "0x000000A0"},
        CursorRow{"pageDownIsTheLargeStep", 0, 7, {{Qt::Key_PageDown, NONE}}, 7, 6, "0x00000007"},
        CursorRow{"pageUpIsTheLargeStep", 6, 7, {{Qt::Key_PageUp, NONE}}, 7, 0, "0x000003C7"},
        CursorRow{"controlEndIsTheLastPagesLastCell",
                  0,
                  7,
                  {{Qt::Key_End, Qt::ControlModifier}},
                  159,
                  6,
                  "0x0000045F"},
        CursorRow{"controlHomeIsTheFirstPagesFirstCell",
                  3,
                  7,
                  {{Qt::Key_Home, Qt::ControlModifier}},
                  0,
                  0,
                  "0x00000000"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Keyboard, EnterAndSpaceOpenThePaletteOnTheCursorsCellAsADoubleClickDoes)
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        ClickCell(3);
        Press(Qt::Key_Right);
        QString preview;
        dialogs.modal.push_back([&](QDialog &dialog) {
            preview = static_cast<frmPal &>(dialog).ui.lblHx->text();
            dialog.hide();
        });
        const int shown = dialogs.modalShown;
        Press(key);
        EXPECT_EQ(dialogs.modalShown, shown + 1);
        EXPECT_EQ(preview, "04");
        EXPECT_EQ(ui().lblOffset->text(), "0x00000004");
    }
}

TEST_F(Keyboard, TheCursorIsAThinFrameShownOnlyWithTheFocus)
{
    ClickCell(17);
    const QRect cell = Cell(17).Geometry();
    const QImage focused = ui().picData->grab(cell).toImage();
    ui().picOffset->setFocus();
    const QImage unfocused = ui().picData->grab(cell).toImage();
    EXPECT_NE(focused.pixel(0, 16), unfocused.pixel(0, 16)); // the frame, on the left edge
    EXPECT_NE(focused.pixel(1, 16), unfocused.pixel(1, 16));
    for (int y = 2; y < cell.height() - 2; ++y) {
        for (int x = 2; x < cell.width() - 2; ++x)
            ASSERT_EQ(focused.pixel(x, y), unfocused.pixel(x, y)) << x << ", " << y;
    }
}

// The same wheel turns, sent to the grid, the offset column and the scroll bar itself, end on
// the same page; four high-resolution steps of a quarter notch make one notch.
TEST_F(Keyboard, TheWheelOverTheGridOrTheOffsetsTurnsTheScrollBar)
{
    const auto turn = [&](QWidget &over, std::vector<int> deltas) {
        ui().vsFile->setValue(0);
        for (const int delta : deltas) {
            QWheelEvent wheel(QPointF(10, 10), over.mapToGlobal(QPointF(10, 10)), QPoint(),
                              QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            QCoreApplication::sendEvent(&over, &wheel);
        }
        return ui().vsFile->value();
    };
    const int byTheBar = turn(*ui().vsFile, {-120});
    ASSERT_GT(byTheBar, 0);
    EXPECT_EQ(turn(*ui().picData, {-120}), byTheBar);
    EXPECT_EQ(FirstLine(), QString::asprintf("%08X", byTheBar * 160));
    EXPECT_EQ(turn(*ui().picOffset, {-120}), byTheBar);
    EXPECT_EQ(turn(*ui().picData, {-30, -30, -30, -30}), byTheBar);
}

TEST_F(Keyboard, PaletteFocusRunsFromThePreviewThroughTheSwatchesToOkAndCancel)
{
    ClickCell(3);
    dialogs.modal.push_back([](QDialog &dialog) {
        auto &pal = static_cast<frmPal &>(dialog);
        EXPECT_EQ(pal.focusWidget(), pal.ui.picColor);
        std::vector<QWidget *> order;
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
        QTest::keyClick(pal.focusWidget(), Qt::Key_Space);
        EXPECT_EQ(pal.ui.lblHx->text(), "16");
        QTest::keyClick(pal.focusWidget(), Qt::Key_Return);
    });
    Press(Qt::Key_Return);
    EXPECT_EQ(window->Global().RomData()[9], 0x16);
}

} // namespace
} // namespace kolvane::testing
