#pragma once

#include "design_placement.h"

#include <QObject>
#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

namespace kolvane {

// Places a window's controls by the pixel design they were drawn at, for whatever font the
// desktop has, by the rules of PlaceByDesign. The window describes its controls once; the layout
// measures the texts of those that show the desktop's font, works out every place from them and
// sets the places and the client's size in one go, again whenever the client's font or style
// changes.
class PixelLayout : public QObject
{
public:
    using Fit = ControlFit;

    PixelLayout(QWidget &client, QSize designSize);

    void Add(QWidget *control, const QRect &design, Fit fit = Fit::Text);
    // Places every control and fixes the client's size.
    void Place();

    // The size `control` needs to show all of its text in its font, in its style.
    [[nodiscard]] static QSize TextSize(const QWidget &control);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &client_;
    QSize designSize_;
    std::vector<QWidget *> controls_;
    std::vector<DesignedControl> designed_; // one for each of controls_
    bool placing_ = false;
};

} // namespace kolvane
