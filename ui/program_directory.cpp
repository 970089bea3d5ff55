#include "program_directory.h"

#include "qt_convert.h"

#include <QCoreApplication>

#include <system_error>

namespace kolvane {

std::filesystem::path ProgramDirectory()
{
#ifdef Q_OS_LINUX
    // The kernel's own link to the program file: the exact bytes of its path, links resolved.
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && program.is_absolute())
        return program.parent_path();
#endif
    return ToPath(QCoreApplication::applicationDirPath());
}

} // namespace kolvane
