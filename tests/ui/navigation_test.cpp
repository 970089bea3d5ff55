#include "main_window_fixture.h"

#include "palette/frm_pal.h"
#include "selection.h"

#include <QPushButton>
#include <QSignalSpy>

namespace kolvane::testing {
namespace {

class Navigation : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        bytes.assign(1000, 0x01);
        bytes[0x1A5] = 0x0F;
        bytes[0x1A6] = 0x80;
        OpenNew("a.nes", bytes);
    }
    std::vector<std::uint8_t> bytes;
};

TEST_F(Navigation, ScrollValueShowsItsPage)
{
    ui().vsFile->setValue(3);
    EXPECT_EQ(FirstLine(), "000001E0");
    EXPECT_EQ(Cell(0).Tag(), "1E0");

    ui().vsFile->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(FirstLine(), "00000280");
    ui().vsFile->triggerAction(QAbstractSlider::SliderPageStepAdd); // ten pages, held at the end
    EXPECT_EQ(ui().vsFile->value(), 6);
    EXPECT_EQ(FirstLine(), "000003C0");
}

TEST_F(Navigation, DraggingTheThumbFollowsPageByPage)
{
    QSignalSpy pages(window.get(), &frmMain::PageShown);
    ui().vsFile->setSliderDown(true);
    ui().vsFile->setValue(2);
    ui().vsFile->setValue(4);
    EXPECT_EQ(FirstLine(), "00000280");
    ui().vsFile->setSliderDown(false); // released on page 4
    EXPECT_EQ(FirstLine(), "00000280");
    ASSERT_GE(pages.count(), 2);
    EXPECT_EQ(pages.at(0).at(0).toInt(), 320);
    EXPECT_EQ(pages.at(1).at(0).toInt(), 640);
}

TEST_F(Navigation, ThumbReleasedWhereItWasPressedChangesNothing)
{
    ui().vsFile->setValue(3);
    QSignalSpy changes(ui().vsFile, &VScrollBar::Change);
    QSignalSpy scrolls(ui().vsFile, &VScrollBar::Scroll);

    ui().vsFile->setSliderDown(true); // pressed and released in place
    ui().vsFile->setSliderDown(false);
    EXPECT_EQ(changes.count(), 0);

    ui().vsFile->setSliderDown(true); // dragged away and back
    ui().vsFile->setValue(5);
    ui().vsFile->setValue(3);
    ui().vsFile->setSliderDown(false);
    EXPECT_EQ(scrolls.count(), 2);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(FirstLine(), "000001E0");
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget &widget) { widget.installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
    int count = 0;
};

TEST_F(Navigation, APageChangePaintsTheGridAndTheOffsetColumnOnceEach)
{
    QCoreApplication::processEvents(); // whatever opening the file left to paint
    for (const int value : {3, 4, 0}) {
        PaintCounter grid(*ui().picData);
        PaintCounter offsets(*ui().picOffset);
        ui().vsFile->setValue(value);
        QCoreApplication::processEvents();
        EXPECT_EQ(grid.count, 1) << "page " << value;
        EXPECT_EQ(offsets.count, 1) << "page " << value;
    }
}

TEST_F(Navigation, SettingTheSameValueDrawsNothing)
{
    ui().vsFile->setValue(2);
    QSignalSpy pages(window.get(), &frmMain::PageShown);
    ui().vsFile->setValue(2);
    EXPECT_EQ(pages.count(), 0);
}

struct GotoCase
{
    const char *answer;
    int scrollValue;
    const char *firstLine;
};

TEST_F(Navigation, GotoLandsExactlyOnTheOffset)
{
    for (const GotoCase c : {GotoCase{"1A0", 2, "000001A0"}, GotoCase{"&H1A0", 2, "000001A0"},
                             GotoCase{"0x1A0", 2, "000001A0"}, GotoCase{"1a0", 2, "000001A0"},
                             GotoCase{" 1A0 ", 2, "000001A0"}, GotoCase{"0", 0, "00000000"},
                             GotoCase{"3E7", 6, "000003E7"}}) {
        dialogs.answers.push_back(c.answer);
        ui().mnuEditGoto->trigger();
        EXPECT_EQ(ui().vsFile->value(), c.scrollValue) << c.answer;
        EXPECT_EQ(FirstLine(), c.firstLine) << c.answer;
    }
    // The last byte: cell 0 shows it and everything after is past the end.
    EXPECT_EQ(Cell(0).Caption(), "01");
    EXPECT_EQ(Cell(1).Caption(), "X");
    EXPECT_TRUE(dialogs.boxes.empty());
    ASSERT_FALSE(dialogs.inputs.empty());
    EXPECT_EQ(dialogs.inputs[0].prompt, "Enter an offset in hex:");
    EXPECT_EQ(dialogs.inputs[0].title, "Goto");
}

