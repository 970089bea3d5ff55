#pragma once

#include <QScrollBar>

class QAccessibleInterface;

namespace kolvane {

// A vertical scroll bar with two events: Change, whenever the value changes (an arrow, the track,
// the thumb released after a drag, or code setting it), raised before the setter returns and only
// when the value differs; and Scroll, for each move of the thumb while it is dragged. One notch of
// the wheel (120 units of angle) moves it one single step, whatever the modifiers; smaller deltas
// of smooth-scrolling devices add up to it.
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
    void wheelEvent(QWheelEvent *event) override;

private:
    int valueAtPress_ = 0;
    int wheelRemainder_ = 0; // of a notch, in angle units: up is positive
};

// The scroll bar to assistive technology: its value, which can be set as the thumb sets it,
// except while a modal window blocks the scroll bar's own.
QAccessibleInterface *ScrollBarAccessibleFactory(const QString &className, QObject *object);

} // namespace kolvane
