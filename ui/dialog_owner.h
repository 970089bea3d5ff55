#pragma once

#include <QString>

class QWidget;

namespace kolvane {

class modGlobal;

// What the palette and find dialogs take from the window that owns them: the program's data, the
// caption of the selected offset and the scroll value. The main window implements it, so the
// dialogs depend on this alone and not on the main window, and a test can give them a stand-in.
class DialogOwner
{
public:
    virtual ~DialogOwner() = default;

    // The window the dialogs are modal over.
    [[nodiscard]] virtual QWidget &OwnerWidget() = 0;
    [[nodiscard]] virtual modGlobal &Global() = 0;
    // The offset label's caption: "0x" and the selected offset's eight hex digits.
    [[nodiscard]] virtual QString SelectedOffsetCaption() const = 0;
    [[nodiscard]] virtual int ScrollValue() const = 0;
};

} // namespace kolvane
