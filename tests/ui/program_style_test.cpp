/*
 * Compares, pixel by pixel, a scroll bar drawn through the style that UseProgramStyle installs
 * with one drawn by the row's style alone. For its row the fixture sets the application's style,
 * puts the program's in front, and builds two vertical bars: one follows the application, the
 * other holds a separate instance of the base style. The test brings both into the same state and
 * calls Expect, which renders and compares them. The application's style outlives a test, so
 * TearDown puts the former one back.
 */
#include "program_style.h"

#include <QApplication>
#include <QImage>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <ostream>
#include <string>

namespace kolvane {
namespace {

struct PaintRow
{
    const char *name;
    const char *style;
    // Device pixels per logical pixel. At 1.25, 1.5 and 1.75 the edge of a logical row can fall
    // inside a device pixel, where parts painted separately could show a seam.
    qreal ratio;
    int height;
};

void PrintTo(const PaintRow &row, std::ostream *out)
{
    *out << row.name;
}

// A bar's pixels over `region` (all of it when empty), at the row's device pixel ratio, on a
// background no style paints, so that whatever the style leaves or blends over shows.
QImage Rendered(QWidget &bar, qreal ratio, const QRegion &region = {})
{
    // toSize rounds: a bar of 17 by 321 at 1.25 is 21.25 by 401.25 and gets an image of 21 by 401.
    QImage image((QSizeF(bar.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    // render moves the region's top left corner to the given offset, so passing that same corner
    // keeps every pixel where it stands in the whole bar.
    if (region.isEmpty())
        bar.render(&image);
    else
        bar.render(&image, region.boundingRect().topLeft(), region);
    return image;
}

// The program's style, in front of the row's, against the row's style alone.
class ProgramStylePaint : public ::testing::TestWithParam<PaintRow>
{
protected:
    void SetUp() override
    {
        // Only a name and a flag are kept, because setStyle below deletes the style the
        // application owned. Behind a proxy it is the base's name that the factory can create
        // again.
        auto *proxy = qobject_cast<QProxyStyle *>(QApplication::style());
        previousStyle_ = (proxy != nullptr ? proxy->baseStyle() : QApplication::style())->name();
        previousWasProxied_ = proxy != nullptr;
        const QString style = QString::fromLatin1(GetParam().style);
        QApplication::setStyle(QStyleFactory::create(style));
        UseProgramStyle();
        // Without a proxy in place both bars would be drawn by the same style and the comparison
        // would prove nothing.
        ASSERT_NE(qobject_cast<QProxyStyle *>(QApplication::style()), nullptr);
        // A second instance is needed: a style behind a QProxyStyle calls back into that proxy, so
        // sharing the application's would bring the program's drawing into the plain bar.
        base_.reset(QStyleFactory::create(style));
        ASSERT_TRUE(base_);
        plain_ = std::make_unique<QScrollBar>(Qt::Vertical);
        plain_->setStyle(base_.get());
        ours_ = std::make_unique<QScrollBar>(Qt::Vertical);
        for (QScrollBar *bar : Bars())
            bar->setGeometry(0, 0, 17, GetParam().height);
    }
    void TearDown() override
    {
        // GoogleTest runs this even after a failed assertion in SetUp, when the bars may still be
        // null; reset then does nothing.
        ours_.reset();
        plain_.reset();
        QApplication::setStyle(QStyleFactory::create(previousStyle_));
        if (previousWasProxied_)
            UseProgramStyle();
    }

    std::array<QScrollBar *, 2> Bars() { return {ours_.get(), plain_.get()}; }

    // Both bars in the same state, shown as the style paints a plain one.
    void Expect(const std::string &state, const QRegion &region = {})
    {
        const qreal ratio = GetParam().ratio;
        const QImage ours = Rendered(*ours_, ratio, region);
        const QImage plain = Rendered(*plain_, ratio, region);
        ASSERT_EQ(ours.size(), plain.size()) << state;
        int differ = 0;
        QPoint first;
        for (int y = 0; y < ours.height(); ++y) {
            for (int x = 0; x < ours.width(); ++x) {
                // The count rises only on a mismatch, so first keeps the topmost differing pixel,
                // in device pixels.
                if (ours.pixel(x, y) != plain.pixel(x, y) && differ++ == 0)
                    first = QPoint(x, y);
            }
        }
        EXPECT_EQ(differ, 0) << state << ": first at " << first.x() << "," << first.y();
        // Two blank images would also be equal, so the centre must have lost its magenta. A
        // partial region may miss the centre: rows 30 to 38 do at every height used here.
        if (region.isEmpty()) {
            EXPECT_NE(plain.pixel(plain.width() / 2, plain.height() / 2), QColor(Qt::magenta).rgb())
                << state << ": the bar was painted";
        }
    }

    QString previousStyle_;
    bool previousWasProxied_ = false;
    std::unique_ptr<QStyle> base_;
    std::unique_ptr<QScrollBar> plain_;
    std::unique_ptr<QScrollBar> ours_;
};

// The program's style draws a tall Fusion bar in bands, to spare Qt's painting threads, and leaves
// other styles' bars to them; either way what it shows is the style's bar to the pixel, in every
// state, whole or in part.
TEST_P(ProgramStylePaint, ScrollBarPixelsAreTheStyles)
{
    for (QScrollBar *bar : Bars()) {
        bar->setRange(0, 0);
        bar->setEnabled(false);
    }
    Expect("disabled, as at start-up");

    for (QScrollBar *bar : Bars()) {
        bar->setEnabled(true);
        bar->setRange(0, 100);
        bar->setPageStep(10);
        bar->setValue(37);
    }
    Expect("enabled, the thumb part way");
    Expect("a part of it, from a row inside the first band",
           QRegion(0, 37, 17, GetParam().height - 80));
    Expect("a part of it across the edge of two bands", QRegion(0, 30, 17, 9));

    // Repeats by hand the range, page step and value given to the bars above, since initFrom
    // copies only general widget state; a change to one must be made in both.
    QStyleOptionSlider option;
    option.initFrom(plain_.get());
    option.orientation = Qt::Vertical;
    option.maximum = 100;
    option.pageStep = 10;
    option.sliderPosition = option.sliderValue = 37;
    const QPoint thumb
        = base_->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, nullptr)
              .center();
    for (QScrollBar *bar : Bars())
        QTest::mousePress(bar, Qt::LeftButton, {}, thumb);
    Expect("the thumb pressed");
    for (QScrollBar *bar : Bars())
        QTest::mouseRelease(bar, Qt::LeftButton, {}, thumb);
}

INSTANTIATE_TEST_SUITE_P(StylesAndScales, ProgramStylePaint,
                         ::testing::Values(PaintRow{"Fusion1", "Fusion", 1, 321},
                                           PaintRow{"Fusion1_25", "Fusion", 1.25, 321},
                                           PaintRow{"Fusion1_5", "Fusion", 1.5, 321},
                                           PaintRow{"Fusion2Tall", "Fusion", 2, 1000},
                                           PaintRow{"Fusion1_75Tall", "Fusion", 1.75, 1000},
                                           PaintRow{"Windows1", "Windows", 1, 321},
                                           PaintRow{"Windows1_5", "Windows", 1.5, 321},
                                           PaintRow{"Windows2Tall", "Windows", 2, 1000}),
                         [](const ::testing::TestParamInfo<PaintRow> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace kolvane
