/*
 * Drives the palette dialog through the main window's cells and checks the byte, the page and the
 * dialog that result. SetUp opens a 1000-byte file; a test scrolls if it needs to, then Edit
 * double-clicks a cell and runs a step inside the open dialog. Each step ends by closing the
 * dialog with a button or a key, after which the test reads RomData(). Later edits get the same
 * dialog object, so state such as the caption colour carries over from one edit to the next.
 */
#include "main_window_fixture.h"
#include "palette/frm_pal.h"

#include <QPushButton>
#include <QSignalSpy>

namespace kolvane::testing {
namespace {

class PaletteDialog : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // A plain 0x01 nearly everywhere makes a stray write show up. The three odd bytes are
        // targets: 0x0F on scroll page 2, 0x02 reached by Goto, and 0x80, which lies above the
        // last swatch, 0x3F, so the dialog captions it X.
        bytes.assign(1000, 0x01);
        bytes[0x1A5] = 0x0F;
        bytes[0x243] = 0x02;
        bytes[0x10] = 0x80;
        rom = OpenNew("a.nes", bytes);
    }

    // Double-clicks cell k and runs `step` in the dialog while it is shown.
    void Edit(int k, std::function<void(frmPal &)> step)
    {
        // Queued before the double click, since the dialog opens and runs within that click. The
        // cast is unchecked, so Edit fits only cells whose double click opens a frmPal.
        dialogs.modal.push_back([step](QDialog &dialog) { step(static_cast<frmPal &>(dialog)); });
        DoubleClickCell(k);
    }

    // The file's contents as opened. Tests compare RomData() with them to show that nothing was
    // written.
    std::vector<std::uint8_t> bytes;
    std::filesystem::path rom;
};

TEST_F(PaletteDialog, OpensOnTheCellsColourAndCaption)
{
    // One scroll step is 160 cells, so value 2 starts at byte 320 and byte 0x1A5 (421) is cell
    // 101.
    ui().vsFile->setValue(2);
    Edit(0x1A5 - 320, [](frmPal &pal) {
        EXPECT_EQ(pal.windowTitle(), "Kolvane");
        EXPECT_EQ(pal.ui.lblHx->text(), "0F");
        EXPECT_EQ(pal.ui.picColor->BackColor(), TestPaletteColour(0x0F));
        pal.ui.cmdCancel->click();
    });
    EXPECT_EQ(dialogs.modalLeftOpen, 0);
}

TEST_F(PaletteDialog, SwatchesAreAllVisibleApartAndClickable)
{
    Edit(0, [](frmPal &pal) {
        for (int i = 0; i < 64; ++i) {
            SwatchButton *swatch = pal.ui.picNesColor[static_cast<std::size_t>(i)];
            ASSERT_TRUE(swatch->isVisible()) << i;
            EXPECT_EQ(swatch->BackColor(), TestPaletteColour(i));
            // Sixteen swatches to a row, 16 pixels apart, starting at (80, 8). Swatch 17 is column
            // 1, row 1, so it stands at (96, 24).
            EXPECT_EQ(swatch->geometry(), QRect(80 + 16 * (i % 16), 8 + 16 * (i / 16), 16, 16))
                << i;
            EXPECT_TRUE(pal.rect().contains(swatch->geometry())) << i;
            EXPECT_FALSE(swatch->geometry().intersects(pal.ui.cmdOk->geometry())) << i;
            EXPECT_FALSE(swatch->geometry().intersects(pal.ui.cmdCancel->geometry())) << i;
            // A click at its centre reaches this swatch and no other.
            ClickAt(*swatch, swatch->rect().center());
            EXPECT_EQ(pal.ui.lblHx->text(), QString::asprintf("%02X", i));
        }
        pal.ui.cmdCancel->click();
    });
}

TEST_F(PaletteDialog, SwatchCaptionColoursFollowTheWhites)
{
    Edit(0, [](frmPal &pal) {
        struct Case
        {
            int swatch;
            const char *caption;
            Colour text;
        };
        // 32 and 48 take black text. 31 and 33 lie on either side of 32 and take white, so a rule
        // such as "black from 32 up" would fail at 33.
        for (const Case c : {Case{32, "20", COLOUR_BLACK}, Case{48, "30", COLOUR_BLACK},
                             Case{31, "1F", COLOUR_WHITE}, Case{33, "21", COLOUR_WHITE}}) {
            pal.picNesColor_Click(c.swatch);
            EXPECT_EQ(pal.ui.lblHx->text(), c.caption);
            EXPECT_EQ(ToColour(pal.ui.lblHx->palette().color(QPalette::WindowText)), c.text);
            EXPECT_EQ(pal.ui.picColor->BackColor(), TestPaletteColour(c.swatch));
        }
        pal.ui.cmdCancel->click();
    });
}

