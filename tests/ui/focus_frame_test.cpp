// The keyboard focus never changes a colour a control shows: with the focus on each control of
// the main window and of the palette dialog in turn, in each style Qt ships and at whole and
// fractional scales, every pixel inside the outer 2 pixels of the offset column, the selection
// display's swatch, the preview and the 64 swatches is exactly the colour it stands for (or, in
// the text a control prints, exactly as it is without the focus), and the focused one of them
// shows a frame.
#include "main_window_fixture.h"
#include "palette/frm_pal.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace kolvane::testing {
namespace {

// The frame may cover this many pixels of a control's edge.
constexpr qreal FRAME = 2;

struct FocusRow
{
    const char *name;
    const char *style;
    qreal ratio;
};

void PrintTo(const FocusRow &row, std::ostream *out)
{
    *out << row.name;
}

QImage Shot(QWidget &window, qreal ratio)
{
    QImage image((QSizeF(window.size()) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    window.render(&image);
    return image;
}

// A control that shows one colour, with the boxes (in its own pixels) where it prints text.
struct ColourArea
{
    std::string name;
    QWidget *control;
    Colour fill;
    std::vector<QRect> text;
};

// The device pixels `area` covers in a shot of its window: [left, right) x [top, bottom).
struct Span
{
    int left, top, right, bottom;
};

Span Inside(const QRectF &logical, qreal ratio, qreal inset)
{
    const QRectF r(logical.topLeft() * ratio, logical.size() * ratio);
    return {static_cast<int>(std::ceil(r.left() + inset * ratio)),
            static_cast<int>(std::ceil(r.top() + inset * ratio)),
            static_cast<int>(std::floor(r.right() - inset * ratio)),
            static_cast<int>(std::floor(r.bottom() - inset * ratio))};
}

bool InText(const ColourArea &area, QPointF logical)
{
    for (const QRect &box : area.text) {
        if (QRectF(box).adjusted(-1, -1, 1, 1).contains(logical))
            return true;
    }
    return false;
}

// What is wrong with `area` in `shot`, measured against `calm`, the same window with the focus
// elsewhere; empty when nothing is.
std::string Misshown(const ColourArea &area, const QImage &shot, const QImage &calm,
                     QWidget &window)
{
    const qreal ratio = shot.devicePixelRatio();
    const QPoint origin = area.control->mapTo(&window, QPoint(0, 0));
    const Span span = Inside(QRectF(origin, QSizeF(area.control->size())), ratio, FRAME);
    const QRgb fill = ToQColor(area.fill).rgb();
    for (int y = span.top; y < span.bottom; ++y) {
        for (int x = span.left; x < span.right; ++x) {
            const QRgb seen = shot.pixel(x, y);
            const QPointF logical = QPointF(x + 0.5, y + 0.5) / ratio - QPointF(origin);
            const bool text = InText(area, logical);
            if ((text && seen != calm.pixel(x, y)) || (!text && seen != fill)) {
                return QStringLiteral("%1 at device pixel %2,%3 shows %4 for %5")
                    .arg(QString::fromStdString(area.name))
                    .arg(x - span.left)
                    .arg(y - span.top)
                    .arg(QColor(seen).name(), QColor(text ? calm.pixel(x, y) : fill).name())
                    .toStdString();
            }
        }
    }
    return {};
}

// Whether the control's outer ring differs from how it looks without the focus.
bool ShowsAFrame(const ColourArea &area, const QImage &shot, const QImage &calm, QWidget &window)
{
    const qreal ratio = shot.devicePixelRatio();
    const QPoint origin = area.control->mapTo(&window, QPoint(0, 0));
    const Span outer = Inside(QRectF(origin, QSizeF(area.control->size())), ratio, 0);
    for (int y = outer.top; y < outer.bottom; ++y) {
        for (int x = outer.left; x < outer.right; ++x) {
            if (shot.pixel(x, y) != calm.pixel(x, y))
                return true;
        }
    }
    return false;
}

class FocusColours : public MainWindowTest, public ::testing::WithParamInterface<FocusRow>
{
protected:
    void SetUp() override
    {
        previousStyle = QApplication::style()->name();
        QApplication::setStyle(QStyleFactory::create(QString::fromLatin1(GetParam().style)));
        ASSERT_EQ(QApplication::style()->name().toLower(),
                  QString::fromLatin1(GetParam().style).toLower());
        MainWindowTest::SetUp();
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        QApplication::setStyle(previousStyle);
    }

    // Tabs the focus from `start` round the window's focus order, as the keyboard does (which is
    // when styles draw their focus), and checks every area at each control it reaches, which must
    // be all of `focusable`.
    void CheckEachFocus(QWidget &window, QWidget *start, const std::vector<QWidget *> &focusable,
                        const std::vector<ColourArea> &areas)
    {
        const qreal ratio = GetParam().ratio;
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }));
        start->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(start->hasFocus());
        const QImage calm = Shot(window, ratio);
        std::vector<QWidget *> reached;
        for (std::size_t step = 0; step < focusable.size(); ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *control = QApplication::focusWidget();
            reached.push_back(control);
            const QImage shot = Shot(window, ratio);
            for (const ColourArea &area : areas) {
                EXPECT_EQ(Misshown(area, shot, calm, window), "")
                    << "focus on " << control->metaObject()->className() << " "
                    << control->accessibleName().toStdString();
                if (area.control == control) {
                    EXPECT_TRUE(ShowsAFrame(area, shot, calm, window)) << area.name;
                }
            }
        }
        std::vector<QWidget *> expected = focusable;
        std::sort(expected.begin(), expected.end());
        std::sort(reached.begin(), reached.end());
        EXPECT_EQ(reached, expected);
    }

