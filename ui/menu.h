#pragma once

#include <QAction>
#include <QMenu>

namespace kolvane {

// Enables or disables a menu together with its items, so that the items' shortcut keys work only
// while the menu itself can be opened.
inline void SetMenuEnabled(QMenu &menu, bool enabled)
{
    menu.setEnabled(enabled);
    menu.menuAction()->setEnabled(enabled);
    for (QAction *action : menu.actions())
        action->setEnabled(enabled);
}

} // namespace kolvane