TEST_F(PaletteDialog, OkWritesThePickedColourAndRedrawsThePage)
{
    ui().vsFile->setValue(2);
    const int k = 0x1A5 - 320;
    // Selecting the cell first puts 0x0F in the selection display, which gives the last two checks
    // of this block an old value to find.
    ClickCell(k);
    Edit(k, [](frmPal &pal) {
        pal.picNesColor_Click(0x16);
        pal.ui.cmdOk->click();
    });
    EXPECT_EQ(dialogs.modalLeftOpen, 0);
    EXPECT_EQ(window->Global().RomData()[0x1A5], 0x16);
    EXPECT_EQ(Cell(k).Caption(), "16");
    EXPECT_EQ(Cell(k).BackColor(), TestPaletteColour(0x16));
    EXPECT_EQ(ui().lblHex->text(), "0x0F"); // the selection display keeps the old value
    EXPECT_EQ(ui().picHex->BackColor(), TestPaletteColour(0x0F));

    // Saving and opening the file again shows that the new byte reached the file and not just the
    // data in memory.
    ui().cmdSave->click();
    Open(rom);
    EXPECT_EQ(window->Global().RomData()[0x1A5], 0x16);
}

TEST_F(PaletteDialog, OkWithoutAPickWritesTheSameValueBack)
{
    // The spy must exist before the edit to catch the redraw. OK without a pick still shows page 0
    // once, although no byte differs. The count is asserted first because at(0) needs an entry.
    QSignalSpy pages(window.get(), &frmMain::PageShown);
    Edit(5, [](frmPal &pal) { pal.ui.cmdOk->click(); });
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), window->Global().RomData().begin()));
    ASSERT_EQ(pages.count(), 1);
    EXPECT_EQ(pages.at(0).at(0).toInt(), 0);
}

TEST_F(PaletteDialog, CancelChangesNothingAndTheCaptionColourStays)
{
    Edit(5, [](frmPal &pal) {
        pal.picNesColor_Click(0x20);
        pal.ui.cmdCancel->click();
    });
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), window->Global().RomData().begin()));
    // The cancelled pick of 0x20 turned the caption black. Opening on cell 6 sets the text to 01
    // but leaves that colour alone.
    Edit(6, [](frmPal &pal) {
        EXPECT_EQ(pal.ui.lblHx->text(), "01");
        EXPECT_EQ(ToColour(pal.ui.lblHx->palette().color(QPalette::WindowText)), COLOUR_BLACK);
        pal.ui.cmdCancel->click();
    });
}

TEST_F(PaletteDialog, RedrawAfterGotoStartsAtTheScrollPage)
{
    dialogs.answers.push_back("1DF");
    ui().mnuEditGoto->trigger();
    // After Goto, cell 0 is byte 0x1DF (479), so byte 0x243 (579) is cell 100. The write must
    // count from there: counted from the scroll page at 320, the same cell would be byte 420. The
    // redraw does return to that page, as 479 / 160 is 2 and 2 * 160 is 0x140.
    const int k = 0x243 - 0x1DF;
    Edit(k, [](frmPal &pal) {
        pal.picNesColor_Click(0x30);
        pal.ui.cmdOk->click();
    });
    EXPECT_EQ(window->Global().RomData()[0x243], 0x30);
    EXPECT_EQ(FirstLine(), "00000140");
}

TEST_F(PaletteDialog, EnterIsOkAndEscapeIsCancel)
{
    // The same pick is made both times, so the key alone decides whether 0x3F is stored.
    Edit(1, [](frmPal &pal) {
        pal.picNesColor_Click(0x3F);
        QTest::keyClick(&pal, Qt::Key_Escape);
    });
    EXPECT_EQ(window->Global().RomData()[1], 0x01);
    Edit(1, [](frmPal &pal) {
        pal.picNesColor_Click(0x3F);
        QTest::keyClick(&pal, Qt::Key_Return);
    });
    EXPECT_EQ(window->Global().RomData()[1], 0x3F);
    EXPECT_EQ(dialogs.modalLeftOpen, 0);
}

