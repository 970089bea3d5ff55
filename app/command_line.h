#pragma once

#include <filesystem>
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
    std::optional<std::filesystem::path> file;
};

// Sets the program's name and version, which the command line and the desktop read; once for each
// application object.
void NameTheProgram();

// Reads the program's arguments, argv[0] first, as the bytes the shell passed. A file is kept as
// those bytes, never decoded into text, and made absolute from the current directory. Needs a
// QCoreApplication, for the program's name and version.
[[nodiscard]] CommandLine ParseCommandLine(const std::vector<std::string> &arguments);

} // namespace kolvane
