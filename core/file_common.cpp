// What File does the same on every system: the test seam of its steps, moving it, whole reads and
// writes, closing and committing; the system calls themselves are in file.cpp (POSIX) and
// file_windows.cpp.
#include "file.h"
#include "file_step.h"

#include <cerrno>
#include <utility>

namespace kolvane {

namespace {

// Builds whole-file reads, writes and closing on the single-step system calls, and lets one
// process-wide hook fail a step. Reads and writes loop until the span is done. The destructor,
// move assignment and Commit() all end in Close(), which deletes a temporary file whose name is
// still held, so Commit() takes the names away first.
FileStepHook &StepHook()
{
    static FileStepHook hook;
    return hook;
}

} // namespace

int InjectedError(FileStep step)
{
    const FileStepHook &hook = StepHook();
    return hook ? hook(step) : 0;
}

void SetFileStepHook(FileStepHook hook)
{
    StepHook() = std::move(hook);
}

// The source is left with -1 and empty paths, so its destructor neither closes the descriptor nor
// deletes the temporary file now owned here.
File::File(File &&other) noexcept
    : fd_(std::exchange(other.fd_, -1))
    , error_(std::move(other.error_))
    , temporary_(std::exchange(other.temporary_, {}))
    , target_(std::exchange(other.target_, {}))
{}

File &File::operator=(File &&other) noexcept
{
    if (this != &other) {
        (void)Close();
        fd_ = std::exchange(other.fd_, -1);
        error_ = std::move(other.error_);
        temporary_ = std::exchange(other.temporary_, {});
        target_ = std::exchange(other.target_, {});
    }
    return *this;
}

File::~File()
{
    (void)Close();
}

bool File::ReadAtStart(std::span<std::uint8_t> into)
{
    if (const int injected = InjectedError(FileStep::Read))
        return Fail(injected);
    std::size_t done = 0;
    while (done < into.size()) {
        // A step may move fewer bytes than asked: if 4 of 10 arrive, the next asks for 6 at
        // position 4.
        const std::optional<std::size_t> got = ReadSomeAt(into.subspan(done), done);
        if (!got)
            return false;
        if (*got == 0) {
            error_ = "The file is shorter than it was";
            return false;
        }
        done += *got;
    }
    return true;
}

bool File::WriteAtStart(std::span<const std::uint8_t> bytes)
{
    if (const int injected = InjectedError(FileStep::Write))
        return Fail(injected);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::optional<std::size_t> put = WriteSomeAt(bytes.subspan(done), done);
        if (!put)
            return false;
        // No progress counts as an error, since retrying could loop forever.
        if (*put == 0)
            return Fail(EIO);
        done += *put;
    }
    return true;
}

bool File::Close()
{
    if (fd_ < 0)
        return true;
    const int fd = std::exchange(fd_, -1);
    // An injected error is reported only after the descriptor is really released, and a real close
    // error takes precedence.
    const int injected = InjectedError(FileStep::Close);
    const int closeError = CloseDescriptor(fd);
    if (!temporary_.empty()) {
        RemoveFile(temporary_);
        temporary_.clear();
        target_.clear();
    }
    if (closeError != 0)
        return Fail(closeError);
    if (injected != 0)
        return Fail(injected);
    return true;
}

bool File::Commit()
{
    if (temporary_.empty())
        return Close();
    const std::filesystem::path temporary = std::exchange(temporary_, {});
    const std::filesystem::path target = std::exchange(target_, {});
    // Close() no longer knows the temporary file, so a failure must remove it here.
    if (!Close()) {
        RemoveFile(temporary);
        return false;
    }
    return MoveToName(temporary, target);
}

} // namespace kolvane
