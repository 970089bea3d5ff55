#pragma once

#include <QFileDialog>
#include <QStringList>

class QAccessibleInterface;

namespace kolvane {

// Qt's own file-open dialog over a fixed list of file types. A type whose pattern is "*.*" lists
// every file, names without a dot included, as that pattern means on the desktops it comes from.
class OpenFileDialog : public QFileDialog
{
    Q_OBJECT

public:
    OpenFileDialog(QWidget *parent, const QStringList &filters);

    // The name patterns the list applies for file type `filter`.
    [[nodiscard]] static QStringList PatternsOf(const QString &filter);

private:
    void UseFileType(int index);

    QStringList filters_;
};

// The dialog's detail view to assistive technology, without items (see the source for why);
// installed before the first dialog is built, since Qt keeps the interface it made for a widget.
QAccessibleInterface *DetailViewAccessibleFactory(const QString &className, QObject *object);

} // namespace kolvane
