// Files dropped on the main window: which drops are taken, and which file each opens.
#include "main_window_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QMimeData>

namespace kolvane::testing {
namespace {

// The window is driven by hand-made drag events rather than by a real file manager, so a test gets
// both the answer to the offer and the file it opened.
class Drop : public MainWindowTest
{
protected:
    // Offers `data` at a cell of the grid as a file manager would: entering, then dropping.
    // Returns whether the window said it would take it, and runs what the drop queued.
    bool DropOnGrid(const QMimeData &data)
    {
        // The events go to the window itself, so the cell's centre is mapped from the grid's
        // coordinates to the window's.
        const QPoint at = ui().picData->mapTo(window.get(), CellCentre(40));
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(window.get(), &enter);
        // Move is offered too, but only an acceptance as a copy counts as taken.
        const bool taken = enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(window.get(), &move);
        // The move and the drop must get the same answer as the entering did, for a refusal as
        // much as for an acceptance.
        EXPECT_EQ(move.isAccepted(), taken);
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(window.get(), &drop);
        EXPECT_EQ(drop.isAccepted(), taken);
        // Opening is queued by the drop, so the image is not there to check until the queue has
        // run.
        QCoreApplication::processEvents();
        return taken;
    }

    static QByteArray Address(const std::filesystem::path &path)
    {
        // Encoding works on the path's raw bytes and leaves slashes alone: the byte E9 becomes %E9
        // without passing through a text conversion that could change it.
        return "file://" + QByteArray::fromStdString(path.native()).toPercentEncoding("/");
    }
};

TEST_F(Drop, TheFirstLocalFileOpensAsFileOpenWould)
{
    const std::string latin1 = "Pok\xe9mon.nes";
    for (const char *name : {"a.nes", "b.nes", "Pok\xe9mon.nes"})
        WriteBytes(files / name, CountingBytes(400));
    const struct
    {
        const char *name;
        QByteArray format;
        QByteArray content;
        std::optional<std::filesystem::path> opens;
    } rows[] = {
        {"severalFiles", "text/uri-list",
         "https://example.org/x.nes\r\n" + Address(files / "a.nes") + "\r\n"
             + Address(files / "b.nes") + "\r\n",
         files / "a.nes"},
        {"nameNotUtf8", "text/uri-list", Address(files / latin1) + "\r\n", files / latin1},
        {"addressAsText", "text/plain", Address(files / "b.nes") + "\n", files / "b.nes"},
        {"noLocalFile", "text/uri-list", "https://example.org/x.nes\r\n", std::nullopt},
        {"fileOnAnotherHost", "text/uri-list",
         "file://elsewhere" + QByteArray::fromStdString((files / "a.nes").native()) + "\r\n",
         std::nullopt},
        {"plainText", "text/plain", "a.nes", std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh window for each row, so an image opened by one row cannot pass for the result of
        // the next.
        window = std::make_unique<frmMain>(dialogs, programDir.Path());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QMimeData data;
        // The content is set as raw bytes, not as a list of QUrl, so the window gets exactly the
        // address written in the row.
        data.setData(QString::fromLatin1(row.format), row.content);
        EXPECT_EQ(DropOnGrid(data), row.opens.has_value());
        // Fatal on a mismatch, because the path and labels below mean something only with an image
        // loaded.
        ASSERT_EQ(window->Global().HasImage(), row.opens.has_value());
        if (row.opens) {
            EXPECT_EQ(window->Global().RomPath().native(), row.opens->native());
            EXPECT_TRUE(ui().picData->isEnabled());
            EXPECT_EQ(ui().lblOffset->text(), QStringLiteral("0x00000000"));
        }
    }
}

TEST_F(Drop, RefusedWhileAModalDialogIsOpen)
{
    WriteBytes(files / "a.nes", CountingBytes(400));
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), Address(files / "a.nes") + "\r\n");
    QDialog dialog(window.get());
    dialog.setModal(true);
    // Shown rather than executed, so the test keeps control while the dialog is up.
    dialog.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    EXPECT_FALSE(DropOnGrid(data));
    EXPECT_FALSE(window->Global().HasImage());
    dialog.hide();
    // The same data is taken once the dialog is hidden, so the refusal above came from the dialog
    // and not from the address.
    EXPECT_TRUE(DropOnGrid(data));
    EXPECT_TRUE(window->Global().HasImage());
}

} // namespace
} // namespace kolvane::testing
