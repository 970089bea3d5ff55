#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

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

// Runs `check` in a child process, as InChild does, and gives what it found wrong, in its own
// words; the empty text when it found nothing. A child that ended without saying gives how it
// ended.
inline std::string InChildCheck(const std::function<std::string()> &check,
                                bool unprivileged = false)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return std::string("no pipe to the child: ") + std::strerror(errno);
    const int status = InChild(
        [&] {
            ::close(channel[0]);
            const std::string said = check();
            for (std::size_t done = 0; done < said.size();) {
                const ssize_t put = ::write(channel[1], said.data() + done, said.size() - done);
                if (put <= 0)
                    break;
                done += static_cast<std::size_t>(put);
            }
            return said.empty() ? 0 : 1;
        },
        unprivileged);
    ::close(channel[1]);
    std::string said;
    char buffer[512];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    if (status == kNoChild)
        return "no child could be run";
    if (status == 0 || !said.empty())
        return said;
    if (status == 90)
        return "the child could not become an unprivileged user";
    if (status >= 100)
        return "the child was ended by signal " + std::to_string(status - 100);
    return "the child ended with status " + std::to_string(status);
}

} // namespace kolvane::testing
