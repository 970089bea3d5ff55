/*
 * Paints flat colour boxes with optional borders, focus frames and printed text, and describes the
 * box to assistive technology. Printing only records a line with its position and, where possible,
 * a ready glyph run; the paint event later draws the fill and border, then the recorded lines,
 * then the focus frame, so each layer covers the one before. The glyph table behind those runs is
 * built on first need and dropped when the font changes, which also rebuilds the runs of lines
 * already recorded.
 */
#include "picture_box.h"

#include "qt_convert.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace kolvane {

namespace {

// A box shows a picture to assistive technology.
class PictureBoxAccessible : public QAccessibleWidget
{
public:
    explicit PictureBoxAccessible(PictureBox *box)
        : QAccessibleWidget(box, QAccessible::Graphic)
    {}
};

// The four sides of the ring `inset` pixels inside `r`, one pixel wide.
void FillRing(QPainter &painter, const QRect &r, int inset, const QColor &colour)
{
    const QRect ring = r.adjusted(inset, inset, -inset, -inset);
    // Nothing is left to draw once the inset uses up the box: a 2 x 2 box at inset 1 gives a ring
    // of width 0.
    if (ring.width() <= 0 || ring.height() <= 0)
        return;
    painter.fillRect(QRect(ring.left(), ring.top(), ring.width(), 1), colour);
    painter.fillRect(QRect(ring.left(), ring.bottom(), ring.width(), 1), colour);
    painter.fillRect(QRect(ring.left(), ring.top(), 1, ring.height()), colour);
    painter.fillRect(QRect(ring.right(), ring.top(), 1, ring.height()), colour);
}

} // namespace

QAccessibleInterface *PictureBoxAccessibleFactory(const QString &, QObject *object)
{
    if (auto *box = qobject_cast<PictureBox *>(object))
        return new PictureBoxAccessible(box);
    // Null tells Qt that this factory does not handle the object, so it goes on to the others.
    return nullptr;
}

void PaintColourBox(QPainter &painter, const QWidget &control, Colour fill, bool border)
{
    painter.fillRect(control.rect(), ToQColor(fill));
    if (border)
        FillRing(painter, control.rect(), 0, control.palette().color(QPalette::Dark));
}

void PaintFocusFrame(QPainter &painter, const QWidget &control)
{
    if (!control.hasFocus())
        return;
    // On a 16 x 16 control the black ring runs along the edge and the white one bounds the 14 x 14
    // area inside it. The black ring replaces any border drawn there.
    FillRing(painter, control.rect(), 0, Qt::black);
    FillRing(painter, control.rect(), 1, Qt::white);
}

PictureBox::PictureBox(QWidget *parent, bool border)
    : QWidget(parent)
    , border_(border)
{
    // Qt no longer erases the background before painting, so the paint event must cover every
    // pixel, which the full fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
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
    lines_.push_back({currentY_, text, GlyphsOf(text)});
    // The position moves by the font's height: at a height of 15, lines printed after a clear
    // start at 0, 15 and 30.
    currentY_ += QFontMetrics(font()).height();
    update();
}

std::optional<QGlyphRun> PictureBox::GlyphsOf(const QString &text)
{
    constexpr char16_t FIRST = u' ';
    constexpr char16_t LAST = u'~';
    if (!ascii_) {
        // Marks the lookup as done while the inner value stays empty, so a font that fails the
        // tests below is not examined again for each line.
        ascii_.emplace();
        const QFont &f = font();
        // Spacing, case and lines are the font's, not its raw glyphs'; those take the text path.
        const bool plain
            = f.letterSpacing() == 0 && f.wordSpacing() == 0
              && f.capitalization() == QFont::MixedCase
              && (f.stretch() == QFont::AnyStretch || f.stretch() == QFont::Unstretched)
              && !f.underline() && !f.overline() && !f.strikeOut();
        const QRawFont raw = plain ? QRawFont::fromFont(f) : QRawFont();
        if (raw.isValid() && QFontInfo(f).fixedPitch()) {
            QString all;
            for (char16_t c = FIRST; c <= LAST; ++c)
                all.append(QChar(c));
            const QList<quint32> indexes = raw.glyphIndexesForString(all);
            const QList<QPointF> advances = raw.advancesForGlyphIndexes(indexes);
            // A failed lookup gives shorter lists; the table is then left empty and text is drawn
            // the ordinary way.
            if (indexes.size() == all.size() && advances.size() == all.size()) {
                AsciiGlyphs &glyphs = ascii_->emplace(AsciiGlyphs());
                glyphs.font = raw;
                for (qsizetype i = 0; i < all.size(); ++i) {
                    glyphs.index[static_cast<std::size_t>(i)] = indexes[i];
                    glyphs.advance[static_cast<std::size_t>(i)] = advances[i].x();
                }
            }
        }
    }
    if (!*ascii_)
        return std::nullopt;
    const AsciiGlyphs &ascii = **ascii_;
    QList<quint32> indexes;
    QList<QPointF> positions;
    indexes.reserve(text.size());
    positions.reserve(text.size());
    qreal x = 0;
    for (const QChar c : text) {
        if (c.unicode() < FIRST || c.unicode() > LAST)
            return std::nullopt;
        const auto at = static_cast<std::size_t>(c.unicode() - FIRST);
        // One character without a glyph sends the whole text to ordinary drawing, where Qt can
        // take the character from another font.
        if (ascii.index[at] == 0)
            return std::nullopt;
        indexes.append(ascii.index[at]);
        positions.append(QPointF(x, 0));
        x += ascii.advance[at];
    }
    QGlyphRun run;
    run.setRawFont(ascii.font);
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    return run;
}

void PictureBox::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        // The old table has to go first: the first line rebuilt below then looks up the new font,
        // and the rest reuse that table. Each line keeps its vertical position.
        ascii_.reset();
        for (Line &line : lines_)
            line.glyphs = GlyphsOf(line.text);
    }
    QWidget::changeEvent(event);
}

void PictureBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    PaintColourBox(painter, *this, back_, border_);
    PrintLines(painter);
    PaintFocusFrame(painter, *this);
}

void PictureBox::PrintLines(QPainter &painter) const
{
    if (lines_.empty())
        return;
    painter.setPen(ToQColor(fore_));
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const int left = border_ ? 1 : 0;
    for (const Line &line : lines_) {
        // A line's y is its top, while both drawing calls take a baseline, hence the added ascent.
        // With a border, text starts one pixel in, clear of it.
        const QPoint baseline(left, line.y + metrics.ascent());
        if (line.glyphs)
            painter.drawGlyphRun(baseline, *line.glyphs);
        else
            painter.drawText(baseline, line.text);
    }
}

void PictureBox::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that was pressed even if the pointer has left it, so
    // dragging off the box before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Click();
}

} // namespace kolvane
