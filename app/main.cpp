#include "accessibility.h"
#include "command_line.h"
#include "main/frm_main.h"
#include "program_directory.h"
#include "user_dialogs.h"
#ifdef _WIN32
#include "windows_arguments.h"
#endif

#include <QApplication>
#include <QScreen>

#include <csignal>
#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
#ifdef SIGXFSZ
    // A save that runs into a file-size limit is then a failed write, told to the user, rather
    // than the end of the program.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // The arguments are read before any window system is reached, so that --help and a usage
    // error work on a terminal with no display.
    const std::vector<std::string> arguments(argv, argv + argc);
    const kolvane::CommandLine commandLine = kolvane::ParseCommandLine(arguments);
    if (commandLine.exitStatus) {
        std::fputs(commandLine.out.c_str(), stdout);
        std::fputs(commandLine.err.c_str(), stderr);
        return *commandLine.exitStatus;
    }
    if (const auto message = kolvane::NoDisplayMessage(commandLine, [](const char *name) {
            const char *value = std::getenv(name);
            return value ? std::optional<std::string>(value) : std::nullopt;
        })) {
        std::fputs(message->c_str(), stderr);
        return 1;
    }

    // The application object takes its own options (-style, -platform, ...) from what comes
    // before a "--", and leaves the rest; what it leaves is read again for the file, as bytes.
    std::vector<char *> toolkitArgv(argv, argv + commandLine.toolkitArguments);
    toolkitArgv.push_back(nullptr);
    int toolkitArgc = static_cast<int>(commandLine.toolkitArguments);
    QApplication app(toolkitArgc, toolkitArgv.data());
    kolvane::NameTheProgram();
    kolvane::InstallAccessibleFactories();
    // The desktop entry's name: the Wayland app id, by which docks find the entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.kolvane.kolvane"));

    std::vector<std::string> left(toolkitArgv.data(), toolkitArgv.data() + toolkitArgc);
    left.insert(left.end(),
                arguments.begin() + static_cast<std::ptrdiff_t>(commandLine.toolkitArguments),
                arguments.end());
    kolvane::CommandLine leftOver = kolvane::ParseCommandLine(left);
    if (leftOver.exitStatus) {
        std::fputs(leftOver.err.c_str(), stderr);
        return *leftOver.exitStatus;
    }
#ifdef _WIN32
    // The bytes above are the system's code page; the file's name is taken from the wide command
    // line instead, so that any name opens.
    if (leftOver.file)
        leftOver.file = kolvane::WideFileArgument(*leftOver.file, argc, argv);
#endif

    kolvane::QtUserDialogs dialogs;
    kolvane::frmMain window(dialogs, kolvane::ProgramDirectory());
    window.adjustSize();
    if (const QScreen *screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    if (leftOver.file) {
        // Said on standard error too, since nothing on screen names the file; the window shows
        // the refusal as File > Open would. A reason known before reading is told first.
        std::optional<std::string> refusal = kolvane::OpenRefusal(*leftOver.file, false);
        if (refusal)
            std::fputs(refusal->c_str(), stderr);
        window.OpenChosenFile(*leftOver.file);
        if (!window.Global().HasImage() && !refusal) {
            refusal = kolvane::OpenRefusal(*leftOver.file, true);
            std::fputs(refusal
                           .value_or("kolvane: cannot open '" + leftOver.file->string()
                                     + "': it could not be read\n")
                           .c_str(),
                       stderr);
        }
        std::fflush(stderr);
    }
    return QApplication::exec();
}
