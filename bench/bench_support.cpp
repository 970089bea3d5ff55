/*
 * Gives the benchmarks repeatable data and the means to run other programs on Linux. The noise
 * fills the image files, which live in a temporary folder for the length of the run. A core list
 * and a trimmed environment have the form that Spawn takes, while shell commands that print
 * figures are read through a pipe.
 */
#include "bench.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>

extern char **environ;

namespace kolvane::bench {

std::vector<std::uint8_t> NoisyImage(std::uint8_t excluded)
{
    std::vector<std::uint8_t> bytes(IMAGE_SIZE);
    // A fixed seed gives the same bytes in each run. It must not be zero, since the xorshift step
    // below would then yield zero for ever.
    std::uint32_t seed = 2463534242u;
    for (auto &b : bytes) {
        seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
        b = static_cast<std::uint8_t>(seed);
        // Flipping the lowest bit always gives a different value: an excluded 0 becomes 1.
        if (b == excluded)
            b ^= 1;
    }
    return bytes;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // An even count gives the upper of the two middle values: 1, 2, 3, 4 gives 3.
    return values.empty() ? 0 : values[values.size() / 2];
}

const Files &TheFiles()
{
    // Constructed before `files`, which needs the folder; its destructor removes the folder at
    // exit.
    static const QTemporaryDir dir;
    static const Files files = [] {
        const std::filesystem::path folder(dir.path().toStdString());
        Files made{folder, folder / "rom.nes", folder / "plain.bin"};
        const auto bytes = NoisyImage(0);
        for (const auto &path : {made.rom, made.plain}) {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char *>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        }
        std::filesystem::copy_file(KOLVANE_DEFAULT_PALETTE, folder / "nes.pal");
        return made;
    }();
    return files;
}

std::vector<int> LastCores(int count)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    std::vector<int> cores;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        for (int core = CPU_SETSIZE - 1; core >= 0; --core) {
            if (CPU_ISSET(core, &allowed))
                cores.push_back(core);
        }
    }
    // Keeps back() below valid when no core could be read.
    if (cores.empty())
        cores.push_back(0);
    // With cores 0 to 3 allowed, a count of 2 gives 3, 2 and a count of 6 gives 3, 2, 1, 0, 0, 0.
    while (cores.size() < static_cast<std::size_t>(count))
        cores.push_back(cores.back());
    cores.resize(static_cast<std::size_t>(count));
    return cores;
}

pid_t Spawn(const std::string &program, const std::vector<std::string> &arguments,
            const std::vector<std::string> &environment, const std::vector<int> &cores,
            int stderrFd)
{
    // execve wants writable char pointers, so the strings are copied, and the copies must not
    // change once their pointers are taken.
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environment;
    std::vector<char *> envp;
    for (auto &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    for (int core : cores)
        CPU_SET(core, &chosen);
    // The child's duplicates made by dup2 do not inherit close-on-exec, so they survive execve
    // while this descriptor does not.
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (quiet < 0)
        return -1;

    // As posix_spawn starts a program (the child borrows this process's memory until it runs
    // the program), and the child ends with this process whatever happens to it.
    const pid_t pid = ::vfork();
    // A program that cannot be run still gives a process id; the failure shows as exit status 127.
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (!cores.empty())
            ::sched_setaffinity(0, sizeof chosen, &chosen);
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(stderrFd >= 0 ? stderrFd : quiet, STDERR_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(quiet);
    return pid;
}

std::vector<std::string> EnvironmentWithout(const std::vector<std::string> &names)
{
    std::vector<std::string> env;
    for (char **e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        const bool dropped = std::any_of(names.begin(), names.end(), [&](const std::string &n) {
            // The "=" keeps a name from also dropping longer ones that begin with it.
            return entry.starts_with(n + "=");
        });
        if (!dropped)
            env.emplace_back(entry);
    }
    return env;
}

std::vector<double> NumbersPrintedBy(const std::string &command, int count)
{
    std::FILE *pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {};
    std::vector<double> numbers;
    double value = 0;
    while (static_cast<int>(numbers.size()) < count && std::fscanf(pipe, "%lf", &value) == 1)
        numbers.push_back(value);
    // pclose comes first so that it runs on either outcome, closing the pipe and waiting for the
    // command.
    if (::pclose(pipe) != 0 || static_cast<int>(numbers.size()) != count)
        return {};
    return numbers;
}

} // namespace kolvane::bench
