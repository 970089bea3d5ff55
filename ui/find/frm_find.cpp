/*
 * Builds the search dialog and turns its input into one FindPattern call on the owner's data.
 * Edits are put in upper case as they are made, but parsing waits until Find is clicked. The start
 * offset then comes from the radio buttons and, if needed, the owner's offset caption. Find,
 * Cancel and reject() all finish by hiding the dialog, which leaves the widgets as they were.
 */
#include "frm_find.h"

#include "dialog_owner.h"
#include "hex.h"
#include "mod_global.h"
#include "pixel_layout.h"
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

frmFind::frmFind(DialogOwner &owner, UserDialogs &dialogs)
    : QDialog(&owner.OwnerWidget(), Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                                        | Qt::MSWindowsFixedSizeDialogHint)
    , owner_(owner)
    , dialogs_(dialogs)
{
    BuildControls();
}

void frmFind::BuildControls()
{
    setWindowTitle(QStringLiteral("Find Pallette (in hex)"));
    setModal(true);
    auto *layout = new PixelLayout(*this, QSize(209, 102));

    static constexpr std::array<QPoint, 4> labelAt{{{8, 8}, {112, 8}, {8, 32}, {112, 32}}};
    // Each box sits 56 pixels right of its label: the second label is at x 112, so its box spans
    // 168 to 201 on a client 209 wide.
    for (std::size_t i = 0; i < 4; ++i) {
        ui.Label1[i] = new QLabel(QStringLiteral("Color #%1").arg(i + 1), this);
        ui.Label1[i]->setWordWrap(false);
        layout->Add(ui.Label1[i], QRect(labelAt[i], QSize(40, 13)));

        ui.txtColor[i] = new QLineEdit(this);
        LiftLengthLimit(*ui.txtColor[i]);
        layout->Add(ui.txtColor[i], QRect(labelAt[i] + QPoint(56, 0), QSize(33, 19)));
        connect(ui.txtColor[i], &QLineEdit::textChanged, this,
                [this, i] { txtColor_Change(static_cast<int>(i)); });
    }

    auto *group = new QButtonGroup(this);
    ui.optFind[0] = new QRadioButton(QStringLiteral("Beginning of file"), this);
    ui.optFind[0]->setChecked(true);
    ui.optFind[1] = new QRadioButton(QStringLiteral("Actual Position"), this);
    group->addButton(ui.optFind[0]);
    group->addButton(ui.optFind[1]);
    layout->Add(ui.optFind[0], {8, 64, 97, 13});
    layout->Add(ui.optFind[1], {8, 80, 97, 13});

    ui.cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    ui.cmdFind = new QPushButton(QStringLiteral("&Find"), this);
    ui.cmdFind->setDefault(true);
    layout->Add(ui.cmdCancel, {112, 72, 41, 21});
    layout->Add(ui.cmdFind, {160, 72, 41, 21});
    layout->Place();
    connect(ui.cmdFind, &QPushButton::clicked, this, &frmFind::cmdFind_Click);
    connect(ui.cmdCancel, &QPushButton::clicked, this, &frmFind::cmdCancel_Click);

    // The calls form a chain, each placing its second widget after its first, so their order
    // matters. Find comes before Cancel although it is created after it.
    setTabOrder(ui.txtColor[0], ui.txtColor[1]);
    setTabOrder(ui.txtColor[1], ui.txtColor[2]);
    setTabOrder(ui.txtColor[2], ui.txtColor[3]);
    setTabOrder(ui.txtColor[3], ui.cmdFind);
    setTabOrder(ui.cmdFind, ui.cmdCancel);
    setTabOrder(ui.cmdCancel, ui.optFind[0]);
    setTabOrder(ui.optFind[0], ui.optFind[1]);
    ui.txtColor[0]->setFocus();
}

void frmFind::txtColor_Change(int index)
{
    QLineEdit &box = *ui.txtColor[static_cast<std::size_t>(index)];
    const QString upper = box.text().toUpper();
    // Also ends the recursion: setText() below emits textChanged, which calls this slot again with
    // text that is already upper case.
    if (upper == box.text())
        return;
    // Saved because setText() moves the caret to the end, which would disrupt typing in the middle
    // of the text.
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
        // One unreadable box makes the whole search invalid; the bytes parsed from the others are
        // then not used.
        valid = valid && byte.has_value();
        if (byte)
            bytes[i] = *byte;
    }

    if (!valid) {
        dialogs_.MsgBox(this, QStringLiteral("Invalid search criteria."), QStringLiteral("Error"),
                        MsgIcon::Error);
    } else {
        std::int64_t start = 0;
        // With the second option the search starts one past the selected offset, so a match at the
        // selection itself is not found again.
        if (!ui.optFind[0]->isChecked()) {
            const std::int64_t selected
                = OffsetFromCaption(owner_.SelectedOffsetCaption().toStdString());
            // The sum is made in 64 bits and capped before the narrowing cast: offset 16 gives 17,
            // while 2147483647 stays 2147483647 instead of overflowing.
            start = std::min<std::int64_t>(selected + 1, std::numeric_limits<std::int32_t>::max());
        }
        owner_.Global().FindPattern(static_cast<std::int32_t>(start), bytes[0], bytes[1], bytes[2],
                                    bytes[3]);
    }
    // Reached on both paths, so the dialog also goes away once the error message returns.
    hide();
}

void frmFind::cmdCancel_Click()
{
    hide();
}

void frmFind::reject()
{
    // QDialog's own reject() is not called, so hiding is all that happens here.
    cmdCancel_Click();
}

} // namespace kolvane
