#pragma once

#include "window_port.h"

#include <QString>
#include <QStringList>

#include <optional>

class QDialog;
class QWidget;

namespace kolvane {

// Every modal box the windows show goes through here, so that tests can answer them from a
// script instead of blocking on them.
class UserDialogs
{
public:
    virtual ~UserDialogs() = default;

    // A box with one OK button, a fixed title and an icon.
    virtual void MsgBox(QWidget *parent, const QString &text, const QString &title, MsgIcon icon)
        = 0;
    // A single-line input box; Cancel gives the empty text.
    virtual QString InputBox(QWidget *parent, const QString &prompt, const QString &title) = 0;
    // A file-open dialog over the file types `filters` ("Description (*.ext)"), the first in
    // force; the chosen file's full path, or nothing on cancel or failure.
    virtual std::optional<QString> GetOpenFileName(QWidget *parent, const QStringList &filters) = 0;
    // Shows `dialog` modally and returns once it is hidden.
    virtual void ShowModal(QDialog &dialog) = 0;
};

// The real boxes, over Qt's.
class QtUserDialogs final : public UserDialogs
{
public:
    void MsgBox(QWidget *parent, const QString &text, const QString &title, MsgIcon icon) override;
    QString InputBox(QWidget *parent, const QString &prompt, const QString &title) override;
    std::optional<QString> GetOpenFileName(QWidget *parent, const QStringList &filters) override;
    void ShowModal(QDialog &dialog) override;
};

} // namespace kolvane
