#include "command_line.h"
#include "main/frm_main.h"
#include "program_directory.h"
#include "user_dialogs.h"
#ifdef _WIN32
#include "windows_arguments.h"
#endif

#include <QApplication>
#include <QCoreApplication>
#include <QScreen>

#include <csignal>
#include <cstdio>

int main(int argc, char *argv[])
{
#ifdef SIGXFSZ
    // A save that runs into a file-size limit is then a failed write, told to the user, rather
    // than the end of the program.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // The arguments are read before any window system is reached, so that --help and a usage
    // error work on a terminal with no display.
    kolvane::CommandLine commandLine;
    {
        QCoreApplication reader(argc, argv);
        kolvane::NameTheProgram();
        commandLine = kolvane::ParseCommandLine(std::vector<std::string>(argv, argv + argc));
#ifdef _WIN32
        if (commandLine.file)
            commandLine.file = kolvane::WideFileArgument(*commandLine.file, argc, argv);
#endif
    }
    if (commandLine.exitStatus) {
        std::fputs(commandLine.out.c_str(), stdout);
        std::fputs(commandLine.err.c_str(), stderr);
        return *commandLine.exitStatus;
    }

    QApplication app(argc, argv);
    kolvane::NameTheProgram();
    // The desktop entry's name: the Wayland app id, by which docks find the entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.kolvane.kolvane"));

    kolvane::QtUserDialogs dialogs;
    kolvane::frmMain window(dialogs, kolvane::ProgramDirectory());
    window.adjustSize();
    if (const QScreen *screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    if (commandLine.file)
        window.OpenChosenFile(*commandLine.file);
    return QApplication::exec();
}
