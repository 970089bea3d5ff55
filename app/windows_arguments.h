#pragma once

#include <filesystem>
#include <vector>

namespace kolvane {

// The program's arguments, the program first, as Windows holds them: in UTF-16, so a name the
// ANSI code page cannot spell (ポケモン.nes) arrives whole, where argv would carry question marks.
[[nodiscard]] std::vector<std::filesystem::path> WideArguments();

// The file argument that `narrowFile` was read from, read again from the wide command line:
// the argument whose narrow spelling names the same file as `narrowFile`. Absolute when
// `narrowFile` is, else as it was given; `narrowFile` itself when no argument matches.
[[nodiscard]] std::filesystem::path WideFileArgument(const std::filesystem::path &narrowFile,
                                                     int argc, char *argv[]);

} // namespace kolvane
