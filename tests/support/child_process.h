#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

namespace kolvane::testing {

// What InChild gives when no child could be run or its end could not be read; the test has
// already been failed with the reason.
inline constexpr int kNoChild = -1;

// Runs `body` in a child process and gives its result (or 100 + the signal that ended it), for
// what must not touch the test process itself: a file-size limit, another user.
inline int InChild(const std::function<int()> &body, bool unprivileged = false)
{
    const pid_t pid = ::fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork() failed: " << std::strerror(errno);
        return kNoChild;
    }
    if (pid == 0) {
        // Root is not bound by file modes; the body then runs as nobody.
        if (unprivileged && ::geteuid() == 0 && ::setuid(65534) != 0)
            ::_exit(90);
        ::_exit(body());
    }
    int status = 0;
    pid_t waited = 0;
    do
        waited = ::waitpid(pid, &status, 0);
    while (waited < 0 && errno == EINTR);
    if (waited != pid) {
        ADD_FAILURE() << "waitpid() on child " << pid << " failed: " << std::strerror(errno);
        return kNoChild;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

} // namespace kolvane::testing
