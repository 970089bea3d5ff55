#pragma once

#include "constants.h"

#include <QString>
#include <QWidget>

#include <vector>

namespace kolvane {

// A box with a fill colour, an optional thin border, and lines of text printed at a vertical
// position in pixels, which stay until the box is cleared. A click on it, or Space while it has
// the focus, is a Click; the focus shows as a dotted frame just inside its edge.
class PictureBox : public QWidget
{
    Q_OBJECT

public:
    explicit PictureBox(QWidget *parent, bool border = false);

    [[nodiscard]] Colour BackColor() const { return back_; }
    void SetBackColor(Colour colour);
    [[nodiscard]] Colour ForeColor() const { return fore_; }
    void SetForeColor(Colour colour) { fore_ = colour; }

    // Paints the box in its fill colour and moves the drawing position to the top left.
    void Cls();
    void SetCurrentY(int y) { currentY_ = y; }
    // Prints `text` at the drawing position, from the left edge, and moves down one line.
    void Print(const QString &text);

    struct Line
    {
        int y = 0;
        QString text;
    };
    [[nodiscard]] const std::vector<Line> &Lines() const { return lines_; }

    // A box that stands for a choice, as a swatch does, is a button to assistive technology,
    // whose press action clicks it.
    void SetPressable(bool pressable) { pressable_ = pressable; }
    [[nodiscard]] bool IsPressable() const { return pressable_; }
    void Press() { emit Click(); }

signals:
    void Click();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool border_ = false;
    Colour back_ = COLOUR_BLACK;
    Colour fore_ = COLOUR_WHITE;
    int currentY_ = 0;
    bool spaceDown_ = false;
    bool pressable_ = false;
    std::vector<Line> lines_;
};

} // namespace kolvane
