#include "windows_arguments.h"

#include <system_error>

#include <windows.h>

#include <shellapi.h>

namespace kolvane {

namespace {

std::filesystem::path Absolute(const std::filesystem::path &path)
{
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute;
}

} // namespace

std::vector<std::filesystem::path> WideArguments()
{
    std::vector<std::filesystem::path> arguments;
    int count = 0;
    wchar_t **words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (words == nullptr)
        return arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        arguments.emplace_back(words[i]);
    ::LocalFree(words);
    return arguments;
}

std::filesystem::path WideFileArgument(const std::filesystem::path &narrowFile, int argc,
                                       char *argv[])
{
    const std::vector<std::filesystem::path> wide = WideArguments();
    // argv and the wide list split the same command line alike; when they disagree in length
    // the places cannot be matched.
    if (static_cast<int>(wide.size()) != argc)
        return narrowFile;
    const std::filesystem::path wanted = Absolute(narrowFile);
    for (int i = argc - 1; i >= 1; --i) {
        try {
            if (Absolute(std::filesystem::path(argv[i])) == wanted) {
                const std::filesystem::path &file = wide[static_cast<std::size_t>(i)];
                return narrowFile.is_absolute() ? Absolute(file) : file;
            }
        } catch (const std::filesystem::filesystem_error &) {
            // A narrow spelling the C library cannot read is not the file's.
        }
    }
    return narrowFile;
}

} // namespace kolvane
