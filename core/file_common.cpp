// What File does the same on every system: the test seam of its steps, and moving and closing
// it; the system calls themselves are in file.cpp (POSIX) and file_windows.cpp.
#include "file.h"
#include "file_step.h"

#include <utility>

namespace kolvane {

namespace {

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

} // namespace kolvane
