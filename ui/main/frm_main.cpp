#include "frm_main.h"

#include "find/frm_find.h"
#include "fonts.h"
#include "hex.h"
#include "menu.h"
#include "modality.h"
#include "palette/frm_pal.h"
#include "picture_box.h"
#include "pixel_layout.h"
#include "program_style.h"
#include "qt_convert.h"
#include "resources/program_icons.h"
#include "scroll_bar.h"
#include "selection.h"
#include "user_dialogs.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include <array>
#include <string_view>

namespace kolvane {

namespace {

constexpr int CLIENT_WIDTH = 609;
constexpr int CLIENT_HEIGHT = 355;
constexpr int CELL_SIZE = 32;

// A cell's caption as the grid holds it, picked by the byte the cell shows. Pages show the same
// few again and again (two hex digits of a colour byte, or the placeholder), so those are made
// once and shared, not allocated anew for every cell of every page.
const QString &CaptionText(const CellState &state)
{
    static const std::array<QString, PALETTE_ENTRIES> twoDigits = [] {
        std::array<QString, PALETTE_ENTRIES> texts;
        for (std::size_t v = 0; v < texts.size(); ++v)
            texts[v] = QString::fromStdString(PadHex(Hex(v), 2));
        return texts;
    }();
    static const QString placeholder = QStringLiteral("X");
    if (state.kind == CellKind::Colour && state.value && *state.value < PALETTE_ENTRIES)
        return twoDigits[*state.value];
    return placeholder;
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
    // Before the menu bar and the scroll bar are made: the first frame loads no image-format
    // plug-in, nor starts Qt's painting threads for the scroll bar.
    UseProgramStyle();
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
    connect(ui.picData, &CellGrid::CursorKey, this, &frmMain::picData_CursorKey);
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
    ui.picHex->setAccessibleName(QStringLiteral("Colour of the selected byte: none"));
    placement->Add(ui.picHex, {200, 336, 16, 16}, PixelLayout::Fit::Fixed);

    ui.lblHex = MakeLabel(client, QStringLiteral("0x00"), labelFont);
    placement->Add(ui.lblHex, {224, 336, 28, 16});

    ui.cmdSave = new QPushButton(QStringLiteral("&Save"), client);
    ui.cmdSave->setEnabled(false);
    ui.cmdSave->setAutoDefault(false);
    connect(ui.cmdSave, &QPushButton::clicked, this,
            [this] { RunCommand(&frmMain::cmdSave_Click); });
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
    // The desktop's own keys for these three (Ctrl+O, Ctrl+S, Ctrl+Q here); like F3 and F5, each
    // works only while its item is enabled.
    ui.mnuFileOpen->setShortcuts(QKeySequence::Open);
    ui.mnuFileSave->setShortcuts(QKeySequence::Save);
    ui.mnuFileQuit->setShortcuts(QKeySequence::Quit);

    ui.mnuEdit = menuBar()->addMenu(QStringLiteral("&Edit"));
    ui.mnuEditGoto = ui.mnuEdit->addAction(QStringLiteral("&Goto"));
    ui.mnuEditGoto->setShortcut(QKeySequence(Qt::Key_F5));
    ui.mnuEditFind = ui.mnuEdit->addAction(QStringLiteral("&Find"));
    ui.mnuEditFind->setShortcut(QKeySequence(Qt::Key_F3));
    SetMenuEnabled(*ui.mnuEdit, false);

    // A menu-bar entry with no items: choosing it runs About at once.
    ui.mnuAbout = menuBar()->addAction(QStringLiteral("&About"));

    const auto command = [this](QAction *action, void (frmMain::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { RunCommand(handler); });
    };
    command(ui.mnuFileOpen, &frmMain::mnuFileOpen_Click);
    command(ui.mnuFileSave, &frmMain::mnuFileSave_Click);
    command(ui.mnuFileQuit, &frmMain::mnuFileQuit_Click);
    command(ui.mnuEditGoto, &frmMain::mnuEditGoto_Click);
    command(ui.mnuEditFind, &frmMain::mnuEditFind_Click);
    command(ui.mnuAbout, &frmMain::mnuAbout_Click);

    // A file dropped from a file manager opens as File > Open would with its name.
    setAcceptDrops(true);
}

// --- Dropping a file on the window ---------------------------------------------------------------

std::optional<std::filesystem::path> frmMain::DroppedFile(const QMimeData &data)
{
    if (QApplication::activeModalWidget())
        return std::nullopt;
    QList<QUrl> urls = data.urls();
    // Some sources offer only text: a line of it that is a file's address counts as one.
    if (urls.isEmpty() && data.hasText()) {
        for (const QString &line : data.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            urls.append(QUrl(line.trimmed(), QUrl::StrictMode));
    }
    for (const QUrl &url : std::as_const(urls)) {
        if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty())
            continue;
#ifdef Q_OS_WIN
        return ToPath(url.toLocalFile());
#else
        // The address holds the name's bytes percent-encoded. Decoded straight to bytes, a name
        // that is not UTF-8 keeps them, where text would have replacement characters.
        const QByteArray name
            = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        return std::filesystem::path(std::string(name.constData(), name.size()));
#endif
    }
    return std::nullopt;
}

void frmMain::dragEnterEvent(QDragEnterEvent *event)
{
    dragMoveEvent(event);
}

void frmMain::dragMoveEvent(QDragMoveEvent *event)
{
    // Accepted or not at every move, so that the pointer shows whether a drop would be taken.
    if (event->mimeData() && DroppedFile(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void frmMain::dropEvent(QDropEvent *event)
{
    const std::optional<std::filesystem::path> file
        = event->mimeData() ? DroppedFile(*event->mimeData()) : std::nullopt;
    if (!file) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Opened once the drop is over, so that a box it shows does not keep the file manager
    // waiting for the drop's answer.
    QMetaObject::invokeMethod(
        this, [this, path = *file] { OpenChosenFile(path); }, Qt::QueuedConnection);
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
    const QString &placeholder = CaptionText(CellState{});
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
    // A screen reader reads the column's text: the page's first and last offsets.
    ui.picOffset->setAccessibleName(
        QStringLiteral("Offsets 0x%1 to 0x%2")
            .arg(ui.picOffset->Lines().front().text, ui.picOffset->Lines().back().text));

    for (int k = 0; k < BYTES_PER_PAGE; ++k) {
        const CellState &state = view.cells[k];
        if (state.kind == CellKind::PlaceholderPastEnd)
            break; // this cell and all after it keep the reset look and their old tags
        ColorCell &cell = grid.Cell(k);
        cell.SetForeColor(state.text);
        cell.SetBackColor(state.fill);
        cell.SetCaption(CaptionText(state));
        cell.SetTag(state.tag);
    }
    grid.PageChanged(SelectedCell());
    emit PageShown(view.start);
}

QString frmMain::SelectedOffsetCaption() const
{
    return ui.lblOffset->text();
}

void frmMain::SetOffsetCaption(const std::string &caption)
{
    SetSelectedOffset(ToQString(caption));
}

void frmMain::SetSelectedOffset(const QString &caption)
{
    ui.lblOffset->setText(caption);
    MarkSelectedCell();
}

std::int64_t frmMain::SelectedOffset() const
{
    return OffsetFromCaption(ui.lblOffset->text().toStdString());
}

int frmMain::SelectedCell() const
{
    const std::int64_t selected = SelectedOffset();
    const std::int64_t cell = selected - global_.CurrentView().start;
    const bool onPage = selected >= 0 && cell >= 0 && cell < BYTES_PER_PAGE;
    return onPage ? static_cast<int>(cell) : -1;
}

void frmMain::MarkSelectedCell()
{
    ui.picData->MarkCursor(SelectedCell());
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
    // The cursor's cell is read with its offset; the others, read with it as a row, by what
    // they show, so that the row tells which of its cells the cursor is on.
    const ColorCell &cell = ui.picData->Cell(index);
    if (cell.Caption().isEmpty())
        return QStringLiteral("Empty");
    const std::optional<std::int32_t> offset = OffsetOfCell(index);
    if (!offset)
        return QStringLiteral("No byte, X");
    if (index != ui.picData->CursorCell())
        return cell.Caption();
    return ToQString(OffsetCaption(*offset)) + QStringLiteral(", ") + cell.Caption();
}

// --- Handlers -----------------------------------------------------------------------------------

void frmMain::RunCommand(void (frmMain::*handler)())
{
    // The windowing system keeps the mouse and the keys from a window that a modal one blocks;
    // an item pressed through assistive technology gets the same answer.
    if (IsBlockedByModal(*this))
        return;
    if (!QAccessible::isActive()) {
        (this->*handler)();
        return;
    }
    // Through assistive technology the press of an item is a call that waits for its answer:
    // answered first, and the command (which may open a modal window) runs from the event loop.
    QMetaObject::invokeMethod(
        this,
        [this, handler] {
            if (!IsBlockedByModal(*this))
                (this->*handler)();
        },
        Qt::QueuedConnection);
}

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
    SetSelectedOffset(QStringLiteral("0x00000000"));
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
    const std::int64_t position = std::int64_t{global_.CurrentView().start} + index;
    if (!global_.HasImage() || position >= global_.N())
        return std::nullopt;
    return static_cast<std::int32_t>(position);
}

void frmMain::lblColor_Click(int index)
{
    const ColorCell &cell = lblColor(index);
    const std::int64_t position = std::int64_t{global_.CurrentView().start} + index;
    // A cell past the end carries the tag of whatever page it last showed a byte for; it shows
    // its own position instead, an offset at or past the end that names no byte.
    if (OffsetOfCell(index))
        SetSelectedOffset(QStringLiteral("0x") + QString::fromStdString(PadHex(cell.Tag(), 8)));
    else
        SetSelectedOffset(ToQString(OffsetCaption(position)));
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

void frmMain::picData_CursorKey(CursorAction action)
{
    const GridPlace from{ui.vsFile->value(), global_.CurrentView().start, SelectedOffset()};
    const GridPlace to
        = MoveGridCursor(from, action, {global_.N(), ui.vsFile->maximum(), ui.vsFile->pageStep()});
    if (to == from)
        return;
    // A new scroll value draws its page from the start; a page it does not move to, or one
    // started elsewhere by Goto or Find, is drawn here.
    ui.vsFile->setValue(to.scrollValue);
    if (global_.CurrentView().start != to.viewStart)
        global_.ShowPage(static_cast<std::int32_t>(to.viewStart));
    if (to.cursor != from.cursor)
        lblColor_Click(static_cast<int>(to.cursor - to.viewStart));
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
