#pragma once

#include "constants.h"

#include <QAbstractButton>

class QAccessibleInterface;

namespace kolvane {

// One colour of the palette as a button: it only paints its colour, and Qt's button gives it the
// press, the focus and Space. Checkable, to tell which colour is picked; a click always checks it,
// never unchecks it.
class SwatchButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit SwatchButton(QWidget *parent);

    [[nodiscard]] Colour BackColor() const { return back_; }
    void SetBackColor(Colour colour);

    [[nodiscard]] QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override { setChecked(true); }

private:
    Colour back_ = COLOUR_BLACK;
};

// A swatch to assistive technology: a check box, checked when it holds the pick, whose press
// picks it at once.
QAccessibleInterface *SwatchAccessibleFactory(const QString &className, QObject *object);

} // namespace kolvane
