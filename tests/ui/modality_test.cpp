// While a modal dialog is shown, nothing reaches the main window: not the mouse or the keys,
// which Qt filters, and not what assistive technology asks of its controls either.
#include "main_window_fixture.h"
#include "palette/frm_pal.h"

#include <QAccessible>
#include <QPushButton>

namespace kolvane::testing {
namespace {

class WhileModal : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        original.assign(1000, 0x01);
        a = OpenNew("a.nes", original);
        b = files / "b.nes";
        WriteBytes(b, std::vector<std::uint8_t>(500, 0x02));
    }
    static QAccessibleInterface *Accessible(QObject *object)
    {
        return QAccessible::queryAccessibleInterface(object);
    }
    QAccessibleInterface *CellOf(int k) const
    {
        return Accessible(ui().picData)->tableInterface()->cellAt(k / 16, k % 16);
    }
    std::vector<std::uint8_t> original;
    std::filesystem::path a;
    std::filesystem::path b;
};

// The dialog shown: the palette dialog, opened by a double-click on cell 3, or the find dialog.
enum class Shown { PaletteDialog, FindDialog };

class WhileEachModal : public WhileModal, public ::testing::WithParamInterface<Shown>
{};

TEST_P(WhileEachModal, EveryCommandAndAccessibleActionOfTheMainWindowIsInert)
{
    ClickCell(3);
    dialogs.files.push_back(ToQString(b));
    dialogs.answers.push_back(QStringLiteral("10"));
    dialogs.modal.push_back([&](QDialog &dialog) {
        ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
        for (QAction *item : {ui().mnuFileOpen, ui().mnuFileSave, ui().mnuFileQuit,
                              ui().mnuEditGoto, ui().mnuEditFind, ui().mnuAbout})
            item->trigger();
        ui().cmdSave->click();
        Accessible(ui().vsFile)->valueInterface()->setCurrentValue(4);
        CellOf(40)->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
        for (int i = 0; i < 30; ++i)
            CellOf(41)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCoreApplication::processEvents();
        dialog.hide();
    });
    if (GetParam() == Shown::PaletteDialog)
        DoubleClickCell(3);
    else
        ui().mnuEditFind->trigger();
    QCoreApplication::processEvents();

    EXPECT_EQ(dialogs.modalShown, 1);      // no other dialog, nor the same again
    EXPECT_EQ(dialogs.files.size(), 1u);   // no Open
    EXPECT_EQ(dialogs.answers.size(), 1u); // no Goto
    EXPECT_TRUE(dialogs.boxes.empty());    // no About, no failed save
    EXPECT_TRUE(window->isVisible());      // no Quit
    EXPECT_EQ(ui().vsFile->value(), 0);
    EXPECT_EQ(ui().lblOffset->text(), "0x00000003");
    EXPECT_EQ(window->Global().RomPath(), a);
    EXPECT_EQ(ReadBytes(a), original);

    // Once the dialog is gone the same actions work again.
    Accessible(ui().vsFile)->valueInterface()->setCurrentValue(4);
    EXPECT_EQ(ui().vsFile->value(), 4);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, WhileEachModal,
                         ::testing::Values(Shown::PaletteDialog, Shown::FindDialog),
                         [](const auto &info) {
                             return info.param == Shown::PaletteDialog ? "paletteDialog"
                                                                       : "findDialog";
                         });

// Should another image replace the one the palette dialog was opened on, OK writes into neither,
// though the new image's offset 0 is the selected one as the dialog's own byte was.
TEST_F(WhileModal, OkWritesOnlyIntoTheImageTheDialogWasOpenedOn)
{
    ClickCell(0);
    dialogs.modal.push_back([&](QDialog &dialog) {
        auto &pal = static_cast<frmPal &>(dialog);
        window->OpenChosenFile(b);
        pal.picNesColor_Click(0x16);
        pal.ui.cmdOk->click();
    });
    DoubleClickCell(0);
    ASSERT_EQ(window->Global().RomPath(), b);
    const auto image = window->Global().RomData();
    EXPECT_EQ(std::vector<std::uint8_t>(image.begin(), image.end()),
              std::vector<std::uint8_t>(500, 0x02));
    ui().cmdSave->click();
    EXPECT_EQ(ReadBytes(b), std::vector<std::uint8_t>(500, 0x02));
    EXPECT_EQ(ReadBytes(a), original);
}

} // namespace
} // namespace kolvane::testing
