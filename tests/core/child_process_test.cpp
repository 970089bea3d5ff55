// The child-process helper the tests lean on: when it cannot run the child or cannot learn how
// the child ended, the test fails with the reason instead of reading success.
#include "child_process.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kolvane {
namespace {

struct BrokenChildRow
{
    const char *name;
    std::function<bool()> breakIt; // makes fork() or waitpid() fail in this process
    const char *call;
    int error;
};

void PrintTo(const BrokenChildRow &row, std::ostream *os)
{
    *os << row.name;
}

class BrokenChild : public ::testing::TestWithParam<BrokenChildRow>
{};

// Each row runs in a process of its own, so the broken limit or signal never touches the test
// process. There InChild runs under a reporter that records the failures it adds; the process
// ends 0 only when InChild gave kNoChild and added one failure naming the call and its reason.
TEST_P(BrokenChild, FailsTheTestWithTheReason)
{
    const BrokenChildRow &row = GetParam();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0) << std::strerror(errno);
    if (pid == 0) {
        if (!row.breakIt())
            ::_exit(2);
        ::testing::TestPartResultArray failures;
        int result = 0;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                &failures);
            result = testing::InChild([] { return 0; });
        }
        if (result != testing::kNoChild)
            ::_exit(3);
        if (failures.size() != 1)
            ::_exit(4);
        const std::string message = failures.GetTestPartResult(0).message();
        const bool named = message.find(row.call) != std::string::npos
                           && message.find(std::strerror(row.error)) != std::string::npos;
        ::_exit(named ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid) << std::strerror(errno);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "2: could not break it, 3: InChild did not give kNoChild, 4: not one failure, "
           "5: the failure does not name the call and its reason";
}

INSTANTIATE_TEST_SUITE_P(
    Table, BrokenChild,
    ::testing::Values(
        // No process may be added: as an unprivileged user (root is exempt from the limit).
        BrokenChildRow{"forkFails",
                       [] {
                           if (::geteuid() == 0 && ::setuid(65534) != 0)
                               return false;
                           const rlimit none{0, 0};
                           return ::setrlimit(RLIMIT_NPROC, &none) == 0;
                       },
                       "fork()", EAGAIN},
        // Children that are reaped by the system leave nothing for waitpid() to collect.
        BrokenChildRow{"waitpidFails", [] { return std::signal(SIGCHLD, SIG_IGN) != SIG_ERR; },
                       "waitpid()", ECHILD}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace kolvane
