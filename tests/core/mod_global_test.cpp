/*
 * Drives the loading, editing, saving and searching of a ROM image through the fixture's global
 * object, and observes the results in a fake window and in real files inside a temporary
 * directory. Opening a file sets the scroll range and draws a page, and a search moves the scroll
 * value, the page and the selection display. The window keeps its events in order, so several
 * tests compare whole event lists and a reordered or extra call fails them. Saves that must fail
 * through permissions or a size limit run in a child process, which keeps those restrictions away
 * from the other tests.
 */
#include "child_process.h"
#include "fake_window.h"
#include "selection.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kolvane {
namespace {

using testing::CoreFixture;
using testing::CountingBytes;
using testing::InChildCheck;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

class RomTest : public ::testing::Test, protected CoreFixture
{
protected:
    // The content depends on the size alone, so a test can call CountingBytes again with the same
    // size to rebuild what the file should hold.
    std::filesystem::path Make(const std::string &name, std::size_t size)
    {
        const auto path = dir / name;
        WriteBytes(path, CountingBytes(size));
        return path;
    }

    TempDir dir;
};

struct LengthCase
{
    std::size_t size;
    int scrollMax;
};

// Integer division drops the remainder: 160 and 161 bytes both give 1, and 1000 gives 6 because 6
// * 160 is 960.
TEST_F(RomTest, LoadSetsTheScrollMaximumToLengthDiv160)
{
    for (const LengthCase c : {LengthCase{0, 0}, LengthCase{1, 0}, LengthCase{160, 1},
                               LengthCase{161, 1}, LengthCase{1000, 6}}) {
        const auto path = Make("rom" + std::to_string(c.size) + ".nes", c.size);
        ASSERT_TRUE(global.OpenRom(path)) << c.size;
        EXPECT_EQ(window.scrollMax, c.scrollMax) << c.size;
        EXPECT_EQ(global.N(), static_cast<std::int32_t>(c.size));
        EXPECT_EQ(global.RomPath(), path);
        // The last page drawn is the one the user is left with, and it must start at 0 whatever
        // was drawn before it.
        const PageView &first = window.shown.back();
        EXPECT_EQ(first.start, 0);
        // Cells past the end of a short file carry no offset: a 1-byte file fills cell 0 only, and
        // a 1000-byte file fills the whole page.
        const std::size_t filled = std::min<std::size_t>(c.size, 160);
        for (std::size_t k = 0; k < 160; ++k)
            EXPECT_EQ(first.cells[k].offset.has_value(), k < filled) << c.size << " cell " << k;
    }
    EXPECT_TRUE(window.messages.empty());
}

// A length of zero cannot stand for "nothing loaded", so callers have to ask HasImage and not
// compare N with 0.
TEST_F(RomTest, EmptyFileIsAnImageNotTheAbsenceOfOne)
{
    EXPECT_FALSE(global.HasImage());
    ASSERT_TRUE(global.LoadRom(Make("empty.nes", 0)));
    EXPECT_TRUE(global.HasImage());
    EXPECT_EQ(global.N(), 0);
}

TEST_F(RomTest, TheLargestImageLoads)
{
    const auto path = Make("max.nes", MAX_ROM_SIZE);
    ASSERT_TRUE(global.OpenRom(path));
    // The size limit comes from the scroll range: 32,767 pages of 160 bytes are 5,242,720 bytes,
    // and 32,767 is the largest signed 16-bit value.
    EXPECT_EQ(window.scrollMax, 32'767);
    EXPECT_TRUE(window.messages.empty());
}

TEST_F(RomTest, TooLargeFilesAreRefusedAndChangeNothing)
{
    const auto first = Make("a.nes", 1000);
    ASSERT_TRUE(global.OpenRom(first));
    // Moved off zero so that a refused load which reset the scroll position would be noticed. The
    // event count is taken afterwards, so this move is not part of it.
    window.SetScrollValue(3);
    const auto eventsBefore = window.events.size();

    const auto justOver = Make("over.nes", MAX_ROM_SIZE + 1);
    const auto huge = dir / "huge.nes"; // sparse: 8 GiB of length, no blocks
    {
        const int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        // 8 GiB is a multiple of 2^32, so a length cut down to 32 bits would read as 0 and the
        // file would pass for an empty one.
        ASSERT_EQ(::ftruncate(fd, off_t{8} << 30), 0);
        ::close(fd);
    }
    for (const auto &path : {justOver, huge}) {
        window.messages.clear();
        EXPECT_FALSE(global.OpenRom(path));
        ASSERT_EQ(window.messages.size(), 1u);
        EXPECT_EQ(window.messages[0].text, "The file is too large, the program can\xC2\xB4t read "
                                           "it due to scrollbar limits.");
        EXPECT_EQ(window.messages[0].title, "File too large");
        EXPECT_EQ(window.messages[0].icon, MsgIcon::Error);
    }
    EXPECT_EQ(global.RomPath(), first);
    EXPECT_EQ(global.N(), 1000);
    EXPECT_EQ(window.scrollMax, 6);
    EXPECT_EQ(window.scrollValue, 3);
    // Nothing but the two boxes reached the window.
    EXPECT_EQ(window.events.size(), eventsBefore + 2);
}

// Each path fails in its own way: no entry, a directory, a pipe that could block the open, a link
// that points to itself, and a device whose data never ends. The load has to return false without
// hanging, and the image already open stays.
TEST_F(RomTest, WhatCannotBeReadIsRefusedSilently)
{
    const auto first = Make("a.nes", 300);
    ASSERT_TRUE(global.OpenRom(first));
    std::filesystem::create_directory(dir / "folder.nes");
    ASSERT_EQ(::mkfifo((dir / "fifo.nes").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir / "loop.nes", dir / "loop.nes");
    for (const auto &path : {dir / "missing.nes", dir / "folder.nes", dir / "fifo.nes",
                             dir / "loop.nes", std::filesystem::path("/dev/zero")}) {
        EXPECT_FALSE(global.OpenRom(path)) << path;
    }
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(global.RomPath(), first);
    EXPECT_EQ(global.N(), 300);
}

TEST_F(RomTest, NamesWithSpacesAndNonAsciiCharactersLoad)
{
    const auto path = Make("M\xC3\xBCller rom \xE2\x98\x85.nes", 20);
    EXPECT_TRUE(global.OpenRom(path));
    EXPECT_EQ(global.N(), 20);
}

// The old value 40 lies beyond the new maximum of 6, so setting the maximum pulls it down to 6.
// That change draws the page at 6 * 160 = 960 before the load draws page 0, which is why two page
// events are expected.
TEST_F(RomTest, ScrollValueFallsToASmallerMaximumBeforeTheFirstPage)
{
    ASSERT_TRUE(global.OpenRom(Make("big.nes", std::size_t{160} * 50)));
    window.SetScrollValue(40);
    window.events.clear();
    ASSERT_TRUE(global.OpenRom(Make("small.nes", 1000)));
    EXPECT_EQ(window.scrollValue, 6);
    const std::vector<std::string> expected{"max 6", "value 6", "page 960", "page 0"};
    EXPECT_EQ(window.events, expected);
}

TEST_F(RomTest, SaveWritesTheImageInPlaceAndNeverAddsOrCutsBytes)
{
    const auto path = Make("a.nes", 1000);
    ASSERT_TRUE(global.LoadRom(path));
    ASSERT_TRUE(global.WriteByte(0x1A5, 0x16));
    EXPECT_TRUE(global.SaveRom(path));
    // A second save of the same image must overwrite the same bytes; appending would double the
    // file.
    EXPECT_TRUE(global.SaveRom(path));
    auto expected = CountingBytes(1000);
    expected[0x1A5] = 0x16;
    EXPECT_EQ(ReadBytes(path), expected);

    // Grown on disk since the load: the bytes past the image stay.
    auto grown = CountingBytes(1500);
    // The disk now differs from the image at 0x1A5, so the comparison below also proves that the
    // save wrote this byte again and did not skip it as already saved.
    grown[0x1A5] = 0x00;
    WriteBytes(path, grown);
    EXPECT_TRUE(global.SaveRom(path));
    grown[0x1A5] = 0x16;
    EXPECT_EQ(ReadBytes(path), grown);
    EXPECT_TRUE(window.messages.empty());
}

TEST_F(RomTest, SavingAnEmptyImageWritesNothing)
{
    const auto path = Make("empty.nes", 0);
    ASSERT_TRUE(global.LoadRom(path));
    EXPECT_TRUE(global.SaveRom(path));
    // An image without bytes is still a successful save, and the file keeps its length of zero.
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

// Valid offsets run from 0 to length - 1. For 100 bytes that makes 99 the last one that can be
// written, and the two refused calls must leave the data untouched.
TEST_F(RomTest, WriteByteChangesOnlyBytesInsideTheImage)
{
    ASSERT_TRUE(global.LoadRom(Make("a.nes", 100)));
    EXPECT_FALSE(global.WriteByte(100, 1));
    EXPECT_FALSE(global.WriteByte(-1, 1));
    EXPECT_TRUE(global.WriteByte(99, 0x3F));
    auto expected = CountingBytes(100);
    expected[99] = 0x3F;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), global.RomData().begin(),
                           global.RomData().end()));
}

// Shares one check among the failure tests. It returns text and uses no assertions, so the same
// function can run in this process or in a child that hands its verdict back as a string.
class SaveFailure : public RomTest
{
protected:
    // In the child: the save fails, says so naming the file, and leaves the image as it was.
    // What is wrong with a save that must fail: it succeeded, was not told as one Error box
    // naming the file, or changed the image. The empty text when nothing is.
    std::string SaveMustFail(const std::filesystem::path &path)
    {
        // A separate copy is needed, because comparing RomData with itself after the save would
        // hide a change.
        const auto before
            = std::vector<std::uint8_t>(global.RomData().begin(), global.RomData().end());
        // Earlier boxes are dropped so that exactly one message can be demanded from this save.
        window.messages.clear();
        if (global.SaveRom(path))
            return "the save succeeded";
        if (window.messages.size() != 1 || window.messages[0].title != "Error"
            || window.messages[0].icon != MsgIcon::Error
            || window.messages[0].text.find(path.filename().string()) == std::string::npos)
            return "not told as one Error box naming the file";
        if (!std::equal(before.begin(), before.end(), global.RomData().begin(),
                        global.RomData().end()))
            return "the image changed";
        return "";
    }
};

TEST_F(SaveFailure, VanishedFolderIsTold)
{
    std::filesystem::create_directory(dir / "sub");
    const auto path = Make("sub/a.nes", 500);
    ASSERT_TRUE(global.LoadRom(path));
    std::filesystem::remove_all(dir / "sub");
    EXPECT_EQ(SaveMustFail(path), "");
    // The box must also carry the system's reason, here the text for a path that does not exist.
    EXPECT_NE(window.messages.at(0).text.find("No such file"), std::string::npos);
}

TEST_F(SaveFailure, ReadOnlyFileIsTold)
{
    const auto path = Make("a.nes", 500);
    ASSERT_TRUE(global.LoadRom(path));
    std::filesystem::permissions(path, std::filesystem::perms::owner_read
                                           | std::filesystem::perms::group_read
                                           | std::filesystem::perms::others_read);
    // Opens the directory to other users, so that the unprivileged child can reach the file and
    // the failure comes from the file's own mode. The superuser would bypass that mode, hence the
    // unprivileged run.
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::all);
    EXPECT_EQ(InChildCheck([&] { return SaveMustFail(path); }, /*unprivileged=*/true), "");
    EXPECT_EQ(ReadBytes(path), CountingBytes(500));
}

