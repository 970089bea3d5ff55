#pragma once

#include "qt_printing.h"
#include "user_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace kolvane::testing {

// Answers the modal boxes from a script and records what was asked, so no test blocks on one.
class ScriptedDialogs : public UserDialogs
{
public:
    struct Box
    {
        QString text;
        QString title;
        MsgIcon icon;
        QWidget *parent;
    };
    struct Input
    {
        QString prompt;
        QString title;
    };

    void MsgBox(QWidget *parent, const QString &text, const QString &title, MsgIcon icon) override
    {
        boxes.push_back({text, title, icon, parent});
        if (onMsgBox)
            onMsgBox(boxes.back());
    }

    QString InputBox(QWidget *parent, const QString &prompt, const QString &title) override
    {
        inputs.push_back({prompt, title});
        std::optional<QString> answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        if (!throughRealInputBox)
            return answer.value_or(QString());
        // Pasted into the real box's text box and accepted (or cancelled when there is no
        // answer), so that what the box itself does to the text counts.
        QTimer::singleShot(0, [answer] {
            auto *box = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            if (!answer)
                return box->reject();
            box->findChild<QLineEdit *>()->insert(*answer);
            box->accept();
        });
        return QtUserDialogs().InputBox(parent, prompt, title);
    }

    std::optional<QString> GetOpenFileName(QWidget *, const QStringList &filters) override
    {
        fileFilters.push_back(filters);
        if (files.empty())
            return std::nullopt;
        std::optional<QString> file;
        file.swap(files.front());
        files.pop_front();
        return file;
    }

    // Shows the dialog, runs the next step of the script on it, and records whether the dialog
    // hid itself by the end of the step, as a modal dialog must for its caller to go on.
    void ShowModal(QDialog &dialog) override
    {
        dialog.show();
        ++modalShown;
        if (!modal.empty()) {
            auto step = std::move(modal.front());
            modal.pop_front();
            step(dialog);
        }
        if (dialog.isVisible()) {
            ++modalLeftOpen;
            dialog.hide();
        }
    }

    std::vector<Box> boxes;
    std::function<void(const Box &)> onMsgBox;
    std::vector<Input> inputs;
    std::deque<QString> answers;
    bool throughRealInputBox = false;
    std::vector<QStringList> fileFilters;
    std::deque<std::optional<QString>> files;
    std::deque<std::function<void(QDialog &)>> modal;
    int modalShown = 0;
    int modalLeftOpen = 0;
};

} // namespace kolvane::testing
