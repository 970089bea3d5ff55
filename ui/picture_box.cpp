#include "picture_box.h"

#include "qt_convert.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace kolvane {

namespace {

class PictureBoxAccessible : public QAccessibleWidget
{
public:
    explicit PictureBoxAccessible(PictureBox *box)
        : QAccessibleWidget(box, box->IsPressable() ? QAccessible::Button : QAccessible::Graphic)
    {}
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (Box()->IsPressable())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString &action) override
    {
        if (action == pressAction() && Box()->IsPressable() && Box()->isEnabled())
            Box()->Press();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    PictureBox *Box() const { return static_cast<PictureBox *>(widget()); }
};

QAccessibleInterface *PictureBoxAccessibleFactory(const QString &, QObject *object)
{
    if (auto *box = qobject_cast<PictureBox *>(object))
        return new PictureBoxAccessible(box);
    return nullptr;
}

} // namespace

PictureBox::PictureBox(QWidget *parent, bool border)
    : QWidget(parent)
    , border_(border)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(PictureBoxAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
}

void PictureBox::SetBackColor(Colour colour)
{
    if (back_ == colour)
        return;
    back_ = colour;
    update();
}

void PictureBox::Cls()
{
    lines_.clear();
    currentY_ = 0;
    update();
}

void PictureBox::Print(const QString &text)
{
    lines_.push_back({currentY_, text});
    currentY_ += QFontMetrics(font()).height();
    update();
}

void PictureBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(back_));
    if (border_) {
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(1, 1, -1, -1);
        focus.backgroundColor = ToQColor(back_);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
    if (lines_.empty())
        return;
    painter.setPen(ToQColor(fore_));
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const int left = border_ ? 1 : 0;
    for (const Line &line : lines_)
        painter.drawText(left, line.y + metrics.ascent(), line.text);
}

void PictureBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        spaceDown_ = true;
        return;
    }
    QWidget::keyPressEvent(event);
}

void PictureBox::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && spaceDown_) {
        spaceDown_ = false;
        emit Click();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void PictureBox::focusInEvent(QFocusEvent *event)
{
    update();
    QWidget::focusInEvent(event);
}

void PictureBox::focusOutEvent(QFocusEvent *event)
{
    spaceDown_ = false;
    update();
    QWidget::focusOutEvent(event);
}

void PictureBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Click();
}

} // namespace kolvane
