#include "fake_window.h"
#include "find/frm_find.h"
#include "main_window_fixture.h"
#include "palette/frm_pal.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

namespace kolvane::testing {
namespace {

// Every test starts with the same 1000 byte image open, and the expected offsets are worked out
// from its layout.
class FindDialog : public MainWindowTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, since the file is opened in the window it sets up.
        MainWindowTest::SetUp();
        bytes.assign(1000, 0x01);
        // The runs at 165 and 166 overlap into five equal bytes, so four in a row match at 0, 165,
        // 166 and 600.
        for (std::size_t p : {0u, 165u, 166u, 600u})
            std::fill_n(bytes.begin() + static_cast<long>(p), 4, std::uint8_t{0x0F});
        bytes[0x300] = 0x80, bytes[0x301] = 0x81, bytes[0x302] = 0x82, bytes[0x303] = 0x83;
        OpenNew("a.nes", bytes);
    }

    // Opens Edit > Find, types into the four boxes, picks the start, and presses `button`.
    void Find(std::array<const char *, 4> texts, bool fromSelection,
              std::function<void(frmFind &)> press = {})
    {
        // The script captures by copy, because it is stored and runs later, when the menu item
        // opens the dialog.
        dialogs.modal.push_back([=](QDialog &dialog) {
            auto &find = static_cast<frmFind &>(dialog);
            for (std::size_t i = 0; i < 4; ++i) {
                // Texts stay from one opening to the next, so each box is emptied before typing.
                find.ui.txtColor[i]->clear();
                // Typed key by key, so the boxes treat the text as they would a user's.
                QTest::keyClicks(find.ui.txtColor[i], texts[i]);
            }
            find.ui.optFind[fromSelection ? 1 : 0]->setChecked(true);
            if (press)
                press(find);
            else
                find.ui.cmdFind->click();
        });
        // The queued script runs inside this call, and the dialog is done when it returns.
        ui().mnuEditFind->trigger();
    }

    std::vector<std::uint8_t> bytes;
};

TEST_F(FindDialog, FirstOpeningIsEmptyWithBeginningOfFile)
{
    dialogs.modal.push_back([](QDialog &dialog) {
        auto &find = static_cast<frmFind &>(dialog);
        EXPECT_EQ(find.windowTitle(), "Find Pallette (in hex)");
        for (QLineEdit *box : find.ui.txtColor)
            EXPECT_TRUE(box->text().isEmpty());
        EXPECT_TRUE(find.ui.optFind[0]->isChecked());
        EXPECT_EQ(find.ui.optFind[0]->text(), "Beginning of file");
        EXPECT_EQ(find.ui.optFind[1]->text(), "Actual Position");
        find.ui.cmdCancel->click();
    });
    ui().mnuEditFind->trigger();
    // The script must have closed the dialog, not merely reached its end.
    EXPECT_EQ(dialogs.modalLeftOpen, 0);
}

