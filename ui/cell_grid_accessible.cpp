/*
 * Presents a CellGrid to assistive technology as a table of cells. The factory makes one table
 * object for a grid, and the table makes a cell object when a caller first asks for it, registers
 * it with QAccessible and keeps its id. Cell objects store just the grid and an index, so names,
 * positions and states are read live from the grid. Actions go the other way, from a cell object
 * into the grid. Registered cells last until the table is told of a model change or is destroyed.
 */
#include "cell_grid_accessible.h"

#include "cell_grid.h"
#include "modality.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

#include <utility>

namespace kolvane {

namespace {

// One cell of a grid, for assistive technology: a cell of a table, read by its description.
// Focusing it puts the keyboard's cursor there (and clicks it); pressing it double-clicks it.
// While a modal window blocks the grid, neither does anything, as the mouse does nothing then.
class CellAccessible : public QAccessibleInterface,
                       public QAccessibleTableCellInterface,
                       public QAccessibleActionInterface
{
public:
    CellAccessible(CellGrid *grid, int index)
        : grid_(grid)
        , index_(index)
    {}

    // False once the grid is destroyed, which nulls the pointer, or when the index is past the
    // last cell.
    bool isValid() const override { return grid_ != nullptr && index_ < grid_->Count(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return grid_ ? grid_->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(grid_.data());
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        // Name is the one kind of text a cell answers; a description, value or help request gets
        // an empty string.
        return t == QAccessible::Name && isValid() ? grid_->AccessibleNameOf(index_) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        // Must come before Cell(), whose at() throws for an index out of range.
        if (!isValid())
            return {};
        const QRect cell = grid_->Cell(index_).Geometry();
        // Geometry is relative to the grid, while accessibility clients expect screen coordinates.
        return QRect(grid_->mapToGlobal(cell.topLeft()), cell.size());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!grid_)
            return state;
        state.disabled = !grid_->isEnabled();
        state.focusable = state.selectable = true;
        state.selected = isSelected();
        // At most the cursor's cell counts as focused, since the keyboard focus itself belongs to
        // the grid widget and not to a cell.
        state.focused = state.selected && grid_->hasFocus();
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Each base has its own address within the object, so the cast has to happen before the
        // pointer turns into void.
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface *>(this);
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override { return grid_ && grid_->CursorCell() == index_; }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    // Column and row are the remainder and quotient of the index: if a row held 16 cells, index 35
    // would be column 3 of row 2. The table's cellAt() does the reverse.
    int columnIndex() const override { return index_ % CELLS_PER_ROW; }
    int rowIndex() const override { return index_ / CELLS_PER_ROW; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

    // QAccessibleActionInterface
    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString &action) override
    {
        if (!grid_ || !grid_->isEnabled() || IsBlockedByModal(*grid_))
            return;
        if (action == pressAction()) {
            // Queued, as a button's press is: the dialog it opens is modal, and the caller
            // waits for this to return. The grid may be blocked by then.
            QMetaObject::invokeMethod(
                grid_,
                [grid = grid_, index = index_] {
                    // The lambda holds copies of the grid pointer and index instead of this
                    // object, because modelChange() may delete the cell object before the queued
                    // call runs.
                    if (grid && !IsBlockedByModal(*grid))
                        grid->ActivateCell(index);
                },
                Qt::QueuedConnection);
        } else if (action == setFocusAction()) {
            grid_->SetCursorCell(index_);
        }
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // Guarded, because a cell object may be asked about a grid that has already been destroyed.
    QPointer<CellGrid> grid_;
    int index_;
};

// The grid as a table of rows and columns, whose one selected cell is the keyboard's cursor.
class CellGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit CellGridAccessible(CellGrid *grid)
        : QAccessibleWidget(grid, QAccessible::Table)
    {}
    // QAccessible owns the registered cells and frees them by id, so the table has to hand back
    // each id it still holds. Zero marks a cell that was never asked for.
    ~CellGridAccessible() override
    {
        for (QAccessible::Id id : cells_) {
            if (id != 0)
                QAccessible::deleteAccessibleInterface(id);
        }
    }

    int childCount() const override { return Grid()->Count(); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // New slots start at 0, meaning not made yet; ids already present keep their place when
        // the list grows.
        if (cells_.size() <= index)
            cells_.resize(childCount(), 0);
        // Made once and then reused, so repeated calls return the same object until the model
        // changes, which indexOfChild() relies on to compare pointers.
        if (cells_[index] == 0)
            cells_[index]
                = QAccessible::registerAccessibleInterface(new CellAccessible(Grid(), index));
        return QAccessible::accessibleInterface(cells_[index]);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Searches just the cells made so far; one that has no object yet cannot be what the
        // caller is holding.
        for (int i = 0; i < cells_.size(); ++i) {
            if (cells_[i] != 0 && QAccessible::accessibleInterface(cells_[i]) == child)
                return i;
        }
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // The point arrives in screen coordinates and CellAt() expects the grid's own; it gives -1
        // where there is no cell.
        const int index = Grid()->CellAt(Grid()->mapFromGlobal(QPoint(x, y)));
        return index >= 0 ? child(index) : nullptr;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // QAccessibleTableInterface
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        // The column needs its own check: a column equal to columnCount() would otherwise land on
        // the first cell of the next row.
        if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
            return nullptr;
        return child(row * CELLS_PER_ROW + column);
    }
    int selectedCellCount() const override { return Grid()->CursorCell() >= 0 ? 1 : 0; }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        // Without this, an absent cursor (-1) would yield a list holding one null entry.
        if (Grid()->CursorCell() < 0)
            return {};
        return {child(Grid()->CursorCell())};
    }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return CELLS_PER_ROW; }
    // Whole division, so only full rows count.
    int rowCount() const override { return Grid()->Count() / CELLS_PER_ROW; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Whatever changed, the cells are made anew as they are asked for: their objects stand for
    // the bytes of one page.
    void modelChange(QAccessibleTableModelChangeEvent *) override
    {
        for (QAccessible::Id &id : cells_) {
            // The slot is zeroed before the object is deleted, so child() finds it empty and
            // registers a new object rather than looking up a dead id.
            if (id != 0)
                QAccessible::deleteAccessibleInterface(std::exchange(id, 0));
        }
    }

private:
    // The cast holds because the constructor accepts nothing but a CellGrid.
    CellGrid *Grid() const { return static_cast<CellGrid *>(widget()); }
    // One id per cell index, 0 where none is made; mutable because the const child() fills it on
    // demand.
    mutable QList<QAccessible::Id> cells_;
};

} // namespace

QAccessibleInterface *CellGridAccessibleFactory(const QString &, QObject *object)
{
    // For any other object the result is null, which lets QAccessible go on to its other
    // factories.
    if (auto *grid = qobject_cast<CellGrid *>(object))
        return new CellGridAccessible(grid);
    return nullptr;
}

} // namespace kolvane
