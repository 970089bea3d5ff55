#pragma once

#include "click_pairing.h"
#include "constants.h"
#include "grid_cursor.h"

#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kolvane {

class CellGrid;

// One cell of a grid: a caption on a fill, with a text colour and a free text tag, like a label
// of its own. The grid that owns it paints it and reports its clicks, so restyling a whole page
// costs one repaint, not one per cell and property.
class ColorCell
{
public:
    [[nodiscard]] const QString &Caption() const { return caption_; }
    void SetCaption(const QString &caption);
    [[nodiscard]] Colour BackColor() const { return back_; }
    void SetBackColor(Colour colour);
    [[nodiscard]] Colour ForeColor() const { return fore_; }
    void SetForeColor(Colour colour);
    [[nodiscard]] const std::string &Tag() const { return tag_; }
    void SetTag(std::string_view tag) { tag_ = tag; }
    [[nodiscard]] QRect Geometry() const { return geometry_; }
    [[nodiscard]] bool IsVisible() const { return visible_; }

private:
    friend class CellGrid;

    CellGrid *grid_ = nullptr;
    QRect geometry_;
    bool visible_ = true;
    QString caption_;
    Colour back_ = COLOUR_BLACK;
    Colour fore_ = COLOUR_WHITE;
    std::string tag_; // short hex: kept inline, where a QString would allocate on every page
};

// The container of a control array of cells. Built with one cell, index 0; Load() adds each
// further cell as a copy of cell 0. A press and release on one cell is a Click; a double-click
// delivers its Click first and then one DblClick (ClickPairing has the rules). A disabled grid
// takes no mouse input, so its cells react to nothing.
//
// The keyboard's cursor is the cell its owner marks, the one that stands for the selected byte.
// The grid turns keys into CursorKey requests and leaves it to the owner to work out where the
// cursor goes and to click the cell there; Enter or Space double-clicks the cursor's cell.
class CellGrid : public QWidget
{
    Q_OBJECT

public:
    CellGrid(QWidget *parent, const QRect &firstCell, const QFont &cellFont);

    [[nodiscard]] int Count() const { return static_cast<int>(cells_.size()); }
    [[nodiscard]] ColorCell &Cell(int index) { return cells_.at(static_cast<std::size_t>(index)); }
    [[nodiscard]] const ColorCell &Cell(int index) const
    {
        return cells_.at(static_cast<std::size_t>(index));
    }
    // Creates the next cell, index Count(), as a copy of cell 0 at `topLeft`, and shows it. The
    // cells are expected to tile the grid in rows of CELLS_PER_ROW, as a page does.
    ColorCell &Load(QPoint topLeft);
    // The cell under `point`, or -1.
    [[nodiscard]] int CellAt(QPoint point) const;

    void SetBackColor(Colour colour);

    // What a screen reader reads for cell `index`; by default its caption.
    using Describer = std::function<QString(int index)>;
    void SetDescriber(Describer describer) { describer_ = std::move(describer); }
    [[nodiscard]] QString AccessibleNameOf(int index) const;
    // The cells stand for other bytes now, `cursor` (-1: none) the cursor's cell among them:
    // assistive technology hears the byte under the cursor.
    void PageChanged(int cursor);

    // The cursor's cell, or -1 when the selected byte is not on the page. Its frame shows while
    // the grid has the focus and the keyboard brought the focus or last moved the cursor; a
    // mouse press hides it until the next key, as focus frames do on the desktop.
    [[nodiscard]] int CursorCell() const { return cursor_; }
    [[nodiscard]] bool ShowsCursorFrame() const;
    // Marks `index` (-1: none) as the cursor's cell; clicks nothing.
    void MarkCursor(int index);
    // Focuses the grid and clicks `index`, as a key that moved the cursor there would.
    void SetCursorCell(int index);
    // Clicks and double-clicks `index`, as Enter on the cursor's cell does.
    void ActivateCell(int index);

signals:
    void Click(int index);
    void DblClick(int index);
    // A key asks for the cursor to move.
    void CursorKey(kolvane::CursorAction action);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    friend class ColorCell;
    void CellChanged() { update(); }
    void Pressed(QMouseEvent *event);
    void ShowCursorFrame(bool shown);
    // Tells assistive technology where the cursor now is.
    void AnnounceCursor();
    void NotifyNameChanged(int index);
    // A cell's look, drawn once for each caption, fill and text colour and then only copied:
    // a page has at most 65 of them (64 colours and the placeholder).
    struct TileKey
    {
        QString caption;
        Colour back;
        Colour fore;
        QSize size;
        bool operator==(const TileKey &) const = default;
    };
    friend size_t qHash(const TileKey &key, size_t seed)
    {
        return qHashMulti(seed, key.caption, key.back, key.fore, key.size.width(),
                          key.size.height());
    }
    const QPixmap &Tile(const ColorCell &cell);

    std::vector<ColorCell> cells_;
    QRegion covered_; // by the visible cells
    QFont cellFont_;
    Colour back_ = COLOUR_BLACK;
    QHash<TileKey, QPixmap> tiles_;
    Describer describer_;
    ClickPairing pairing_;
    int cursor_ = -1;
    bool cursorFrame_ = false;
};

} // namespace kolvane
