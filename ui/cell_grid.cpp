#include "cell_grid.h"

#include "qt_convert.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleHints>

#include <utility>

namespace kolvane {

namespace {

// One cell of a grid, for assistive technology: a cell of a table, read by its description.
// Focusing it puts the keyboard's cursor there (and clicks it); pressing it double-clicks it.
class CellAccessible : public QAccessibleInterface,
                       public QAccessibleTableCellInterface,
                       public QAccessibleActionInterface
{
public:
    CellAccessible(CellGrid *grid, int index)
        : grid_(grid)
        , index_(index)
    {}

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
        return t == QAccessible::Name && isValid() ? grid_->AccessibleNameOf(index_) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect cell = grid_->Cell(index_).Geometry();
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
        state.selected = grid_->CursorCell() == index_;
        state.focused = state.selected && grid_->hasFocus();
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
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
    int columnIndex() const override { return index_ % CELLS_PER_ROW; }
    int rowIndex() const override { return index_ / CELLS_PER_ROW; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

    // QAccessibleActionInterface
    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString &action) override
    {
        if (!grid_ || !grid_->isEnabled())
            return;
        if (action == pressAction()) {
            // Queued, as a button's press is: the dialog it opens is modal, and the caller
            // waits for this to return.
            QMetaObject::invokeMethod(
                grid_, [grid = grid_, index = index_] { grid->ActivateCell(index); },
                Qt::QueuedConnection);
        } else if (action == setFocusAction()) {
            grid_->SetCursorCell(index_);
        }
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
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
    ~CellGridAccessible() override
    {
        for (QAccessible::Id id : cells_)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return Grid()->Count(); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (cells_.size() <= index)
            cells_.resize(childCount(), 0);
        if (cells_[index] == 0)
            cells_[index]
                = QAccessible::registerAccessibleInterface(new CellAccessible(Grid(), index));
        return QAccessible::accessibleInterface(cells_[index]);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (int i = 0; i < cells_.size(); ++i) {
            if (cells_[i] != 0 && QAccessible::accessibleInterface(cells_[i]) == child)
                return i;
        }
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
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
        if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
            return nullptr;
        return child(row * CELLS_PER_ROW + column);
    }
    int selectedCellCount() const override { return Grid()->CursorCell() >= 0 ? 1 : 0; }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        if (Grid()->CursorCell() < 0)
            return {};
        return {child(Grid()->CursorCell())};
    }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return CELLS_PER_ROW; }
    int rowCount() const override { return Grid()->Count() / CELLS_PER_ROW; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *) override {}

private:
    CellGrid *Grid() const { return static_cast<CellGrid *>(widget()); }
    mutable QList<QAccessible::Id> cells_;
};

QAccessibleInterface *CellGridAccessibleFactory(const QString &, QObject *object)
{
    if (auto *grid = qobject_cast<CellGrid *>(object))
        return new CellGridAccessible(grid);
    return nullptr;
}

} // namespace

void ColorCell::SetCaption(const QString &caption)
{
    if (caption_ == caption)
        return;
    caption_ = caption;
    grid_->CellChanged(*this);
}

void ColorCell::SetBackColor(Colour colour)
{
    if (back_ == colour)
        return;
    back_ = colour;
    grid_->CellChanged(*this);
}

void ColorCell::SetForeColor(Colour colour)
{
    if (fore_ == colour)
        return;
    fore_ = colour;
    grid_->CellChanged(*this);
}

CellGrid::CellGrid(QWidget *parent, const QRect &firstCell, const QFont &cellFont)
    : QWidget(parent)
    , cellFont_(cellFont)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(CellGridAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    ColorCell &first = cells_.emplace_back();
    first.grid_ = this;
    first.geometry_ = firstCell;
    covered_ = firstCell;
}

ColorCell &CellGrid::Load(QPoint topLeft)
{
    ColorCell copy = cells_.front();
    copy.geometry_.moveTopLeft(topLeft);
    copy.visible_ = true;
    ColorCell &cell = cells_.emplace_back(std::move(copy));
    covered_ += cell.geometry_;
    CellChanged(cell);
    return cell;
}

