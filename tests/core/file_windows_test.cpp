// What only Windows does to a file: read-only attributes, share modes held by another process,
// names in UTF-16 that the ANSI code page cannot spell, sizes past 32 bits.
#include "fake_window.h"
#include "file.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include <winioctl.h>

namespace kolvane {
namespace {

using testing::CoreFixture;
using testing::CountingBytes;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// These three names are the whole protocol between the two processes: FileHolder sets them for the
// child it starts, and runAsHolder reads them there. One carries the path, the other two the names
// of events.
constexpr const wchar_t *HOLD_FILE = L"KOLVANE_TEST_HOLD_FILE";
constexpr const wchar_t *HOLD_READY = L"KOLVANE_TEST_HOLD_READY";
constexpr const wchar_t *HOLD_RELEASE = L"KOLVANE_TEST_HOLD_RELEASE";

// A missing variable and an empty one both come back as an empty string.
std::wstring Variable(const wchar_t *name)
{
    // 32768 characters hold the longest value Windows allows, 32767 with its terminator.
    std::wstring value(32768, L'\0');
    const DWORD length
        = ::GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    // On success the call returns the length without the terminator, so "abc" gives 3. Were the
    // buffer too small, it would return the size needed, which is not below value.size(), and the
    // result becomes empty instead of a cut-off value.
    value.resize(length < value.size() ? length : 0);
    return value;
}

// Started with HOLD_FILE set, this program is only the other process: it opens that file for
// reading without sharing writes, signals HOLD_READY, keeps the file until HOLD_RELEASE is
// signalled (a minute at most) and ends before any test runs.
[[maybe_unused]] const bool runAsHolder = [] {
    // This runs while globals are initialised, before main. In an ordinary run the variable is not
    // set, so the initialiser returns false at once and the tests go on.
    const std::wstring path = Variable(HOLD_FILE);
    if (path.empty())
        return false;
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const HANDLE ready = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, Variable(HOLD_READY).c_str());
    const HANDLE release = ::OpenEventW(SYNCHRONIZE, FALSE, Variable(HOLD_RELEASE).c_str());
    // A failed CreateFileW gives INVALID_HANDLE_VALUE, a failed OpenEventW gives null, hence the
    // two kinds of check. Leaving without signalling ready lets the waiting parent see the process
    // end and report that nothing is held.
    if (file == INVALID_HANDLE_VALUE || ready == nullptr || release == nullptr)
        ::ExitProcess(2);
    ::SetEvent(ready);
    ::WaitForSingleObject(release, 60'000);
    ::ExitProcess(0);
}();

// Another process that holds `path` open without write sharing for as long as this lives; it is
// released, and ended if it does not go by itself, on every path out.
class FileHolder
{
public:
    // Creates the events first, so that the child can open them by name, then starts this same
    // program again and waits until it reports the file open. Failure leaves Held() false; nothing
    // is thrown for it here.
    explicit FileHolder(const std::filesystem::path &path)
    {
        // The counter tells holders within one process apart, and the process id keeps test
        // programs running side by side apart: process 1234 uses 1234-1, then 1234-2.
        static int count = 0;
        const std::wstring tag
            = std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++count);
        const std::wstring readyName = L"Local\\kolvane-test-ready-" + tag;
        const std::wstring releaseName = L"Local\\kolvane-test-release-" + tag;
        // Both events are manual-reset and start unsignalled. Once set they stay set, so a signal
        // given before the other side begins to wait is not lost.
        ready_ = ::CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
        release_ = ::CreateEventW(nullptr, TRUE, FALSE, releaseName.c_str());

