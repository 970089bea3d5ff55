#include "open_file_dialog.h"

#include <QComboBox>
#include <QFileSystemModel>
#include <QRegularExpression>

namespace kolvane {

OpenFileDialog::OpenFileDialog(QWidget *parent, const QStringList &filters)
    : QFileDialog(parent)
    , filters_(filters)
{
    // Qt's widget dialog, so that the file types behave the same on every desktop.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
    setNameFilters(filters_);

    // Connected after the dialog's own handling of the list, so these patterns win.
    if (auto *types = findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
        connect(types, &QComboBox::activated, this, &OpenFileDialog::UseFileType);
    UseFileType(0);
}

QStringList OpenFileDialog::PatternsOf(const QString &filter)
{
    static const QRegularExpression patternsInParentheses(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const QRegularExpressionMatch match = patternsInParentheses.match(filter);
    QStringList patterns = match.hasMatch()
                               ? match.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts)
                               : QStringList{filter};
    for (QString &pattern : patterns) {
        if (pattern == QLatin1String("*.*"))
            pattern = QStringLiteral("*");
    }
    return patterns;
}

void OpenFileDialog::UseFileType(int index)
{
    if (index < 0 || index >= filters_.size())
        return;
    if (auto *model = findChild<QFileSystemModel *>())
        model->setNameFilters(PatternsOf(filters_.at(index)));
}

} // namespace kolvane
