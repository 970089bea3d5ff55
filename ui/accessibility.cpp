#include "accessibility.h"

#include "cell_grid_accessible.h"
#include "open_file_dialog.h"
#include "palette/swatch_button.h"
#include "picture_box.h"
#include "scroll_bar.h"

#include <QAccessible>

namespace kolvane {

void InstallAccessibleFactories()
{
    // Qt keeps each factory once, however often it is installed.
    QAccessible::installFactory(CellGridAccessibleFactory);
    QAccessible::installFactory(ScrollBarAccessibleFactory);
    QAccessible::installFactory(PictureBoxAccessibleFactory);
    QAccessible::installFactory(SwatchAccessibleFactory);
    QAccessible::installFactory(DetailViewAccessibleFactory);
}

} // namespace kolvane
