// The page redraw on a real X server: the main window's page change and the floor under it (one
// widget of the grid's size filled with one colour and flushed), step by step in turn, each step
// ending when the server has answered a round trip. Prints the medians of the steps, in
// nanoseconds, on one line.
#include "bench.h"
#include "shown_window.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

using kolvane::bench::Clock;

class Floor : public QWidget
{
public:
    Floor() { setAttribute(Qt::WA_OpaquePaintEvent); }
    void Next()
    {
        colour_ ^= 0xFFFFFF;
        update();
        QCoreApplication::processEvents();
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QRgb(colour_)); }

private:
    QRgb colour_ = 0;
};

// Waits until the X server has done everything asked of it so far: a step ends when the pixels
// are on the server, not when the request is queued.
void SyncWithServer()
{
    if (auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_connection_t *connection = x11->connection();
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (qApp->nativeInterface<QNativeInterface::QX11Application>() == nullptr) {
        std::fprintf(stderr, "not on X11\n");
        return 1;
    }
    kolvane::bench::ShownWindow shown;
    Floor floor;
    floor.resize(512, 320);
    floor.show();
    QCoreApplication::processEvents();
    SyncWithServer();
    constexpr int WARM_UP = 40;
    constexpr int STEPS = 600;
    std::vector<double> pages;
    std::vector<double> floors;
    const auto time = [](const std::function<void()> &step) {
        const auto began = Clock::now();
        step();
        SyncWithServer();
        return std::chrono::duration<double, std::nano>(Clock::now() - began).count();
    };
    for (int i = -WARM_UP; i < STEPS; ++i) {
        const double page = time([&] { shown.NextPage(); });
        const double fill = time([&] { floor.Next(); });
        if (i >= 0) {
            pages.push_back(page);
            floors.push_back(fill);
        }
    }
    std::printf("%.0f %.0f\n", kolvane::bench::Median(pages), kolvane::bench::Median(floors));
    return 0;
}
