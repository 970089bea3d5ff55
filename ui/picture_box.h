#pragma once

#include "constants.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>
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
        // The text's glyphs, placed, where the font allows: see AsciiGlyphs.
        std::optional<QGlyphRun> glyphs;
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
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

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

    bool border_ = false;
    Colour back_ = COLOUR_BLACK;
    Colour fore_ = COLOUR_WHITE;
    int currentY_ = 0;
    bool spaceDown_ = false;
    bool pressable_ = false;
    std::vector<Line> lines_;
    std::optional<std::optional<AsciiGlyphs>> ascii_; // outer: looked up yet for this font
};

} // namespace kolvane
