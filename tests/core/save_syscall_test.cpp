// The save as the system sees it: the probe program saves under a preloaded shim that records
// each write, reservation, flush, close and rename on the files of one folder, and fails chosen
// calls as the system would.

#include "probe_process.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace kolvane {
namespace {

using testing::CountingBytes;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

struct Call
{
    std::string name;
    long result = 0;
    int error = 0;
    std::string path; // for a rename or link, its source
    std::string to;
};

class SaveSyscalls : public ::testing::Test
{
protected:
    SaveSyscalls()
        : folder(std::filesystem::canonical(dir.Path()) / "work")
        , rom(folder / "rom.nes")
        , log(std::filesystem::canonical(dir.Path()) / "calls.log")
    {
        std::filesystem::create_directory(folder);
        WriteBytes(rom, CountingBytes(1000));
        image = CountingBytes(1000);
        image[5] = 0x16;
    }

    // Runs the probe's load, edit and save, the save with the calls `fail` names failing
    // (call:errno,...), and reads the record.
    int Save(const std::string &fail = {}, bool deleteFirst = false)
    {
        calls.clear();
        messages.clear();
        std::filesystem::remove(log);
        std::vector<std::string> args{rom.string()};
        if (deleteFirst)
            args.emplace_back("--delete-before-save");
        const int status = testing::RunProgram(
            KOLVANE_SAVE_PROBE, args,
            {{"LD_PRELOAD", KOLVANE_SYSCALL_SHIM},
             {"KOLVANE_SHIM_LOG", log.string()},
             {"KOLVANE_SHIM_WATCH", folder.string()},
             {"KOLVANE_PROBE_FAIL", fail},
             // A sanitized probe loads its runtime after the shim; that is fine here.
             {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("message ", 0) == 0) {
                messages.push_back(line.substr(8));
                continue;
            }
            if (line.rfind("report ", 0) == 0) {
                calls.push_back(Call{"report", 0, 0, line.substr(7), {}});
                continue;
            }
            std::istringstream words(line);
            Call call;
            std::string fd;
            words >> call.name >> fd >> call.result >> call.error >> std::ws;
            std::getline(words, call.path);
            if (const auto arrow = call.path.find(" -> "); arrow != std::string::npos) {
                call.to = call.path.substr(arrow + 4);
                call.path.resize(arrow);
            }
            calls.push_back(call);
        }
        return status;
    }

    // Where in the record the first (or last) call matching `match` is; -1 when none is.
    template<typename Match>
    [[nodiscard]] long First(Match match) const
    {
        const auto at = std::find_if(calls.begin(), calls.end(), match);
        return at == calls.end() ? -1 : at - calls.begin();
    }
    template<typename Match>
    [[nodiscard]] long Last(Match match) const
    {
        const auto at = std::find_if(calls.rbegin(), calls.rend(), match);
        return at == calls.rend() ? -1 : static_cast<long>(calls.rend() - at) - 1;
    }
    static auto On(const std::filesystem::path &path, std::initializer_list<const char *> names)
    {
        return [path = path.string(), names](const Call &call) {
            return call.path == path
                   && std::any_of(names.begin(), names.end(),
                                  [&](const char *name) { return call.name == name; });
        };
    }
    static constexpr std::initializer_list<const char *> kWrites{"write", "pwrite"};
    static constexpr std::initializer_list<const char *> kFlushes{"fsync", "fdatasync"};
    [[nodiscard]] long Report() const
    {
        return First([](const Call &call) { return call.name == "report"; });
    }

    [[nodiscard]] std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    TempDir dir;
    std::filesystem::path folder;
    std::filesystem::path rom;
    std::filesystem::path log;
    std::vector<std::uint8_t> image;
    std::vector<Call> calls;
    std::vector<std::string> messages;
};

TEST_F(SaveSyscalls, TheFileIsReservedWrittenFlushedAndClosedBeforeSuccessIsTold)
{
    struct stat before
    {};
    ASSERT_EQ(::stat(rom.c_str(), &before), 0);
    ASSERT_EQ(Save(), 0);
    ASSERT_TRUE(messages.empty()) << messages.front();

    const long reserve = First(On(rom, {"fallocate"}));
    const long firstWrite = First(On(rom, kWrites));
    const long lastWrite = Last(On(rom, kWrites));
    const long flush
        = Last([&](const Call &call) { return On(rom, kFlushes)(call) && call.result == 0; });
    const long close = Last(On(rom, {"close"}));
    const long report = Report();
    ASSERT_GE(firstWrite, 0) << "no write reached the file";
    EXPECT_GE(reserve, 0);
    EXPECT_LT(reserve, firstWrite);
    EXPECT_LT(lastWrite, flush) << "the last write is not followed by a flush";
    EXPECT_LT(flush, close);
    EXPECT_LT(close, report);
    EXPECT_EQ(calls.at(report).path, "saved");

    // Written in place: the same file, exactly the image.
    struct stat after
    {};
    ASSERT_EQ(::stat(rom.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(ReadBytes(rom), image);
}

struct FailureRow
{
    const char *name;
    const char *fail;
    int told;        // the errno whose reason the box must give
    int notTold = 0; // one it must not give
    bool bytesMoved; // whether any write may reach the file
};

void PrintTo(const FailureRow &row, std::ostream *os)
{
    *os << row.name;
}

class SaveSyscallFailure : public SaveSyscalls, public ::testing::WithParamInterface<FailureRow>
{};

// Each failure of a real call is a failed save: one box with the first failure's reason, the
// image in memory as it was, and every descriptor closed.
TEST_P(SaveSyscallFailure, IsToldWithTheFirstReasonAndTheImageStays)
{
    const FailureRow &row = GetParam();
    ASSERT_EQ(Save(row.fail), 0) << "the save changed the image in memory";
    const long report = Report();
    ASSERT_GE(report, 0);
    EXPECT_EQ(calls[report].path, "failed");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Error: The file \"" + rom.string() + "\" could not be saved: ", 0),
              0u)
        << messages[0];
    EXPECT_NE(messages[0].find(std::strerror(row.told)), std::string::npos) << messages[0];
    if (row.notTold != 0) {
        EXPECT_EQ(messages[0].find(std::strerror(row.notTold)), std::string::npos) << messages[0];
    }
    EXPECT_EQ(First([&](const Call &call) { return On(rom, kWrites)(call) && call.result > 0; })
                  >= 0,
              row.bytesMoved);
    EXPECT_GE(Last(On(rom, {"close"})), 0) << "the file was left open";
    if (!row.bytesMoved) {
        EXPECT_EQ(ReadBytes(rom), CountingBytes(1000));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SaveSyscallFailure,
    ::testing::Values(FailureRow{"noRoomToReserve", "fallocate:28", ENOSPC, 0, false},
                      FailureRow{"writeFails", "pwrite:5,write:5", EIO, 0, false},
                      FailureRow{"flushFails", "fsync:5,fdatasync:5", EIO, 0, true},
                      FailureRow{"closeFails", "close:28", ENOSPC, 0, true},
                      FailureRow{"flushAndCloseFail", "fsync:5,fdatasync:5,close:28", EIO, ENOSPC,
                                 true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SaveSyscalls, AMissingFileIsWrittenBesideItAndGivenItsNameOnlyWhenWhole)
{
    ASSERT_EQ(Save({}, /*deleteFirst=*/true), 0);
    ASSERT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(ReadBytes(rom), image);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"rom.nes"});

    EXPECT_EQ(First(On(rom, kWrites)), -1) << "bytes were written at the name itself";
    const long move = First([&](const Call &call) {
        return (call.name == "renameat2" || call.name == "rename" || call.name == "link")
               && call.to == rom.string() && call.result == 0;
    });
    ASSERT_GE(move, 0);
    const std::string temporary = calls[move].path;
    EXPECT_EQ(std::filesystem::path(temporary).parent_path(), folder);
    const long lastWrite = Last(On(temporary, kWrites));
    const long flush = Last(On(temporary, kFlushes));
    const long close = Last(On(temporary, {"close"}));
    const long folderFlush = Last(On(folder, kFlushes));
    ASSERT_GE(lastWrite, 0);
    EXPECT_LT(lastWrite, flush);
    EXPECT_LT(flush, close);
    EXPECT_LT(close, move);
    EXPECT_LT(move, folderFlush) << "the folder is not flushed after the new name";
    EXPECT_LT(folderFlush, Report());
}

// Whatever step fails, a file that did not exist is not made: nothing at its name, no temporary
// left, the failure told. A file system without the no-replace rename links the name instead.
TEST_F(SaveSyscalls, AFailedRecreateLeavesNothingAtTheName)
{
    for (const char *fail : {"fallocate:28", "pwrite:28,write:28", "fsync:5,fdatasync:5", "close:5",
                             "renameat2:5,rename:5,link:5", "renameat2:22,link:1"}) {
        SCOPED_TRACE(fail);
        WriteBytes(rom, CountingBytes(1000));
        ASSERT_EQ(Save(fail, /*deleteFirst=*/true), 0);
        EXPECT_EQ(calls.at(Report()).path, "failed");
        EXPECT_EQ(messages.size(), 1u);
        EXPECT_TRUE(FolderEntries().empty()) << FolderEntries().front();
    }

    WriteBytes(rom, CountingBytes(1000));
    ASSERT_EQ(Save("renameat2:22", /*deleteFirst=*/true), 0);
    EXPECT_EQ(calls.at(Report()).path, "saved");
    EXPECT_EQ(ReadBytes(rom), image);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"rom.nes"});
}

} // namespace
} // namespace kolvane
