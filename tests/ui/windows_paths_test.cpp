// Names that no ANSI code page spells whole, as Windows hands them to the window: the file
// dialog's choice as Qt gives it, and the folder the program runs from.
#include "main_window_fixture.h"

#include <QDir>
#include <QPushButton>

namespace kolvane {
namespace {

using testing::CountingBytes;
using testing::MainWindowTest;
using testing::ReadBytes;
using testing::TempDir;
using testing::TestPaletteBytes;
using testing::TestPaletteColour;
using testing::WriteBytes;

TEST_F(MainWindowTest, AChoiceOfSuchANameOpensAndSavesThatFile)
{
    const std::filesystem::path folder = files.Path() / std::filesystem::path(u8"ポケモン");
    std::filesystem::create_directory(folder);
    const std::filesystem::path rom = folder / std::filesystem::path(u8"Pokémon ★.nes");
    WriteBytes(rom, CountingBytes(300));
    // The dialog answers as Qt's does on Windows: forward slashes, in UTF-16.
    const QString choice = QDir::fromNativeSeparators(QString::fromStdWString(rom.native()));
    dialogs.files.push_back(choice);
    ui().mnuFileOpen->trigger();
    EXPECT_EQ(Cell(5).BackColor(), TestPaletteColour(5));
    EXPECT_EQ(ToQString(ToPath(choice)), QDir::toNativeSeparators(choice));

    // Saved back under that very name, not under a look-alike of question marks.
    ui().cmdSave->click();
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(ReadBytes(rom), CountingBytes(300));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(ProgramFolder, APaletteBesideTheProgramInSuchAFolderIsTaken)
{
    TempDir dir;
    const std::filesystem::path programDir
        = dir.Path() / std::filesystem::path(u8"ポケモン Pokémon");
    std::filesystem::create_directory(programDir);
    WriteBytes(programDir / "nes.pal", TestPaletteBytes());
    testing::ScriptedDialogs dialogs;
    frmMain window(dialogs, programDir);
    WriteBytes(dir / "a.nes", CountingBytes(64));
    dialogs.files.push_back(ToQString(dir / "a.nes"));
    window.ui.mnuFileOpen->trigger();
    EXPECT_EQ(window.lblColor(63).BackColor(), TestPaletteColour(63));
    EXPECT_TRUE(dialogs.boxes.empty());
}

} // namespace
} // namespace kolvane
