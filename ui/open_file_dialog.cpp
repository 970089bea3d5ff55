#include "open_file_dialog.h"

#include <QAccessibleWidget>
#include <QComboBox>
#include <QFileSystemModel>
#include <QRegularExpression>
#include <QToolButton>
#include <QTreeView>

namespace kolvane {

// Qt's accessible tree view makes a new interface for an item each time a screen reader asks
// for one, and keeps every one of them until the program ends: each look at the detail view
// costs memory that is never given back. The dialog therefore shows its files in the list view,
// whose items are made once, and its unused detail view is told to screen readers as the plain
// widget it is, without items.
QAccessibleInterface *DetailViewAccessibleFactory(const QString &className, QObject *object)
{
    if (className != QLatin1String("QTreeView")
        || object->objectName() != QLatin1String("treeView"))
        return nullptr;
    auto *view = static_cast<QTreeView *>(object);
    for (QObject *up = view->parent(); up != nullptr; up = up->parent()) {
        // Asked while the dialog is still being built, when it is not yet an OpenFileDialog.
        if (qobject_cast<QFileDialog *>(up) != nullptr)
            return new QAccessibleWidget(view, QAccessible::Tree);
    }
    return nullptr;
}

OpenFileDialog::OpenFileDialog(QWidget *parent, const QStringList &filters)
    : QFileDialog(parent)
    , filters_(filters)
{
    // Qt's widget dialog, so that the file types behave the same on every desktop.
    setOption(QFileDialog::DontUseNativeDialog);
    setViewMode(QFileDialog::List);
    for (const char *button : {"listModeButton", "detailModeButton"}) {
        if (auto *mode = findChild<QToolButton *>(QLatin1String(button)))
            mode->hide();
    }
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
