/*
 * Drives opening and saving through the window's menu items, buttons and cells, with scripted
 * dialogs in place of a user. A test typically writes a file of known bytes, opens it, changes the
 * image or the view, then runs a command. The result is read back from the labels, the cells, the
 * scroll value, the image in memory, the recorded message boxes and the file on disk. One page
 * step is 160 bytes, which the expected offsets rely on. The last test works on the file dialog
 * alone, without a main window.
 */
#include "main_window_fixture.h"
#include "open_file_dialog.h"

#include <QComboBox>
#include <QFileSystemModel>
#include <QPushButton>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace kolvane::testing {
namespace {

using FileCommands = MainWindowTest;

// The bytes repeat every 64, so the value at an offset can be worked out: offset 197 holds 197 %
// 64 = 5.
std::vector<std::uint8_t> ColourBytes(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i % 0x40);
    return bytes;
}

TEST_F(FileCommands, OpenOffersTheTwoFileTypes)
{
    ui().mnuFileOpen->trigger();
    // Fatal, since the next line indexes the first entry.
    ASSERT_EQ(dialogs.fileFilters.size(), 1u);
    EXPECT_EQ(dialogs.fileFilters[0], QStringList({"Nes roms (*.nes)", "All files (*.*)"}));
}

TEST_F(FileCommands, CancelBeforeAnyFileChangesNothing)
{
    ui().mnuFileOpen->trigger(); // the script has no file: the dialog is cancelled
    EXPECT_FALSE(ui().picData->isEnabled());
    EXPECT_FALSE(window->Global().HasImage());
    EXPECT_TRUE(Cell(0).Caption().isEmpty());
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(FileCommands, OpenShowsThePageResetsOnlyTheOffsetAndEnablesTheFileControls)
{
    OpenNew("a.nes", ColourBytes(1000));
    // Page step 1 starts at 160, so cell 37 is offset 160 + 37 = 197, or C5 in hex.
    ui().vsFile->setValue(1);
    ClickCell(37); // offset 197, byte 197 % 64 = 5
    ASSERT_EQ(ui().lblOffset->text(), "0x000000C5");
    ASSERT_EQ(ui().lblHex->text(), "0x05");

    // No byte of this file is 05, so the hex label and colour checked below can only be left from
    // the first file.
    OpenNew("b.nes", std::vector<std::uint8_t>(500, 0x21));
    EXPECT_EQ(ui().lblOffset->text(), "0x00000000");
    EXPECT_EQ(ui().lblHex->text(), "0x05");
    EXPECT_EQ(ui().picHex->BackColor(), TestPaletteColour(0x05));
    // The first page is shown although the scroll value stays at 1; the two disagree until the
    // next scroll.
    EXPECT_EQ(FirstLine(), "00000000");
    EXPECT_EQ(Cell(0).Caption(), "21");
    EXPECT_EQ(Cell(0).BackColor(), TestPaletteColour(0x21));
    EXPECT_EQ(ui().vsFile->value(), 1); // the scroll value is not reset

    EXPECT_TRUE(ui().picData->isEnabled());
    EXPECT_TRUE(ui().cmdSave->isEnabled());
    EXPECT_TRUE(ui().mnuFileSave->isEnabled());
    EXPECT_TRUE(ui().mnuEdit->isEnabled());
    EXPECT_TRUE(ui().vsFile->isEnabled());
}

TEST_F(FileCommands, CancelAfterALoadKeepsEditsViewAndSelection)
{
    OpenNew("a.nes", ColourBytes(1000));
    // The edit exists only in memory, so finding it after the cancel shows that the file was not
    // read again.
    window->Global().WriteByte(3, 0x30);
    ui().vsFile->setValue(2);
    ClickCell(5);
    ui().mnuFileOpen->trigger(); // cancelled
    EXPECT_EQ(window->Global().RomData()[3], 0x30);
    EXPECT_EQ(ui().vsFile->value(), 2);
    // Step 2 starts at 2 * 160 = 320, or 140 in hex, and cell 5 is then 145.
    EXPECT_EQ(FirstLine(), "00000140");
    EXPECT_EQ(ui().lblOffset->text(), "0x00000145");
}

TEST_F(FileCommands, TooLargeSecondFileLeavesTheFirstInPlace)
{
    const auto a = OpenNew("a.nes", ColourBytes(1000));
    window->Global().WriteByte(0, 0x3F);
    ClickCell(5);
    const QString offsetBefore = ui().lblOffset->text();

    // One byte over the limit, the smallest size that is refused.
    OpenNew("big.nes", std::vector<std::uint8_t>(MAX_ROM_SIZE + 1, 0));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "File too large");
    EXPECT_EQ(ui().lblOffset->text(), offsetBefore);
    EXPECT_EQ(Cell(5).Caption(), "05");

    // Saving shows that the path and the image still belong together: the first file gets its own
    // 1000 bytes with the one edit.
    ui().cmdSave->click();
    auto expected = ColourBytes(1000);
    expected[0] = 0x3F;
    EXPECT_EQ(ReadBytes(a), expected);
}

TEST_F(FileCommands, ScrollValueIsKeptOrFallsToTheNewMaximum)
{
    // 8000 bytes leave room for step 40, which the next file cannot keep.
    OpenNew("big.nes", ColourBytes(std::size_t{160} * 50));
    ui().vsFile->setValue(40);
    OpenNew("small.nes", ColourBytes(1000));
    // 1000 / 160 rounds down to 6, so 40 falls to 6, while the page shown is again the first.
    EXPECT_EQ(ui().vsFile->maximum(), 6);
    EXPECT_EQ(ui().vsFile->value(), 6);
    EXPECT_EQ(FirstLine(), "00000000");

    ui().vsFile->setValue(3);
    OpenNew("big.nes", ColourBytes(std::size_t{160} * 50));
    EXPECT_EQ(ui().vsFile->value(), 3);
    EXPECT_EQ(FirstLine(), "00000000");
    // Moving to a new value brings page and scroll back together: 4 * 160 = 640, or 280 in hex.
    ui().vsFile->setValue(4);
    EXPECT_EQ(FirstLine(), "00000280");
}

