#include "program_style.h"

#include <QApplication>
#include <QFile>
#include <QIconEngine>
#include <QImageReader>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>

namespace kolvane {

namespace {

// An icon read from PNG files the first time it is drawn or measured, with the format stated:
// until then not even the list of plug-ins is read.
class PngFilesIcon : public QIconEngine
{
public:
    explicit PngFilesIcon(QStringList files)
        : files_(std::move(files))
    {}

    QIconEngine *clone() const override { return new PngFilesIcon(files_); }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        Read().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return Read().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        return Read().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return Read().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Read().availableSizes(mode, state);
    }
    QString key() const override { return QStringLiteral("PngFilesIcon"); }

private:
    const QIcon &Read()
    {
        if (!read_) {
            read_ = true;
            for (const QString &file : files_) {
                QImageReader reader(file, "png");
                reader.setAutoDetectImageFormat(false);
                const QImage image = reader.read();
                if (!image.isNull())
                    icon_.addPixmap(QPixmap::fromImage(image));
            }
        }
        return icon_;
    }

    QStringList files_;
    bool read_ = false;
    QIcon icon_;
};

// Qt's common style's files for the overflow arrows, at its three sizes.
QStringList ArrowFiles(QLatin1StringView stem, std::initializer_list<int> sizes)
{
    QStringList files;
    for (int size : sizes)
        files.append(QLatin1String(":/qt-project.org/styles/commonstyle/images/") + stem
                     + QString::number(size) + QLatin1String(".png"));
    return files;
}

class ProgramStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap which, const QStyleOption *option,
                       const QWidget *widget) const override
    {
        QStringList files;
        if (which == SP_ToolBarHorizontalExtensionButton) {
            const bool rtl = option != nullptr ? option->direction == Qt::RightToLeft
                                               : QGuiApplication::isRightToLeft();
            files = ArrowFiles(rtl ? QLatin1StringView("toolbar-ext-h-rtl-")
                                   : QLatin1StringView("toolbar-ext-h-"),
                               {8, 16, 32});
        } else if (which == SP_ToolBarVerticalExtensionButton) {
            files = ArrowFiles(QLatin1StringView("toolbar-ext-v-"), {5, 10, 20});
        }
        if (!files.isEmpty() && QFile::exists(files.front()))
            return QIcon(new PngFilesIcon(files));
        // Where a Qt build keeps other files, the style's own answer.
        return QProxyStyle::standardIcon(which, option, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget) const override
    {
        if (control != CC_ScrollBar || !DrawnInBands(control, option, painter, widget))
            QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

private:
    // Qt's raster engine fills fewer than 96 spans on the painting thread itself, and the groove's
    // gradient is a span a row. (Scaled, the style's outlines are two a row and may still reach
    // the pool; every band more costs a whole drawing of the bar.)
    static constexpr int BAND_LINES = 95;

    // Draws the control band by band, each through a painter of its own on the same pixels, whose
    // system clip is the band: a clip the style sets while drawing keeps within it. Only Fusion,
    // checked to draw the same pixels so at every scale, is drawn in bands; the Windows style
    // draws some otherwise under a system clip when scaled, and the native styles draw past the
    // painter. False, with nothing drawn, for other styles, where the painter does not paint an
    // image (the backing store of every platform's window) through the raster engine at no more
    // than a scale and with no clip of its own, or where the control is short enough to be filled
    // whole.
    bool DrawnInBands(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                      const QWidget *widget) const
    {
        if (baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
            return false;
        QPaintEngine *engine = painter->paintEngine();
        if (engine == nullptr || engine->type() != QPaintEngine::Raster || painter->hasClipping()
            || engine->paintDevice() == nullptr
            || engine->paintDevice()->devType() != QInternal::Image)
            return false;
        const auto &target = *static_cast<const QImage *>(engine->paintDevice());
        const qreal ratio = target.devicePixelRatio();
        const QTransform &toDevice = painter->deviceTransform();
        const QRect area = toDevice.mapRect(QRectF(option->rect)).toAlignedRect() & target.rect();
        if (toDevice.type() > QTransform::TxScale || ratio < 1 || target.colorCount() > 0
            || area.height() <= BAND_LINES)
            return false;

        // The band's painter applies the image's scale itself, as this one does.
        const QTransform world(toDevice.m11() / ratio, 0, 0, toDevice.m22() / ratio,
                               toDevice.dx() / ratio, toDevice.dy() / ratio);
        const QRegion allowed
            = engine->systemClip().isEmpty() ? QRegion(target.rect()) : engine->systemClip();
        // One image over the same pixels, and so one engine, for every band.
        QImage pixels(const_cast<uchar *>(target.constBits()), target.width(), target.height(),
                      target.bytesPerLine(), target.format());
        pixels.setDevicePixelRatio(ratio);
        for (int top = area.top(); top <= area.bottom(); top += BAND_LINES) {
            const QRegion band = allowed & QRect(0, top, target.width(), BAND_LINES);
            if (band.isEmpty())
                continue;
            pixels.paintEngine()->setSystemClip(band);
            QPainter bandPainter(&pixels);
            bandPainter.setWorldTransform(world);
            bandPainter.setFont(painter->font());
            bandPainter.setPen(painter->pen());
            bandPainter.setBrush(painter->brush());
            bandPainter.setBrushOrigin(painter->brushOrigin());
            bandPainter.setBackground(painter->background());
            bandPainter.setBackgroundMode(painter->backgroundMode());
            bandPainter.setLayoutDirection(painter->layoutDirection());
            bandPainter.setRenderHints(painter->renderHints());
            bandPainter.setOpacity(painter->opacity());
            bandPainter.setCompositionMode(painter->compositionMode());
            QProxyStyle::drawComplexControl(control, option, &bandPainter, widget);
        }
        return true;
    }
};

} // namespace

void UseProgramStyle()
{
    static QPointer<QStyle> installed;
    if (installed != nullptr && QApplication::style() == installed)
        return;
    // The proxy owns its base: a new instance of the style the application runs now.
    auto *style = new ProgramStyle(QApplication::style()->name());
    QApplication::setStyle(style);
    installed = style;
}

} // namespace kolvane
