#include "frm_pal.h"

#include "dialog_owner.h"
#include "fonts.h"
#include "hex.h"
#include "mod_global.h"
#include "page_view.h"
#include "picture_box.h"
#include "pixel_layout.h"
#include "qt_convert.h"
#include "selection.h"
#include "user_dialogs.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace kolvane {

namespace {

constexpr int SWATCH_SIZE = 16;
constexpr int SWATCH_LEFT = 80;
constexpr int SWATCH_TOP = 8;
// Four rows of swatches reach down to y = 72, so the buttons stand below them.
constexpr int BUTTON_TOP = 80;
constexpr int CLIENT_WIDTH = 345;
constexpr int CLIENT_HEIGHT = 105;

} // namespace

frmPal::frmPal(DialogOwner &owner, UserDialogs &dialogs)
    : QDialog(&owner.OwnerWidget(), Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                                        | Qt::MSWindowsFixedSizeDialogHint)
    , owner_(owner)
    , dialogs_(dialogs)
{
    BuildControls();
    Form_Load();
}

void frmPal::BuildControls()
{
    setWindowTitle(QStringLiteral("Kolvane"));
    setModal(true);
    layout_ = new PixelLayout(*this, QSize(CLIENT_WIDTH, CLIENT_HEIGHT));

    const QFont captionFont = CourierBold(8.25);

    ui.picColor = new PictureBox(this, true);
    layout_->Add(ui.picColor, {8, 8, 64, 64}, PixelLayout::Fit::Fixed);
    ui.picColor->setFocusPolicy(Qt::TabFocus);
    ui.picColor->setAccessibleName(QStringLiteral("New colour"));
    ui.lblHx = new QLabel(QStringLiteral("00"), ui.picColor);
    ui.lblHx->setFont(captionFont);
    ui.lblHx->move(45, 0); // 670 twips from the preview's inner left edge
    ui.lblHx->adjustSize();
    SetCaptionColour(COLOUR_WHITE);

    // Row 0 is built here; the load handler adds rows 1 to 3 as copies of swatch 0.
    for (int i = 0; i < 16; ++i) {
        auto *swatch = new SwatchButton(this);
        swatch->setGeometry(SWATCH_LEFT + SWATCH_SIZE * i, SWATCH_TOP, SWATCH_SIZE, SWATCH_SIZE);
        swatch->setFocusPolicy(Qt::TabFocus);
        layout_->Add(swatch, swatch->geometry(), PixelLayout::Fit::Fixed);
        ui.picNesColor[static_cast<std::size_t>(i)] = swatch;
    }

    ui.cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    layout_->Add(ui.cmdCancel, {232, BUTTON_TOP, 49, 17});
    ui.cmdOk = new QPushButton(QStringLiteral("&Ok"), this);
    layout_->Add(ui.cmdOk, {288, BUTTON_TOP, 49, 17});
    ui.cmdOk->setDefault(true);
    connect(ui.cmdOk, &QPushButton::clicked, this, &frmPal::cmdOk_Click);
    connect(ui.cmdCancel, &QPushButton::clicked, this, &frmPal::cmdCancel_Click);
}

void frmPal::Form_Load()
{
    const SwatchButton &first = *ui.picNesColor[0];
    std::size_t i = 16;
    for (int row = 1; row < 4; ++row) {
        for (int x = SWATCH_LEFT; x < SWATCH_LEFT + 16 * SWATCH_SIZE; x += SWATCH_SIZE) {
            auto *swatch = new SwatchButton(this);
            swatch->resize(first.size());
            swatch->setFocusPolicy(first.focusPolicy());
            swatch->move(x, SWATCH_TOP + SWATCH_SIZE * row);
            swatch->show();
            layout_->Add(swatch, swatch->geometry(), PixelLayout::Fit::Fixed);
            ui.picNesColor[i++] = swatch;
        }
    }
    layout_->Place();
    // Focus goes from the preview through the swatches in index order to OK, then Cancel.
    QWidget *previous = ui.picColor;
    for (SwatchButton *swatch : ui.picNesColor) {
        setTabOrder(previous, swatch);
        swatch->installEventFilter(this);
        previous = swatch;
    }
    setTabOrder(previous, ui.cmdOk);
    setTabOrder(ui.cmdOk, ui.cmdCancel);
    const PaletteTable &palette = owner_.Global().PaletteColors();
    for (std::size_t k = 0; k < ui.picNesColor.size(); ++k) {
        ui.picNesColor[k]->SetBackColor(palette[k]);
        ui.picNesColor[k]->setAccessibleName(
            QStringLiteral("Colour %1").arg(QString::fromStdString(PadHex(Hex(k), 2))));
        connect(ui.picNesColor[k], &SwatchButton::clicked, this,
                [this, k] { picNesColor_Click(static_cast<int>(k)); });
    }
}

