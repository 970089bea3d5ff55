// Bad files and failing disks, one row per case, through the real load and save code: each ends
// in the expected message or silence, leaves the state exactly as it was, and leaves no file open.
#include "child_process.h"
#include "fake_window.h"
#include "file.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <limits>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kolvane {
namespace {

using testing::CoreFixture;
using testing::CountingBytes;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Counts the entries of /proc/self/fd. The listing holds a descriptor of its own while it runs and
// counts that too, so a single result is one too high; comparing two results cancels this out.
std::size_t OpenDescriptors()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// Runs `check` where file modes bind: as an unprivileged user in a child when this is root. Gives
// what it found wrong, or the empty text.
std::string WhereModesBind(const std::function<std::string()> &check)
{
    // Root passes the read and write checks of file modes, so a file without a read bit would
    // still open and the row would prove nothing.
    return ::geteuid() == 0 ? testing::InChildCheck(check, /*unprivileged=*/true) : check();
}

// The unprivileged child runs as another user and must be able to enter the folder. Otherwise a
// row would end at the folder and not at the file it is about.
void MakeWorldReachable(const std::filesystem::path &dir)
{
    std::filesystem::permissions(dir, std::filesystem::perms::all);
}

// --- Palette --------------------------------------------------------------------------------

enum class PaletteOutcome { Silent, SizeMessage, UnreadableMessage, Loaded };

// One case: make puts the file, or whatever stands in its place, into the test's folder and gives
// the path to load. needsModes marks a row that means something only for a user bound by file
// modes.
struct PaletteRow
{
    const char *name;
    std::function<std::filesystem::path(const TempDir &)> make;
    PaletteOutcome outcome;
    bool needsModes = false;
};

// GoogleTest finds this by the argument's type and prints the row's name in its reports, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const PaletteRow &row, std::ostream *os)
{
    *os << row.name;
}

// Byte i is i * 7 + 1, cut to eight bits. Neighbouring bytes differ, so swapped channels or a
// shifted read give other colours than those the Loaded outcome expects.
std::vector<std::uint8_t> ValidPalette()
{
    std::vector<std::uint8_t> bytes(PALETTE_FILE_SIZE);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return bytes;
}

// The returned function runs later, when the row is tested, so it holds its own copy of the size.
std::function<std::filesystem::path(const TempDir &)> PaletteOfSize(std::size_t size)
{
    return [size](const TempDir &dir) {
        WriteBytes(dir / "nes.pal", std::vector<std::uint8_t>(size, 0xAA));
        return dir / "nes.pal";
    };
}

class PaletteFaults : public ::testing::TestWithParam<PaletteRow>
{};

// Loads the row's file into a fresh core and compares the messages and the table with the outcome.
// The check gives its finding as text because it may run in a child process, where a failed
// expectation would not reach this one.
TEST_P(PaletteFaults, EndsAsExpected)
{
    const PaletteRow &row = GetParam();
    TempDir dir;
    MakeWorldReachable(dir.Path());
    const auto path = row.make(dir);
    const auto run = [&]() -> std::string {
        CoreFixture core;
        // Counted after the fixture is built, so what the fixture itself may hold open is in both
        // counts.
        const std::size_t descriptors = OpenDescriptors();
        core.global.LoadPalette(path);
        if (OpenDescriptors() != descriptors)
            return "a descriptor was left open";
        const auto &messages = core.window.messages;
        const PaletteTable &table = core.global.PaletteColors();
        // Black means that all entries are 0. A load that stopped half way and kept some colours
        // would fail this.
        const bool black = std::all_of(table.begin(), table.end(), [](Colour c) { return !c; });
        switch (row.outcome) {
        case PaletteOutcome::Silent:
            return messages.empty() && black ? "" : "not silent with a black table";
        case PaletteOutcome::SizeMessage:
            return messages.size() == 1 && messages[0].text == messages::PALETTE_SIZE
                           && messages[0].title == "Error" && black
                       ? ""
                       : "not the one size message with a black table";
        case PaletteOutcome::UnreadableMessage:
            // The wording of this box is not compared, unlike that of the size message; one box
            // with the title "Error" is enough.
            return messages.size() == 1 && messages[0].title == "Error" && black
                       ? ""
                       : "not one Error box with a black table";
        case PaletteOutcome::Loaded:
            // Entry 0 comes from bytes 0 to 2, which are 01 08 0F. Entry 63 comes from bytes 189
            // to 191: 189 * 7 + 1 is 1324, or 0x2C in eight bits, and 0x33 and 0x3A follow, which
            // gives 0x3A332C.
            return messages.empty() && table[0] == 0x0F0801u && table[63] == 0x3A332Cu
                       ? ""
                       : "the table was not loaded";
        }
        return "no such outcome";
    };
    EXPECT_EQ(row.needsModes ? WhereModesBind(run) : run(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, PaletteFaults,
    ::testing::Values(
        PaletteRow{"missing", [](const TempDir &dir) { return dir / "nes.pal"; },
                   PaletteOutcome::Silent},
        PaletteRow{"directory",
                   [](const TempDir &dir) {
                       std::filesystem::create_directory(dir / "nes.pal");
                       return dir / "nes.pal";
                   },
                   PaletteOutcome::Silent},
        PaletteRow{"empty", PaletteOfSize(0), PaletteOutcome::SizeMessage},
        PaletteRow{"short", PaletteOfSize(191), PaletteOutcome::SizeMessage},
        PaletteRow{"long", PaletteOfSize(193), PaletteOutcome::SizeMessage},
        PaletteRow{"withEmphasisSets", PaletteOfSize(1536), PaletteOutcome::SizeMessage},
        PaletteRow{"fifo",
                   [](const TempDir &dir) {
                       ::mkfifo((dir / "nes.pal").c_str(), 0666);
                       // Nothing ever opens this pipe for writing, so a plain blocking open for
                       // reading would wait for ever and hang the test.
                       return dir / "nes.pal";
                   },
                   PaletteOutcome::Silent},
        PaletteRow{"noReadPermission",
                   [](const TempDir &dir) {
                       WriteBytes(dir / "nes.pal", ValidPalette());
                       // No class of user keeps a read bit, so the open is refused for anyone but
                       // root.
                       std::filesystem::permissions(dir / "nes.pal",
                                                    std::filesystem::perms::owner_write);
                       return dir / "nes.pal";
                   },
                   PaletteOutcome::UnreadableMessage, true},
        PaletteRow{"danglingLink",
                   [](const TempDir &dir) {
                       // The link exists but its target does not. The load follows it and must end
                       // as for a missing file, without a message.
                       std::filesystem::create_symlink(dir / "nowhere", dir / "nes.pal");
                       return dir / "nes.pal";
                   },
                   PaletteOutcome::Silent},
        PaletteRow{"linkToAValidFile",
                   [](const TempDir &dir) {
                       WriteBytes(dir / "real.pal", ValidPalette());
                       std::filesystem::create_symlink(dir / "real.pal", dir / "nes.pal");
                       return dir / "nes.pal";
                   },
                   PaletteOutcome::Loaded}),
    [](const auto &info) { return std::string(info.param.name); });

// --- Opening a ROM ----------------------------------------------------------------------------

enum class OpenOutcome { Loaded, TooLarge, Silent };

// One case of opening a ROM. length is compared only when the outcome is Loaded; the refused rows
// leave it at 0.
struct OpenRow
{
    const char *name;
    std::function<std::filesystem::path(const TempDir &)> make;
    OpenOutcome outcome;
    std::int32_t length = 0; // when loaded
    bool needsModes = false;
};

void PrintTo(const OpenRow &row, std::ostream *os)
{
    *os << row.name;
}

// Size and name are both captured by value, since the function outlives this call and the name is
// a parameter.
std::function<std::filesystem::path(const TempDir &)> RomOfSize(std::size_t size,
                                                                std::string name = "rom.nes")
{
    return [size, name](const TempDir &dir) {
        WriteBytes(dir / name, CountingBytes(size));
        return dir / name;
    };
}

class OpenFaults : public ::testing::TestWithParam<OpenRow>
{};

// A first file is opened and scrolled before the row's file, so that a refusal has an image, a
// path, a scroll position and a view it could spoil.
TEST_P(OpenFaults, EndsAsExpected)
{
    const OpenRow &row = GetParam();
    TempDir dir;
    MakeWorldReachable(dir.Path());
    WriteBytes(dir / "first.nes", CountingBytes(1000));
    const auto path = row.make(dir);
    const auto run = [&]() -> std::string {
        CoreFixture core;
        if (!core.global.OpenRom(dir / "first.nes"))
            return "the first file did not open";
        // With 160 bytes to a page, 1000 bytes give a scroll maximum of 6, and value 4 shows the
        // page from offset 640. Neither is a value that a fresh window or a reset would leave.
        core.window.SetScrollValue(4);
        core.window.events.clear();
        const std::size_t descriptors = OpenDescriptors();
        const auto began = std::chrono::steady_clock::now();
        const bool loaded = core.global.OpenRom(path);
        const auto took = std::chrono::steady_clock::now() - began;
        if (OpenDescriptors() != descriptors)
            return "a descriptor was left open";
        const auto &messages = core.window.messages;
        if (row.outcome == OpenOutcome::Loaded) {
            if (!loaded || !messages.empty() || core.global.N() != row.length
                || core.global.RomPath() != path)
                return "not loaded silently with its length and path";
            const auto expected = CountingBytes(static_cast<std::size_t>(row.length));
            return std::equal(expected.begin(), expected.end(), core.global.RomData().begin(),
                              core.global.RomData().end())
                       ? ""
                       : "the image is not the file's bytes";
        }
        // Refused: one box or none, and everything as it was.
        const bool told = row.outcome == OpenOutcome::TooLarge
                              ? messages.size() == 1 && messages[0].text == messages::TOO_LARGE
                                    && messages[0].title == "File too large"
                              : messages.empty();
        // These are the numbers of the first file: 1000 / 160 is 6 and 4 * 160 is 640. A refused
        // open that had already touched the scroll bar or the page would differ in one of them.
        const bool unchanged = core.global.N() == 1000 && core.global.RomPath() == dir / "first.nes"
                               && core.window.scrollMax == 6 && core.window.scrollValue == 4
                               && core.window.shown.back().start == 640;
        const bool quick = took < std::chrono::seconds(2); // nothing of a huge file is read
        if (loaded)
            return "the file was loaded";
        if (!told)
            return "not told as it should be";
        if (!unchanged)
            return "the image, the scroll bar or the view changed";
        return quick ? "" : "the refusal took two seconds or more";
    };
    EXPECT_EQ(row.needsModes ? WhereModesBind(run) : run(), "");
}

// The rows at MAX_ROM_SIZE and one byte above it stand on either side of the limit, so a
// comparison that is off by one fails one of them. The rows at 0 and 1 do the same for the lower
// end.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenFaults,
    ::testing::Values(OpenRow{"empty", RomOfSize(0), OpenOutcome::Loaded, 0},
                      OpenRow{"oneByte", RomOfSize(1), OpenOutcome::Loaded, 1},
                      OpenRow{"largest", RomOfSize(MAX_ROM_SIZE), OpenOutcome::Loaded,
                              MAX_ROM_SIZE},
                      OpenRow{"oneTooMany", RomOfSize(MAX_ROM_SIZE + 1), OpenOutcome::TooLarge},
                      OpenRow{"sparseEightGiB",
                              [](const TempDir &dir) {
                                  // Growing a file with ftruncate stores no data, so eight GiB
                                  // cost next to no room. The shift is done in off_t, since 8 <<
                                  // 30 does not fit an int.
                                  const int fd = ::open((dir / "huge.nes").c_str(),
                                                        O_CREAT | O_WRONLY, 0644);
                                  if (fd >= 0) {
                                      if (::ftruncate(fd, off_t{8} << 30) != 0)
                                          std::perror("ftruncate");
                                      ::close(fd);
                                  }
                                  return dir / "huge.nes";
                              },
                              OpenOutcome::TooLarge},
                      OpenRow{"directory",
                              [](const TempDir &dir) {
                                  std::filesystem::create_directory(dir / "folder.nes");
                                  return dir / "folder.nes";
                              },
                              OpenOutcome::Silent},
                      OpenRow{"fifo",
                              [](const TempDir &dir) {
                                  ::mkfifo((dir / "pipe.nes").c_str(), 0666);
                                  return dir / "pipe.nes";
                              },
                              OpenOutcome::Silent},
                      OpenRow{"characterDevice",
                              [](const TempDir &) { return std::filesystem::path("/dev/zero"); },
                              OpenOutcome::Silent},
                      OpenRow{"noReadPermission",
                              [](const TempDir &dir) {
                                  WriteBytes(dir / "locked.nes", CountingBytes(50));
                                  std::filesystem::permissions(dir / "locked.nes",
                                                               std::filesystem::perms::owner_write);
                                  return dir / "locked.nes";
                              },
                              OpenOutcome::Silent, 0, true},
                      OpenRow{"removedAfterChoosing",
                              [](const TempDir &dir) {
                                  // The file is made and then removed, as when it vanishes between
                                  // being chosen in a dialog and being opened.
                                  WriteBytes(dir / "gone.nes", CountingBytes(50));
                                  std::filesystem::remove(dir / "gone.nes");
                                  return dir / "gone.nes";
                              },
                              OpenOutcome::Silent},
                      OpenRow{"linkLoop",
                              [](const TempDir &dir) {
                                  // Each link names the other, so following them never reaches a
                                  // file and the system gives up with an error. The first can be
                                  // made before its target exists, because creating a link does
                                  // not look at the target.
                                  std::filesystem::create_symlink(dir / "b.nes", dir / "a.nes");
                                  std::filesystem::create_symlink(dir / "a.nes", dir / "b.nes");
                                  return dir / "a.nes";
                              },
                              OpenOutcome::Silent},
                      OpenRow{"spacesAndNonAscii",
                              RomOfSize(321, "Zelda \xC3\xA9\xE6\x97\xA5\xE6\x9C\xAC (J).nes"),
                              OpenOutcome::Loaded, 321}),
    [](const auto &info) { return std::string(info.param.name); });

// --- Saving -------------------------------------------------------------------------------------

struct SaveRow
{
    // The name also goes into the test's name, so it may hold only letters, digits and
    // underscores.
    const char *name;
    // Breaks the file or its folder after the load; the second step mends it again.
    std::function<void(const std::filesystem::path &)> breakIt;
    std::function<void(const std::filesystem::path &)> mend;
    // True when the first save must return false with one Error box naming the file; false when it
    // must succeed without a message.
    bool fails;
    bool needsModes = false;
    // Runs the save under a small file-size limit, which stops it part way. Such a row needs a
    // child process, because the limit would stay on the test process.
    bool sizeLimit = false;
    // What the file must hold after a save that succeeded, given the image; unchecked if empty.
    std::function<bool(const std::vector<std::uint8_t> &file,
                       const std::vector<std::uint8_t> &image)>
        fileAfter = {};
};

void PrintTo(const SaveRow &row, std::ostream *os)
{
    *os << row.name;
}

class SaveFaults : public ::testing::TestWithParam<SaveRow>
{
protected:
    // The hook outlives a single test. A failed ASSERT leaves the body before mend has run, so the
    // hook is cleared here or it would break the saves of later tests.
    void TearDown() override { SetFileStepHook({}); }
};

// Loads a file, changes one byte, breaks the file or its folder and saves. The outcome and the
// unchanged image are checked first; then the damage is mended and a second save from the same
// core must put the image on disk.
TEST_P(SaveFaults, FailureIsToldTheImageStaysAndALaterSaveIsExact)
{
    const SaveRow &row = GetParam();
    TempDir dir;
    MakeWorldReachable(dir.Path());
    // The file sits one folder down, so that a row can remove its folder while the test's own
    // folder stays.
    std::filesystem::create_directory(dir / "sub");
    MakeWorldReachable(dir / "sub");
    const auto path = dir / "sub" / "rom.nes";
    WriteBytes(path, CountingBytes(100'000));
    // The unprivileged child does not own the file, so the bits for the other users must be open.
    // Only what breakIt takes away may then stop the save.
    std::filesystem::permissions(path, std::filesystem::perms::all);

    CoreFixture core;
    ASSERT_TRUE(core.global.LoadRom(path));
    ASSERT_TRUE(core.global.WriteByte(12'345, 0x3F));
    // The expected image is built apart from the core, with the same byte changed, so a write to
    // the wrong place would show as well.
    auto image = CountingBytes(100'000);
    image[12'345] = 0x3F;
    row.breakIt(path);

    const auto attempt = [&]() -> std::string {
        if (row.sizeLimit) {
            // By default the signal sent for passing the file-size limit ends the process. Once it
            // is ignored, the write fails with an error that the save has to report.
            std::signal(SIGXFSZ, SIG_IGN);
            // The limit of 30,000 bytes lies inside the 100,000 byte image, so the save begins and
            // then stops. The hard limit drops as well, and an unprivileged process cannot raise
            // that again.
            const rlimit limit{30'000, 30'000};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return "the file-size limit could not be set";
        }
        const std::size_t descriptors = OpenDescriptors();
        core.window.messages.clear();
        const bool saved = core.global.SaveRom(path);
        if (OpenDescriptors() != descriptors)
            return "a descriptor was left open";
        // The image is compared whether the save worked or not: a failed save must not cost the
        // user the edit.
        if (!std::equal(image.begin(), image.end(), core.global.RomData().begin(),
                        core.global.RomData().end()))
            return "the save changed the image";
        if (!row.fails)
            return saved && core.window.messages.empty() ? "" : "the save failed or said something";
        const auto &messages = core.window.messages;
        return !saved && messages.size() == 1 && messages[0].title == "Error"
                       && messages[0].icon == MsgIcon::Error
                       && messages[0].text.find("rom.nes") != std::string::npos
                   ? ""
                   : "not told as one Error box naming the file";
    };
    // A child works on its own copy of the core while sharing the files on disk. The core of this
    // process therefore still holds the image as loaded and edited when the later save runs.
    const std::string wrong = row.needsModes || row.sizeLimit
                                  ? testing::InChildCheck(attempt, /*unprivileged=*/row.needsModes)
                                  : attempt();
    ASSERT_EQ(wrong, "");
    if (row.fileAfter) {
        EXPECT_TRUE(row.fileAfter(ReadBytes(path), image));
    }

    row.mend(path);
    ASSERT_TRUE(core.global.SaveRom(path));
    auto onDisk = ReadBytes(path);
    // The file may be longer than the image: the row that grows it to 150,000 bytes keeps the tail
    // beyond 100,000, as a save does not cut the file.
    ASSERT_GE(onDisk.size(), image.size());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), onDisk.begin()));
}

// For rows whose damage the next save gets over by itself.
const auto kNothing = [](const std::filesystem::path &) {
};

INSTANTIATE_TEST_SUITE_P(
    Table, SaveFaults,
    ::testing::Values(
        SaveRow{.name = "readOnlyFile",
                .breakIt =
                    [](const std::filesystem::path &p) {
                        // No class of user keeps a write bit, so opening the file for writing
                        // fails for the unprivileged child.
                        std::filesystem::permissions(p, std::filesystem::perms::owner_read
                                                            | std::filesystem::perms::others_read);
                    },
                .mend =
                    [](const std::filesystem::path &p) {
                        std::filesystem::permissions(p, std::filesystem::perms::all);
                    },
                .fails = true,
                .needsModes = true},
        SaveRow{
            .name = "folderRemoved",
            .breakIt
            = [](const std::filesystem::path &p) { std::filesystem::remove_all(p.parent_path()); },
            .mend =
                [](const std::filesystem::path &p) {
                    // Only the folder comes back, not the file, so the second save has to create
                    // it.
                    std::filesystem::create_directory(p.parent_path());
                },
            .fails = true},
        SaveRow{.name = "shrunkSinceLoad",
                .breakIt
                = [](const std::filesystem::path &p) { std::filesystem::resize_file(p, 10); },
                .mend = kNothing,
                .fails = false},
        SaveRow{.name = "grownSinceLoad",
                .breakIt
                = [](const std::filesystem::path &p) { std::filesystem::resize_file(p, 150'000); },
                .mend = kNothing,
                .fails = false},
        SaveRow{.name = "outOfRoomPartWay",
                .breakIt
                = [](const std::filesystem::path &p) { std::filesystem::resize_file(p, 0); },
                .mend = kNothing,
                .fails = true,
                .sizeLimit = true},
        // Network file systems and delayed allocation report a lack of room only on the flush.
        SaveRow{.name = "flushFails",
                .breakIt =
                    [](const std::filesystem::path &) {
                        // Only the flush is made to fail, with EIO; the 0 lets the other steps run
                        // as usual. The bytes may all be written by then, and the save must still
                        // count as failed.
                        SetFileStepHook(
                            [](FileStep step) { return step == FileStep::Sync ? EIO : 0; });
                    },
                .mend = [](const std::filesystem::path &) { SetFileStepHook({}); },
                .fails = true},
        SaveRow{
            .name = "deletedBeforeSave",
            .breakIt = [](const std::filesystem::path &p) { std::filesystem::remove(p); },
            .mend = kNothing,
            .fails = false,
            .fileAfter =
                [](const std::vector<std::uint8_t> &file, const std::vector<std::uint8_t> &image) {
                    // The save makes a new file here, so nothing of an older one may follow the
                    // image and the two must match in full.
                    return file == image;
                }},
        // The image goes over the start of whatever file now has the name; its longer tail stays.
        SaveRow{
            .name = "replacedThroughRename",
            .breakIt =
                [](const std::filesystem::path &p) {
                    WriteBytes(p.parent_path() / "other.nes",
                               std::vector<std::uint8_t>(120'000, 0xEE));
                    // The rename puts a different file under the same name. The save must reach
                    // this one, not the file that was loaded.
                    std::filesystem::rename(p.parent_path() / "other.nes", p);
                },
            .mend = kNothing,
            .fails = false,
            .fileAfter =
                [](const std::vector<std::uint8_t> &file, const std::vector<std::uint8_t> &image) {
                    // The first 100,000 bytes are the image, and the last 20,000 keep the 0xEE of
                    // the replacing file.
                    return file.size() == 120'000
                           && std::equal(image.begin(), image.end(), file.begin())
                           && std::all_of(file.begin() + static_cast<long>(image.size()),
                                          file.end(), [](std::uint8_t b) { return b == 0xEE; });
                }}),
    [](const auto &info) { return std::string(info.param.name); });

// --- A file that changes under the read ----------------------------------------------------

TEST(LoadFaults, FileCutShortBetweenItsLengthAndItsReadChangesNothing)
{
    TempDir dir;
    WriteBytes(dir / "first.nes", CountingBytes(1000));
    WriteBytes(dir / "second.nes", std::vector<std::uint8_t>(5000, 0x21));
    CoreFixture core;
    ASSERT_TRUE(core.global.OpenRom(dir / "first.nes"));
    core.window.events.clear();

    const auto second = dir / "second.nes";
    // The file is cut from 5000 to 100 bytes at the read step, after its length has been taken, so
    // the read comes up short. The hook refers to a local of this test and must be cleared before
    // the test ends.
    SetFileStepHook([&](FileStep step) {
        if (step == FileStep::Read)
            std::filesystem::resize_file(second, 100);
        // Zero lets the read go on, so the failure comes from the missing bytes and not from the
        // hook.
        return 0;
    });
    const bool loaded = core.global.OpenRom(second);
    SetFileStepHook({});

    EXPECT_FALSE(loaded);
    // Neither a message nor a change of the window may be recorded. The text after << is evaluated
    // only when the expectation fails, so front() is not called on an empty list.
    EXPECT_TRUE(core.window.events.empty()) << core.window.events.front();
    EXPECT_EQ(core.global.RomPath(), dir / "first.nes");
    const auto first = CountingBytes(1000);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), core.global.RomData().begin(),
                           core.global.RomData().end()));
}

// --- A really full file system ---------------------------------------------------------------

// A 1 MiB tmpfs of its own for one test; only root may mount it. A child mounts it in a mount
// namespace of its own and holds it there until the test is done, so the mount is never in the
// machine's namespace and ends with that child, which ends with the test process even when that
// crashes or is killed. The test reaches the files through the child's root, /proc/PID/root.
class SmallFileSystem
{
public:
    // Forks the holder and waits on a pipe until it reports. The holder sends one byte when it has
    // mounted the file system and changed user, or when one of those steps failed. If anything
    // goes wrong, Mounted() gives false and the tests skip.
    SmallFileSystem()
    {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            return;
        const std::string dir = dir_.Path().string();
        // Taken before the fork, so that the child can compare it with its parent. A parent that
        // died before the death signal was set would never trigger it, and the child would then
        // hold the mount for ever.
        const pid_t parent = ::getpid();
        holder_ = ::fork();
        if (holder_ == 0) {
            ::close(ready[0]);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // A new mount namespace can still pass its mounts back to the one it was copied from.
            // Making the whole tree private first keeps the tmpfs out of the machine's namespace,
            // so the order of these steps matters.
            const bool inOwnNamespace
                = ::getppid() == parent && ::unshare(CLONE_NEWNS) == 0
                  && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
                  && ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=1m") == 0;
            // Held by the user InChild's unprivileged children run as (nobody, group kept), so
            // they may reach the files through its root too. A change of user clears the
            // parent-death signal: it is set again.
            const char mounted = inOwnNamespace && ::setresuid(65534, 65534, 65534) == 0
                                 && ::prctl(PR_SET_DUMPABLE, 1) == 0
                                 && ::prctl(PR_SET_PDEATHSIG, SIGKILL) == 0
                                 && ::getppid() == parent;
            // A zero byte is sent on failure as well, so the parent gets its answer at once; then
            // the child ends, having nothing to hold.
            if (::write(ready[1], &mounted, 1) != 1 || !mounted)
                ::_exit(1);
            // The mount lasts as long as a process lives in the namespace, so the holder just
            // sleeps until it is killed. The loop covers a signal that makes pause() return.
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char mounted = 0;
        // The parent has closed its own write end, so if the child dies without reporting, the
        // read gives 0 and does not wait for ever.
        mounted_ = holder_ > 0 && ::read(ready[0], &mounted, 1) == 1 && mounted;
        ::close(ready[0]);
        // For holder 4321 and the folder /tmp/x this gives /proc/4321/root/tmp/x, which leads to
        // the tmpfs. The plain /tmp/x still shows the empty folder underneath.
        if (mounted_)
            root_ = "/proc/" + std::to_string(holder_) + "/root" + dir;
    }
    ~SmallFileSystem()
    {
        // The check matters: holder_ is -1 when no child was started, and kill(-1) would signal
        // every process this user may signal. Reaping the child leaves no zombie, and its
        // namespace and mount end with it before dir_ is destroyed.
        if (holder_ > 0) {
            ::kill(holder_, SIGKILL);
            ::waitpid(holder_, nullptr, 0);
        }
    }
    // A copy would kill and reap the same child a second time, by when its process id could belong
    // to another process.
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    [[nodiscard]] bool Mounted() const { return mounted_; }
    // The child holding the mount, and the folder it is mounted on as the machine sees it.
    [[nodiscard]] pid_t Holder() const { return holder_; }
    [[nodiscard]] const std::filesystem::path &MountPoint() const { return dir_.Path(); }
    // The path goes through the holder's root, so it is of use only while Mounted() is true and
    // this object lives.
    [[nodiscard]] std::filesystem::path operator/(const std::string &name) const
    {
        return root_ / name;
    }
    // Writes a filler file until the system reports no room is left.
    void FillUp() const
    {
        const int fd = ::open((root_ / "filler").c_str(), O_CREAT | O_WRONLY, 0644);
        const std::vector<std::uint8_t> block(4096, 0x55);
        // A short write still counts as progress; the next one then gives -1 for lack of room and
        // ends the loop. It ends at once if the file could not be opened.
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }
    void FreeRoom() const { std::filesystem::remove(root_ / "filler"); }

private:
    TempDir dir_;
    std::filesystem::path root_;
    pid_t holder_ = -1;
    bool mounted_ = false;
};

// Looks the folder up among the mounts of this process's own namespace. The first two fields of a
// line are the device and the mount point; the rest of the line is skipped.
bool MountedOn(const std::filesystem::path &dir)
{
    std::ifstream mounts("/proc/self/mounts");
    std::string device, point;
    while (mounts >> device >> point) {
        if (point == dir.string())
            return true;
        mounts.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return false;
}

// The holder is gone once nothing but its zombie, or nothing at all, is left of it.
bool Gone(pid_t pid)
{
    // A process that has ended and been reaped has no stat file, so a failed read counts as gone.
    // One that has ended but is not yet reaped still has the file.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const auto state = line.find(") ");
    // The state letter follows the name in brackets: in "4321 (test) Z 1" the search stops at 10
    // and the letter stands at 12.
    return state != std::string::npos && line[state + 2] == 'Z';
}

// What runs as nobody in a test (the rows where file modes bind) reaches the small file system
// as the test itself does.
TEST(SmallFileSystemReach, AnUnprivilegedChildWritesThere)
{
    const SmallFileSystem disk;
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a small tmpfs needs root; this test runs only as root";
    const std::string wrong = testing::InChildCheck(
        [&]() -> std::string {
            // The finding goes back as text with the system's reason, since an expectation made in
            // the child would be lost.
            const int fd = ::open((disk / "nobody.nes").c_str(), O_CREAT | O_WRONLY, 0644);
            return fd >= 0 && ::write(fd, "x", 1) == 1 && ::close(fd) == 0
                       ? ""
                       : std::string("nobody cannot write there: ") + std::strerror(errno);
        },
        /*unprivileged=*/true);
    EXPECT_EQ(wrong, "");
    // Read back by the test process itself, which shows that both reach the same file system
    // through the holder's root.
    EXPECT_EQ(ReadBytes(disk / "nobody.nes"), std::vector<std::uint8_t>{'x'});
}

// A test process killed while its small file system is mounted leaves no mount on the machine
// and no process holding one.
TEST(SmallFileSystemKilled, LeavesNoMountAndNoHolder)
{
    int report[2];
    ASSERT_EQ(::pipe(report), 0) << std::strerror(errno);
    const pid_t test = ::fork();
    ASSERT_GE(test, 0) << std::strerror(errno);
    if (test == 0) {
        ::close(report[0]);
        const SmallFileSystem disk;
        // A holder of 0 says that nothing was mounted. The folder is sent too, because a killed
        // process cannot remove it and this one has to.
        const std::string line = std::to_string(disk.Mounted() ? disk.Holder() : 0) + " "
                                 + disk.MountPoint().string() + "\n";
        // SIGKILL runs no destructors, so only the holder's own death signal can end it. If the
        // report could not be written in full, the exit code 1 is seen below as an end without a
        // signal.
        if (::write(report[1], line.data(), line.size()) == static_cast<ssize_t>(line.size()))
            ::raise(SIGKILL);
        ::_exit(1);
    }
    ::close(report[1]);
    std::string line(4096, '\0');
    const ssize_t got = ::read(report[0], line.data(), line.size());
    ::close(report[0]);
    int status = 0;
    ::waitpid(test, &status, 0);
    ASSERT_GT(got, 0) << "the killed test reported nothing";
    std::istringstream fields(line.substr(0, static_cast<std::size_t>(got)));
    pid_t holder = 0;
    std::string dir;
    fields >> holder >> dir;
    if (holder == 0) {
        // Nothing was mounted, so there is only the folder left behind by the killed process to
        // remove before the skip.
        std::filesystem::remove(dir);
        GTEST_SKIP() << "mounting a small tmpfs needs root; this test runs only as root";
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    // The holder is ended by the kernel on its own time after the parent's death, so the test
    // looks again every 10 ms for up to 10 seconds before it judges.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Gone(holder) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Both findings are taken before the clean-up, which would otherwise hide a holder or mount
    // that was left behind.
    const bool holderGone = Gone(holder);
    const bool mountLeft = MountedOn(dir);
    // Leave the machine as it was even when the helper is at fault.
    if (!holderGone)
        ::kill(holder, SIGKILL);
    if (mountLeft)
        ::umount2(dir.c_str(), MNT_DETACH);
    // With an error code the removal does not throw, so the two expectations below are still
    // reached when the folder cannot be removed.
    std::error_code ec;
    std::filesystem::remove(dir, ec);
    EXPECT_TRUE(holderGone) << "the process holding the mount outlived the test";
    EXPECT_FALSE(mountLeft) << dir << " is still mounted on the machine";
}

// The parameter tells whether the file is cut to zero length before the disk is filled.
class FullDisk : public ::testing::TestWithParam<bool>
{};

// Saves onto a file system with no room left. A file at full length can be overwritten where it
// is; one cut to zero needs new blocks, so its save fails, and must work once the filler is gone.
TEST_P(FullDisk, SaveWritesInPlaceOrTellsTheFailureAndKeepsTheImage)
{
    const bool cutToZero = GetParam();
    SmallFileSystem disk;
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a small tmpfs needs root; this test runs only as root";

    const auto path = disk / "rom.nes";
    WriteBytes(path, CountingBytes(200'000));
    CoreFixture core;
    ASSERT_TRUE(core.global.LoadRom(path));
    ASSERT_TRUE(core.global.WriteByte(777, 0x30));
    auto image = CountingBytes(200'000);
    image[777] = 0x30;
    if (cutToZero)
        std::filesystem::resize_file(path, 0);
    // The filler comes after the cut, so that it also takes the blocks the file gave up. In the
    // other order the save would find that room and succeed.
    disk.FillUp();

    const bool saved = core.global.SaveRom(path);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), core.global.RomData().begin(),
                           core.global.RomData().end()));
    if (!cutToZero) {
        // Overwriting blocks the file already has needs no room.
        EXPECT_TRUE(saved);
        EXPECT_TRUE(core.window.messages.empty());
        EXPECT_EQ(ReadBytes(path), image);
        return;
    }
    EXPECT_FALSE(saved);
    ASSERT_EQ(core.window.messages.size(), 1u);
    EXPECT_EQ(core.window.messages[0].title, "Error");
    // The box must carry the system's own reason, not just say that the save failed.
    EXPECT_NE(core.window.messages[0].text.find(std::strerror(ENOSPC)), std::string::npos)
        << core.window.messages[0].text;

    // The image in memory is still whole, so one more save restores the file. It held no more than
    // part of the image before, so the two match in full.
    disk.FreeRoom();
    EXPECT_TRUE(core.global.SaveRom(path));
    EXPECT_EQ(ReadBytes(path), image);
}

INSTANTIATE_TEST_SUITE_P(Table, FullDisk, ::testing::Values(false, true), [](const auto &info) {
    return info.param ? "fileCutToZero" : "fileAtFullLength";
});

} // namespace
} // namespace kolvane