TEST_F(FileCommands, OpeningTheSameFileAgainRereadsIt)
{
    const auto a = OpenNew("a.nes", ColourBytes(300));
    window->Global().WriteByte(0, 0x3F);
    Open(a);
    // The unsaved 3F is gone and the 00 from the disk is back.
    EXPECT_EQ(window->Global().RomData()[0], 0x00);
    EXPECT_EQ(Cell(0).Caption(), "00");
}

TEST_F(FileCommands, UnreadableChoicesChangeNothing)
{
    const auto a = OpenNew("a.nes", ColourBytes(300));
    std::filesystem::create_directory(files / "folder");
    // A pipe that nobody writes to would block a plain open for reading, so a careless open would
    // hang the test here.
    ASSERT_EQ(::mkfifo((files / "pipe.nes").c_str(), 0600), 0);
    for (const auto &path : {files / "vanished.nes", files / "folder", files / "pipe.nes"})
        Open(path);
    EXPECT_TRUE(dialogs.boxes.empty());
    // The image still belongs to the first file after a missing name, a folder and a pipe.
    EXPECT_EQ(window->Global().RomPath(), a);
}

TEST_F(FileCommands, ButtonAndMenuSaveTheSameBytesAndKeepTheLength)
{
    const auto a = OpenNew("a.nes", ColourBytes(777));
    // Offset 100 held 100 % 64 = 36, or 24 in hex, so 21 is a real change.
    window->Global().WriteByte(100, 0x21);
    ui().vsFile->setValue(2);
    ClickCell(3);
    const QString offset = ui().lblOffset->text();

    ui().cmdSave->click();
    const auto byButton = ReadBytes(a);
    // The file is put back to its old bytes so that the menu has to write the edit itself, not
    // just leave the button's result in place.
    WriteBytes(a, ColourBytes(777));
    ui().mnuFileSave->trigger();
    const auto byMenu = ReadBytes(a);
    // A second save in a row must change nothing.
    ui().mnuFileSave->trigger();
    EXPECT_EQ(byButton, byMenu);
    EXPECT_EQ(ReadBytes(a), byMenu);
    EXPECT_EQ(byMenu.size(), 777u);
    EXPECT_EQ(byMenu[100], 0x21);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(ui().vsFile->value(), 2);
    EXPECT_EQ(FirstLine(), "00000140");
    EXPECT_EQ(ui().lblOffset->text(), offset);
}

TEST_F(FileCommands, SaveKeepsBytesTheFileGainedSinceTheLoad)
{
    const auto a = OpenNew("a.nes", ColourBytes(200));
    auto grown = ColourBytes(260);
    // Offset 250 lies past the 200 bytes loaded, so it survives only if saving writes over the
    // start and does not cut the file.
    grown[250] = 0xAB;
    WriteBytes(a, grown);
    ui().cmdSave->click();
    EXPECT_EQ(ReadBytes(a), grown);
}

TEST_F(FileCommands, FailedSaveIsToldAndTheImageStays)
{
    std::filesystem::create_directory(files / "sub");
    const auto a = OpenNew("sub/a.nes", ColourBytes(200));
    window->Global().WriteByte(7, 0x3F);
    // With its folder gone the file can be neither opened nor created again, so the save has to
    // fail.
    std::filesystem::remove_all(files / "sub");
    ui().cmdSave->click();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Error");
    EXPECT_EQ(dialogs.boxes[0].icon, MsgIcon::Error);
    EXPECT_TRUE(dialogs.boxes[0].text.contains("a.nes"));
    EXPECT_EQ(window->Global().RomData()[7], 0x3F);
    EXPECT_EQ(window->Global().N(), 200);
}

TEST(OpenFileDialogTypes, AllFilesListsNamesWithoutADot)
{
    EXPECT_EQ(OpenFileDialog::PatternsOf("Nes roms (*.nes)"), QStringList{"*.nes"});
    // As a pattern, *.* would need a dot in the name, so it is turned into * to list names such as
    // GAMEROM.
    EXPECT_EQ(OpenFileDialog::PatternsOf("All files (*.*)"), QStringList{"*"});

    TempDir dir;
    WriteBytes(dir / "game.nes", {1});
    WriteBytes(dir / "GAMEROM", {1});
    OpenFileDialog dialog(nullptr, {"Nes roms (*.nes)", "All files (*.*)"});
    auto *model = dialog.findChild<QFileSystemModel *>();
    ASSERT_NE(model, nullptr);
    // The first type is in force before anything is picked.
    EXPECT_EQ(model->nameFilters(), QStringList{"*.nes"});
    EXPECT_EQ(dialog.selectedNameFilter(), "Nes roms (*.nes)");

    // The user picks the second entry in the list.
    auto *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->itemText(1), "All files (*.*)");
    types->setCurrentIndex(1);
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the test
    // sends it itself.
    emit types->activated(1);
    EXPECT_EQ(model->nameFilters(), QStringList{"*"});
    EXPECT_TRUE(QDir::match(model->nameFilters(), "GAMEROM"));
}

} // namespace
} // namespace kolvane::testing
