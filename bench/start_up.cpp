// Start-up: from the start of a program (its spawn) to its first complete frame. On an X server
// of the benchmark's own, as users start it, the frame is seen by a client of that server
// connected before the start, through the damage drawn into the program's window; offscreen,
// Qt's painting log tells when the window was first flushed whole. The programs are started
// turn about, the order turning each round, and each ratio is the median of the ratios of the
// rounds, so that a busy moment of the machine falls on a figure and its baseline alike.
#include "bench.h"
#include "frame_watcher.h"
#include "own_x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

namespace kolvane::bench {

namespace {

struct Program
{
    std::string row;
    std::string path;
    std::vector<std::string> arguments;
};

// Rounds of starts first made and not counted, so that every program starts from warm caches.
constexpr int WARM_UP_ROUNDS = 3;

// Ends a started program, whatever happened meanwhile.
struct Started
{
    pid_t pid = -1;
    ~Started() { End(); }
    void End()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
};

// Every program's time of each round, in nanoseconds; empty where a start failed.
using Rounds = std::vector<std::vector<double>>;

Rounds Interleaved(const std::vector<Program> &programs, int rounds,
                   const std::function<std::optional<double>(const Program &)> &start)
{
    Rounds times(programs.size());
    for (int round = -WARM_UP_ROUNDS; round < rounds; ++round) {
        for (std::size_t k = 0; k < programs.size(); ++k) {
            const std::size_t which
                = (k + static_cast<std::size_t>(round + WARM_UP_ROUNDS)) % programs.size();
            const std::optional<double> took = start(programs[which]);
            if (!took) {
                std::fprintf(stderr, "%s: no first frame\n", programs[which].row.c_str());
                return {};
            }
            if (round >= 0)
                times[which].push_back(*took);
        }
    }
    return times;
}

double PairedRatio(const std::vector<double> &figure, const std::vector<double> &baseline)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < figure.size() && i < baseline.size(); ++i)
        ratios.push_back(figure[i] / baseline[i]);
    return Median(ratios);
}

std::optional<double> StartOnX11(const Program &program, FrameWatcher &watcher,
                                 const std::vector<std::string> &environment,
                                 const std::vector<int> &cores)
{
    const auto began = Clock::now();
    Started started{Spawn(program.path, program.arguments, environment, cores)};
    if (started.pid < 0)
        return std::nullopt;
    const auto frame = watcher.NextFrame(began + std::chrono::seconds(20));
    started.End();
    // The next start begins once the server has taken this program's windows down.
    if (!watcher.AllGone(Clock::now() + std::chrono::seconds(10)) || !frame)
        return std::nullopt;
    return std::chrono::duration<double, std::nano>(*frame - began).count();
}

// Reads the program's error output, where Qt's painting log goes, until the first flush of a
// whole window.
std::optional<double> FirstFlushOffscreen(const Program &program,
                                          const std::vector<std::string> &environment,
                                          const std::vector<int> &cores)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    const auto began = Clock::now();
    Started started{Spawn(program.path, program.arguments, environment, cores, fds[1])};
    ::close(fds[1]);
    const auto deadline = began + std::chrono::seconds(20);
    std::optional<double> took;
    std::string log;
    while (started.pid > 0 && !took) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd readable{fds[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count()) + 1) != 1)
            break;
        char chunk[4096];
        const ssize_t got = ::read(fds[0], chunk, sizeof chunk);
        if (got <= 0)
            break;
        log.append(chunk, static_cast<std::size_t>(got));
        if (log.find("Flushing QRegion") != std::string::npos)
            took = std::chrono::duration<double, std::nano>(Clock::now() - began).count();
        // Only the tail may still hold the start of the line looked for.
        if (log.size() > 8192)
            log.erase(0, log.size() - 64);
    }
    started.End();
    ::close(fds[0]);
    return took;
}

