/*
 * Compares the text a PictureBox paints with the same lines drawn by QPainter, pixel for pixel.
 * PrintAll fills the box, Painted renders it to an image, and DrawnAsText takes the laid-out lines
 * back from box.Lines() and draws them on an image of the same size and format. A line may be
 * drawn as placed glyphs or as text, and the tests check which way was chosen as well as how it
 * looks. A separate test holds CourierBold against the system's own match for Courier New.
 */
#include "fonts.h"
#include "picture_box.h"
#include "qt_convert.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace kolvane {
namespace {

// Shared by the box and the reference drawing, since a difference in either colour would fail the
// comparison whatever the text looked like.
constexpr Colour BACK = 0x000000;
constexpr Colour FORE = 0xFFFFFF;

// Qt substitutes another face without an error when the family is not installed, so the rows that
// name a family depend on the fonts of the machine.
QFont Font(const QString &family, qreal points)
{
    QFont font(family);
    font.setPointSizeF(points);
    return font;
}

// The box as it paints itself, at a device pixel ratio.
QImage Painted(PictureBox &box, qreal ratio)
{
    // The image is sized in device pixels, while the ratio set on it keeps drawing in the box's
    // own coordinates. A 140 x 64 box at ratio 2 gives 280 x 128 pixels.
    QImage image(box.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    box.render(&image);
    return image;
}

// What QPainter's own text drawing makes of the same lines.
QImage DrawnAsText(const PictureBox &box, qreal ratio)
{
    QImage image(box.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    // A new QImage holds uninitialised pixels, so the whole area is filled before any text is
    // drawn.
    painter.fillRect(QRect(QPoint(0, 0), box.size()), ToQColor(BACK));
    painter.setPen(ToQColor(FORE));
    painter.setFont(box.font());
    // A line's y is its top edge but drawText expects the baseline, hence the added ascent.
    const int ascent = QFontMetrics(box.font()).ascent();
    for (const PictureBox::Line &line : box.Lines())
        painter.drawText(0, line.y + ascent, line.text);
    return image;
}

void PrintAll(PictureBox &box, const std::vector<QString> &lines)
{
    box.Cls();
    for (const QString &line : lines)
        box.Print(line);
}

struct TextRow
{
    std::string name;
    QFont font;
    qreal ratio;
    std::vector<QString> lines;
    bool asGlyphs; // printed as placed glyphs, rather than drawn as text
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name in its messages
// instead of raw bytes.
void PrintTo(const TextRow &row, std::ostream *out)
{
    *out << row.name;
}

class PrintedText : public ::testing::TestWithParam<TextRow>
{};

// Whichever way a line is drawn, it is pixel for pixel the text QPainter draws.
TEST_P(PrintedText, LooksExactlyAsDrawnText)
{
    const TextRow &row = GetParam();
    PictureBox box(nullptr);
    box.resize(140, 64);
    box.SetBackColor(BACK);
    box.SetForeColor(FORE);
    box.setFont(row.font);
    PrintAll(box, row.lines);

    // Both ways should give the same picture, so the image comparison cannot tell which one was
    // used. This check can.
    for (const PictureBox::Line &line : box.Lines())
        EXPECT_EQ(line.glyphs.has_value(), row.asGlyphs) << line.text.toStdString();
    const QImage painted = Painted(box, row.ratio);
    EXPECT_EQ(painted, DrawnAsText(box, row.ratio));
    // Two empty images would also be equal, so the painted one must differ from plain background.
    // The fill detaches the copy and leaves painted as it was.
    QImage blank = painted;
    blank.fill(ToQColor(BACK));
    EXPECT_NE(painted, blank) << "no text was drawn";
}

// Rows expecting glyphs use a monospaced font and plain ASCII. The other three each break one
// condition: a proportional font with kerning, a character beyond ASCII, and extra letter spacing.
INSTANTIATE_TEST_SUITE_P(
    Fonts, PrintedText,
    ::testing::Values(
        TextRow{
            "offsetColumn", CourierBold(9), 1, {"0x00000000", "0x000000A0", "0x004FFFF0"}, true},
        TextRow{"offsetColumnAtDoubleScale", CourierBold(9), 2, {"0x000000A0", "0x004FFFF0"}, true},
        TextRow{"smallerCourier", CourierBold(8.25), 1, {"0x0F 0x30 ~!@#"}, true},
        TextRow{"otherMonospace", Font("DejaVu Sans Mono", 10), 1, {"0x1234ABCD", "{[(x)]}"}, true},
        TextRow{"proportionalWithKerning",
                Font("Liberation Sans", 11),
                1,
                {"AVAV To Wa", "0x000000A0"},
                false},
        TextRow{"beyondAscii", CourierBold(9), 1, {QStringLiteral("Pok\u00e9mon")}, false},
        TextRow{"letterSpaced",
                [] {
                    QFont font = CourierBold(9);
                    font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
                    return font;
                }(),
                1,
                {"0x000000A0"},
                false}),
    [](const ::testing::TestParamInfo<TextRow> &info) { return info.param.name; });

// The face named for Courier is the one the system itself gives for a request of Courier New, to
// the glyph's advance, at the sizes the windows use.
TEST(CourierBold, IsTheFaceTheSystemGivesForCourierNew)
{
    for (const qreal points : {8.25, 9.0}) {
        QFont asked(QStringLiteral("Courier New"));
        asked.setStyleHint(QFont::TypeWriter);
        asked.setPointSizeF(points);
        asked.setBold(true);
        asked.setHintingPreference(QFont::PreferFullHinting);
        const QFont ours = CourierBold(points);
        // QFontInfo describes the font actually matched, whereas QFont::family() would just repeat
        // the name asked for.
        EXPECT_EQ(QFontInfo(ours).family(), QFontInfo(asked).family()) << points;
        EXPECT_EQ(QFontInfo(ours).bold(), QFontInfo(asked).bold()) << points;
        EXPECT_EQ(QFontMetrics(ours).horizontalAdvance(QStringLiteral("0x004FFFF0 Double")),
                  QFontMetrics(asked).horizontalAdvance(QStringLiteral("0x004FFFF0 Double")))
            << points;
    }
}

// Lines printed before a font change are laid out again in the new font.
TEST(PrintedText, FollowsAFontChange)
{
    PictureBox box(nullptr);
    box.resize(140, 64);
    box.SetBackColor(BACK);
    box.SetForeColor(FORE);
    box.setFont(Font("Liberation Sans", 11));
    PrintAll(box, {"0x000000A0", "0x00000140"});
    // The start must be a line without glyphs, so that their presence after the font change shows
    // a new layout without printing again.
    ASSERT_FALSE(box.Lines()[0].glyphs);

    box.setFont(CourierBold(9));
    EXPECT_TRUE(box.Lines()[0].glyphs);
    EXPECT_EQ(Painted(box, 1), DrawnAsText(box, 1));
    // From one monospaced font to another, glyph positions kept from the old size would no longer
    // match the reference drawing.
    box.setFont(Font("DejaVu Sans Mono", 12));
    EXPECT_EQ(Painted(box, 1), DrawnAsText(box, 1));
}

} // namespace
} // namespace kolvane
