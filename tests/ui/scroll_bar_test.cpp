/*
 * Checks that a VScrollBar shows exactly what a QScrollBar shows under the same style. The fixture
 * gives both bars one shared style object and the same geometry; the test then takes them together
 * through disabled, enabled, partly rendered and pressed states. After each change Expect renders
 * both and compares the images. The style is set on the bars alone, so the application's stays as
 * it was and needs no restoring.
 */
#include "scroll_bar.h"

#include <QImage>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace kolvane {
namespace {

struct PaintRow
{
    const char *name;
    const char *style;
    qreal ratio;
    int height;
};

void PrintTo(const PaintRow &row, std::ostream *out)
{
    *out << row.name;
}

// A bar's pixels over `region` (all of it when empty), at the row's device pixel ratio, on a
// background no style paints.
QImage Rendered(QWidget &bar, qreal ratio, const QRegion &region = {})
{
    // Sizes are rounded to whole device pixels: 17 by 321 at 1.5 is 25.5 by 481.5 and becomes 26
    // by 482, so the bar covers the last column and row only in part.
    QImage image((QSizeF(bar.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds uninitialised memory; without the fill, pixels that neither bar paints
    // could differ by chance.
    image.fill(Qt::magenta);
    if (region.isEmpty())
        bar.render(&image);
    else
        bar.render(&image, region.boundingRect().topLeft(), region);
    return image;
}

class ScrollBarPaint : public ::testing::TestWithParam<PaintRow>
{
protected:
    void SetUp() override
    {
        style_.reset(QStyleFactory::create(QString::fromLatin1(GetParam().style)));
        // The factory returns null for a style name it does not know; stopping here skips the test
        // body.
        ASSERT_TRUE(style_);
        // The cast gives both list elements one type, without which the loop's initializer list
        // could not be deduced.
        for (QScrollBar *bar : {static_cast<QScrollBar *>(&ours_), &plain_}) {
            bar->setStyle(style_.get());
            bar->setGeometry(0, 0, 17, GetParam().height);
        }
    }

    // Both bars in the same state, shown as the style paints a plain one.
    void Expect(const std::string &state, const QRegion &region = {})
    {
        const qreal ratio = GetParam().ratio;
        EXPECT_EQ(Rendered(ours_, ratio, region), Rendered(plain_, ratio, region)) << state;
    }

    // Declared before the bars and so destroyed after them: QWidget::setStyle takes no ownership,
    // and both bars point at this object.
    std::unique_ptr<QStyle> style_;
    VScrollBar ours_{nullptr};
    QScrollBar plain_{Qt::Vertical};
};

// The bar paints in bands, to spare Qt's threads; what it shows is the style's bar to the pixel
// in every state, whole or in part.
TEST_P(ScrollBarPaint, EveryPixelIsTheStyles)
{
    for (QScrollBar *bar : {static_cast<QScrollBar *>(&ours_), &plain_}) {
        bar->setRange(0, 0);
        bar->setEnabled(false);
    }
    Expect("disabled, as at start-up");

    for (QScrollBar *bar : {static_cast<QScrollBar *>(&ours_), &plain_}) {
        bar->setEnabled(true);
        // The range has to come before the value: under the earlier range of 0 to 0, setValue(37)
        // would be clamped to 0.
        bar->setRange(0, 100);
        bar->setPageStep(10);
        bar->setValue(37);
    }
    Expect("enabled, the thumb part way");
    Expect("a part of it, from a row inside the first band",
           QRegion(0, 37, 17, GetParam().height - 80));
    Expect("a part of it across the edge of two bands", QRegion(0, 60, 17, 9));

    QStyleOptionSlider option;
    option.initFrom(&plain_);
    option.orientation = Qt::Vertical;
    option.minimum = 0;
    option.maximum = 100;
    option.pageStep = 10;
    option.sliderPosition = option.sliderValue = 37;
    // The style itself says where the thumb lies for this state, so the press grips it at any
    // height instead of landing in the groove.
    const QPoint thumb
        = style_->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &plain_)
              .center();
    for (QScrollBar *bar : {static_cast<QScrollBar *>(&ours_), &plain_})
        QTest::mousePress(bar, Qt::LeftButton, {}, thumb);
    Expect("the thumb pressed");
    for (QScrollBar *bar : {static_cast<QScrollBar *>(&ours_), &plain_})
        QTest::mouseRelease(bar, Qt::LeftButton, {}, thumb);
}

INSTANTIATE_TEST_SUITE_P(StylesAndScales, ScrollBarPaint,
                         ::testing::Values(PaintRow{"Fusion1", "Fusion", 1, 321},
                                           PaintRow{"Fusion1_5", "Fusion", 1.5, 321},
                                           PaintRow{"Fusion2", "Fusion", 2, 321},
                                           PaintRow{"Fusion1_25Tall", "Fusion", 1.25, 1000},
                                           PaintRow{"Windows1", "Windows", 1, 321},
                                           PaintRow{"Windows1_5", "Windows", 1.5, 321},
                                           PaintRow{"Windows2Tall", "Windows", 2, 1000}),
                         [](const ::testing::TestParamInfo<PaintRow> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace kolvane
