#pragma once

#include <functional>

#include <sys/wait.h>
#include <unistd.h>

namespace kolvane::testing {

// Runs `body` in a child process and gives its result (or 100 + the signal that ended it), for
// what must not touch the test process itself: a file-size limit, another user.
inline int InChild(const std::function<int()> &body, bool unprivileged = false)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Root is not bound by file modes; the body then runs as nobody.
        if (unprivileged && ::geteuid() == 0 && ::setuid(65534) != 0)
            ::_exit(90);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

} // namespace kolvane::testing