void frmPal::SetCaptionColour(std::uint32_t colour)
{
    QPalette colours = ui.lblHx->palette();
    colours.setColor(QPalette::WindowText, ToQColor(colour));
    ui.lblHx->setPalette(colours);
}

void frmPal::Open(const QString &caption, Colour fill, std::optional<std::int32_t> cellOffset)
{
    const std::optional<std::uint64_t> value = ParseHexBelow(caption.toStdString(), 0x100);
    CheckSwatch(value);
    // What the dialog edits, for a screen reader: its title stays the program's name.
    const QString edited
        = (cellOffset ? QStringLiteral("Byte ") + ToQString(OffsetCaption(*cellOffset))
                      : QStringLiteral("No byte"))
          + QStringLiteral(", colour ") + caption;
    setAccessibleDescription(edited);
    ui.picColor->setAccessibleName(edited);
    ui.lblHx->setText(caption);
    ui.lblHx->adjustSize();
    ui.picColor->SetBackColor(fill);
    cellOffset_ = cellOffset;
    imageAtOpening_ = owner_.Global().ImageNumber();
    // Each opening starts the keyboard at the head of the focus order, the preview.
    ui.picColor->setFocus(Qt::OtherFocusReason);
    dialogs_.ShowModal(*this);
}

void frmPal::picNesColor_Click(int index)
{
    SetCaptionColour(CaptionColourFor(index));
    ui.lblHx->setText(QString::fromStdString(PadHex(Hex(static_cast<unsigned>(index)), 2)));
    ui.lblHx->adjustSize();
    ui.picColor->SetBackColor(owner_.Global().PaletteColors()[static_cast<std::size_t>(index)]);
    CheckSwatch(static_cast<std::uint64_t>(index));
    ui.picColor->setAccessibleName(QStringLiteral("New colour ") + ui.lblHx->text());
}

// One swatch is checked at a time: the colour picked, or the cell's own colour until a pick. The
// dialog keeps them exclusive itself: in a QButtonGroup only the checked button would remain a
// Tab stop, and the focus order runs through all 64.
void frmPal::CheckSwatch(std::optional<std::uint64_t> index)
{
    for (std::size_t k = 0; k < ui.picNesColor.size(); ++k)
        ui.picNesColor[k]->setChecked(index && *index == k);
}

void frmPal::cmdOk_Click()
{
    const std::int64_t offset = OffsetFromCaption(owner_.SelectedOffsetCaption().toStdString());
    const std::optional<std::uint64_t> value = ParseHexBelow(ui.lblHx->text().toStdString(), 0x100);
    // Only the double-clicked cell's own byte is ever written, and only with a byte value, into
    // the image the dialog was opened on: a cell past the end, an "X" caption that no swatch
    // replaced, or an image loaded since, writes nothing.
    if (value && cellOffset_ && *cellOffset_ == offset
        && owner_.Global().ImageNumber() == imageAtOpening_)
        owner_.Global().WriteByte(offset, static_cast<std::uint8_t>(*value));
    owner_.Global().ShowPage(owner_.ScrollValue() * BYTES_PER_PAGE);
    hide();
}

void frmPal::cmdCancel_Click()
{
    hide();
}

bool frmPal::eventFilter(QObject *watched, QEvent *event)
{
    // The arrow keys move the focus between swatches in their 16 x 4 grid.
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto swatch = std::find(ui.picNesColor.begin(), ui.picNesColor.end(), watched);
    if (swatch == ui.picNesColor.end())
        return QDialog::eventFilter(watched, event);
    const int index = static_cast<int>(swatch - ui.picNesColor.begin());
    int target = index;
    switch (static_cast<QKeyEvent *>(event)->key()) {
    case Qt::Key_Left:
        target = index % 16 > 0 ? index - 1 : index;
        break;
    case Qt::Key_Right:
        target = index % 16 < 15 ? index + 1 : index;
        break;
    case Qt::Key_Up:
        target = index >= 16 ? index - 16 : index;
        break;
    case Qt::Key_Down:
        target = index < 48 ? index + 16 : index;
        break;
    default:
        return QDialog::eventFilter(watched, event);
    }
    ui.picNesColor[static_cast<std::size_t>(target)]->setFocus(Qt::TabFocusReason);
    return true;
}

void frmPal::reject()
{
    cmdCancel_Click();
}

} // namespace kolvane