TEST_F(FindDialog, NoTextIsCutAndNoControlCoversAnother)
{
    dialogs.modal.push_back([](QDialog &dialog) {
        QList<QWidget *> controls;
        // Only direct children, because a widget's geometry is relative to its parent and could
        // not be compared across levels.
        for (QWidget *child : dialog.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            controls.append(child);
            EXPECT_TRUE(dialog.rect().contains(child->geometry()))
                << child->metaObject()->className();
        }
        // The size hint is the width the text needs, so a narrower label would cut it.
        for (QLabel *label : dialog.findChildren<QLabel *>())
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        for (QRadioButton *option : dialog.findChildren<QRadioButton *>())
            EXPECT_GE(option->width(), option->sizeHint().width()) << option->text().toStdString();
        for (int i = 0; i < controls.size(); ++i) {
            // Starting at i + 1 tests each pair once and no control against itself.
            for (int j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                    << i << " and " << j;
        }
        static_cast<frmFind &>(dialog).ui.cmdCancel->click();
    });
    ui().mnuEditFind->trigger();
}

TEST_F(FindDialog, TypedTextShowsInUpperCase)
{
    dialogs.modal.push_back([](QDialog &dialog) {
        auto &find = static_cast<frmFind &>(dialog);
        QTest::keyClicks(find.ui.txtColor[0], "3f");
        EXPECT_EQ(find.ui.txtColor[0]->text(), "3F");
        // Letters that are not hex digits can be typed; they are refused only when Find is
        // pressed.
        QTest::keyClicks(find.ui.txtColor[1], "xyz");
        EXPECT_EQ(find.ui.txtColor[1]->text(), "XYZ");
        find.ui.cmdCancel->click();
    });
    ui().mnuEditFind->trigger();
}

TEST_F(FindDialog, MatchLandsTheViewAndTheSelectionOnIt)
{
    // Leading zeros, a single digit and lower case all give the value 0F, so the four boxes match
    // the run at 0.
    Find({"0F", "00F", "f", "0f"}, false); // first match from the start: offset 0
    EXPECT_EQ(ui().lblOffset->text(), "0x00000000");
    Find({"0F", "0F", "0F", "0F"}, true); // from 1: 165
    // The scroll value is 165 / 160 = 1, but the page starts at the match itself, A5, and not at
    // the step's own start, 160.
    EXPECT_EQ(ui().vsFile->value(), 1);
    EXPECT_EQ(FirstLine(), "000000A5");
    EXPECT_EQ(Cell(0).Tag(), "A5");
    EXPECT_EQ(ui().lblOffset->text(), "0x000000A5");
    EXPECT_EQ(ui().lblHex->text(), "0x0F");
    EXPECT_EQ(ui().picHex->BackColor(), TestPaletteColour(0x0F));
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(dialogs.modalLeftOpen, 0);
}

TEST_F(FindDialog, ActualPositionWalksThroughOverlapsToNotFound)
{
    // Right after Open the selection is 0, so the match at 0 is skipped.
    std::vector<QString> landed;
    for (int i = 0; i < 4; ++i) {
        // Each search starts one byte after the selection, so from 165 it finds 166, which a jump
        // past the whole match would miss.
        Find({"0F", "0F", "0F", "0F"}, true);
        landed.push_back(ui().lblOffset->text());
    }
    // 600 is 258 in hex. The fourth search finds nothing and leaves the selection there.
    EXPECT_EQ(landed,
              (std::vector<QString>{"0x000000A5", "0x000000A6", "0x00000258", "0x00000258"}));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "String not found.");
    EXPECT_EQ(dialogs.boxes[0].title, "Find...");
    EXPECT_EQ(dialogs.boxes[0].icon, MsgIcon::Information);
    EXPECT_EQ(FirstLine(), "00000258");
    // 600 / 160 rounds down to 3.
    EXPECT_EQ(ui().vsFile->value(), 3);
}

TEST_F(FindDialog, PlaceholderMatchShowsNotApplicable)
{
    Find({"80", "81", "82", "83"}, false);
    // The bytes at 300 hex start with 80, which has no hex caption or palette colour to show,
    // hence N/A and black.
    EXPECT_EQ(ui().lblOffset->text(), "0x00000300");
    EXPECT_EQ(ui().lblHex->text(), "N/A");
    EXPECT_EQ(ui().picHex->BackColor(), COLOUR_BLACK);
}

TEST_F(FindDialog, InvalidInputIsRefusedAndTheDialogStillHides)
{
    // Created after the fixture has opened its file, so the count covers only pages shown by the
    // searches.
    QSignalSpy pages(window.get(), &frmMain::PageShown);
    // Length alone does not decide: 100 is refused because it is more than a byte holds, while 00F
    // is accepted elsewhere. A sign, a prefix and an inner space are refused as well.
    const std::vector<std::array<const char *, 4>> inputs{
        {"", "", "", ""},         {"100", "0F", "0F", "0F"}, {"0F", "FFFF", "0F", "0F"},
        {"0F", "0F", "G1", "0F"}, {"0F", "0F", "0F", "-1"},  {"&H1F", "0F", "0F", "0F"},
        {"1 F", "0F", "0F", "0F"}};
    for (const auto &input : inputs) {
        // Emptied for each input, so exactly one box must come from each refusal.
        dialogs.boxes.clear();
        Find(input, false);
        ASSERT_EQ(dialogs.boxes.size(), 1u) << input[0] << input[1] << input[2] << input[3];
        EXPECT_EQ(dialogs.boxes[0].text, "Invalid search criteria.");
        EXPECT_EQ(dialogs.boxes[0].title, "Error");
        EXPECT_EQ(dialogs.boxes[0].icon, MsgIcon::Error);
    }
    // A refused search must not redraw the page.
    EXPECT_EQ(pages.count(), 0);
    EXPECT_EQ(dialogs.modalLeftOpen, 0);
}

TEST_F(FindDialog, SearchFromACellPastTheEndFindsNothing)
{
    // Step 6 starts at 960, so cell 100 would be offset 1060, past the 1000 bytes.
    ui().vsFile->setValue(6);
    ClickCell(100); // stands for no byte; its stale tag would be 64
    Find({"0F", "0F", "0F", "0F"}, true);
    // A search from the stale 64 hex, which is 100, would have found the run at 165, so a box here
    // shows the tag was not used.
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "String not found.");
}

