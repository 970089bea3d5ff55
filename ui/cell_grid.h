#pragma once

#include "constants.h"

#include <QAbstractSlider>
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
// delivers its Click first (from the first press) and then one DblClick, never a second Click.
// Both presses of a double-click must hit the same cell: a second press on another cell is a
// new first press there. A disabled grid takes no mouse input, so its cells react to nothing.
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
    // Creates the next cell, index Count(), as a copy of cell 0 at `topLeft`, and shows it.
    ColorCell &Load(QPoint topLeft);
    // The cell under `point`, or -1.
    [[nodiscard]] int CellAt(QPoint point) const;

    void SetBackColor(Colour colour);

    // What a screen reader reads for cell `index`; by default its caption.
    using Describer = std::function<QString(int index)>;
    void SetDescriber(Describer describer) { describer_ = std::move(describer); }
    [[nodiscard]] QString AccessibleNameOf(int index) const;
    // Tells assistive technology that what the cells stand for has changed.
    void NotifyCellsChanged();

    // The keyboard's cell cursor, shown as a frame on its cell while the grid has focus. The
    // arrow keys move it by a cell, row ends wrapping; Home and End go to the first and last
    // cell. Moving onto a cell clicks it; Enter or Space double-clicks it. Where the cursor
    // would leave the page, and for Page Up, Page Down, Ctrl+Home and Ctrl+End, the grid asks
    // for a scroll step instead, through the stepper; when the page moves, the cursor goes to
    // where the byte it moved to now shows.
    [[nodiscard]] int CursorCell() const { return cursor_; }
    // Focuses the grid and puts the cursor on `index`, clicking it, as the keyboard would.
    void SetCursorCell(int index);
    // Clicks and double-clicks `index`, the cursor going there, as Enter on it does.
    void ActivateCell(int index);
    // Takes one scroll action; true when the page moved.
    using Stepper = std::function<bool(QAbstractSlider::SliderAction action)>;
    void SetStepper(Stepper stepper) { stepper_ = std::move(stepper); }

signals:
    void Click(int index);
    void DblClick(int index);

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
    void CellChanged(const ColorCell &cell);
    // Puts the cursor on `index`, repainting the two cells it leaves and reaches.
    void PlaceCursor(int index);
    // Puts the cursor on `index` and clicks it there.
    void MoveCursor(int index);
    // A press that may begin a click or a double-click on `cell`.
    void FirstPress(int cell);
    bool Scroll(QAbstractSlider::SliderAction action);
    // Tells assistive technology where the cursor now is.
    void AnnounceCursor();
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
    Stepper stepper_;
    int pressedCell_ = -1;
    int cursor_ = 0;
    // The cell of the last press; and the cell and time of a press that Qt took for the second
    // of a double-click but that hit another cell than the first, so that the next quick press
    // there completes a double-click of its own.
    int lastPressCell_ = -1;
    int secondFirstCell_ = -1;
    quint64 secondFirstTime_ = 0;
    bool repaintPending_ = false;
};

} // namespace kolvane