        std::wstring self(32768, L'\0');
        self.resize(::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
        // The quotes keep a program path with spaces together as one argument. The string is not
        // const because CreateProcessW may write into the command line it is given.
        std::wstring commandLine = L"\"" + self + L"\"";
        ::SetEnvironmentVariableW(HOLD_FILE, path.c_str());
        ::SetEnvironmentVariableW(HOLD_READY, readyName.c_str());
        ::SetEnvironmentVariableW(HOLD_RELEASE, releaseName.c_str());
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        // The null environment argument makes the child inherit this process's variables, so the
        // three must be set before this call.
        const BOOL started = ::CreateProcessW(self.c_str(), commandLine.data(), nullptr, nullptr,
                                              FALSE, 0, nullptr, nullptr, &startup, &process);
        // Cleared whether or not the start succeeded; otherwise any process started later would
        // inherit them and, if it were this program, act as a holder too.
        for (const wchar_t *name : {HOLD_FILE, HOLD_READY, HOLD_RELEASE})
            ::SetEnvironmentVariableW(name, nullptr);
        if (!started)
            return;
        process_ = process.hProcess;
        ::CloseHandle(process.hThread);
        // Waiting on the process as well ends the wait early if the child dies. Index 0 is ready,
        // so WAIT_OBJECT_0 means the file is held; the process ending first gives WAIT_OBJECT_0 +
        // 1, and a timeout is a third value. Both leave held_ false.
        const std::array<HANDLE, 2> either{ready_, process_};
        held_ = ::WaitForMultipleObjects(2, either.data(), FALSE, 30'000) == WAIT_OBJECT_0;
    }
    FileHolder(const FileHolder &) = delete;
    FileHolder &operator=(const FileHolder &) = delete;
    ~FileHolder()
    {
        // The signal has to come before the wait below, or a healthy child would sit out the ten
        // seconds and be terminated.
        if (release_ != nullptr)
            ::SetEvent(release_);
        if (process_ != nullptr) {
            // The file stays locked until the child is gone, so the destructor waits for the
            // actual end, after termination too, as terminating only starts it.
            if (::WaitForSingleObject(process_, 10'000) != WAIT_OBJECT_0) {
                ::TerminateProcess(process_, 1);
                ::WaitForSingleObject(process_, 10'000);
            }
            ::CloseHandle(process_);
        }
        for (const HANDLE event : {ready_, release_}) {
            if (event != nullptr)
                ::CloseHandle(event);
        }
    }

    // To be checked after construction: the object exists even when the child could not be started
    // or could not open the file.
    [[nodiscard]] bool Held() const { return held_; }

private:
    HANDLE ready_ = nullptr;
    HANDLE release_ = nullptr;
    HANDLE process_ = nullptr;
    bool held_ = false;
};

// The system's wording of a Windows error, as the user's Windows words it, found apart from the
// code under test: the start of its first line.
std::string SystemWording(DWORD error)
{
    std::array<wchar_t, 512> text{};
    const DWORD length
        = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           error, 0, text.data(), static_cast<DWORD>(text.size()), nullptr);
    std::wstring wide(text.data(), length);
    // System messages end with a full stop and a line break, which the code under test may treat
    // differently, so only the part before them is compared. With neither present, find_first_of
    // gives npos and the text stays whole.
    wide = wide.substr(0, wide.find_first_of(L".\r\n"));
    // Four bytes for each UTF-16 unit is more than UTF-8 needs, so the conversion fits; resize
    // then trims to the bytes written.
    std::string utf8(wide.size() * 4, '\0');
    utf8.resize(static_cast<std::size_t>(
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(),
                              static_cast<int>(utf8.size()), nullptr, nullptr)));
    return utf8;
}

std::string Utf8(const std::filesystem::path &path)
{
    // u8string gives UTF-8 whatever the ANSI code page, but as char8_t, which does not convert to
    // std::string, so the bytes are copied one by one.
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// --- A save that Windows refuses --------------------------------------------------------------

struct BlockedRow
{
    const char *name;
    // Keeps the file from being written while the result lives.
    std::function<std::shared_ptr<void>(const std::filesystem::path &)> block;
    // The Windows error the refused save meets; the test looks for its system wording in the
    // message shown.
    DWORD error;
};

void PrintTo(const BlockedRow &row, std::ostream *os)
{
    *os << row.name;
}

// Takes the read-only attribute off again.
struct ReadOnlyAttribute
{
    explicit ReadOnlyAttribute(std::filesystem::path file)
        : path(std::move(file))
    {}
    ReadOnlyAttribute(const ReadOnlyAttribute &) = delete;
    ReadOnlyAttribute &operator=(const ReadOnlyAttribute &) = delete;
    // Needed before the test's second save, which would otherwise be refused like the first.
    ~ReadOnlyAttribute() { ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL); }
    std::filesystem::path path;
};

class BlockedSave : public ::testing::TestWithParam<BlockedRow>, protected CoreFixture
{
protected:
    TempDir dir;
};

TEST_P(BlockedSave, IsToldWithTheSystemsReasonAndNothingIsLost)
{
    const std::filesystem::path path = dir / "a.nes";
    WriteBytes(path, CountingBytes(500));
    ASSERT_TRUE(global.LoadRom(path));
    ASSERT_TRUE(global.WriteByte(0x10, 0x2A));
    std::vector<std::uint8_t> edited = CountingBytes(500);
    edited[0x10] = 0x2A;
    {
        // A shared_ptr<void> still runs the destructor of the type it was made with, so leaving
        // this scope removes the attribute or ends the holding process.
        const std::shared_ptr<void> blocked = GetParam().block(path);
        ASSERT_TRUE(blocked);
        EXPECT_FALSE(global.SaveRom(path));
        ASSERT_EQ(window.messages.size(), 1u);
        const std::string &text = window.messages[0].text;
        EXPECT_NE(text.find("a.nes"), std::string::npos) << text;
        EXPECT_NE(text.find(SystemWording(GetParam().error)), std::string::npos) << text;
        EXPECT_EQ(ReadBytes(path), CountingBytes(500));
        // The four-iterator form compares lengths as well, so a truncated image in memory fails
        // too.
        EXPECT_TRUE(std::equal(edited.begin(), edited.end(), global.RomData().begin(),
                               global.RomData().end()));
    }
    // The edit is not made again: this save succeeds with what the refused one left in memory.
    EXPECT_TRUE(global.SaveRom(path));
    EXPECT_EQ(ReadBytes(path), edited);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BlockedSave,
    ::testing::Values(BlockedRow{"ReadOnlyAttribute",
                                 [](const std::filesystem::path &path) -> std::shared_ptr<void> {
                                     if (!::SetFileAttributesW(path.c_str(),
                                                               FILE_ATTRIBUTE_READONLY))
                                         return nullptr;
                                     return std::make_shared<ReadOnlyAttribute>(path);
                                 },
                                 ERROR_ACCESS_DENIED},
                      BlockedRow{"HeldWithoutWriteSharingByAnotherProcess",
                                 [](const std::filesystem::path &path) -> std::shared_ptr<void> {
                                     auto holder = std::make_shared<FileHolder>(path);
                                     // When nothing is held, the local holder is destroyed on
                                     // return, which cleans up the child, and the null result
                                     // stops the test at its assertion.
                                     return holder->Held() ? holder : nullptr;
                                 },
                                 ERROR_SHARING_VIOLATION}),
    [](const auto &info) { return std::string(info.param.name); });

// --- Names the ANSI code page cannot spell ----------------------------------------------------

struct NameRow
{
    const char *label;
    // A path built from char8_t text is read as UTF-8, independent of the ANSI code page. The name
    // may include a folder, which the tests create first.
    const char8_t *name;
};

void PrintTo(const NameRow &row, std::ostream *os)
{
    *os << row.label;
}

// The names of what a folder holds.
std::vector<std::filesystem::path> NamesIn(const std::filesystem::path &folder)
{
    std::vector<std::filesystem::path> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    return names;
}

class WideNames : public ::testing::TestWithParam<NameRow>, protected CoreFixture
{
protected:
    TempDir dir;
};

TEST_P(WideNames, OpenEditAndSaveTheFileOfThatExactName)
{
    const std::filesystem::path path = dir.Path() / std::filesystem::path(GetParam().name);
    std::filesystem::create_directories(path.parent_path());
    WriteBytes(path, CountingBytes(300));
    ASSERT_TRUE(global.OpenRom(path));
    EXPECT_EQ(global.N(), 300);
    // The last of the 300 bytes, so the edit also shows that the file is written to its end.
    ASSERT_TRUE(global.WriteByte(299, 0x3F));
    ASSERT_TRUE(global.SaveRom(path));
    std::vector<std::uint8_t> expected = CountingBytes(300);
    expected[299] = 0x3F;
    EXPECT_EQ(ReadBytes(path), expected);
    // Written under that name, not under a look-alike made of question marks.
    EXPECT_EQ(NamesIn(path.parent_path()), std::vector<std::filesystem::path>{path.filename()});
    EXPECT_TRUE(window.messages.empty());
}

TEST_P(WideNames, AFailureNamesTheFileInUtf8)
{
    // The folder "gone" is never created, so the save meets ERROR_PATH_NOT_FOUND. Taking
    // filename() drops the folder that one of the names carries.
    const std::filesystem::path path
        = dir.Path() / L"gone" / std::filesystem::path(GetParam().name).filename();
    WriteBytes(dir / "a.nes", CountingBytes(10));
    ASSERT_TRUE(global.LoadRom(dir / "a.nes"));
    EXPECT_FALSE(global.SaveRom(path));
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_NE(window.messages[0].text.find(Utf8(path)), std::string::npos)
        << window.messages[0].text;
    EXPECT_NE(window.messages[0].text.find(SystemWording(ERROR_PATH_NOT_FOUND)), std::string::npos)
        << window.messages[0].text;
}

// A file deleted since it was opened is written through a temporary file beside it and moved to
// its name whole: afterwards the folder holds that one file, the image exactly.
TEST_P(WideNames, AFileDeletedBeforeSaveComesBackWholeAndAlone)
{
    const std::filesystem::path path = dir.Path() / std::filesystem::path(GetParam().name);
    std::filesystem::create_directories(path.parent_path());
    WriteBytes(path, CountingBytes(300));
    ASSERT_TRUE(global.OpenRom(path));
    ASSERT_TRUE(global.WriteByte(7, 0x21));
    std::filesystem::remove(path);
    ASSERT_TRUE(global.SaveRom(path)) << (window.messages.empty() ? "" : window.messages[0].text);
    std::vector<std::uint8_t> expected = CountingBytes(300);
    expected[7] = 0x21;
    EXPECT_EQ(ReadBytes(path), expected);
    EXPECT_EQ(NamesIn(path.parent_path()), std::vector<std::filesystem::path>{path.filename()});
    EXPECT_TRUE(window.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, WideNames,
    ::testing::Values(NameRow{"Japanese", u8"ポケモン.nes"}, NameRow{"Accented", u8"Pokémon.nes"},
                      NameRow{"InSuchAFolder", u8"ポケモン Pokémon/ROM ★.nes"}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(WideNamesPalette, APaletteInAFolderOfSuchANameLoads)
{
    CoreFixture core;
    TempDir dir;
    const std::filesystem::path folder = dir.Path() / std::filesystem::path(u8"ポケモン Pokémon");
    std::filesystem::create_directory(folder);
    std::vector<std::uint8_t> palette(192);
    // The bytes run from 1 to 192, all different, so a swapped channel or shifted entry shows.
    // Entry 63 takes bytes 189 to 191, which hold 0xBE, 0xBF and 0xC0, giving 0xC0BFBE.
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<std::uint8_t>(i + 1);
    WriteBytes(folder / "nes.pal", palette);
    core.global.LoadPalette(folder / "nes.pal");
    EXPECT_TRUE(core.window.messages.empty());
    // Red in the low byte, then green, then blue.
    EXPECT_EQ(core.global.PaletteColors()[0], Colour{0x030201});
    EXPECT_EQ(core.global.PaletteColors()[63], Colour{0xC0BFBE});
}

// --- The file itself ----------------------------------------------------------------------------

TEST(WindowsFile, LengthPastFourGibibytesIsWhole)
{
    TempDir dir;
    const std::filesystem::path path = dir / "big.nes";
    {
        const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        LARGE_INTEGER end{};
        // This is 5368709127 bytes. Kept in 32 bits it would shrink to 1073741831, so a lost high
        // half cannot pass unnoticed.
        end.QuadPart = (std::int64_t{5} << 30) + 7;
        DWORD unused = 0;
        // Sparse where the file system allows, so the test takes no room.
        ::DeviceIoControl(handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &unused, nullptr);
        // The end is set at the current file pointer, so the pointer moves first. The result is
        // kept until the handle is closed, because a failing assertion returns at once and the
        // handle shares the file with nobody.
        const bool sized
            = ::SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(handle);
        ::CloseHandle(handle);
        ASSERT_TRUE(sized);
    }
    File file = File::OpenForReading(path);
    ASSERT_TRUE(file.IsOpen()) << file.Error();
    EXPECT_EQ(file.Length(), (std::uint64_t{5} << 30) + 7);
}

TEST(WindowsFile, OnlyAFileOnADiskOpens)
{
    TempDir dir;
    // A pipe with a server waiting, which a client's open reaches at once.
    const std::wstring pipe
        = L"\\\\.\\pipe\\kolvane-test-" + std::to_wstring(::GetCurrentProcessId());
    const HANDLE server = ::CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE,
                                             PIPE_UNLIMITED_INSTANCES, 512, 512, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    // Closes the pipe on every way out, and is made only after the handle is known to be valid.
    const std::unique_ptr<void, decltype(&::CloseHandle)> closeServer(server, &::CloseHandle);
    struct Row
    {
        std::filesystem::path path;
        const char *error;
    };
    for (const Row &row : {Row{dir.Path(), "Is a directory"}, Row{L"NUL", "Not a regular file"},
                           Row{pipe, "Not a regular file"}}) {
        File reading = File::OpenForReading(row.path);
        EXPECT_FALSE(reading.IsOpen()) << Utf8(row.path);
        EXPECT_EQ(reading.Error(), row.error) << Utf8(row.path);
    }
    File writing = File::OpenForWriting(dir.Path());
    EXPECT_FALSE(writing.IsOpen());
    EXPECT_EQ(writing.Error(), "Is a directory");
}

TEST(WindowsFile, ShortReadAndInjectedStepsAreTold)
{
    TempDir dir;
    const std::filesystem::path path = dir / "a.nes";
    WriteBytes(path, CountingBytes(100));
    {
        File file = File::OpenForReading(path);
        // One byte more than the file holds, so the read must fail instead of returning a partly
        // filled buffer.
        std::vector<std::uint8_t> into(101);
        EXPECT_FALSE(file.ReadAtStart(into));
        EXPECT_EQ(file.Error(), "The file is shorter than it was");
    }
    // A nonzero result makes that step fail with this errno value, while 0 lets it proceed; here
    // the write succeeds and only the sync fails.
    SetFileStepHook([](FileStep step) { return step == FileStep::Sync ? ENOSPC : 0; });
    File file = File::OpenForWriting(path);
    const std::array<std::uint8_t, 3> bytes{7, 8, 9};
    EXPECT_TRUE(file.WriteAtStart(bytes));
    EXPECT_FALSE(file.Sync());
    EXPECT_EQ(file.Error(), std::strerror(ENOSPC));
    // The hook is set through a free function and not on this File, so it would outlast the test
    // if left in place.
    SetFileStepHook({});
    EXPECT_TRUE(file.Close());
    // Opening for writing keeps the old contents: the first three bytes become 7, 8, 9 and the
    // other 97 stay.
    std::vector<std::uint8_t> expected = CountingBytes(100);
    std::copy(bytes.begin(), bytes.end(), expected.begin());
    EXPECT_EQ(ReadBytes(path), expected);
}

} // namespace
} // namespace kolvane
