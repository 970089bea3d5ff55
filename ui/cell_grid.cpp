#include "cell_grid.h"

#include "qt_convert.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleHints>

#include <utility>

namespace kolvane {

void ColorCell::SetCaption(const QString &caption)
{
    if (caption_ == caption)
        return;
    caption_ = caption;
    grid_->CellChanged();
}

void ColorCell::SetBackColor(Colour colour)
{
    if (back_ == colour)
        return;
    back_ = colour;
    grid_->CellChanged();
}

void ColorCell::SetForeColor(Colour colour)
{
    if (fore_ == colour)
        return;
    fore_ = colour;
    grid_->CellChanged();
}

CellGrid::CellGrid(QWidget *parent, const QRect &firstCell, const QFont &cellFont)
    : QWidget(parent)
    , cellFont_(cellFont)
    , pairing_(
          static_cast<std::uint64_t>(QGuiApplication::styleHints()->mouseDoubleClickInterval()))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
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
    CellChanged();
    return cell;
}

QString CellGrid::AccessibleNameOf(int index) const
{
    return describer_ ? describer_(index) : Cell(index).Caption();
}

void CellGrid::PageChanged(int cursor)
{
    cursor_ = cursor >= 0 && cursor < Count() ? cursor : -1;
    update();
    if (!QAccessible::isActive())
        return;
    // The cells now stand for other bytes: assistive technology gets new objects for them, so
    // that the cursor's cell is a new focus even where the cursor kept its place on the grid.
    QAccessibleTableModelChangeEvent reset(this, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&reset);
    AnnounceCursor();
}

void CellGrid::NotifyNameChanged(int index)
{
    if (index < 0 || !QAccessible::isActive())
        return;
    QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(this);
    if (QAccessibleInterface *cell = grid ? grid->child(index) : nullptr) {
        QAccessibleEvent event(cell, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

int CellGrid::CellAt(QPoint point) const
{
    const QSize size = cells_.front().geometry_.size();
    if (point.x() < 0 || point.y() < 0 || size.isEmpty())
        return -1;
    const int column = point.x() / size.width();
    if (column >= CELLS_PER_ROW)
        return -1;
    const int index = point.y() / size.height() * CELLS_PER_ROW + column;
    if (index >= Count())
        return -1;
    const ColorCell &cell = cells_[static_cast<std::size_t>(index)];
    return cell.visible_ && cell.geometry_.contains(point) ? index : -1;
}

void CellGrid::SetBackColor(Colour colour)
{
    back_ = colour;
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
        // As a label draws its caption aligned right: from the top of the cell, so that a row's
        // captions stand level with that row's line of the offset column.
        QPainter painter(&tile);
        painter.setFont(cellFont_);
        painter.setPen(ToQColor(key.fore));
        painter.drawText(QRect(QPoint(0, 0), key.size), Qt::AlignRight | Qt::AlignTop, key.caption);
    }
    return tiles_.insert(key, tile).value();
}

void CellGrid::paintEvent(QPaintEvent *event)
{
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
    if (ShowsCursorFrame()) {
        const QRect cell = cells_[static_cast<std::size_t>(cursor_)].geometry_;
        const auto ring = [&](const QRect &r, Qt::GlobalColor colour) {
            painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), colour);
            painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), colour);
            painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), colour);
            painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), colour);
        };
        ring(cell, Qt::white);
        ring(cell.adjusted(1, 1, -1, -1), Qt::black);
    }
}

bool CellGrid::ShowsCursorFrame() const
{
    return cursorFrame_ && hasFocus() && cursor_ >= 0 && cursor_ < Count();
}

void CellGrid::ShowCursorFrame(bool shown)
{
    if (cursorFrame_ == shown)
        return;
    cursorFrame_ = shown;
    if (cursor_ >= 0)
        update(Cell(cursor_).Geometry());
}

void CellGrid::MarkCursor(int index)
{
    if (index < 0 || index >= Count())
        index = -1;
    if (index == cursor_)
        return;
    const int previous = std::exchange(cursor_, index);
    for (const int cell : {previous, cursor_}) {
        if (cell >= 0) {
            update(Cell(cell).Geometry());
            NotifyNameChanged(cell); // the cursor's cell is read with its offset
        }
    }
    AnnounceCursor();
}

void CellGrid::SetCursorCell(int index)
{
    if (index < 0 || index >= Count())
        return;
    setFocus(Qt::OtherFocusReason);
    ShowCursorFrame(true);
    emit Click(index);
}

void CellGrid::ActivateCell(int index)
{
    if (index < 0 || index >= Count())
        return;
    pairing_.Reset();
    emit Click(index);
    emit DblClick(index);
}

void CellGrid::AnnounceCursor()
{
    if (!QAccessible::isActive() || cursor_ < 0)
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

void CellGrid::keyPressEvent(QKeyEvent *event)
{
    const bool control = event->modifiers() & Qt::ControlModifier;
    std::optional<CursorAction> action;
    switch (event->key()) {
    case Qt::Key_Left:
        action = CursorAction::Left;
        break;
    case Qt::Key_Right:
        action = CursorAction::Right;
        break;
    case Qt::Key_Up:
        action = CursorAction::Up;
        break;
    case Qt::Key_Down:
        action = CursorAction::Down;
        break;
    case Qt::Key_Home:
        action = control ? CursorAction::FirstByte : CursorAction::PageStart;
        break;
    case Qt::Key_End:
        action = control ? CursorAction::LastByte : CursorAction::PageEnd;
        break;
    case Qt::Key_PageUp:
        action = CursorAction::PageUp;
        break;
    case Qt::Key_PageDown:
        action = CursorAction::PageDown;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // As a double-click: its click first, then the double-click.
        ShowCursorFrame(true);
        ActivateCell(cursor_);
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    pairing_.Reset();
    ShowCursorFrame(true);
    emit CursorKey(*action);
}

void CellGrid::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
        || reason == Qt::ShortcutFocusReason)
        ShowCursorFrame(true);
    if (cursor_ >= 0)
        update(Cell(cursor_).Geometry());
    QWidget::focusInEvent(event);
    // After Qt's own focus event for the grid, which would otherwise speak over the cell.
    QMetaObject::invokeMethod(this, &CellGrid::AnnounceCursor, Qt::QueuedConnection);
}

void CellGrid::focusOutEvent(QFocusEvent *event)
{
    if (cursor_ >= 0)
        update(Cell(cursor_).Geometry());
    QWidget::focusOutEvent(event);
}

void CellGrid::Pressed(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    ShowCursorFrame(false);
    pairing_.SetDoubleClickInterval(
        static_cast<std::uint64_t>(QGuiApplication::styleHints()->mouseDoubleClickInterval()));
    const auto gesture = pairing_.Press(CellAt(event->position().toPoint()), event->timestamp());
    if (gesture)
        emit DblClick(gesture->cell);
}

void CellGrid::mousePressEvent(QMouseEvent *event)
{
    Pressed(event);
}

void CellGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt delivers the second press of what it takes for a double-click here, in place of a
    // press; whether it is one is for the pairing to say.
    Pressed(event);
}

void CellGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (const auto gesture = pairing_.Release(CellAt(event->position().toPoint())))
        emit Click(gesture->cell);
}

} // namespace kolvane
