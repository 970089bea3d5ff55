#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace kolvane {

// Makes the accessible table of a CellGrid: a table of rows and columns whose one selected cell
// is the keyboard's cursor, each cell focusable (moving the cursor there) and pressable (a
// double-click). Installed with QAccessible::installFactory.
QAccessibleInterface *CellGridAccessibleFactory(const QString &className, QObject *object);

} // namespace kolvane
