#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kolvane::testing {

// Runs a helper program to its end and gives its exit status, or -1 when it could not start, or
// 100 + the signal that ended it. It dies with the test process, and one that outlives `limit`
// is killed, so no run leaves it behind.
inline int RunProgram(const std::string &program, const std::vector<std::string> &args,
                      const std::vector<std::pair<std::string, std::string>> &env = {},
                      const char *argv0 = nullptr,
                      std::chrono::seconds limit = std::chrono::seconds(60))
{
    std::vector<std::string> words{argv0 != nullptr ? argv0 : program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        for (const auto &[name, value] : env)
            ::setenv(name.c_str(), value.c_str(), 1);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (pid_t done = 0; done != pid;) {
        done = ::waitpid(pid, &status, WNOHANG);
        if (done < 0 && errno != EINTR)
            return -1;
        if (done == 0 && std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            done = ::waitpid(pid, &status, 0);
        } else if (done == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

} // namespace kolvane::testing
