/*
 * Runs modal boxes over Qt's dialogs: exec() blocks in a nested event loop, and the answer is read
 * before the local box is destroyed.
 */
#include "user_dialogs.h"

#include "open_file_dialog.h"
#include "text_box.h"

#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace kolvane {

void QtUserDialogs::MsgBox(QWidget *parent, const QString &text, const QString &title, MsgIcon icon)
{
    // Lines end in CR LF in the program's texts; a Qt label breaks lines at LF alone.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(icon == MsgIcon::Error ? QMessageBox::Critical : QMessageBox::Information,
                    title, shown, QMessageBox::Ok, parent);
    // Under the default automatic format, text that looks like HTML would be rendered as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString QtUserDialogs::InputBox(QWidget *parent, const QString &prompt, const QString &title)
{
    QInputDialog box(parent);
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    box.setInputMode(QInputDialog::TextInput);
    // Qt builds the edit lazily, so the search must follow the setters above.
    if (auto *edit = box.findChild<QLineEdit *>())
        LiftLengthLimit(*edit);
    // An accepted empty entry gives the same result as Cancel.
    if (box.exec() != QDialog::Accepted)
        return {};
    return box.textValue();
}

std::optional<QString> QtUserDialogs::GetOpenFileName(QWidget *parent, const QStringList &filters)
{
    OpenFileDialog dialog(parent, filters);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return std::nullopt;
    return files.first();
}

void QtUserDialogs::ShowModal(QDialog &dialog)
{
    // The result code is dropped; the caller keeps the dialog and can query it afterwards.
    dialog.exec();
}

} // namespace kolvane
