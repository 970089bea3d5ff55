#pragma once

#include "constants.h"
#include "palette/swatch_button.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <optional>

class QLabel;
class QPushButton;

namespace kolvane {

class DialogOwner;
class PictureBox;
class PixelLayout;
class UserDialogs;

// The colour picker: the 64 palette colours as swatches and a preview of the value OK writes into
// the image at the double-clicked cell. Created once, then only hidden.
class frmPal : public QDialog
{
    Q_OBJECT

public:
    frmPal(DialogOwner &owner, UserDialogs &dialogs);

    // Puts the double-clicked cell, by its caption and fill, into the preview and shows the
    // dialog modally; `cellOffset` is the image offset the cell stands for, none past the end.
    void Open(const QString &caption, Colour fill, std::optional<std::int32_t> cellOffset);

    struct Controls
    {
        PictureBox *picColor = nullptr;
        QLabel *lblHx = nullptr;
        std::array<SwatchButton *, 64> picNesColor{};
        QPushButton *cmdCancel = nullptr;
        QPushButton *cmdOk = nullptr;
    };
    Controls ui;

public slots:
    void picNesColor_Click(int index);
    void cmdOk_Click();
    void cmdCancel_Click();

protected:
    // Escape and the window frame's close act as Cancel.
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildControls();
    void Form_Load();
    void SetCaptionColour(std::uint32_t colour);
    // Checks the swatch of colour `index` and no other; none for a value that is no colour.
    void CheckSwatch(std::optional<std::uint64_t> index);

    DialogOwner &owner_;
    UserDialogs &dialogs_;
    PixelLayout *layout_ = nullptr;
    // The image offset of the cell the dialog was opened on; nothing for a cell past the end.
    std::optional<std::int32_t> cellOffset_;
    std::uint64_t imageAtOpening_ = 0;
};

} // namespace kolvane
