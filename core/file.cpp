#include "file.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace kolvane {

namespace {

FileStepHook &StepHook()
{
    static FileStepHook hook;
    return hook;
}

// The errno a test wants this step to fail with, or 0.
int InjectedError(FileStep step)
{
    const FileStepHook &hook = StepHook();
    return hook ? hook(step) : 0;
}

} // namespace

void SetFileStepHook(FileStepHook hook)
{
    StepHook() = std::move(hook);
}

File::File(File &&other) noexcept
    : fd_(std::exchange(other.fd_, -1))
    , error_(std::move(other.error_))
{}

File &File::operator=(File &&other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        error_ = std::move(other.error_);
    }
    return *this;
}

File::~File()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool File::Fail()
{
    return Fail(errno);
}

bool File::Fail(int error)
{
    error_ = std::strerror(error);
    return false;
}

File File::Open(const std::filesystem::path &path, int flags)
{
    File file;
    // O_NONBLOCK keeps a FIFO without a peer from blocking the open; whatever opened is then
    // checked to be a regular file before a byte moves.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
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
    return Open(path, O_WRONLY | O_CREAT);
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

bool File::ReadAtStart(std::span<std::uint8_t> into)
{
    if (const int injected = InjectedError(FileStep::Read))
        return Fail(injected);
    std::size_t done = 0;
    while (done < into.size()) {
        const ssize_t got
            = ::pread(fd_, into.data() + done, into.size() - done, static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return Fail();
        }
        if (got == 0) {
            error_ = "The file is shorter than it was";
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool File::WriteAtStart(std::span<const std::uint8_t> bytes)
{
    if (const int injected = InjectedError(FileStep::Write))
        return Fail(injected);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put
            = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return Fail();
        }
        if (put == 0) {
            errno = EIO;
            return Fail();
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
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

bool File::Close()
{
    if (fd_ < 0)
        return true;
    const int fd = std::exchange(fd_, -1);
    const int injected = InjectedError(FileStep::Close);
    // The descriptor is released whatever happens; POSIX leaves it unspecified after EINTR, and
    // on Linux it is closed then, so it is never closed twice.
    if (::close(fd) != 0)
        return Fail();
    if (injected != 0)
        return Fail(injected);
    return true;
}

} // namespace kolvane
