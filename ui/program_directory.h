#pragma once

#include <filesystem>

namespace kolvane {

// The folder that holds the running program, as the file system names it: taken as bytes and
// never decoded into text, so a folder whose name is not valid UTF-8 is found all the same. Links
// to the program are followed, so a link on the path finds the folder of the real file.
[[nodiscard]] std::filesystem::path ProgramDirectory();

} // namespace kolvane
