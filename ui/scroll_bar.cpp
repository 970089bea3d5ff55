#include "scroll_bar.h"

#include "modality.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWheelEvent>

namespace kolvane {

namespace {

class ScrollBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit ScrollBarAccessible(VScrollBar *bar)
        : QAccessibleWidget(bar, QAccessible::ScrollBar)
    {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return QString::number(Bar()->value());
        return QAccessibleWidget::text(t);
    }

    // QAccessibleValueInterface
    QVariant currentValue() const override { return Bar()->value(); }
    void setCurrentValue(const QVariant &value) override
    {
        if (Bar()->isEnabled() && !IsBlockedByModal(*Bar()))
            Bar()->setValue(value.toInt());
    }
    QVariant maximumValue() const override { return Bar()->maximum(); }
    QVariant minimumValue() const override { return Bar()->minimum(); }
    QVariant minimumStepSize() const override { return Bar()->singleStep(); }

private:
    VScrollBar *Bar() const { return static_cast<VScrollBar *>(widget()); }
};

} // namespace

QAccessibleInterface *ScrollBarAccessibleFactory(const QString &, QObject *object)
{
    if (auto *bar = qobject_cast<VScrollBar *>(object))
        return new ScrollBarAccessible(bar);
    return nullptr;
}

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

void VScrollBar::paintEvent(QPaintEvent *event)
{
    QScrollBar::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = rect().adjusted(1, 1, -1, -1);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
}

void VScrollBar::wheelEvent(QWheelEvent *event)
{
    // Qt's own handling turns a notch into several lines, and a page with Shift or Ctrl; here a
    // notch is one page of the grid, so no page is ever skipped.
    constexpr int NOTCH = 120;
    const QPoint delta = event->angleDelta();
    int along = delta.y() != 0 ? delta.y() : delta.x();
    if (event->inverted())
        along = -along;
    // A turn the other way starts afresh rather than first paying back what is stored.
    if ((along < 0 && wheelRemainder_ > 0) || (along > 0 && wheelRemainder_ < 0))
        wheelRemainder_ = 0;
    wheelRemainder_ += along;
    const int notches = wheelRemainder_ / NOTCH;
    wheelRemainder_ -= notches * NOTCH;
    event->accept();
    if (notches == 0 || !isEnabled())
        return;
    const int before = value();
    setValue(value() - notches * singleStep());
    if (value() == before)
        wheelRemainder_ = 0; // at an end: turning on does not store up a move back
}

} // namespace kolvane
