#include "program_icons.h"

#include <QApplication>
#include <QFile>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>

// Plain C arrays: QPixmap reads XPM itself, without any plug-in.
#include "pencil-16.xpm"
#include "pencil-32.xpm"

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

class StyleIconsWithoutPlugins : public QProxyStyle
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
};

} // namespace

QIcon ProgramIcon()
{
    QIcon icon;
    icon.addPixmap(QPixmap(pencil_16));
    icon.addPixmap(QPixmap(pencil_32));
    return icon;
}

void UseStyleIconsWithoutPlugins()
{
    static QPointer<QStyle> installed;
    if (installed != nullptr && QApplication::style() == installed)
        return;
    // The proxy owns its base: a new instance of the style the application runs now.
    auto *style = new StyleIconsWithoutPlugins(QApplication::style()->name());
    QApplication::setStyle(style);
    installed = style;
}

} // namespace kolvane