TEST_F(Navigation, RefusedGotoSaysInvalidAddressAndChangesNothing)
{
    ui().vsFile->setValue(1);
    ClickCell(4);
    const QString offset = ui().lblOffset->text();
    QSignalSpy pages(window.get(), &frmMain::PageShown);
    for (const char *answer : {"3E8", "FFFFFFFF", "0000000000000000000000000000000000003E8", "&h10",
                               "0X10", "G1", "-1", "1.5", "1 0"}) {
        dialogs.boxes.clear();
        dialogs.answers.push_back(answer);
        ui().mnuEditGoto->trigger();
        ASSERT_EQ(dialogs.boxes.size(), 1u) << answer;
        EXPECT_EQ(dialogs.boxes[0].text, "Invalid address!");
        EXPECT_EQ(dialogs.boxes[0].title, "Error");
        EXPECT_EQ(dialogs.boxes[0].icon, MsgIcon::Error);
    }
    dialogs.boxes.clear();
    ui().mnuEditGoto->trigger(); // Cancel: the empty answer
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(pages.count(), 0);
    EXPECT_EQ(ui().vsFile->value(), 1);
    EXPECT_EQ(ui().lblOffset->text(), offset);
}

TEST_F(Navigation, GotoOnTheCurrentPageDrawsOnlyItsOwnView)
{
    ui().vsFile->setValue(2);
    ClickCell(0);
    QSignalSpy pages(window.get(), &frmMain::PageShown);
    dialogs.answers.push_back("1DF");
    ui().mnuEditGoto->trigger();
    ASSERT_EQ(pages.count(), 1);
    EXPECT_EQ(pages.at(0).at(0).toInt(), 0x1DF);
    EXPECT_EQ(ui().lblOffset->text(), "0x00000140"); // Goto leaves the selection alone
}

TEST_F(Navigation, GotoOnAnEmptyImageRefusesEveryOffset)
{
    OpenNew("empty.nes", {});
    dialogs.answers.push_back("0");
    ui().mnuEditGoto->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Invalid address!");
}

TEST_F(Navigation, ClickFillsTheSelectionDisplay)
{
    ClickCell(0);
    EXPECT_EQ(ui().lblOffset->text(), "0x00000000");
    EXPECT_EQ(ui().lblHex->text(), "0x01");

    ui().vsFile->setValue(2); // page 320: offset 1A5 is cell 101
    ClickCell(0x1A5 - 320);
    EXPECT_EQ(ui().lblOffset->text(), "0x000001A5");
    EXPECT_EQ(ui().picHex->BackColor(), TestPaletteColour(0x0F));
    EXPECT_EQ(ui().lblHex->text(), "0x0F");

    ClickCell(0x1A6 - 320); // byte 80
    EXPECT_EQ(ui().lblOffset->text(), "0x000001A6");
    EXPECT_EQ(ui().picHex->BackColor(), COLOUR_BLACK);
    EXPECT_EQ(ui().lblHex->text(), "N/A");
}

TEST_F(Navigation, CellPastTheEndNeverShowsAStaleTag)
{
    // Page 6 of 1,000 bytes starts at 960; cell 100 stands for 1060, past the end, while it
    // still carries the tag of the byte it showed on page 0.
    ui().vsFile->setValue(6);
    ASSERT_EQ(Cell(100).Tag(), "64");
    ClickCell(100);
    EXPECT_EQ(ui().lblOffset->text(), "0x00000424");
    EXPECT_EQ(ui().lblHex->text(), "N/A");
    EXPECT_EQ(ui().picHex->BackColor(), COLOUR_BLACK);
}

TEST_F(Navigation, DoubleClickDeliversOneClickFirst)
{
    QSignalSpy clicks(ui().picData, &CellGrid::Click);
    QSignalSpy doubles(ui().picData, &CellGrid::DblClick);
    dialogs.modal.push_back([](QDialog &dialog) { dialog.hide(); });
    DoubleClickCell(7);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(doubles.count(), 1);
    EXPECT_EQ(ui().lblOffset->text(), "0x00000007");
}

