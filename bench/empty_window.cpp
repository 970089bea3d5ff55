// The start-up baseline: a program that shows an empty main window of Kolvane's size and waits,
// started and measured exactly as the real program is. With --with-text the window also shows
// one line in the desktop's font and one in the program's Courier, which is what any window
// with Kolvane's text first pays for: the font configuration, the font database and two faces.
#include "fonts.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>
#include <QWidget>

#include <cstring>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    auto *client = new QWidget;
    client->setFixedSize(609, 355);
    window.setCentralWidget(client);
    if (argc > 1 && std::strcmp(argv[1], "--with-text") == 0) {
        auto *layout = new QVBoxLayout(client);
        layout->addWidget(new QLabel(QStringLiteral("Save")));
        auto *courier = new QLabel(QStringLiteral("Double-click a color to edit"));
        courier->setFont(kolvane::CourierBold(9));
        layout->addWidget(courier);
    }
    window.show();
    return QApplication::exec();
}
