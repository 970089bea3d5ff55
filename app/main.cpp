#include "main/frm_main.h"
#include "program_directory.h"
#include "user_dialogs.h"

#include <QApplication>
#include <QScreen>

#include <csignal>

int main(int argc, char *argv[])
{
#ifdef SIGXFSZ
    // A save that runs into a file-size limit is then a failed write, told to the user, rather
    // than the end of the program.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kolvane"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));

    kolvane::QtUserDialogs dialogs;
    kolvane::frmMain window(dialogs, kolvane::ProgramDirectory());
    window.adjustSize();
    if (const QScreen *screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    return QApplication::exec();
}
