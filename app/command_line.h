#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kolvane {

// What the command line asks for: either to end at once (help, version or a usage error, with
// what to print and the exit status), or to start, with at most one file to open.
struct CommandLine
{
    std::optional<int> exitStatus;
    std::string out; // for standard output
    std::string err; // for standard error
    // Exactly the bytes the shell passed, relative names left relative: a working folder deeper
    // than the system's path limit still opens a name given relative to it.
    std::optional<std::filesystem::path> file;
    // How many arguments, argv[0] first, come before a "--": the only ones the window system's
    // own option reader may see, so that a file named like one of its options stays a file.
    std::size_t toolkitArguments = 0;
    // A window system was named by an option (-platform or -display).
    bool windowSystemNamed = false;
};

// Sets the program's name and version, which the desktop reads.
void NameTheProgram();

// Reads the program's arguments, argv[0] first, as the bytes the shell passed, without any
// application object, so that --help and a usage error work with no display. The options every
// Qt program takes (-style Fusion, -platform xcb, -reverse, ...) are let through for the
// application object to take; everything up to "--" may be an option, everything after it is a
// file.
[[nodiscard]] CommandLine ParseCommandLine(const std::vector<std::string> &arguments);

// The line to print before ending with status 1 when no window system can be reached: none of
// DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM is set (as over ssh) and no option names one.
// Nothing where a window can be shown. `environment` reads a variable, nothing when unset.
using Environment = std::function<std::optional<std::string>(const char *name)>;
[[nodiscard]] std::optional<std::string> NoDisplayMessage(const CommandLine &commandLine,
                                                          const Environment &environment);

// The line to print when a file named on the command line will not open: its name as given and
// the system's reason, or that it is too large; nothing when it can be opened and fits. With
// `read`, the file is also read whole, for a reason that only the read gives.
[[nodiscard]] std::optional<std::string> OpenRefusal(const std::filesystem::path &file, bool read);

} // namespace kolvane
