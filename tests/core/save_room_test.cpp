// Saves on a file system that runs out of room: each case runs in a child process with a mount
// namespace of its own and a 1 MiB tmpfs in it, so the mount goes with the child however it ends.

#include "fake_window.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kolvane {
namespace {

using testing::CoreFixture;
using testing::CountingBytes;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

constexpr int kCannotMount = 77;

// Runs `body` in a child that has entered a mount namespace of its own, with private propagation,
// and mounted a 1 MiB tmpfs on `at`. Gives what `body` found wrong ("" when nothing), or why it
// did not run; "cannot mount" where the system does not let this process mount.
std::string OnSmallDisk(const std::filesystem::path &at, const std::function<std::string()> &body)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return std::string("pipe: ") + std::strerror(errno);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int error = errno;
        ::close(channel[0]);
        ::close(channel[1]);
        return std::string("fork: ") + std::strerror(error);
    }
    if (pid == 0) {
        ::close(channel[0]);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(1);
        if (::unshare(CLONE_NEWNS) != 0)
            ::_exit(kCannotMount);
        std::string found;
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            found = std::string("private propagation: ") + std::strerror(errno);
        else if (::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0)
            found = std::string("mount: ") + std::strerror(errno);
        else
            found = body();
        const bool told
            = ::write(channel[1], found.data(), found.size()) == static_cast<ssize_t>(found.size());
        ::_exit(told ? 0 : 1);
    }
    ::close(channel[1]);
    std::string found;
    char buffer[512];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        found.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(channel[0]);
    // The pipe closes when the child ends; it ends at once after its answer.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotMount)
        return "cannot mount";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child ended with status " + std::to_string(status) + ": " + found;
    return found;
}

// Fills the disk with a file `filler`, then gives back `spare` bytes of it.
std::string FillLeaving(const std::filesystem::path &filler, off_t spare)
{
    const int fd = ::open(filler.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        return "filler not made";
    const std::vector<char> block(4096, 0x55);
    off_t length = 0;
    for (ssize_t put; (put = ::write(fd, block.data(), block.size())) > 0;)
        length += put;
    const bool given = spare == 0 || ::ftruncate(fd, length > spare ? length - spare : 0) == 0;
    ::close(fd);
    return given ? "" : "filler not cut";
}

std::string FolderExceptFiller(const std::filesystem::path &folder)
{
    std::string names;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename() != "filler")
            names += (names.empty() ? "" : " ") + entry.path().filename().string();
    }
    return names;
}

// What the one message box of a failed save must say; "" when it does.
std::string ToldNoRoom(const CoreFixture &core, bool saved)
{
    if (saved)
        return "the save succeeded";
    const auto &messages = core.window.messages;
    if (messages.size() != 1 || messages[0].title != "Error"
        || messages[0].text.find(std::strerror(ENOSPC)) == std::string::npos)
        return "not told as no room: "
               + (messages.empty() ? std::string("no message") : messages[0].text);
    return "";
}

bool Holds(const CoreFixture &core, const std::vector<std::uint8_t> &image)
{
    return std::equal(image.begin(), image.end(), core.global.RomData().begin(),
                      core.global.RomData().end());
}

#define CHECK_OR_SAY(condition, what)                                                              \
    if (!(condition))                                                                              \
        return std::string(what);

struct RoomRow
{
    const char *name;
    // The file on disk at the load: all its blocks there, or sparse (all holes). After the load it
    // grows by `tail` bytes, and the disk is filled leaving `spare` bytes of room.
    bool sparse;
    std::size_t tail;
    off_t spare;
    bool saves;
};

void PrintTo(const RoomRow &row, std::ostream *os)
{
    *os << row.name;
}

class SaveRoom : public ::testing::TestWithParam<RoomRow>
{
protected:
    TempDir mountPoint;
};

