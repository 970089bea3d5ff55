#include "frm_main.h"

#include "find/frm_find.h"
#include "fonts.h"
#include "hex.h"
#include "menu.h"
#include "palette/frm_pal.h"
#include "picture_box.h"
#include "pixel_layout.h"
#include "qt_convert.h"
#include "resources/program_icons.h"
#include "scroll_bar.h"
#include "selection.h"
#include "user_dialogs.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPushButton>

#include <array>
#include <string_view>

namespace kolvane {

namespace {

constexpr int CLIENT_WIDTH = 609;
constexpr int CLIENT_HEIGHT = 355;
constexpr int CELL_SIZE = 32;

// A cell's caption as the grid holds it. Pages show the same few again and again (two hex digits
// of a colour byte, or the placeholder), so those are made once and shared, not allocated anew
// for every cell of every page.
QString CaptionText(std::string_view caption)
{
    static const std::array<QString, 256> twoDigits = [] {
        std::array<QString, 256> texts;
        for (std::size_t v = 0; v < texts.size(); ++v)
            texts[v] = QString::fromStdString(PadHex(Hex(v), 2));
        return texts;
    }();
    static const QString placeholder = QStringLiteral("X");
    const QLatin1String text(caption.data(), static_cast<qsizetype>(caption.size()));
    if (caption.size() == 2) {
        if (const auto value = ParseHexBelow(caption, 256); value && twoDigits[*value] == text)
            return twoDigits[*value];
    }
    if (placeholder == text)
        return placeholder;
    return QString(text);
}

QLabel *MakeLabel(QWidget *parent, const QString &text, const QFont &font)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

} // namespace

frmMain::frmMain(UserDialogs &dialogs, const std::filesystem::path &programDir, QWidget *parent)
    // A fixed size: the title bar offers minimise and close, never maximise.
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                              | Qt::WindowCloseButtonHint)
    , dialogs_(dialogs)
{
    BuildControls();
    BuildMenus();
    Form_Load(programDir);
}

frmMain::~frmMain() = default;