// Two quick presses on neighbouring cells, a few pixels apart across their common edge: Qt
// takes them for a double-click, but each is a click on its own cell; a third quick press on the
// second cell completes a double-click there.
TEST_F(Navigation, DoubleClickNeedsBothPressesOnOneCell)
{
    QSignalSpy clicks(ui().picData, &CellGrid::Click);
    QSignalSpy doubles(ui().picData, &CellGrid::DblClick);
    dialogs.modal.push_back([](QDialog &dialog) { dialog.hide(); });
    QWindow *top = window->windowHandle();
    ulong time = 1'000'000;
    const auto press = [&](QPoint inGrid, QEvent::Type type, Qt::MouseButtons held) {
        const QPoint at = ui().picData->mapTo(window.get(), inGrid);
        qt_handleMouseEvent(top, at, top->mapToGlobal(at), held, Qt::LeftButton, type, {},
                            static_cast<int>(time));
        time += 40;
    };
    const auto click = [&](QPoint inGrid) {
        press(inGrid, QEvent::MouseButtonPress, Qt::LeftButton);
        press(inGrid, QEvent::MouseButtonRelease, Qt::NoButton);
        QCoreApplication::processEvents();
    };
    const QPoint endOfCell1(31, 16 + 32);
    const QPoint startOfCell2(33, 16 + 32);

    click(endOfCell1);
    click(startOfCell2);
    ASSERT_EQ(clicks.count(), 2);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), 16);
    EXPECT_EQ(clicks.at(1).at(0).toInt(), 17);
    EXPECT_EQ(doubles.count(), 0);
    EXPECT_EQ(ui().lblOffset->text(), "0x00000011");

    click(startOfCell2);
    EXPECT_EQ(clicks.count(), 2);
    ASSERT_EQ(doubles.count(), 1);
    EXPECT_EQ(doubles.at(0).at(0).toInt(), 17);
    EXPECT_EQ(dialogs.modalShown, 1);
}

// Presses and releases at chosen times, as the windowing system delivers them: Qt itself pairs
// presses that come quickly and a few pixels apart, whatever cells they land on.
class Gestures : public Navigation
{
protected:
    void SetUp() override
    {
        Navigation::SetUp();
        clicks = std::make_unique<QSignalSpy>(ui().picData, &CellGrid::Click);
        doubles = std::make_unique<QSignalSpy>(ui().picData, &CellGrid::DblClick);
    }
    void Send(QPoint inGrid, QEvent::Type type, ulong after)
    {
        time += after;
        QWindow *top = window->windowHandle();
        const QPoint at = ui().picData->mapTo(window.get(), inGrid);
        const Qt::MouseButtons held
            = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        qt_handleMouseEvent(top, at, top->mapToGlobal(at), held, Qt::LeftButton, type, {},
                            static_cast<int>(time));
        QCoreApplication::processEvents();
    }
    void Press(QPoint at, ulong after = 40) { Send(at, QEvent::MouseButtonPress, after); }
    void Release(QPoint at, ulong after = 40) { Send(at, QEvent::MouseButtonRelease, after); }
    void Click(QPoint at, ulong after = 40)
    {
        Press(at, after);
        Release(at);
    }
    std::vector<int> Cells(const QSignalSpy &spy) const
    {
        std::vector<int> cells;
        for (const QList<QVariant> &signal : spy)
            cells.push_back(signal.at(0).toInt());
        return cells;
    }
    // Picks swatch 22 (16 hex) and OK when the palette dialog opens, and records the offset the
    // selection display showed.
    void PickAndOk()
    {
        dialogs.modal.push_back([this](QDialog &dialog) {
            auto &pal = static_cast<frmPal &>(dialog);
            shownOffset = ui().lblOffset->text();
            QTest::mouseClick(pal.ui.picNesColor[0x16], Qt::LeftButton);
            pal.ui.cmdOk->click();
        });
    }
    // Every byte as it was but the one at the offset the selection display showed.
    void ExpectOnlyTheShownByteEdited()
    {
        ASSERT_FALSE(shownOffset.isEmpty());
        std::vector<std::uint8_t> expected = bytes;
        expected.at(static_cast<std::size_t>(OffsetFromCaption(shownOffset.toStdString()))) = 0x16;
        const auto image = window->Global().RomData();
        EXPECT_EQ(std::vector<std::uint8_t>(image.begin(), image.end()), expected);
    }

