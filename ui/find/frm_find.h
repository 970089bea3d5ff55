#pragma once

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kolvane {

class DialogOwner;
class UserDialogs;

// The search dialog: four bytes in hex and where to start. Created once, then only hidden, so its
// texts and start choice carry over from one search to the next.
class frmFind : public QDialog
{
    Q_OBJECT

public:
    frmFind(DialogOwner &owner, UserDialogs &dialogs);

    struct Controls
    {
        std::array<QLabel *, 4> Label1{};
        std::array<QLineEdit *, 4> txtColor{};
        std::array<QRadioButton *, 2> optFind{};
        QPushButton *cmdCancel = nullptr;
        QPushButton *cmdFind = nullptr;
    };
    Controls ui;

public slots:
    void txtColor_Change(int index);
    void cmdFind_Click();
    void cmdCancel_Click();

protected:
    // Escape and the window frame's close act as Cancel.
    void reject() override;

private:
    void BuildControls();

    DialogOwner &owner_;
    UserDialogs &dialogs_;
};

} // namespace kolvane
