#include "swatch_button.h"

#include "picture_box.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

namespace kolvane {

namespace {

// A checkable button, which is what a screen reader calls a check box: it says "checked" as the
// pick lands on it. Qt's own interface for one presses it only after a delay; a swatch's press
// (or toggle) picks the colour at once, as a click does.
class SwatchAccessible : public QAccessibleWidget
{
public:
    explicit SwatchAccessible(SwatchButton *swatch)
        : QAccessibleWidget(swatch, QAccessible::CheckBox)
    {}
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = Swatch()->isCheckable();
        state.checked = Swatch()->isChecked();
        state.pressed = Swatch()->isDown();
        return state;
    }
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (Swatch()->isEnabled())
            names = QStringList{pressAction(), toggleAction()} + names;
        return names;
    }
    void doAction(const QString &action) override
    {
        if (action == pressAction() || action == toggleAction()) {
            if (Swatch()->isEnabled())
                Swatch()->click();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

private:
    SwatchButton *Swatch() const { return static_cast<SwatchButton *>(widget()); }
};

} // namespace

QAccessibleInterface *SwatchAccessibleFactory(const QString &, QObject *object)
{
    if (auto *swatch = qobject_cast<SwatchButton *>(object))
        return new SwatchAccessible(swatch);
    return nullptr;
}

SwatchButton::SwatchButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCheckable(true);
}

void SwatchButton::SetBackColor(Colour colour)
{
    if (back_ == colour)
        return;
    back_ = colour;
    update();
}

void SwatchButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    PaintColourBox(painter, *this, back_, true);
    PaintFocusFrame(painter, *this);
}

} // namespace kolvane
