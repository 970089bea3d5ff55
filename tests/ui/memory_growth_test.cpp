// Memory over long use: 500 open, edit and save cycles on two files in turn, with a screen reader
// reading every window as it comes up, must leave no more memory in use than they found.

#include "main_window_fixture.h"
#include "palette/frm_pal.h"
#include "user_dialogs.h"

#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <malloc.h>
#ifdef __SANITIZE_ADDRESS__
// The sanitizer's allocator keeps its own figures.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace kolvane::testing {
namespace {

constexpr int kFilesInFolder = 22;

// Bytes the heap holds for the program, in small chunks and in mapped ones.
long HeapInUse()
{
#ifdef __SANITIZE_ADDRESS__
    return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
    ::malloc_trim(0);
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<long>(info.uordblks + info.hblkhd);
#endif
}

// What a screen reader does with a window that comes up: reads the name and role of every
// object in it, down the whole tree, the items of its lists included.
void ReadAloud(QAccessibleInterface *object, int depth = 0)
{
    if (object == nullptr || depth > 16)
        return;
    (void)object->text(QAccessible::Name);
    (void)object->role();
    for (int i = 0; i < object->childCount(); ++i)
        ReadAloud(object->child(i), depth + 1);
}

void ReadAloud(QWidget *window)
{
    ReadAloud(QAccessible::queryAccessibleInterface(window));
}

// The file-open dialog, either the script's answer or the program's real one: read aloud, then
// given the file's name and accepted, as a user would.
class OpenThroughDialog : public ScriptedDialogs
{
public:
    std::optional<QString> GetOpenFileName(QWidget *parent, const QStringList &filters) override
    {
        if (!real)
            return ScriptedDialogs::GetOpenFileName(parent, filters);
        const QString file = *files.front();
        files.pop_front();
        // Answered once the dialog is up, from within its own event loop.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [this, &poll, file] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible())
                return;
            poll.stop();
            Answer(*dialog, file);
        });
        poll.start(5);
        return QtUserDialogs().GetOpenFileName(parent, filters);
    }

    // The folder is listed in the background; the reader reads it once it is all there, and goes
    // over a new window more than once as it settles.
    void Answer(QFileDialog &dialog, const QString &file)
    {
        const QString folder = QFileInfo(file).absolutePath();
        dialog.setDirectory(folder);
        auto *model = dialog.findChild<QFileSystemModel *>();
        if (model == nullptr || !QTest::qWaitFor([&] {
                return model->rowCount(model->index(folder)) >= kFilesInFolder;
            }))
            ++unlisted;
        for (int pass = 0; pass < 3; ++pass)
            ReadAloud(&dialog);
        if (auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->setText(file);
        QMetaObject::invokeMethod(&dialog, "accept");
        if (dialog.isVisible()) { // never left waiting: the missing open fails the test
            ++unlisted;
            dialog.reject();
        }
    }

    bool real = false;
    int unlisted = 0; // dialogs not listed in time or not taking the file
};

class MemoryGrowth : public MainWindowTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The window over dialogs that can also show the real file-open dialog.
        script.real = GetParam();
        window = std::make_unique<frmMain>(script, programDir.Path());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        roms[0] = files / "a.nes";
        roms[1] = files / "b.nes";
        WriteBytes(roms[0], CountingBytes(40'000));
        WriteBytes(roms[1], std::vector<std::uint8_t>(300'000, 0x21));
        // The rest of a folder of ROMs, as the file-open dialog lists it.
        for (int i = 2; i < kFilesInFolder; ++i)
            WriteBytes(files / ("game" + std::to_string(i) + ".nes"), {0x0F});
    }

    // Opens one of the two files, goes to a page, picks a new colour for one of its cells and
    // saves it.
    void Cycle(int n)
    {
        script.files.push_back(ToQString(roms[n % 2]));
        window->ui.mnuFileOpen->trigger();
        ui().vsFile->setValue(n % 7);
        ReadAloud(window.get());
        script.modal.push_back([n](QDialog &dialog) {
            ReadAloud(&dialog);
            auto &pal = static_cast<frmPal &>(dialog);
            pal.picNesColor_Click(n % 64);
            pal.ui.cmdOk->click();
        });
        const int cell = (n * 37) % 160;
        QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {},
                           ui().picData->mapTo(window.get(), CellCentre(cell)));
        ui().cmdSave->click();
        QCoreApplication::processEvents();
        // What the script records is the test's own memory, not the program's.
        script.fileFilters.clear();
        script.boxes.clear();
    }

    OpenThroughDialog script;
    std::filesystem::path roms[2];
};

TEST_P(MemoryGrowth, FiveHundredCyclesLeaveTheHeapAsItWas)
{
    {
        // Only where the heap's figures count what the program holds can they show growth.
        const long base = HeapInUse();
        const auto block = std::make_unique<volatile char[]>(2 << 20);
        block[0] = 1;
        if (HeapInUse() - base < (2 << 20))
            GTEST_SKIP() << "this build's allocator gives no heap figures";
    }
    // The first cycles make what is made once: the palette dialog, the looks of the cells.
    for (int n = 0; n < 50; ++n)
        Cycle(n);
    const long before = HeapInUse();
    for (int n = 50; n < 550; ++n)
        Cycle(n);
    const long growth = HeapInUse() - before;
    EXPECT_LT(growth, 1 << 20) << "bytes more in use after 500 cycles";
    // The cycles did their work: the last one opened, edited and saved b.nes.
    EXPECT_EQ(script.modalShown, 550);
    EXPECT_EQ(script.unlisted, 0);
    EXPECT_EQ(script.modalLeftOpen, 0);
    EXPECT_EQ(window->Global().RomPath(), roms[1]);
    const auto image = window->Global().RomData();
    EXPECT_EQ(ReadBytes(roms[1]), std::vector<std::uint8_t>(image.begin(), image.end()));
    EXPECT_NE(ReadBytes(roms[1]), std::vector<std::uint8_t>(300'000, 0x21));
}

INSTANTIATE_TEST_SUITE_P(Dialogs, MemoryGrowth, ::testing::Bool(), [](const auto &info) {
    return info.param ? "realOpenDialog" : "scriptedOpenDialog";
});

} // namespace
} // namespace kolvane::testing
