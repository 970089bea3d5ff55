#include "program_icons.h"

#include <QPixmap>

// Plain C arrays: QPixmap reads XPM itself, without any plug-in.
#include "pencil-16.xpm"
#include "pencil-32.xpm"

namespace kolvane {

QIcon ProgramIcon()
{
    QIcon icon;
    icon.addPixmap(QPixmap(pencil_16));
    icon.addPixmap(QPixmap(pencil_32));
    return icon;
}

} // namespace kolvane
