#pragma once

#include "constants.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QString>
#include <QWidget>

class QAccessibleInterface;

#include <array>
#include <optional>
#include <vector>

class QPainter;

namespace kolvane {

// A control that shows a colour paints it over its whole area, with a thin border line at its
// edge if it has one. The focus never tints the colour: it shows as a frame of two lines over the
// control's outer 2 pixels, black outside and white inside, so it stands out against any colour,
// and every pixel inside the frame keeps the fill. Each line is a whole rectangle of its own, so
// no pen width or antialiasing spreads it at a fractional scale, and the style draws nothing.
void PaintColourBox(QPainter &painter, const QWidget &control, Colour fill, bool border);
// Draws the focus frame, if `control` has the focus; painted last, over whatever it holds.
void PaintFocusFrame(QPainter &painter, const QWidget &control);

// A box with a fill colour, an optional thin border, and lines of text printed at a vertical
// position in pixels, which stay until the box is cleared. A click on it is a Click.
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
        // The text's glyphs, placed, where the font allows: see AsciiGlyphs.
        std::optional<QGlyphRun> glyphs;
    };
    [[nodiscard]] const std::vector<Line> &Lines() const { return lines_; }

signals:
    void Click();

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // In a font of fixed pitch, printable ASCII needs no shaping: each character is one glyph
    // and its advance. Looked up once per font, they let a printed line be drawn as a glyph run,
    // the same glyphs at the same places as drawing the text, without shaping it on every page.
    struct AsciiGlyphs
    {
        QRawFont font;
        std::array<quint32, 95> index{}; // 0: not in the font
        std::array<qreal, 95> advance{};
    };
    [[nodiscard]] std::optional<QGlyphRun> GlyphsOf(const QString &text);
    void PrintLines(QPainter &painter) const;

    bool border_ = false;
    Colour back_ = COLOUR_BLACK;
    Colour fore_ = COLOUR_WHITE;
    int currentY_ = 0;
    std::vector<Line> lines_;
    std::optional<std::optional<AsciiGlyphs>> ascii_; // outer: looked up yet for this font
};

// A picture box to assistive technology: a graphic.
QAccessibleInterface *PictureBoxAccessibleFactory(const QString &className, QObject *object);

} // namespace kolvane