void frmMain::BuildControls()
{
    setWindowTitle(QStringLiteral("Kolvane"));
    // Before the menu bar is made: no image-format plug-in is loaded to open the window.
    UseStyleIconsWithoutPlugins();
    setWindowIcon(ProgramIcon());

    auto *client = new QWidget(this);
    setCentralWidget(client);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    auto *placement = new PixelLayout(*client, QSize(CLIENT_WIDTH, CLIENT_HEIGHT));

    const QFont labelFont = CourierBold(9);

    ui.picOffset = new PictureBox(client);
    ui.picOffset->setFont(labelFont);
    ui.picOffset->SetBackColor(COLOUR_BLACK);
    ui.picOffset->SetForeColor(COLOUR_WHITE);
    ui.picOffset->setFocusPolicy(Qt::TabFocus);
    ui.picOffset->setAccessibleName(QStringLiteral("Offsets"));
    placement->Add(ui.picOffset, {8, 8, 65, 320}, PixelLayout::Fit::Fixed);

    // Built with the top row; the load handler adds the other nine.
    ui.picData = new CellGrid(client, QRect(0, 0, CELL_SIZE, CELL_SIZE), CourierBold(8.25));
    ui.picData->setFocusPolicy(Qt::TabFocus);
    for (int x = CELL_SIZE; x < CELLS_PER_ROW * CELL_SIZE; x += CELL_SIZE)
        ui.picData->Load(QPoint(x, 0));
    ui.picData->setEnabled(false);
    ui.picData->setAccessibleName(QStringLiteral("Bytes"));
    ui.picData->SetDescriber([this](int index) { return DescribeCell(index); });
    connect(ui.picData, &CellGrid::Click, this, &frmMain::lblColor_Click);
    connect(ui.picData, &CellGrid::DblClick, this, &frmMain::lblColor_DblClick);
    // The grid's keyboard pages through the scroll bar, so its change handling draws the page.
    ui.picData->SetStepper([this](QAbstractSlider::SliderAction action) {
        const int before = ui.vsFile->value();
        ui.vsFile->triggerAction(action);
        return ui.vsFile->value() != before;
    });
    placement->Add(ui.picData, {72, 8, 512, 320}, PixelLayout::Fit::Fixed);

    ui.vsFile = new VScrollBar(client);
    ui.vsFile->setRange(0, 0);
    ui.vsFile->setSingleStep(1);
    ui.vsFile->setPageStep(10);
    ui.vsFile->setEnabled(false);
    ui.vsFile->setFocusPolicy(Qt::TabFocus);
    ui.vsFile->setAccessibleName(QStringLiteral("Pages"));
    connect(ui.vsFile, &VScrollBar::Change, this, &frmMain::vsFile_Change);
    connect(ui.vsFile, &VScrollBar::Scroll, this, &frmMain::vsFile_Scroll);
    placement->Add(ui.vsFile, {584, 8, 17, 321}, PixelLayout::Fit::Fixed);

    // The bottom line: labels in Courier New, sized to their text at 7 pixels a character; only
    // the Save button shows the desktop's font.
    ui.Label1[0] = MakeLabel(client, QStringLiteral("Offset:"), labelFont);
    placement->Add(ui.Label1[0], {8, 336, 49, 16});
    ui.lblOffset = MakeLabel(client, QStringLiteral("0x00000000"), labelFont);
    placement->Add(ui.lblOffset, {64, 336, 70, 16});
    ui.Label1[1] = MakeLabel(client, QStringLiteral("Color:"), labelFont);
    placement->Add(ui.Label1[1], {152, 336, 42, 16});

    ui.picHex = new PictureBox(client, true);
    ui.picHex->SetBackColor(ToColour(palette().color(QPalette::Window)));
    ui.picHex->setFocusPolicy(Qt::TabFocus);
    ui.picHex->setAccessibleName(QStringLiteral("Colour of the selected byte"));
    placement->Add(ui.picHex, {200, 336, 16, 16}, PixelLayout::Fit::Fixed);

    ui.lblHex = MakeLabel(client, QStringLiteral("0x00"), labelFont);
    placement->Add(ui.lblHex, {224, 336, 28, 16});

    ui.cmdSave = new QPushButton(QStringLiteral("&Save"), client);
    ui.cmdSave->setEnabled(false);
    ui.cmdSave->setAutoDefault(false);
    connect(ui.cmdSave, &QPushButton::clicked, this, &frmMain::cmdSave_Click);
    placement->Add(ui.cmdSave, {272, 336, 41, 17});

    ui.Label1[2] = MakeLabel(client, QStringLiteral("Double-click a color to edit"), labelFont);
    placement->Add(ui.Label1[2], {408, 336, 196, 16});
    placement->Place();

    // The wheel over the grid or the offset column turns the scroll bar, as over the bar itself.
    ui.picData->installEventFilter(this);
    ui.picOffset->installEventFilter(this);

    setTabOrder(ui.picOffset, ui.picData);
    setTabOrder(ui.picData, ui.vsFile);
    setTabOrder(ui.vsFile, ui.picHex);
    setTabOrder(ui.picHex, ui.cmdSave);
}

void frmMain::BuildMenus()
{
    ui.mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    ui.mnuFileOpen = ui.mnuFile->addAction(QStringLiteral("&Open..."));
    ui.mnuFileSave = ui.mnuFile->addAction(QStringLiteral("&Save..."));
    ui.mnuFileSave->setEnabled(false);
    ui.mnuFileSep1 = ui.mnuFile->addSeparator();
    ui.mnuFileQuit = ui.mnuFile->addAction(QStringLiteral("&Quit"));

    ui.mnuEdit = menuBar()->addMenu(QStringLiteral("&Edit"));
    ui.mnuEditGoto = ui.mnuEdit->addAction(QStringLiteral("&Goto"));
    ui.mnuEditGoto->setShortcut(QKeySequence(Qt::Key_F5));
    ui.mnuEditFind = ui.mnuEdit->addAction(QStringLiteral("&Find"));
    ui.mnuEditFind->setShortcut(QKeySequence(Qt::Key_F3));
    SetMenuEnabled(*ui.mnuEdit, false);

    // A menu-bar entry with no items: choosing it runs About at once.
    ui.mnuAbout = menuBar()->addAction(QStringLiteral("&About"));

    connect(ui.mnuFileOpen, &QAction::triggered, this, &frmMain::mnuFileOpen_Click);
    connect(ui.mnuFileSave, &QAction::triggered, this, &frmMain::mnuFileSave_Click);
    connect(ui.mnuFileQuit, &QAction::triggered, this, &frmMain::mnuFileQuit_Click);
    connect(ui.mnuEditGoto, &QAction::triggered, this, &frmMain::mnuEditGoto_Click);
    connect(ui.mnuEditFind, &QAction::triggered, this, &frmMain::mnuEditFind_Click);
    connect(ui.mnuAbout, &QAction::triggered, this, &frmMain::mnuAbout_Click);
}