TEST_F(FindDialog, CancelKeepsTextsAndChoiceForNextTime)
{
    // Cancel is pressed in place of Find, after the texts and the choice have been set.
    Find({"1a", "2B", "3c", "4D"}, true, [](frmFind &find) { find.ui.cmdCancel->click(); });
    dialogs.modal.push_back([](QDialog &dialog) {
        auto &find = static_cast<frmFind &>(dialog);
        EXPECT_EQ(find.ui.txtColor[0]->text(), "1A");
        EXPECT_EQ(find.ui.txtColor[3]->text(), "4D");
        EXPECT_TRUE(find.ui.optFind[1]->isChecked());
        // Escape has to close the dialog just as Cancel does.
        QTest::keyClick(&find, Qt::Key_Escape);
    });
    ui().mnuEditFind->trigger();
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(dialogs.modalLeftOpen, 0);
}

TEST_F(FindDialog, EnterInABoxRunsFind)
{
    // No button is pressed: Return in the last box must start the search by itself.
    Find({"80", "81", "82", "83"}, false,
         [](frmFind &find) { QTest::keyClick(find.ui.txtColor[3], Qt::Key_Return); });
    EXPECT_EQ(ui().lblOffset->text(), "0x00000300");
    EXPECT_EQ(FirstLine(), "00000300");
    EXPECT_EQ(dialogs.modalLeftOpen, 0);
}

// The dialogs need no main window: a stand-in owner gives them the data, the selected offset's
// caption and the scroll value.
class StandInOwner : public DialogOwner
{
public:
    explicit StandInOwner(const std::vector<std::uint8_t> &image)
    {
        WriteBytes(dir / "rom.nes", image);
        // Thrown because a fatal gtest assertion cannot be used in a constructor; without an image
        // the tests would have nothing to search or change.
        if (!core.global.OpenRom(dir / "rom.nes"))
            throw std::runtime_error("the stand-in's image did not open");
    }
    QWidget &OwnerWidget() override { return widget; }
    modGlobal &Global() override { return core.global; }
    // The dialogs take the selected offset from this text, so a test moves the selection by
    // changing the caption.
    QString SelectedOffsetCaption() const override { return caption; }
    int ScrollValue() const override { return core.window.ScrollValue(); }

    // Declared first and so destroyed last: the folder outlives the core that opened a file in it.
    TempDir dir;
    CoreFixture core;
    QWidget widget;
    QString caption = QStringLiteral("0x00000000");
};

TEST(DialogsAlone, FindSearchesTheOwnersDataAfterItsSelectedOffset)
{
    std::vector<std::uint8_t> image(1000, 0x01);
    for (std::size_t p : {5u, 400u})
        std::fill_n(image.begin() + static_cast<long>(p), 4, std::uint8_t{0x0F});
    StandInOwner owner(image);
    // From 5 the search starts at 6, where only three of the four equal bytes are left, so the
    // next match is at 400.
    owner.caption = QStringLiteral("0x00000005");
    ScriptedDialogs dialogs;
    frmFind find(owner, dialogs);
    for (QLineEdit *box : find.ui.txtColor)
        box->setText(QStringLiteral("0F"));
    find.ui.optFind[1]->setChecked(true);
    find.ui.cmdFind->click();
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(owner.core.window.shown.back().start, 400);
    // 400 is 190 in hex, and the result goes to the owner's window as both page start and offset
    // caption.
    EXPECT_EQ(owner.core.window.offsetCaption, "0x00000190");
}

TEST(DialogsAlone, PaletteWritesTheOwnersByteAndRedrawsItsScrollPage)
{
    StandInOwner owner(std::vector<std::uint8_t>(1000, 0x21));
    // Set apart from the byte to be changed, which lies on step 0, to show which of the two
    // decides the redrawn page.
    owner.core.window.SetScrollValue(2);
    owner.caption = QStringLiteral("0x00000007");
    ScriptedDialogs dialogs;
    frmPal pal(owner, dialogs);
    // Queued before Open, which runs the script while the dialog is up.
    dialogs.modal.push_back([](QDialog &dialog) {
        auto &shown = static_cast<frmPal &>(dialog);
        shown.picNesColor_Click(0x16);
        shown.ui.cmdOk->click();
    });
    pal.Open(QStringLiteral("21"), 0, 7);
    EXPECT_EQ(owner.core.global.RomData()[7], 0x16);
    // The page follows the scroll value, 2 * 160 = 320, even though byte 7 is not on it.
    EXPECT_EQ(owner.core.window.shown.back().start, 320);
}

} // namespace
} // namespace kolvane::testing
