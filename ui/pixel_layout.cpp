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
    controls_.push_back(control);
    designed_.push_back({design, fit, {}});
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
        // Room for the widest two hex digits: the boxes hold a byte. Measured as pairs, since
        // fractional advances make a pair wider than twice one digit rounded.
        const QFontMetrics metrics = box->fontMetrics();
        int pair = 0;
        for (const QChar c : QStringLiteral("0123456789ABCDEF"))
            pair = std::max(pair, metrics.horizontalAdvance(QString(2, c)));
        const QSize least = box->minimumSizeHint();
        return {least.width() - metrics.maxWidth() + pair, least.height()};
    }
    return control.sizeHint();
}

void PixelLayout::Place()
{
    if (placing_)
        return;
    placing_ = true;
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        if (designed_[i].fit == Fit::Text)
            designed_[i].textSize = TextSize(*controls_[i]);
    }
    const Placement placement = PlaceByDesign(designSize_, designed_);
    for (std::size_t i = 0; i < controls_.size(); ++i)
        controls_[i]->setGeometry(placement.controls[i]);
    client_.setFixedSize(placement.client);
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
