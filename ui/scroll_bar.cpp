#include "scroll_bar.h"

namespace kolvane {

VScrollBar::VScrollBar(QWidget *parent)
    : QScrollBar(Qt::Vertical, parent)
{
    setTracking(true);
    connect(this, &QScrollBar::valueChanged, this, [this] {
        if (isSliderDown())
            emit Scroll();
        else
            emit Change();
    });
    connect(this, &QScrollBar::sliderPressed, this, [this] { valueAtPress_ = value(); });
    connect(this, &QScrollBar::sliderReleased, this, [this] {
        if (value() != valueAtPress_)
            emit Change();
    });
}

} // namespace kolvane
