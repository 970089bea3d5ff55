#pragma once

#include "cell_grid.h"
#include "dialog_owner.h"
#include "mod_global.h"
#include "window_port.h"

#include <QMainWindow>
#include <QStringList>

#include <array>
#include <filesystem>
#include <memory>

class QAction;
class QMimeData;
class QLabel;
class QMenu;
class QPushButton;

namespace kolvane {

class PictureBox;
class UserDialogs;
class VScrollBar;
class frmFind;
class frmPal;

// The main window: the page grid, the offset column, the page scroll bar, the selection display
// and the menus. It owns the program's data (modGlobal) and is the window that data reaches.
class frmMain : public QMainWindow, public WindowPort, public DialogOwner
{
    Q_OBJECT

public:
    // Reads the palette beside the program, in `programDir`, and builds the grid.
    frmMain(UserDialogs &dialogs, const std::filesystem::path &programDir,
            QWidget *parent = nullptr);
    ~frmMain() override;

    [[nodiscard]] modGlobal &Global() override { return global_; }
    [[nodiscard]] ColorCell &lblColor(int index) { return ui.picData->Cell(index); }
    // The image offset cell `index` stands for on the page now shown, or nothing past the end.
    [[nodiscard]] std::optional<std::int32_t> OffsetOfCell(int index) const;

    // The controls, by the names the rest of the program and its tests know them by.
    struct Controls
    {
        PictureBox *picOffset = nullptr;
        CellGrid *picData = nullptr;
        VScrollBar *vsFile = nullptr;
        std::array<QLabel *, 3> Label1{};
        QLabel *lblOffset = nullptr;
        PictureBox *picHex = nullptr;
        QLabel *lblHex = nullptr;
        QPushButton *cmdSave = nullptr;
        QMenu *mnuFile = nullptr;
        QAction *mnuFileOpen = nullptr;
        QAction *mnuFileSave = nullptr;
        QAction *mnuFileSep1 = nullptr;
        QAction *mnuFileQuit = nullptr;
        QMenu *mnuEdit = nullptr;
        QAction *mnuEditGoto = nullptr;
        QAction *mnuEditFind = nullptr;
        QAction *mnuAbout = nullptr;
    };
    Controls ui;

    // The file-open dialog's fixed list of file types, the first in force.
    const QStringList dlgMain{QStringLiteral("Nes roms (*.nes)"),
                              QStringLiteral("All files (*.*)")};

    // Enables the five controls that need an image, in this order: the grid, the Save button,
    // File > Save, the Edit menu and the scroll bar.
    void EnableFileControls(bool enabled);

    // Open from step 3 on, for a file chosen in the dialog or named on the command line: loads it
    // and shows its first page, then resets the selected offset and enables the file controls;
    // a refused file changes nothing.
    void OpenChosenFile(const std::filesystem::path &path);

    // The dialogs, once first used; nullptr before.
    [[nodiscard]] frmPal *PaletteDialog() const { return frmPal_.get(); }
    [[nodiscard]] frmFind *FindDialog() const { return frmFind_.get(); }

    // DialogOwner
    [[nodiscard]] QWidget &OwnerWidget() override { return *this; }
    [[nodiscard]] QString SelectedOffsetCaption() const override;

    // WindowPort (and DialogOwner's ScrollValue)
    void MsgBox(const std::string &text, const std::string &title, MsgIcon icon) override;
    [[nodiscard]] int ScrollValue() const override;
    void SetScrollMax(int maximum) override;
    void SetScrollValue(int value) override;
    void ApplyPageView(const PageView &view) override;
    void SetOffsetCaption(const std::string &caption) override;
    void SetColourDisplay(Colour swatch, const std::string &valueCaption) override;

public slots:
    void mnuFileOpen_Click();
    void mnuFileSave_Click();
    void cmdSave_Click();
    void mnuFileQuit_Click();
    void mnuEditGoto_Click();
    void mnuEditFind_Click();
    void mnuAbout_Click();
    void vsFile_Change();
    void vsFile_Scroll();
    void lblColor_Click(int index);
    void lblColor_DblClick(int index);
    void picData_CursorKey(kolvane::CursorAction action);

signals:
    // A page view was put on the grid, starting at `start`.
    void PageShown(std::int32_t start);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void BuildControls();
    // Runs a command of a menu item or button as the user asked for it.
    void RunCommand(void (frmMain::*handler)());
    void BuildMenus();
    void Form_Load(const std::filesystem::path &programDir);
    void Form_Unload();
    // The selection display's offset, which the grid's cursor marks where it is on the page.
    void SetSelectedOffset(const QString &caption);
    [[nodiscard]] std::int64_t SelectedOffset() const;
    // The cell that shows the selected byte, or -1 when it is not on the page.
    [[nodiscard]] int SelectedCell() const;
    void MarkSelectedCell();
    // The file a drop would open: the first local file it names, its name as the bytes the
    // system knows it by; nothing for a drop of no local file, or while a modal dialog is open.
    [[nodiscard]] static std::optional<std::filesystem::path> DroppedFile(const QMimeData &data);
    // What a screen reader reads for a cell: its offset and its value or "X".
    [[nodiscard]] QString DescribeCell(int index) const;

    UserDialogs &dialogs_;
    modGlobal global_{*this};
    std::unique_ptr<frmPal> frmPal_;
    std::unique_ptr<frmFind> frmFind_;
};

} // namespace kolvane