// At the edges of the 16 x 4 grid an arrow key keeps the focus where it is: it neither wraps to
// the other end of the row or column nor leaves the swatches, and it picks nothing.
TEST_F(PaletteDialog, ArrowKeysStopAtTheEdgesOfTheSwatches)
{
    struct Move
    {
        const char *name;
        int from;
        Qt::Key key;
    };
    const Move moves[] = {
        {"left at column 0, row 0", 0, Qt::Key_Left},
        {"left at column 0, row 1", 16, Qt::Key_Left},
        {"left at column 0, row 3", 48, Qt::Key_Left},
        {"right at column 15, row 0", 15, Qt::Key_Right},
        {"right at column 15, row 2", 47, Qt::Key_Right},
        {"right at column 15, row 3", 63, Qt::Key_Right},
        {"up at row 0, column 0", 0, Qt::Key_Up},
        {"up at row 0, column 7", 7, Qt::Key_Up},
        {"up at row 0, column 15", 15, Qt::Key_Up},
        {"down at row 3, column 0", 48, Qt::Key_Down},
        {"down at row 3, column 9", 57, Qt::Key_Down},
        {"down at row 3, column 15", 63, Qt::Key_Down},
    };
    Edit(5, [&](frmPal &pal) {
        for (const Move &move : moves) {
            SwatchButton *from = pal.ui.picNesColor[static_cast<std::size_t>(move.from)];
            from->setFocus(Qt::TabFocusReason);
            // The key press proves nothing unless the focus really starts on this swatch.
            ASSERT_EQ(pal.focusWidget(), from) << move.name;
            QTest::keyClick(from, move.key);
            QWidget *now = pal.focusWidget();
            const auto at = std::find(pal.ui.picNesColor.begin(), pal.ui.picNesColor.end(), now);
            // Turns the focused widget back into a swatch index. Focus on anything else gives -1,
            // which equals no starting index.
            EXPECT_EQ(at == pal.ui.picNesColor.end() ? -1 : at - pal.ui.picNesColor.begin(),
                      move.from)
                << move.name;
            EXPECT_EQ(pal.ui.lblHx->text(), "01") << move.name;
        }
        pal.ui.cmdCancel->click();
    });
}

TEST_F(PaletteDialog, SwatchesAreBuiltOnce)
{
    Edit(0, [](frmPal &pal) { pal.ui.cmdCancel->click(); });
    frmPal *first = window->PaletteDialog();
    // A copy of the container, so the check after the second edit compares against the pointers
    // from the first.
    const auto swatches = first->ui.picNesColor;
    Edit(0, [](frmPal &pal) { pal.ui.cmdCancel->click(); });
    EXPECT_EQ(window->PaletteDialog(), first);
    EXPECT_EQ(first->ui.picNesColor, swatches);
    EXPECT_EQ(first->findChildren<SwatchButton *>().size(), 64);
    EXPECT_EQ(first->findChildren<PictureBox *>().size(), 1); // the preview
}

TEST_F(PaletteDialog, PlaceholderInsideTheImageTakesAPickButNotAnX)
{
    // The caption X is no value to store, so OK leaves 0x80 in place. Once 0x0A is picked there is
    // a value, and the second edit writes it.
    Edit(0x10, [](frmPal &pal) {
        EXPECT_EQ(pal.ui.lblHx->text(), "X");
        pal.ui.cmdOk->click();
    });
    EXPECT_EQ(window->Global().RomData()[0x10], 0x80);
    EXPECT_EQ(dialogs.modalLeftOpen, 0);
    Edit(0x10, [](frmPal &pal) {
        pal.picNesColor_Click(0x0A);
        pal.ui.cmdOk->click();
    });
    EXPECT_EQ(window->Global().RomData()[0x10], 0x0A);
}

TEST_F(PaletteDialog, CellPastTheEndWritesNothing)
{
    ui().vsFile->setValue(6); // cells 40 and on lie past the end, with stale tags
    // Page 6 starts at byte 960, so cell 100 would be byte 1060 of 1000. The pick gives OK a value
    // to write, and still neither the bytes nor the length may change.
    Edit(100, [](frmPal &pal) {
        pal.picNesColor_Click(0x2A);
        pal.ui.cmdOk->click();
    });
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), window->Global().RomData().begin()));
    EXPECT_EQ(window->Global().N(), 1000);
}

} // namespace
} // namespace kolvane::testing
