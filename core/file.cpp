#include "file.h"
#include "file_step.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace kolvane {

namespace {

// A name for a temporary file beside `target` that no other run is likely to pick at once.
std::filesystem::path TemporaryBeside(const std::filesystem::path &target, unsigned attempt)
{
    static unsigned counter = 0;
    const auto ticks = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    char name[64];
    std::snprintf(name, sizeof name, ".kolvane-%x-%llx-%x.tmp", static_cast<unsigned>(::getpid()),
                  ticks ^ (static_cast<unsigned long long>(++counter) << 48), attempt);
    return target.parent_path() / name;
}

// Flushes the entry of a file just given its name, so the name survives a crash as well.
int SyncFolder(const std::filesystem::path &file)
{
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = 0;
    while (::fsync(fd) != 0) {
        if (errno != EINTR) {
            error = errno;
            break;
        }
    }
    ::close(fd);
    return error;
}

} // namespace

bool File::Fail()
{
    return Fail(errno);
}

bool File::Fail(int error)
{
    error_ = std::strerror(error);
    return false;
}

File File::Open(const std::filesystem::path &path, int flags, int *openError)
{
    File file;
    // O_NONBLOCK keeps a FIFO without a peer from blocking the open; whatever opened is then
    // checked to be a regular file before a byte moves.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (openError != nullptr)
            *openError = errno;
        file.Fail();
        return file;
    }
    struct stat info
    {};
    if (::fstat(fd, &info) != 0) {
        file.Fail();
        ::close(fd);
        return file;
    }
    if (!S_ISREG(info.st_mode)) {
        file.error_ = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "Not a regular file";
        ::close(fd);
        return file;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0)
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    file.fd_ = fd;
    return file;
}

File File::OpenForReading(const std::filesystem::path &path)
{
    return Open(path, O_RDONLY);
}

File File::OpenForWriting(const std::filesystem::path &path)
{
    int openError = 0;
    File file = Open(path, O_WRONLY, &openError);
    if (file.IsOpen() || openError != ENOENT)
        return file;
    std::error_code ec;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec)))
        return Open(path, O_WRONLY | O_CREAT); // a link to nothing: its target is made, as before

    // Nothing at the name: a half-written file must never appear there, so the bytes go to a
    // temporary file first. Made with the modes of a new file, so the umask holds as for any.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path temporary = TemporaryBeside(path, attempt);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            file.fd_ = fd;
            file.error_.clear();
            file.temporary_ = temporary;
            file.target_ = path;
            return file;
        }
        if (errno != EEXIST) {
            file.Fail();
            return file;
        }
    }
    file.Fail(EEXIST);
    return file;
}

std::optional<std::uint64_t> File::Length()
{
    struct stat info
    {};
    if (::fstat(fd_, &info) != 0) {
        Fail();
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

std::optional<std::size_t> File::ReadSomeAt(std::span<std::uint8_t> into, std::uint64_t position)
{
    for (;;) {
        const ssize_t got = ::pread(fd_, into.data(), into.size(), static_cast<off_t>(position));
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR) {
            Fail();
            return std::nullopt;
        }
    }
}

bool File::Reserve(std::uint64_t length)
{
    if (length == 0)
        return true;
    // KEEP_SIZE: the room is taken without making the file longer, so a failure here, even one
    // part way, leaves the file's length and bytes as they were.
    while (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length)) != 0) {
        if (errno == EINTR)
            continue;
        // A file system that cannot reserve room is written all the same.
        if (errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL)
            return true;
        return Fail();
    }
    return true;
}

std::optional<std::size_t> File::WriteSomeAt(std::span<const std::uint8_t> bytes,
                                             std::uint64_t position)
{
    for (;;) {
        const ssize_t put = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(position));
        if (put >= 0)
            return static_cast<std::size_t>(put);
        if (errno != EINTR) {
            Fail();
            return std::nullopt;
        }
    }
}

bool File::Sync()
{
    if (const int injected = InjectedError(FileStep::Sync))
        return Fail(injected);
    while (::fsync(fd_) != 0) {
        if (errno != EINTR)
            return Fail();
    }
    return true;
}

int File::CloseDescriptor(int fd)
{
    // POSIX leaves the descriptor unspecified after EINTR; on Linux it is closed then, so it is
    // never closed twice.
    return ::close(fd) == 0 ? 0 : errno;
}

void File::RemoveFile(const std::filesystem::path &path)
{
    ::unlink(path.c_str());
}

bool File::MoveToName(const std::filesystem::path &temporary, const std::filesystem::path &target)
{
    // Never over a file that appeared at the name meanwhile: that one is left as it is, and the
    // next save writes into it in place.
    bool moved
        = ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0;
    const bool linked = !moved && (errno == EINVAL || errno == ENOSYS) // no such rename there
                        && ::link(temporary.c_str(), target.c_str()) == 0;
    if (!moved) {
        const int error = errno;
        ::unlink(temporary.c_str()); // after a link, the file keeps its other name
        if (!linked)
            return Fail(error);
    }
    // The file is whole at its name now; a failed flush of the folder is told all the same.
    if (const int error = SyncFolder(target))
        return Fail(error);
    return true;
}

} // namespace kolvane