    QString previousStyle;
};

std::vector<QRect> PrintedText(const PictureBox &box)
{
    std::vector<QRect> boxes;
    const QFontMetrics metrics(box.font());
    for (const PictureBox::Line &line : box.Lines())
        boxes.emplace_back(0, line.y, metrics.horizontalAdvance(line.text), metrics.height());
    return boxes;
}

TEST_P(FocusColours, NoFocusChangesAColour)
{
    std::vector<std::uint8_t> bytes(1000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i % 0x40);
    OpenNew("a.nes", bytes);
    ClickCell(0x1A);
    ASSERT_EQ(ui().picHex->BackColor(), TestPaletteColour(0x1A));

    const std::vector<ColourArea> mainAreas{
        {"offset column", ui().picOffset, COLOUR_BLACK, PrintedText(*ui().picOffset)},
        {"selected colour", ui().picHex, TestPaletteColour(0x1A), {}},
    };
    CheckEachFocus(*window, ui().cmdSave,
                   {ui().picOffset, ui().picData, ui().vsFile, ui().picHex, ui().cmdSave},
                   mainAreas);

    dialogs.modal.push_back([this](QDialog &dialog) {
        auto &pal = static_cast<frmPal &>(dialog);
        std::vector<ColourArea> areas{
            {"preview", pal.ui.picColor, TestPaletteColour(0x1A), {pal.ui.lblHx->geometry()}}};
        std::vector<QWidget *> focusable{pal.ui.picColor};
        for (int i = 0; i < 64; ++i) {
            SwatchButton *swatch = pal.ui.picNesColor[static_cast<std::size_t>(i)];
            areas.push_back({"swatch " + std::to_string(i), swatch, TestPaletteColour(i), {}});
            focusable.push_back(swatch);
        }
        focusable.push_back(pal.ui.cmdOk);
        focusable.push_back(pal.ui.cmdCancel);
        CheckEachFocus(dialog, pal.ui.cmdCancel, focusable, areas);
        pal.ui.cmdCancel->click();
    });
    DoubleClickCell(0x1A);
    EXPECT_EQ(dialogs.modalShown, 1);
}

INSTANTIATE_TEST_SUITE_P(
    StylesAndScales, FocusColours,
    ::testing::Values(FocusRow{"Fusion1", "Fusion", 1}, FocusRow{"Fusion1_5", "Fusion", 1.5},
                      FocusRow{"Fusion2", "Fusion", 2}, FocusRow{"Windows1", "Windows", 1},
                      FocusRow{"Windows1_5", "Windows", 1.5}, FocusRow{"Windows2", "Windows", 2}),
    [](const ::testing::TestParamInfo<FocusRow> &info) { return std::string(info.param.name); });

} // namespace
} // namespace kolvane::testing
