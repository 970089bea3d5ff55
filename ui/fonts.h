#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace kolvane {

// Courier New bold, the face of the cells and labels. Where it is not installed, a metric-
// compatible face takes its place (Liberation Mono, or ChromeOS's Cousine), as fontconfig's own
// aliases give; named directly, it is found without asking fontconfig for a list of every face
// that could stand in, which costs a start about a millisecond. Full hinting keeps its advance on
// whole pixels, 7 to a character at 9 points, so the labels fit the widths laid out for them.
[[nodiscard]] inline QFont CourierBold(qreal points)
{
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char *name : {"Courier New", "Liberation Mono", "Cousine"}) {
            if (installed.contains(QLatin1String(name), Qt::CaseInsensitive))
                return QString::fromLatin1(name);
        }
        return QStringLiteral("Courier New"); // and whatever the system makes of it
    }();
    QFont font(family);
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(points);
    font.setBold(true);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

} // namespace kolvane
