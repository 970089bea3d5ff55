#include "program_directory.h"

#include "qt_convert.h"

#include <QCoreApplication>

#include <system_error>

#ifdef _WIN32
#include <string>

#include <windows.h>
#endif

namespace kolvane {

std::filesystem::path ProgramDirectory()
{
#ifdef Q_OS_LINUX
    // The kernel's own link to the program file: the exact bytes of its path, links resolved.
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && program.is_absolute())
        return program.parent_path();
#elif defined(_WIN32)
    // The program file's own UTF-16 name, whatever the ANSI code page can spell. The buffer grows
    // until the whole name fits.
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length
            = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0)
            break;
        if (length < name.size()) {
            name.resize(length);
            return std::filesystem::path(name).parent_path();
        }
        if (name.size() >= 32768)
            break;
        name.resize(name.size() * 2);
    }
#endif
    return ToPath(QCoreApplication::applicationDirPath());
}

} // namespace kolvane
