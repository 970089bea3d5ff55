#pragma once

#include <QFont>

namespace kolvane {

// Courier New bold, the face of the cells and labels. Where it is not installed, fontconfig
// gives a metric-compatible face (Liberation Mono); full hinting keeps its advance on whole
// pixels, 7 to a character at 9 points, so the labels fit the widths laid out for them.
[[nodiscard]] inline QFont CourierBold(qreal points)
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(points);
    font.setBold(true);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

} // namespace kolvane
