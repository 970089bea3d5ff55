// The Windows File: the file is opened with CreateFileW from the path's own UTF-16 name, read
// and written at explicit offsets with 64-bit positions, and flushed with FlushFileBuffers. The
// handle is held through a C runtime descriptor, which is what File keeps.
#include "file.h"
#include "file_step.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwctype>
#include <string>
#include <utility>

#include <windows.h>

#include <fcntl.h>
#include <io.h>

namespace kolvane {

namespace {

enum OpenMode : int { FOR_READING, FOR_WRITING };

// ReadFile and WriteFile move at most a DWORD at a time; a gibibyte keeps each call modest.
constexpr std::size_t MAX_CHUNK = std::size_t{1} << 30;

HANDLE HandleOf(int fd)
{
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

std::string Utf8(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(std::max(size, 0)), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                          nullptr, nullptr);
    return utf8;
}

// The system's own words for a Windows error, in the user's language, as one line without the
// closing full stop, as strerror words it.
std::string SystemMessage(DWORD error)
{
    wchar_t *buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr)
        return "System error " + std::to_string(error);
    std::wstring_view text(buffer, length);
    while (!text.empty() && (std::iswspace(text.back()) || text.back() == L'.'))
        text.remove_suffix(1);
    std::string message = Utf8(text);
    ::LocalFree(buffer);
    return message;
}

} // namespace

// The reason for the last failed Windows call.
bool File::Fail()
{
    error_ = SystemMessage(::GetLastError());
    return false;
}

// An errno, as a test's step hook gives it.
bool File::Fail(int error)
{
    error_ = std::strerror(error);
    return false;
}

File File::Open(const std::filesystem::path &path, int flags, int *openError)
{
    File file;
    const bool writing = flags == FOR_WRITING;
    // Shared for reading, writing and deleting, as a POSIX descriptor is; a null security
    // descriptor keeps the handle from being inherited by a child process.
    const HANDLE handle = ::CreateFileW(path.c_str(), writing ? GENERIC_WRITE : GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (openError != nullptr)
            *openError = static_cast<int>(error);
        // A folder is refused as access denied; it is named for what it is, as on Linux.
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES
            && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            file.error_ = std::strerror(EISDIR);
            return file;
        }
        ::SetLastError(error);
        file.Fail();
        return file;
    }
    // A pipe, a console or a device such as NUL is not a file on a disk.
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        file.error_ = "Not a regular file";
        ::CloseHandle(handle);
        return file;
    }
    // Binary: the descriptor is only a holder for the handle, which is read and written directly.
    const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle),
                                     writing ? _O_BINARY : _O_BINARY | _O_RDONLY);
    if (fd < 0) {
        file.Fail(EMFILE);
        ::CloseHandle(handle);
        return file;
    }
    file.fd_ = fd;
    return file;
}

File File::OpenForReading(const std::filesystem::path &path)
{
    return Open(path, FOR_READING);
}

File File::OpenForWriting(const std::filesystem::path &path)
{
    int openError = 0;
    File file = Open(path, FOR_WRITING, &openError);
    if (file.IsOpen() || openError != ERROR_FILE_NOT_FOUND)
        return file;

    // Nothing at the name: a half-written file must never appear there, so the bytes go to a
    // temporary file beside it first, which Commit() moves to the name once it is whole.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path temporary
            = path.parent_path()
              / (L".kolvane-" + std::to_wstring(::GetCurrentProcessId()) + L"-"
                 + std::to_wstring(::GetTickCount64()) + L"-" + std::to_wstring(attempt) + L".tmp");
        const HANDLE handle = ::CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE,
                                            FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (::GetLastError() == ERROR_FILE_EXISTS)
                continue;
            file.Fail();
            return file;
        }
        const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_BINARY);
        if (fd < 0) {
            ::CloseHandle(handle);
            ::DeleteFileW(temporary.c_str());
            file.Fail(EMFILE);
            return file;
        }
        file.fd_ = fd;
        file.error_.clear();
        file.temporary_ = temporary;
        file.target_ = path;
        return file;
    }
    file.Fail(EEXIST);
    return file;
}

std::optional<std::uint64_t> File::Length()
{
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(HandleOf(fd_), &size)) {
        Fail();
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

namespace {

// An OVERLAPPED that names a 64-bit position for a synchronous ReadFile or WriteFile.
OVERLAPPED At(std::uint64_t position)
{
    OVERLAPPED overlapped{};
    overlapped.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
    overlapped.OffsetHigh = static_cast<DWORD>(position >> 32);
    return overlapped;
}

} // namespace

std::optional<std::size_t> File::ReadSomeAt(std::span<std::uint8_t> into, std::uint64_t position)
{
    const auto chunk = static_cast<DWORD>(std::min(into.size(), MAX_CHUNK));
    OVERLAPPED at = At(position);
    DWORD got = 0;
    if (!::ReadFile(HandleOf(fd_), into.data(), chunk, &got, &at)) {
        if (::GetLastError() == ERROR_HANDLE_EOF)
            return 0;
        Fail();
        return std::nullopt;
    }
    return got;
}

bool File::Reserve(std::uint64_t length)
{
    // Only ever more than the file's length: an allocation below it would cut the file short.
    const std::optional<std::uint64_t> size = Length();
    if (!size)
        return false;
    if (length <= *size)
        return true;
    FILE_ALLOCATION_INFO allocation{};
    allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(length);
    if (::SetFileInformationByHandle(HandleOf(fd_), FileAllocationInfo, &allocation,
                                     sizeof allocation))
        return true;
    // A file system that cannot reserve room is written all the same.
    const DWORD error = ::GetLastError();
    if (error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED
        || error == ERROR_INVALID_FUNCTION || error == ERROR_CALL_NOT_IMPLEMENTED)
        return true;
    return Fail();
}

std::optional<std::size_t> File::WriteSomeAt(std::span<const std::uint8_t> bytes,
                                             std::uint64_t position)
{
    const auto chunk = static_cast<DWORD>(std::min(bytes.size(), MAX_CHUNK));
    OVERLAPPED at = At(position);
    DWORD put = 0;
    if (!::WriteFile(HandleOf(fd_), bytes.data(), chunk, &put, &at)) {
        Fail();
        return std::nullopt;
    }
    return put;
}

bool File::Sync()
{
    if (const int injected = InjectedError(FileStep::Sync))
        return Fail(injected);
    if (!::FlushFileBuffers(HandleOf(fd_)))
        return Fail();
    return true;
}

int File::CloseDescriptor(int fd)
{
    // _close closes the handle too; it is released whatever it reports.
    return ::_close(fd) == 0 ? 0 : errno;
}

void File::RemoveFile(const std::filesystem::path &path)
{
    ::DeleteFileW(path.c_str());
}

bool File::MoveToName(const std::filesystem::path &temporary, const std::filesystem::path &target)
{
    // Never over a file that appeared at the name meanwhile (no MOVEFILE_REPLACE_EXISTING); the
    // move is on the device before it returns.
    if (!::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = ::GetLastError();
        ::DeleteFileW(temporary.c_str());
        ::SetLastError(error);
        return Fail();
    }
    return true;
}

} // namespace kolvane