// The image is 300,000 bytes; a failed save must leave every byte of the file as it was, and a
// save that needs no new room must not be refused by the reservation.
TEST_P(SaveRoom, RoomIsTakenBeforeTheFirstByteSoAFailureChangesNothing)
{
    const RoomRow row = GetParam();
    const std::string found = OnSmallDisk(mountPoint.Path(), [&]() -> std::string {
        const auto path = mountPoint / "rom.nes";
        const std::size_t imageLength = 300'000;
        WriteBytes(path, row.sparse ? std::vector<std::uint8_t>{} : CountingBytes(imageLength));
        std::filesystem::resize_file(path, imageLength);
        CoreFixture core;
        CHECK_OR_SAY(core.global.LoadRom(path) && core.global.WriteByte(100, 0x16), "not loaded");
        const std::vector<std::uint8_t> image(core.global.RomData().begin(),
                                              core.global.RomData().end());
        if (row.tail != 0) { // grown on disk since the load
            std::ofstream out(path, std::ios::binary | std::ios::app);
            const std::vector<char> tail(row.tail, '\xEE');
            out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
        }
        const auto before = ReadBytes(path);
        struct stat was
        {};
        ::stat(path.c_str(), &was);
        if (const std::string full = FillLeaving(mountPoint / "filler", row.spare); !full.empty())
            return full;

        const bool saved = core.global.SaveRom(path);
        CHECK_OR_SAY(Holds(core, image), "the image changed");
        struct stat is
        {};
        ::stat(path.c_str(), &is);
        CHECK_OR_SAY(is.st_ino == was.st_ino, "the file was replaced");
        auto expected = before;
        if (row.saves) {
            CHECK_OR_SAY(saved && core.window.messages.empty(), "the save failed");
            std::copy(image.begin(), image.end(), expected.begin());
            CHECK_OR_SAY(ReadBytes(path) == expected, "the file is not the image and its tail");
            return "";
        }
        if (const std::string told = ToldNoRoom(core, saved); !told.empty())
            return told;
        CHECK_OR_SAY(ReadBytes(path) == expected, "the failed save changed the file's bytes");
        CHECK_OR_SAY(is.st_size == was.st_size, "the failed save changed the file's length");

        std::filesystem::remove(mountPoint / "filler");
        CHECK_OR_SAY(core.global.SaveRom(path), "the save with room failed");
        CHECK_OR_SAY(ReadBytes(path) == image, "the save with room is not the image");
        return "";
    });
    if (found == "cannot mount")
        GTEST_SKIP() << "mounting a tmpfs in a mount namespace of its own needs root";
    EXPECT_EQ(found, "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, SaveRoom,
    ::testing::Values(RoomRow{"sparseFileWithRoomForPart", true, 0, 100'000, false},
                      RoomRow{"sparseFileWithNoRoom", true, 0, 0, false},
                      RoomRow{"allocatedFileOnAFullDisk", false, 0, 0, true},
                      RoomRow{"longerFileOnAFullDisk", false, 100'000, 0, true}),
    [](const auto &info) { return std::string(info.param.name); });

// A file deleted since the load is made again only whole: a save without room leaves nothing at
// the name and no temporary file, and one with room gives exactly the image.
TEST(SaveRecreate, WithoutRoomNothingIsLeftAndWithRoomTheFileIsWhole)
{
    TempDir mountPoint;
    const std::string found = OnSmallDisk(mountPoint.Path(), [&]() -> std::string {
        const auto path = mountPoint / "rom.nes";
        WriteBytes(path, CountingBytes(300'000));
        CoreFixture core;
        CHECK_OR_SAY(core.global.LoadRom(path) && core.global.WriteByte(100, 0x16), "not loaded");
        const std::vector<std::uint8_t> image(core.global.RomData().begin(),
                                              core.global.RomData().end());
        std::filesystem::remove(path);

        for (const off_t spare : {off_t{100'000}, off_t{0}}) {
            if (const std::string full = FillLeaving(mountPoint / "filler", spare); !full.empty())
                return full;
            const bool saved = core.global.SaveRom(path);
            if (const std::string told = ToldNoRoom(core, saved); !told.empty())
                return told;
            CHECK_OR_SAY(Holds(core, image), "the image changed");
            const std::string left = FolderExceptFiller(mountPoint.Path());
            CHECK_OR_SAY(left.empty(), "left after the failed save: " + left);
            std::filesystem::remove(mountPoint / "filler");
            core.window.messages.clear();
        }

        CHECK_OR_SAY(core.global.SaveRom(path) && core.window.messages.empty(), "save failed");
        CHECK_OR_SAY(ReadBytes(path) == image, "the new file is not the image");
        CHECK_OR_SAY(FolderExceptFiller(mountPoint.Path()) == "rom.nes", "a temporary is left");
        return "";
    });
    if (found == "cannot mount")
        GTEST_SKIP() << "mounting a tmpfs in a mount namespace of its own needs root";
    EXPECT_EQ(found, "");
}

} // namespace
} // namespace kolvane