QString CellGrid::AccessibleNameOf(int index) const
{
    return describer_ ? describer_(index) : Cell(index).Caption();
}

void CellGrid::NotifyCellsChanged()
{
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(this);
    for (int i = 0; i < Count(); ++i) {
        if (QAccessibleInterface *cell = grid->child(i)) {
            QAccessibleEvent event(cell, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }
}

int CellGrid::CellAt(QPoint point) const
{
    // The cells of a grid built by Load() never overlap; the last one created wins if they do.
    for (int i = Count() - 1; i >= 0; --i) {
        const ColorCell &cell = cells_[static_cast<std::size_t>(i)];
        if (cell.visible_ && cell.geometry_.contains(point))
            return i;
    }
    return -1;
}

void CellGrid::SetBackColor(Colour colour)
{
    back_ = colour;
    update();
}

void CellGrid::CellChanged(const ColorCell &)
{
    // A page redraw changes every cell several times over; one pending repaint serves them all.
    if (repaintPending_)
        return;
    repaintPending_ = true;
    update();
}

const QPixmap &CellGrid::Tile(const ColorCell &cell)
{
    TileKey key{cell.caption_, cell.back_, cell.fore_, cell.geometry_.size()};
    auto it = tiles_.find(key);
    if (it != tiles_.end())
        return it.value();

    // Anything may be put into a cell; a grid that sees endless new looks starts afresh.
    if (tiles_.size() >= 1024)
        tiles_.clear();
    const qreal ratio = devicePixelRatioF();
    QPixmap tile(key.size * ratio);
    tile.setDevicePixelRatio(ratio);
    tile.fill(ToQColor(key.back));
    if (!key.caption.isEmpty()) {
        QPainter painter(&tile);
        painter.setFont(cellFont_);
        painter.setPen(ToQColor(key.fore));
        painter.drawText(QRect(QPoint(0, 0), key.size), Qt::AlignCenter, key.caption);
    }
    return tiles_.insert(key, tile).value();
}

void CellGrid::paintEvent(QPaintEvent *event)
{
    repaintPending_ = false;
    QPainter painter(this);
    // Only what no cell covers shows the grid's own fill; the cells paint everything else.
    const QRegion uncovered = event->region().subtracted(covered_);
    for (const QRect &rect : uncovered)
        painter.fillRect(rect, ToQColor(back_));
    for (const ColorCell &cell : cells_) {
        if (cell.visible_ && event->region().intersects(cell.geometry_))
            painter.drawPixmap(cell.geometry_.topLeft(), Tile(cell));
    }
    // The cursor: two pixels along the cell's edges, white outside and black inside, so it
    // shows on every fill and leaves the fill and caption within as they are.
    if (hasFocus() && cursor_ >= 0 && cursor_ < Count()) {
        const QRect cell = cells_[static_cast<std::size_t>(cursor_)].geometry_;
        painter.setPen(Qt::white);
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::black);
        painter.drawRect(cell.adjusted(1, 1, -2, -2));
    }
}

void CellGrid::PlaceCursor(int index)
{
    if (index == cursor_)
        return;
    update(Cell(cursor_).Geometry());
    cursor_ = index;
    update(Cell(cursor_).Geometry());
}

void CellGrid::MoveCursor(int index)
{
    PlaceCursor(index);
    AnnounceCursor();
    emit Click(cursor_);
}

void CellGrid::FirstPress(int cell)
{
    lastPressCell_ = cell;
    pressedCell_ = cell;
    // The keyboard goes on from the cell the mouse pressed.
    if (cell >= 0)
        PlaceCursor(cell);
}

void CellGrid::SetCursorCell(int index)
{
    if (index < 0 || index >= Count())
        return;
    setFocus(Qt::OtherFocusReason);
    MoveCursor(index);
}

void CellGrid::ActivateCell(int index)
{
    if (index < 0 || index >= Count())
        return;
    if (index != cursor_)
        MoveCursor(index);
    else
        emit Click(cursor_);
    emit DblClick(cursor_);
}

void CellGrid::AnnounceCursor()
{
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(this);
    QAccessibleInterface *cell = grid ? grid->child(cursor_) : nullptr;
    if (cell == nullptr)
        return;
    QAccessibleEvent selection(cell, QAccessible::Selection);
    QAccessible::updateAccessibility(&selection);
    if (hasFocus()) {
        QAccessibleEvent focus(cell, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

bool CellGrid::Scroll(QAbstractSlider::SliderAction action)
{
    return stepper_ && stepper_(action);
}

void CellGrid::keyPressEvent(QKeyEvent *event)
{
    const int columns = CELLS_PER_ROW;
    const int last = Count() - 1;
    const bool control = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int by = event->key() == Qt::Key_Left    ? -1
                       : event->key() == Qt::Key_Right ? 1
                       : event->key() == Qt::Key_Up    ? -columns
                                                       : columns;
        const int target = cursor_ + by;
        if (target < 0 || target > last) {
            // Off the page: one scroll step, and the cursor goes where the byte it moved to
            // now shows, a page's length away.
            if (Scroll(by < 0 ? QAbstractSlider::SliderSingleStepSub
                              : QAbstractSlider::SliderSingleStepAdd))
                MoveCursor(target < 0 ? target + Count() : target - Count());
        } else {
            MoveCursor(target);
        }
        return;
    }
    case Qt::Key_Home:
    case Qt::Key_End:
        if (control)
            Scroll(event->key() == Qt::Key_Home ? QAbstractSlider::SliderToMinimum
                                                : QAbstractSlider::SliderToMaximum);
        MoveCursor(event->key() == Qt::Key_Home ? 0 : last);
        return;
    case Qt::Key_PageUp:
        Scroll(QAbstractSlider::SliderPageStepSub);
        return;
    case Qt::Key_PageDown:
        Scroll(QAbstractSlider::SliderPageStepAdd);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // As a double-click: its click first, then the double-click.
        ActivateCell(cursor_);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void CellGrid::focusInEvent(QFocusEvent *event)
{
    update(Cell(cursor_).Geometry());
    QWidget::focusInEvent(event);
    AnnounceCursor();
}

void CellGrid::focusOutEvent(QFocusEvent *event)
{
    update(Cell(cursor_).Geometry());
    QWidget::focusOutEvent(event);
}

void CellGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int cell = CellAt(event->position().toPoint());
    const bool completesSplitPair
        = cell >= 0 && cell == std::exchange(secondFirstCell_, -1)
          && event->timestamp() - secondFirstTime_
                 <= static_cast<quint64>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    if (completesSplitPair) {
        // Qt paired the previous press with one on another cell; this one is its true second.
        lastPressCell_ = -1;
        pressedCell_ = -1;
        emit DblClick(cell);
        return;
    }
    FirstPress(cell);
}

void CellGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int pressed = std::exchange(pressedCell_, -1);
    if (pressed >= 0 && pressed == CellAt(event->position().toPoint()))
        emit Click(pressed);
}

void CellGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt delivers the second press of a double-click here in place of a press.
    if (event->button() != Qt::LeftButton)
        return;
    const int cell = CellAt(event->position().toPoint());
    if (cell != lastPressCell_) {
        // The two presses hit different cells: this is a first press on its own cell, which
        // clicks on release, and a quick press after it completes a double-click there.
        FirstPress(cell);
        secondFirstCell_ = cell;
        secondFirstTime_ = event->timestamp();
        return;
    }
    // Its Click was already delivered by the first press and release, so only the DblClick goes
    // out, and the coming release clicks nothing.
    pressedCell_ = -1;
    lastPressCell_ = -1;
    if (cell >= 0)
        emit DblClick(cell);
}

} // namespace kolvane