TEST_F(SaveFailure, RunningOutOfRoomPartWayIsToldAndALaterSaveIsWhole)
{
    const auto path = Make("a.nes", 100'000);
    ASSERT_TRUE(global.LoadRom(path));
    ASSERT_TRUE(global.WriteByte(99'999, 0x3F));
    std::filesystem::resize_file(path, 0); // so the limit bites in the middle of the write
    const std::string wrong = InChildCheck([&]() -> std::string {
        // By default this signal ends the process when a write passes the limit. Once it is
        // ignored, the write fails with an error that the save can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit are both 40,000 bytes, so the 100,000-byte save fails after less
        // than half of it. The limit applies to the whole process, which is why it is set in the
        // child.
        const rlimit limit{40'000, 40'000};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return "the file-size limit could not be set";
        return SaveMustFail(path);
    });
    EXPECT_EQ(wrong, "");
    // The part written before the failure stays on disk: a failed save can leave a shortened file,
    // while the image in memory is still complete.
    EXPECT_EQ(std::filesystem::file_size(path), 40'000u);

    // The limit does not bind this process, so the save can extend the file from 40,000 to 100,000
    // bytes. The edited last byte lies in the part that the failed attempt could not reach.
    EXPECT_TRUE(global.SaveRom(path));
    auto expected = CountingBytes(100'000);
    expected[99'999] = 0x3F;
    EXPECT_EQ(ReadBytes(path), expected);
}

class FindTest : public ::testing::Test, protected CoreFixture
{
protected:
    // Clears the events of the load, so that a test sees only what its search caused. A failed
    // assertion here leaves this helper but not the calling test.
    void Load(std::vector<std::uint8_t> bytes)
    {
        WriteBytes(dir / "rom.nes", bytes);
        ASSERT_TRUE(global.OpenRom(dir / "rom.nes"));
        window.events.clear();
    }
    TempDir dir;
};

// The match at 165 lies in scroll step 165 / 160 = 1, so the scroll value changes first and draws
// page 160. The page is then redrawn to start at the match itself, which puts it in cell 0, and
// the offset and colour follow.
TEST_F(FindTest, MatchMovesScrollThenPageThenSelectionDisplay)
{
    std::vector<std::uint8_t> bytes(1000, 0x0F);
    bytes[165] = 0x21, bytes[166] = 0x22, bytes[167] = 0x23, bytes[168] = 0x24;
    Load(bytes);
    global.FindPattern(0, 0x21, 0x22, 0x23, 0x24);
    const std::vector<std::string> expected{"value 1", "page 160", "page 165", "offset 0x000000A5",
                                            "colour 0x21"};
    EXPECT_EQ(window.events, expected);
    EXPECT_EQ(window.shown.back().cells[0].offset, 165);
    EXPECT_EQ(window.swatch, global.PaletteColors()[0x21]);
}

TEST_F(FindTest, MatchOnTheCurrentPageDrawsOnlyItsOwnPage)
{
    std::vector<std::uint8_t> bytes(1000, 0x0F);
    // The four bytes straddle the border between the first two pages. The match starts at 159, and
    // 159 / 160 is 0, the current scroll value, so neither a value event nor a page at a multiple
    // of 160 is expected.
    bytes[159] = 1, bytes[160] = 2, bytes[161] = 3, bytes[162] = 4;
    Load(bytes);
    global.FindPattern(0, 1, 2, 3, 4);
    const std::vector<std::string> expected{"page 159", "offset 0x0000009F", "colour 0x01"};
    EXPECT_EQ(window.events, expected);
}

TEST_F(FindTest, PlaceholderFirstByteShowsNotApplicable)
{
    std::vector<std::uint8_t> bytes(400, 0x0F);
    bytes[300] = 0x80, bytes[301] = 0x81, bytes[302] = 0x82, bytes[303] = 0x83;
    Load(bytes);
    // Preset to a colour other than black, so that the final 0 shows the search really reset the
    // swatch. The byte found, 0x80, is above 0x3F and has no palette colour.
    window.swatch = 0x123456;
    global.FindPattern(0, 0x80, 0x81, 0x82, 0x83);
    EXPECT_EQ(window.offsetCaption, "0x0000012C");
    EXPECT_EQ(window.valueLabel, "N/A");
    EXPECT_EQ(window.swatch, 0u);
}

TEST_F(FindTest, NoMatchSaysSoAndChangesNothing)
{
    Load(std::vector<std::uint8_t>(1000, 0x0F));
    global.FindPattern(0, 1, 2, 3, 4);
    // Every byte would match, but four bytes starting at 997 would need offset 1000. The last
    // possible start in 1000 bytes is 996.
    global.FindPattern(997, 0x0F, 0x0F, 0x0F, 0x0F); // N - 3: no candidate at all
    ASSERT_EQ(window.messages.size(), 2u);
    for (const auto &message : window.messages) {
        EXPECT_EQ(message.text, "String not found.");
        EXPECT_EQ(message.title, "Find...");
        EXPECT_EQ(message.icon, MsgIcon::Information);
    }
    EXPECT_EQ(window.events, (std::vector<std::string>{"msgbox", "msgbox"}));
}

TEST(OffsetCaption, RoundTripsThroughTheLabelText)
{
    EXPECT_EQ(OffsetCaption(0x1A5), "0x000001A5");
    EXPECT_EQ(OffsetFromCaption("0x000001A5"), 0x1A5);
    // Without digits after the prefix the result is -1, which cannot be mistaken for an offset
    // because those start at 0.
    EXPECT_EQ(OffsetFromCaption("0x"), -1);
}

} // namespace
} // namespace kolvane
