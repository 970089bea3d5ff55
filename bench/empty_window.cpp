// The start-up baseline: a program that shows an empty main window of Kolvane's size and waits,
// started and measured exactly as the real program is.
#include <QApplication>
#include <QMainWindow>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    auto *client = new QWidget;
    client->setFixedSize(609, 355);
    window.setCentralWidget(client);
    window.show();
    return QApplication::exec();
}
