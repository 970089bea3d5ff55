// Writes the bytes of ProgramDirectory(), exactly and nothing else, into the file named by its
// one argument, for a test that starts a copy of it from a folder of its choosing.

#include "program_directory.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    QCoreApplication app(argc, argv);
    const std::string folder = kolvane::ProgramDirectory().native();
    const int fd = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return 3;
    const bool written
        = ::write(fd, folder.data(), folder.size()) == static_cast<ssize_t>(folder.size());
    return ::close(fd) == 0 && written ? 0 : 4;
}
