#include "cell_grid.h"

#include "qt_convert.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <utility>

namespace kolvane {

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
}

void CellGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        pressedCell_ = CellAt(event->position().toPoint());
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
    // The second press of a double-click: its Click was already delivered by the first press
    // and release, so only the DblClick goes out, and the coming release clicks nothing.
    pressedCell_ = -1;
    if (event->button() != Qt::LeftButton)
        return;
    const int cell = CellAt(event->position().toPoint());
    if (cell >= 0)
        emit DblClick(cell);
}

} // namespace kolvane
