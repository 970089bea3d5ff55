// A plain Fusion scroll bar, 17 by 321 pixels, in a window of its own: as Kolvane's main window
// shows its bar with no file (disabled, no pages), or with a file of MAXIMUM + 1 pages at the
// first. What the real-window test holds the program's bar against.
//
// Usage: kolvane_scroll_bar_window [MAXIMUM]
#include <QApplication>
#include <QScrollBar>
#include <QStyleFactory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Scroll bar as Fusion draws it"));
    window.setFixedSize(17, 321);
    auto *bar = new QScrollBar(Qt::Vertical, &window);
    bar->setGeometry(0, 0, 17, 321);
    bar->setPageStep(10);
    bar->setRange(0, argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 0);
    bar->setEnabled(argc > 1);
    window.show();
    return QApplication::exec();
}