void frmMain::Form_Load(const std::filesystem::path &programDir)
{
    global_.LoadPalette(programDir / "nes.pal");

    // Cells 16 to 159, row by row, as copies of cell 0.
    for (int y = CELL_SIZE; y < ROWS_PER_PAGE * CELL_SIZE; y += CELL_SIZE) {
        for (int x = 0; x < CELLS_PER_ROW * CELL_SIZE; x += CELL_SIZE)
            ui.picData->Load(QPoint(x, y));
    }
}

void frmMain::EnableFileControls(bool enabled)
{
    ui.picData->setEnabled(enabled);
    ui.cmdSave->setEnabled(enabled);
    ui.mnuFileSave->setEnabled(enabled);
    SetMenuEnabled(*ui.mnuEdit, enabled);
    ui.vsFile->setEnabled(enabled);
}

// --- WindowPort ---------------------------------------------------------------------------------

void frmMain::MsgBox(const std::string &text, const std::string &title, MsgIcon icon)
{
    // Boxes of the load handler come up before the window is shown, so they have no owner.
    dialogs_.MsgBox(isVisible() ? this : nullptr, ToQString(text), ToQString(title), icon);
}

int frmMain::ScrollValue() const
{
    return ui.vsFile->value();
}

void frmMain::SetScrollMax(int maximum)
{
    ui.vsFile->setMaximum(maximum);
}

void frmMain::SetScrollValue(int value)
{
    ui.vsFile->setValue(value);
}

void frmMain::ApplyPageView(const PageView &view)
{
    const QString placeholder = CaptionText("X");
    CellGrid &grid = *ui.picData;
    for (int k = 0; k < BYTES_PER_PAGE; ++k) {
        ColorCell &cell = grid.Cell(k);
        cell.SetForeColor(COLOUR_WHITE);
        cell.SetBackColor(COLOUR_BLACK);
        cell.SetCaption(placeholder);
    }

    ui.picOffset->Cls();
    for (const OffsetLine &line : view.lines) {
        ui.picOffset->SetCurrentY(line.y);
        ui.picOffset->Print(
            QString::fromLatin1(line.text.data(), static_cast<qsizetype>(line.text.size())));
    }

    for (int k = 0; k < BYTES_PER_PAGE; ++k) {
        const CellState &state = view.cells[k];
        if (state.kind == CellKind::PlaceholderPastEnd)
            break; // this cell and all after it keep the reset look and their old tags
        ColorCell &cell = grid.Cell(k);
        cell.SetForeColor(state.text);
        cell.SetBackColor(state.fill);
        cell.SetCaption(CaptionText(state.caption));
        cell.SetTag(state.tag);
    }
    viewStart_ = view.start;
    grid.NotifyCellsChanged();
    emit PageShown(view.start);
}

QString frmMain::SelectedOffsetCaption() const
{
    return ui.lblOffset->text();
}

void frmMain::SetOffsetCaption(const std::string &caption)
{
    ui.lblOffset->setText(ToQString(caption));
}

void frmMain::SetColourDisplay(Colour swatch, const std::string &valueCaption)
{
    ui.picHex->SetBackColor(swatch);
    ui.lblHex->setText(ToQString(valueCaption));
    ui.picHex->setAccessibleName(QStringLiteral("Colour of the selected byte: ")
                                 + ui.lblHex->text());
}