    static QPoint Centre(int k) { return QPoint(32 * (k % 16) + 16, 32 * (k / 16) + 16); }

    ulong time = 1'000'000;
    std::unique_ptr<QSignalSpy> clicks;
    std::unique_ptr<QSignalSpy> doubles;
    QString shownOffset;
};

// A press on one cell released over another clicks nothing, so a quick press back on the first is
// a first press of its own: it clicks on release, and only a quick press after that click opens
// the dialog, on the byte the display then names.
TEST_F(Gestures, APressReleasedElsewhereLeavesNothingToPairWith)
{
    Click(Centre(5));
    const QPoint a(31, 16 + 32); // cell 16, beside its edge with cell 17
    const QPoint b(33, 16 + 32);
    Press(a, 2000);
    Release(b);
    Press(a);
    EXPECT_EQ(doubles->count(), 0);
    EXPECT_EQ(dialogs.modalShown, 0);
    Release(a);
    EXPECT_EQ(Cells(*clicks), (std::vector<int>{5, 16}));
    EXPECT_EQ(ui().lblOffset->text(), "0x00000010");

    PickAndOk();
    Press(a);
    Release(a);
    EXPECT_EQ(Cells(*doubles), (std::vector<int>{16}));
    EXPECT_EQ(Cells(*clicks), (std::vector<int>{5, 16}));
    EXPECT_EQ(shownOffset, "0x00000010");
    ExpectOnlyTheShownByteEdited();
}

// Two quick clicks split across two cells, then a click on a third cell, then a double-click on a
// fourth: each is a gesture of its own, and nothing of the split pair is left to misread a press.
TEST_F(Gestures, ASplitPairLeavesNoStateBehind)
{
    Click(QPoint(31, 16 + 32));
    Click(QPoint(33, 16 + 32));
    Click(Centre(40), 2000);
    PickAndOk();
    Click(Centre(60), 2000);
    Click(Centre(60));
    EXPECT_EQ(Cells(*clicks), (std::vector<int>{16, 17, 40, 60}));
    EXPECT_EQ(Cells(*doubles), (std::vector<int>{60}));
    EXPECT_EQ(dialogs.modalShown, 1);
    EXPECT_EQ(shownOffset, "0x0000003C");
    ExpectOnlyTheShownByteEdited();
}

} // namespace
} // namespace kolvane::testing

namespace kolvane::testing {
namespace {

// The rows and columns of `image` that hold a pixel other than `fill`.
QRect InkIn(const QImage &image, QRgb fill)
{
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != fill)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

// Captions stand against the cell's right edge, drawn from its top as a label draws them, so
// each row's captions are level with that row's line of the offset column; the rest of the cell
// is its fill alone. "X" follows the same rule.
TEST_F(Navigation, CaptionsStandAtTheTopRightOfTheirCellsLevelWithTheOffsets)
{
    // Page 2 holds 0F at 1A5 (cell 101) and 80, shown as "X", at 1A6 (cell 102).
    for (const auto &[page, k] : {std::pair{0, 0}, {0, 17}, {0, 159}, {2, 101}, {2, 102}}) {
        SCOPED_TRACE(::testing::Message() << "page " << page << ", cell " << k);
        ui().vsFile->setValue(page);
        const QImage grid = ui().picData->grab().toImage();
        const QImage offsets = ui().picOffset->grab().toImage();
        const QRect cell = Cell(k).Geometry();
        const QImage tile = grid.copy(cell);
        const QRect ink = InkIn(tile, tile.pixel(0, cell.height() - 1));
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_GE(ink.right(), cell.width() - 3); // flush right, but for the glyph's bearing
        EXPECT_GE(ink.left(), cell.width() / 2);
        EXPECT_LT(ink.bottom(), cell.height() / 2);

        const int row = k / 16;
        const QRect line = InkIn(offsets.copy(0, 32 * row, offsets.width(), 32), qRgb(0, 0, 0));
        ASSERT_FALSE(line.isEmpty());
        EXPECT_LE(std::abs(ink.top() - line.top()), 2)
            << "caption " << ink.top() << ", line " << line.top();
    }
}

} // namespace
} // namespace kolvane::testing
