#pragma once

#include <QObject>
#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

namespace kolvane {

// Places a window's controls by the pixel design they were drawn at, for whatever font the
// desktop has. Each control that shows the desktop's font grows to the size its text needs;
// whatever stands to its right (or below it) then moves over only as far as it must to keep clear
// of it, by its designed gap or 8 pixels, whichever is less, and so does the window's edge. Where
// the font's text fits the design, every figure stays exactly as designed. Controls of a fixed
// look (the grid, swatches, a scroll bar) keep their design size and move only when pushed.
//
// The window describes its controls once; the layout places them, sizes the client area and
// places them again whenever the client's font or style changes.
class PixelLayout : public QObject
{
public:
    enum class Fit {
        Fixed, // keeps its design size
        Text,  // grows to its text
    };

    PixelLayout(QWidget &client, QSize designSize);

    void Add(QWidget *control, const QRect &design, Fit fit = Fit::Text);
    // Places every control and fixes the client's size.
    void Place();

    // The size `control` needs to show all of its text in its font, in its style.
    [[nodiscard]] static QSize TextSize(const QWidget &control);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Item
    {
        QWidget *control;
        QRect design;
        Fit fit;
    };

    QWidget &client_;
    QSize designSize_;
    std::vector<Item> items_;
    bool placing_ = false;
};

} // namespace kolvane
