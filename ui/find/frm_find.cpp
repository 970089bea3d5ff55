#include "frm_find.h"

#include "hex.h"
#include "main/frm_main.h"
#include "selection.h"
#include "text_box.h"
#include "user_dialogs.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <limits>

namespace kolvane {

frmFind::frmFind(frmMain &owner, UserDialogs &dialogs)
    : QDialog(&owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
    , owner_(owner)
    , dialogs_(dialogs)
{
    BuildControls();
}

void frmFind::BuildControls()
{
    setWindowTitle(QStringLiteral("Find Pallette (in hex)"));
    setFixedSize(209, 102);
    setModal(true);

    static constexpr std::array<QPoint, 4> labelAt{{{8, 8}, {112, 8}, {8, 32}, {112, 32}}};
    for (std::size_t i = 0; i < 4; ++i) {
        ui.Label1[i] = new QLabel(QStringLiteral("Color #%1").arg(i + 1), this);
        ui.Label1[i]->setGeometry(QRect(labelAt[i], QSize(40, 13)));
        ui.Label1[i]->setWordWrap(false);

        ui.txtColor[i] = new QLineEdit(this);
        ui.txtColor[i]->setGeometry(QRect(labelAt[i] + QPoint(56, 0), QSize(33, 19)));
        LiftLengthLimit(*ui.txtColor[i]);
        connect(ui.txtColor[i], &QLineEdit::textChanged, this,
                [this, i] { txtColor_Change(static_cast<int>(i)); });
    }

    auto *group = new QButtonGroup(this);
    ui.optFind[0] = new QRadioButton(QStringLiteral("Beginning of file"), this);
    ui.optFind[0]->setGeometry(8, 64, 97, 13);
    ui.optFind[0]->setChecked(true);
    ui.optFind[1] = new QRadioButton(QStringLiteral("Actual Position"), this);
    ui.optFind[1]->setGeometry(8, 80, 97, 13);
    group->addButton(ui.optFind[0]);
    group->addButton(ui.optFind[1]);

    ui.cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    ui.cmdCancel->setGeometry(112, 72, 41, 21);
    ui.cmdFind = new QPushButton(QStringLiteral("&Find"), this);
    ui.cmdFind->setGeometry(160, 72, 41, 21);
    ui.cmdFind->setDefault(true);
    FitToTheFont();
    connect(ui.cmdFind, &QPushButton::clicked, this, &frmFind::cmdFind_Click);
    connect(ui.cmdCancel, &QPushButton::clicked, this, &frmFind::cmdCancel_Click);

    setTabOrder(ui.txtColor[0], ui.txtColor[1]);
    setTabOrder(ui.txtColor[1], ui.txtColor[2]);
    setTabOrder(ui.txtColor[2], ui.txtColor[3]);
    setTabOrder(ui.txtColor[3], ui.cmdFind);
    setTabOrder(ui.cmdFind, ui.cmdCancel);
    setTabOrder(ui.cmdCancel, ui.optFind[0]);
    setTabOrder(ui.optFind[0], ui.optFind[1]);
    ui.txtColor[0]->setFocus();
}

void frmFind::FitToTheFont()
{
    // The layout was drawn for a narrower dialog font than most desktops have: a label or option
    // grows to its text, and where the options then reach the buttons, the buttons and the
    // dialog's right edge move over by as much, so that no text is cut and nothing overlaps.
    for (QLabel *label : ui.Label1)
        label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
    int optionsRight = 0;
    int below = 0; // an option never reaches into the one under it
    for (QRadioButton *option : ui.optFind) {
        option->setGeometry(option->x(), std::max(option->y(), below),
                            std::max(option->width(), option->sizeHint().width()),
                            std::max(option->height(), option->sizeHint().height()));
        optionsRight = std::max(optionsRight, option->geometry().right());
        below = option->geometry().bottom() + 1;
    }
    const int gap = ui.cmdFind->x() - ui.cmdCancel->geometry().right() - 1;
    int left = std::max(ui.cmdCancel->x(), optionsRight + 8);
    for (QPushButton *button : {ui.cmdCancel, ui.cmdFind}) {
        button->setGeometry(left, button->y(),
                            std::max(button->width(), button->sizeHint().width()),
                            button->height());
        left = button->geometry().right() + 1 + gap;
    }
    const int right = ui.cmdFind->geometry().right() + 8;
    setFixedSize(std::max(width(), right), std::max(height(), below + 8));
}

void frmFind::txtColor_Change(int index)
{
    QLineEdit &box = *ui.txtColor[static_cast<std::size_t>(index)];
    const QString upper = box.text().toUpper();
    if (upper == box.text())
        return;
    const int caret = box.cursorPosition();
    box.setText(upper); // changes the text again, to one that is already upper case
    box.setCursorPosition(std::min(caret, static_cast<int>(upper.size())));
}

void frmFind::cmdFind_Click()
{
    std::array<std::uint8_t, 4> bytes{};
    bool valid = true;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto byte = ParseSearchByte(ui.txtColor[i]->text().toStdString());
        valid = valid && byte.has_value();
        if (byte)
            bytes[i] = *byte;
    }

    if (!valid) {
        dialogs_.MsgBox(this, QStringLiteral("Invalid search criteria."), QStringLiteral("Error"),
                        MsgIcon::Error);
    } else {
        std::int64_t start = 0;
        if (!ui.optFind[0]->isChecked()) {
            const std::int64_t selected
                = OffsetFromCaption(owner_.ui.lblOffset->text().toStdString());
            start = std::min<std::int64_t>(selected + 1, std::numeric_limits<std::int32_t>::max());
        }
        owner_.Global().FindPattern(static_cast<std::int32_t>(start), bytes[0], bytes[1], bytes[2],
                                    bytes[3]);
    }
    hide();
}

void frmFind::cmdCancel_Click()
{
    hide();
}

void frmFind::reject()
{
    cmdCancel_Click();
}

} // namespace kolvane
