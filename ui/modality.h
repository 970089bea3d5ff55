#pragma once

#include <QApplication>
#include <QWidget>

namespace kolvane {

// True while a modal window other than `widget`'s own keeps it from input. The windowing system
// then filters the mouse and the keys; what assistive technology asks of the widget must do
// nothing too.
[[nodiscard]] inline bool IsBlockedByModal(const QWidget &widget)
{
    const QWidget *modal = QApplication::activeModalWidget();
    return modal != nullptr && modal != widget.window();
}

} // namespace kolvane
