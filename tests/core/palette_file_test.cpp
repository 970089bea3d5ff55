/*
 * Checks how LoadPalette reads a 192-byte file of 64 three-byte records into the colour table.
 * Three outcomes are kept apart: a path that leads to no regular file is ignored silently, a file
 * of the wrong length or without read permission is reported in one error box, and a valid file
 * fills the table. The table starts out black, so the failure tests look for a table that is still
 * black. The last test loads the default palette and checks a few of its colours.
 */
#include "child_process.h"
#include "fake_window.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace kolvane {
namespace {

using testing::CoreFixture;
using testing::TempDir;
using testing::WriteBytes;

bool AllBlack(const PaletteTable &table)
{
    return std::all_of(table.begin(), table.end(), [](Colour c) { return c == 0; });
}

class LoadPaletteTest : public ::testing::Test, protected CoreFixture
{
protected:
    // Declared before pal, whose initializer uses it; members are initialized in the order of
    // their declaration.
    TempDir dir;
    std::filesystem::path pal = dir / "nes.pal";
};

TEST_F(LoadPaletteTest, AbsentOrNotARegularFileIsIgnoredSilently)
{
    global.LoadPalette(pal); // absent
    std::filesystem::create_directory(dir / "dir.pal");
    global.LoadPalette(dir / "dir.pal");
    ASSERT_EQ(::mkfifo((dir / "fifo.pal").c_str(), 0600), 0);
    global.LoadPalette(dir / "fifo.pal"); // must not block waiting for a writer
    // The link itself exists but its target does not, so it has to count as absent.
    std::filesystem::create_symlink(dir / "gone", dir / "dangling.pal");
    global.LoadPalette(dir / "dangling.pal");
    EXPECT_TRUE(window.messages.empty());
    EXPECT_TRUE(AllBlack(global.PaletteColors()));
}

TEST_F(LoadPaletteTest, WrongLengthIsRefusedWithTheMessage)
{
    // 191 and 193 sit on either side of the only valid length. An empty file is told about, unlike
    // an absent one. The FF filler would leave white entries behind if part of a refused file were
    // stored.
    for (std::size_t size : {0u, 191u, 193u, 1536u}) {
        WriteBytes(pal, std::vector<std::uint8_t>(size, 0xFF));
        window.messages.clear();
        global.LoadPalette(pal);
        ASSERT_EQ(window.messages.size(), 1u) << size;
        EXPECT_EQ(window.messages[0].text, "The pallette file must be 192 bytes");
        EXPECT_EQ(window.messages[0].title, "Error");
        EXPECT_EQ(window.messages[0].icon, MsgIcon::Error);
        EXPECT_TRUE(AllBlack(global.PaletteColors())) << size;
    }
}

TEST_F(LoadPaletteTest, RecordsAreRedGreenBlueWithRedInTheLowByte)
{
    std::vector<std::uint8_t> bytes(PALETTE_FILE_SIZE);
    // Distinct filler from 1 to 192 shows which file byte ended up in which channel. The first
    // nine bytes are then replaced by pure colours.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i + 1);
    bytes[0] = 0xFF, bytes[1] = 0x00, bytes[2] = 0x00; // entry 0: pure red
    bytes[3] = 0x00, bytes[4] = 0x00, bytes[5] = 0xFF; // entry 1: pure blue
    bytes[6] = 0x00, bytes[7] = 0xFF, bytes[8] = 0x00; // entry 2: green
    WriteBytes(dir / "link-target", bytes);
    std::filesystem::create_symlink(dir / "link-target", pal); // a link to a file counts
    global.LoadPalette(pal);

    const PaletteTable &table = global.PaletteColors();
    EXPECT_TRUE(window.messages.empty());
    // The first byte of a record goes to the lowest bits, so FF 00 00 in the file becomes 0x0000FF
    // and not 0xFF0000.
    EXPECT_EQ(table[0], 0x0000FFu);
    EXPECT_EQ(table[1], 0xFF0000u);
    EXPECT_EQ(table[2], 0x00FF00u);
    EXPECT_EQ(table[3], 0x0C0B0Au);  // bytes 9, 10, 11 hold 0A 0B 0C
    EXPECT_EQ(table[63], 0xC0BFBEu); // bytes 189 to 191 hold BE BF C0
}

TEST_F(LoadPaletteTest, UnreadableFileIsToldAndLeavesTheTableBlack)
{
    // The length is valid and the filler is not black, so only the missing read permission can
    // keep the table black.
    WriteBytes(pal, std::vector<std::uint8_t>(PALETTE_FILE_SIZE, 0x80));
    std::filesystem::permissions(pal, std::filesystem::perms::none);
    // Lets the unprivileged child enter the directory, so that it finds the file and fails on
    // reading it.
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::all);
    // What the child changes in the window and the table does not reach this process, so both are
    // inspected inside the lambda and the finding comes back as text.
    const std::string wrong = testing::InChildCheck(
        [&]() -> std::string {
            global.LoadPalette(pal);
            const bool told = window.messages.size() == 1 && window.messages[0].title == "Error"
                              && window.messages[0].text.find("nes.pal") != std::string::npos;
            if (!told)
                return "not told as one Error box naming nes.pal";
            return AllBlack(global.PaletteColors()) ? "" : "the table is not all black";
        },
        /*unprivileged=*/true);
    EXPECT_EQ(wrong, "");
}

TEST(DefaultPalette, IsAValidNtscPalette)
{
    testing::FakeWindow window;
    modGlobal global(window);
    global.LoadPalette(KOLVANE_DEFAULT_PALETTE);
    ASSERT_TRUE(window.messages.empty());
    const PaletteTable &table = global.PaletteColors();
    EXPECT_EQ(table[0x0F], 0u);
    for (int white : {0x20, 0x30}) {
        // Red, green and blue are taken out one at a time, and each must be at least F0, so a
        // strongly tinted white fails.
        for (int shift : {0, 8, 16})
            EXPECT_GE((table[static_cast<std::size_t>(white)] >> shift) & 0xFF, 0xF0u);
    }
    // Red sits in the low byte and blue in bits 16 to 23. If a load swapped the two, both
    // comparisons below would turn round.
    const auto red = [&](int i) {
        return table[static_cast<std::size_t>(i)] & 0xFF;
    };
    const auto blue = [&](int i) {
        return (table[static_cast<std::size_t>(i)] >> 16) & 0xFF;
    };
    EXPECT_GT(red(0x16), blue(0x16)); // 16 is a red
    EXPECT_GT(blue(0x12), red(0x12)); // 12 is a blue
}

} // namespace
} // namespace kolvane
