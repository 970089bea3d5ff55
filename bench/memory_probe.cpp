// Started fresh, as a user starts the program: the main window, then File > Open through the
// real file dialog, driven through its own widgets; "cancel" cancels it, "open" types the path
// of rom.nes in FOLDER and presses Enter. Prints the peak resident memory afterwards, in KiB.
//
// Usage: kolvane_bench_memory_probe cancel|open FOLDER
#include "main/frm_main.h"
#include "scroll_bar.h"
#include "user_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const std::string what = argv[1];
    const std::filesystem::path folder = argv[2];
    kolvane::QtUserDialogs dialogs;
    kolvane::frmMain window(dialogs, folder);
    window.show();
    QCoreApplication::processEvents();
    const QString rom = QString::fromStdString((folder / "rom.nes").string());
    bool driven = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        if (what == "cancel") {
            driven = true;
            return dialog->reject();
        }
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (name == nullptr)
            return dialog->reject();
        driven = true;
        name->setText(rom);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(name, &press);
        QCoreApplication::sendEvent(name, &release);
    });
    window.ui.mnuFileOpen->trigger();
    if (!driven) {
        std::fprintf(stderr, "the file dialog was not shown as expected\n");
        return 1;
    }
    if (what == "open" && !window.Global().HasImage()) {
        std::fprintf(stderr, "the image was not opened\n");
        return 1;
    }
    window.ui.vsFile->setValue(100);
    QCoreApplication::processEvents();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
    return 0;
}
