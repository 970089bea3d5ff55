#pragma once

#include <QScrollBar>

namespace kolvane {

// A vertical scroll bar with two events: Change, whenever the value changes (an arrow, the track,
// the thumb released after a drag, or code setting it), raised before the setter returns and only
// when the value differs; and Scroll, for each move of the thumb while it is dragged.
class VScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    explicit VScrollBar(QWidget *parent);

signals:
    void Change();
    void Scroll();

protected:
    // The style draws no focus on a scroll bar; this draws a dotted frame inside its edge.
    void paintEvent(QPaintEvent *event) override;

private:
    int valueAtPress_ = 0;
};

} // namespace kolvane