QString frmMain::DescribeCell(int index) const
{
    const ColorCell &cell = ui.picData->Cell(index);
    if (cell.Caption().isEmpty())
        return QStringLiteral("Empty");
    const std::optional<std::int32_t> offset = OffsetOfCell(index);
    if (!offset)
        return QStringLiteral("No byte, X");
    return ToQString(OffsetCaption(*offset)) + QStringLiteral(", ") + cell.Caption();
}

// --- Handlers -----------------------------------------------------------------------------------

void frmMain::mnuFileOpen_Click()
{
    const std::optional<QString> path = dialogs_.GetOpenFileName(this, dlgMain);
    if (!path)
        return;
    OpenChosenFile(ToPath(*path));
}

void frmMain::OpenChosenFile(const std::filesystem::path &path)
{
    if (!global_.OpenRom(path))
        return;
    ui.lblOffset->setText(QStringLiteral("0x00000000"));
    EnableFileControls(true);
}

void frmMain::mnuFileSave_Click()
{
    global_.SaveRom(global_.RomPath());
}

void frmMain::cmdSave_Click()
{
    mnuFileSave_Click();
}

void frmMain::mnuFileQuit_Click()
{
    close();
}

void frmMain::mnuEditGoto_Click()
{
    const QString answer = dialogs_.InputBox(this, QStringLiteral("Enter an offset in hex:"),
                                             QStringLiteral("Goto"));
    if (answer.isEmpty())
        return;
    const std::optional<std::int32_t> offset = ParseTypedOffset(answer.toStdString(), global_.N());
    if (!offset) {
        dialogs_.MsgBox(this, QStringLiteral("Invalid address!"), QStringLiteral("Error"),
                        MsgIcon::Error);
        return;
    }
    ui.vsFile->setValue(*offset / BYTES_PER_PAGE);
    global_.ShowPage(*offset);
}

void frmMain::mnuEditFind_Click()
{
    if (!frmFind_)
        frmFind_ = std::make_unique<frmFind>(*this, dialogs_);
    dialogs_.ShowModal(*frmFind_);
}

void frmMain::mnuAbout_Click()
{
    dialogs_.MsgBox(this,
                    QStringLiteral("Kolvane v1.0\r\n"
                                   "An editor for the colour bytes of NES cartridge images"),
                    QStringLiteral("About..."), MsgIcon::Information);
}

void frmMain::vsFile_Change()
{
    global_.ShowPage(ui.vsFile->value() * BYTES_PER_PAGE);
}

void frmMain::vsFile_Scroll()
{
    vsFile_Change();
}

std::optional<std::int32_t> frmMain::OffsetOfCell(int index) const
{
    const std::int64_t position = std::int64_t{viewStart_} + index;
    if (!global_.HasImage() || position >= global_.N())
        return std::nullopt;
    return static_cast<std::int32_t>(position);
}

void frmMain::lblColor_Click(int index)
{
    const ColorCell &cell = lblColor(index);
    const std::int64_t position = std::int64_t{viewStart_} + index;
    // A cell past the end carries the tag of whatever page it last showed a byte for; it shows
    // its own position instead, an offset at or past the end that names no byte.
    if (OffsetOfCell(index))
        ui.lblOffset->setText(QStringLiteral("0x") + QString::fromStdString(PadHex(cell.Tag(), 8)));
    else
        ui.lblOffset->setText(ToQString(OffsetCaption(position)));
    const ColourDisplay display = ColourDisplayFor(cell.Caption().toStdString(), cell.BackColor());
    SetColourDisplay(display.swatch, display.value);
}

void frmMain::lblColor_DblClick(int index)
{
    if (!frmPal_)
        frmPal_ = std::make_unique<frmPal>(*this, dialogs_);
    const ColorCell &cell = lblColor(index);
    frmPal_->Open(cell.Caption(), cell.BackColor(), OffsetOfCell(index));
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel && (watched == ui.picData || watched == ui.picOffset)) {
        QCoreApplication::sendEvent(ui.vsFile, event);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    event->accept();
}

void frmMain::Form_Unload()
{
    // Nothing is asked and nothing saved; hidden dialogs end with the program.
    QCoreApplication::quit();
}

} // namespace kolvane
