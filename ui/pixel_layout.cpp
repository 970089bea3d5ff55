#include "pixel_layout.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <algorithm>

namespace kolvane {

namespace {

// The most a grown control takes of the gap the design left after it.
constexpr int MIN_GAP = 8;

// What the style's frame and margins take of a push button, beyond its text.
QSize PushButtonChrome(const QPushButton &button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    const QRect contents
        = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    // One pixel more on each side, so the text never touches the frame.
    return button.size() - contents.size() + QSize(2, 2);
}

// Each spans [first, first + length); do they share a pixel?
bool Overlap(int first1, int length1, int first2, int length2)
{
    return first1 < first2 + length2 && first2 < first1 + length1;
}

} // namespace

PixelLayout::PixelLayout(QWidget &client, QSize designSize)
    : QObject(&client)
    , client_(client)
    , designSize_(designSize)
{
    client_.installEventFilter(this);
}

void PixelLayout::Add(QWidget *control, const QRect &design, Fit fit)
{
    items_.push_back({control, design, fit});
}

QSize PixelLayout::TextSize(const QWidget &control)
{
    if (const auto *button = qobject_cast<const QPushButton *>(&control)) {
        // A push button's own size hint has a floor of its style's, wider than a short caption
        // needs; only the caption and the frame around it count here.
        const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
        return text + PushButtonChrome(*button);
    }
    if (const auto *box = qobject_cast<const QLineEdit *>(&control)) {
        // Room for two of the widest hex digits: the boxes hold a byte.
        const QFontMetrics metrics = box->fontMetrics();
        int digit = 0;
        for (const QChar c : QStringLiteral("0123456789ABCDEF"))
            digit = std::max(digit, metrics.horizontalAdvance(c));
        const QSize least = box->minimumSizeHint();
        return {least.width() - metrics.maxWidth() + 2 * digit, least.height()};
    }
    return control.sizeHint();
}

void PixelLayout::Place()
{
    if (placing_)
        return;
    placing_ = true;
    std::vector<QRect> placed;
    placed.reserve(items_.size());
    for (const Item &item : items_) {
        QSize size = item.design.size();
        if (item.fit == Fit::Text)
            size = size.expandedTo(TextSize(*item.control));
        placed.emplace_back(item.design.topLeft(), size);
    }

    // Left to right: a control keeps clear of every control that stands to its left in the
    // design, on the same band of rows.
    std::vector<std::size_t> order(items_.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return items_[a].design.x() < items_[b].design.x();
    });
    for (const std::size_t i : order) {
        const QRect &design = items_[i].design;
        for (std::size_t j = 0; j < items_.size(); ++j) {
            const QRect &left = items_[j].design;
            if (left.x() + left.width() > design.x()
                || !Overlap(left.y(), left.height(), design.y(), design.height()))
                continue;
            const int gap = std::min(design.x() - left.x() - left.width(), MIN_GAP);
            placed[i].moveLeft(std::max(placed[i].x(), placed[j].x() + placed[j].width() + gap));
        }
    }
    // Top to bottom, the same, against what now stands above it on the same columns; controls
    // designed on one row stay on one row, as low as the lowest of them must go.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return items_[a].design.y() < items_[b].design.y();
    });
    for (auto row = order.begin(); row != order.end();) {
        const int designY = items_[*row].design.y();
        const auto rowEnd = std::find_if(
            row, order.end(), [&](std::size_t i) { return items_[i].design.y() != designY; });
        int top = designY;
        for (auto it = row; it != rowEnd; ++it) {
            const std::size_t i = *it;
            for (std::size_t j = 0; j < items_.size(); ++j) {
                const QRect &above = items_[j].design;
                if (above.y() + above.height() > designY
                    || !Overlap(placed[j].x(), placed[j].width(), placed[i].x(), placed[i].width()))
                    continue;
                const int gap = std::min(designY - above.y() - above.height(), MIN_GAP);
                top = std::max(top, placed[j].y() + placed[j].height() + gap);
            }
        }
        for (auto it = row; it != rowEnd; ++it)
            placed[*it].moveTop(top);
        row = rowEnd;
    }

    QSize client = designSize_;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const QRect &design = items_[i].design;
        const int right = std::min(designSize_.width() - design.x() - design.width(), MIN_GAP);
        const int bottom = std::min(designSize_.height() - design.y() - design.height(), MIN_GAP);
        client = client.expandedTo(QSize(placed[i].x() + placed[i].width() + right,
                                         placed[i].y() + placed[i].height() + bottom));
        items_[i].control->setGeometry(placed[i]);
    }
    client_.setFixedSize(client);
    placing_ = false;
}

bool PixelLayout::eventFilter(QObject *watched, QEvent *event)
{
    // The children have their new font or style by the time the queued call runs.
    if (watched == &client_
        && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        QMetaObject::invokeMethod(this, &PixelLayout::Place, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

} // namespace kolvane