// The real program, the empty window, the same window with a line in each of the program's two
// faces (what any window with Kolvane's text first pays for), and on X the raw window under all.
std::vector<Program> Programs(const std::string &prefix, bool withFloor)
{
    std::vector<Program> programs{
        {prefix, KOLVANE_PROGRAM, {}},
        {prefix + "/EmptyWindow", KOLVANE_EMPTY_WINDOW, {}},
        {prefix + "/TextWindow", KOLVANE_EMPTY_WINDOW, {"--with-text"}},
    };
    if (withFloor)
        programs.push_back({prefix + "/RawXWindow", KOLVANE_FLOOR_WINDOW, {}});
    return programs;
}

// Each program's median; the program's paired ratios against the empty and the text window,
// the text window's against the empty one, and on X the empty window's against the floor.
void Add(Results &results, const std::vector<Program> &programs, const Rounds &times)
{
    if (times.empty())
        return;
    for (std::size_t k = 0; k < programs.size(); ++k)
        results.nanoseconds[programs[k].row] = Median(times[k]);
    const std::string &prefix = programs[0].row;
    results.pairedRatios[prefix] = PairedRatio(times[0], times[1]);
    results.nanoseconds[prefix + "/AgainstTextWindow"] = results.nanoseconds[prefix];
    results.pairedRatios[prefix + "/AgainstTextWindow"] = PairedRatio(times[0], times[2]);
    results.nanoseconds[prefix + "/TextWindowAgainstEmpty"]
        = results.nanoseconds[prefix + "/TextWindow"];
    results.pairedRatios[prefix + "/TextWindowAgainstEmpty"] = PairedRatio(times[2], times[1]);
    if (programs.size() > 3)
        results.pairedRatios[prefix + "/EmptyWindow"] = PairedRatio(times[1], times[3]);
}

// Keeps the calling thread on one core while it lives.
class PinnedThread
{
public:
    explicit PinnedThread(int core)
    {
        pinned_ = ::sched_getaffinity(0, sizeof before_, &before_) == 0;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(core, &one);
        pinned_ = pinned_ && ::sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~PinnedThread()
    {
        if (pinned_)
            ::sched_setaffinity(0, sizeof before_, &before_);
    }
    PinnedThread(const PinnedThread &) = delete;
    PinnedThread &operator=(const PinnedThread &) = delete;

private:
    cpu_set_t before_{};
    bool pinned_ = false;
};

} // namespace

void MeasureStartUp(Results &results, const Wanted &wanted)
{
    const std::vector<std::string> qtVariables{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                                               "QT_LOGGING_RULES", "QT_DEBUG_PLUGINS"};
    // The server, the programs and this watcher each on a core of their own: where the
    // scheduler puts them otherwise moves the figures more than the work does.
    const std::vector<int> cores = LastCores(3);
    const std::vector<int> programCores{cores[1]};
    if (wanted("StartUpOnX11")) {
        const OwnXServer server(cores[0]);
        FrameWatcher watcher(server.Display());
        if (!server.Display().empty() && watcher.Ready()) {
            auto environment = EnvironmentWithout(qtVariables);
            environment.push_back("DISPLAY=" + server.Display());
            environment.push_back("QT_QPA_PLATFORM=xcb");
            const auto programs = Programs("StartUpOnX11", true);
            const PinnedThread watching(cores[2]);
            const Rounds times = Interleaved(programs, 60, [&](const Program &program) {
                return StartOnX11(program, watcher, environment, programCores);
            });
            Add(results, programs, times);
        } else {
            std::fprintf(stderr, "StartUpOnX11: no X server of its own could be started\n");
        }
    }
    if (wanted("StartUpOffscreen")) {
        auto environment = EnvironmentWithout(qtVariables);
        environment.push_back("QT_QPA_PLATFORM=offscreen");
        environment.push_back("QT_LOGGING_RULES=qt.widgets.painting=true");
        const auto programs = Programs("StartUpOffscreen", false);
        const Rounds times = Interleaved(programs, 17, [&](const Program &program) {
            return FirstFlushOffscreen(program, environment, programCores);
        });
        Add(results, programs, times);
    }
}

} // namespace kolvane::bench
