// The three windows at desktop fonts of several families and sizes, one row each: no text is
// cut, no control covers another, everything lies inside its window, each window is as large as
// its controls need and no larger, and at the reference metrics (a font whose text fits the pixel
// design) every specified figure holds.
#include "find/frm_find.h"
#include "main_window_fixture.h"
#include "palette/frm_pal.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyleOption>

#include <algorithm>

namespace kolvane::testing {
namespace {

struct FontRow
{
    const char *name;
    const char *family;
    qreal points;
    bool reference = false;
    bool widensTheMainWindow = false; // the Save button pushes the help label and the edge
};

void PrintTo(const FontRow &row, std::ostream *os)
{
    *os << row.name;
}

std::string Describe(const QWidget &control)
{
    QString text;
    if (const auto *label = qobject_cast<const QLabel *>(&control))
        text = label->text();
    else if (const auto *button = qobject_cast<const QAbstractButton *>(&control))
        text = button->text();
    const QRect r = control.geometry();
    return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
        .arg(control.metaObject()->className(), text)
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .toStdString();
}

// The first column and row past a rectangle.
int RightOf(const QRect &r)
{
    return r.x() + r.width();
}

int BottomOf(const QRect &r)
{
    return r.y() + r.height();
}

int RightOf(const QWidget &control)
{
    return RightOf(control.geometry());
}

int BottomOf(const QWidget &control)
{
    return BottomOf(control.geometry());
}

// Whether all of a control's own text shows, judged by the room its style gives the text.
void ExpectTextWhole(QWidget &control)
{
    const QFontMetrics metrics = control.fontMetrics();
    QStyle &style = *control.style();
    if (auto *label = qobject_cast<QLabel *>(&control)) {
        EXPECT_GE(label->contentsRect().width(), metrics.horizontalAdvance(label->text()))
            << Describe(control);
        EXPECT_GE(label->contentsRect().height(), metrics.height()) << Describe(control);
    } else if (auto *button = qobject_cast<QPushButton *>(&control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect room = style.subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const QSize text = metrics.size(Qt::TextShowMnemonic, button->text());
        EXPECT_GE(room.width(), text.width()) << Describe(control);
        EXPECT_GE(room.height(), text.height()) << Describe(control);
    } else if (auto *option = qobject_cast<QRadioButton *>(&control)) {
        QStyleOptionButton styleOption;
        styleOption.initFrom(option);
        styleOption.text = option->text();
        const QRect room
            = style.subElementRect(QStyle::SE_RadioButtonContents, &styleOption, option);
        const QRect indicator
            = style.subElementRect(QStyle::SE_RadioButtonIndicator, &styleOption, option);
        EXPECT_GE(room.width(), metrics.size(Qt::TextShowMnemonic, option->text()).width())
            << Describe(control);
        EXPECT_GE(room.height(), metrics.height()) << Describe(control);
        EXPECT_TRUE(option->rect().contains(indicator)) << Describe(control);
    } else if (auto *box = qobject_cast<QLineEdit *>(&control)) {
        // A box holds a byte: two of the widest hex digits, inside the frame and the box's own
        // text margin of 2 pixels a side.
        QStyleOptionFrame frame;
        frame.initFrom(box);
        frame.lineWidth = style.pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, box);
        const QRect room = style.subElementRect(QStyle::SE_LineEditContents, &frame, box);
        EXPECT_GE(room.width() - 4, metrics.horizontalAdvance(QStringLiteral("DD")))
            << Describe(control);
        EXPECT_GE(room.height(), metrics.height()) << Describe(control);
    }
}

// Everything inside the client area, nothing over anything else, no text cut. `overlaps` are
// pairs the design itself lays one pixel over the other, which stay so.
void ExpectTidy(QWidget &client, const std::vector<std::pair<QWidget *, QWidget *>> &overlaps = {})
{
    const QList<QWidget *> controls = client.findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (int i = 0; i < controls.size(); ++i) {
        EXPECT_TRUE(client.rect().contains(controls[i]->geometry()))
            << Describe(*controls[i]) << " outside " << client.width() << "x" << client.height();
        ExpectTextWhole(*controls[i]);
        for (int j = i + 1; j < controls.size(); ++j) {
            const bool designed
                = std::find_if(overlaps.begin(), overlaps.end(),
                               [&](auto pair) {
                                   return (pair.first == controls[i] && pair.second == controls[j])
                                          || (pair.first == controls[j]
                                              && pair.second == controls[i]);
                               })
                  != overlaps.end();
            if (!designed) {
                EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                    << Describe(*controls[i]) << " and " << Describe(*controls[j]);
            }
        }
    }
}

class Layout : public ::testing::TestWithParam<FontRow>
{
protected:
    void SetUp() override
    {
        const FontRow &row = GetParam();
        saved_ = QApplication::font();
        QFont font(QString::fromLatin1(row.family));
        font.setPointSizeF(row.points);
        ASSERT_EQ(QFontInfo(font).family(), row.family)
            << row.family << " is not installed; scripts/setup.sh installs it";
        QApplication::setFont(font);

        WriteBytes(programDir / "nes.pal", TestPaletteBytes());
        window = std::make_unique<frmMain>(dialogs, programDir.Path());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        WriteBytes(files / "a.nes", std::vector<std::uint8_t>(1000, 0x21));
        dialogs.files.push_back(ToQString(files / "a.nes"));
        window->ui.mnuFileOpen->trigger();
    }
    void TearDown() override
    {
        window.reset();
        QApplication::setFont(saved_);
    }

    // Runs `check` on a dialog while it is shown, then closes it.
    void WithDialog(QAction *opener, const std::function<void(QDialog &)> &check)
    {
        dialogs.modal.push_back([&](QDialog &dialog) {
            check(dialog);
            dialog.hide();
        });
        if (opener != nullptr)
            opener->trigger();
        else
            QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {},
                               window->ui.picData->mapTo(window.get(), QPoint(16, 16)));
        ASSERT_EQ(dialogs.modal.size(), 0u);
    }

    // Centred over the owner, as far as the screen lets it be: Qt moves a dialog that would
    // stand over the screen's edge back onto the screen.
    static void ExpectCentredOver(const QWidget &dialog, const QWidget &owner)
    {
        QRect centred = dialog.frameGeometry();
        centred.moveCenter(owner.frameGeometry().center());
        const QRect screen = dialog.screen()->availableGeometry();
        centred.moveLeft(
            std::max(screen.left(), std::min(centred.left(), RightOf(screen) - centred.width())));
        centred.moveTop(
            std::max(screen.top(), std::min(centred.top(), BottomOf(screen) - centred.height())));
        const QPoint offset = dialog.frameGeometry().topLeft() - centred.topLeft();
        EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << ", " << offset.y();
    }

    TempDir programDir;
    TempDir files;
    ScriptedDialogs dialogs;
    std::unique_ptr<frmMain> window;

private:
    QFont saved_;
};

TEST_P(Layout, MainWindow)
{
    QWidget &client = *window->centralWidget();
    // The offset column, 65 pixels wide from x = 8, reaches one pixel under the grid at x = 72.
    ExpectTidy(client, {{window->ui.picOffset, window->ui.picData}});
    // The grid, the offset column and the scroll bar never move.
    EXPECT_EQ(window->ui.picOffset->geometry(), QRect(8, 8, 65, 320));
    EXPECT_EQ(window->ui.picData->geometry(), QRect(72, 8, 512, 320));
    EXPECT_EQ(window->ui.vsFile->geometry(), QRect(584, 8, 17, 321));
    // The window grows with the Save button, the one control in the desktop's font, and no
    // further: the help label keeps 8 pixels clear of it, the right edge keeps the label's
    // designed 5 pixels, the bottom edge the button's 2 and the labels' 3; the window is its
    // client under the menu bar.
    EXPECT_EQ(window->ui.Label1[2]->x(), std::max(408, RightOf(*window->ui.cmdSave) + 8));
    EXPECT_EQ(client.width(), RightOf(*window->ui.Label1[2]) + 5);
    EXPECT_EQ(client.height(),
              std::max(BottomOf(*window->ui.cmdSave) + 2, BottomOf(*window->ui.Label1[0]) + 3));
    EXPECT_EQ(window->size(), QSize(client.width(), window->menuBar()->height() + client.height()));
    if (GetParam().widensTheMainWindow) {
        EXPECT_GT(client.width(), 609);
    }
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    if (!GetParam().reference)
        return;
    EXPECT_EQ(client.size(), QSize(609, 355));
    const auto &ui = window->ui;
    EXPECT_EQ(ui.Label1[0]->geometry(), QRect(8, 336, 49, 16));
    EXPECT_EQ(ui.lblOffset->geometry(), QRect(64, 336, 70, 16));
    EXPECT_EQ(ui.Label1[1]->geometry(), QRect(152, 336, 42, 16));
    EXPECT_EQ(ui.picHex->geometry(), QRect(200, 336, 16, 16));
    EXPECT_EQ(ui.lblHex->geometry(), QRect(224, 336, 28, 16));
    EXPECT_EQ(ui.cmdSave->geometry(), QRect(272, 336, 41, 17));
    EXPECT_EQ(ui.Label1[2]->geometry(), QRect(408, 336, 196, 16));
}

TEST_P(Layout, PaletteDialog)
{
    WithDialog(nullptr, [&](QDialog &dialog) {
        ExpectTidy(dialog);
        ExpectCentredOver(dialog, *window);
        EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
        auto &pal = static_cast<frmPal &>(dialog);
        // The right edge keeps 8 pixels from OK, the bottom edge 8 from the buttons' row.
        EXPECT_EQ(dialog.width(), RightOf(*pal.ui.cmdOk) + 8);
        EXPECT_EQ(dialog.height(),
                  std::max(BottomOf(*pal.ui.cmdCancel), BottomOf(*pal.ui.cmdOk)) + 8);
        EXPECT_EQ(pal.ui.picColor->geometry(), QRect(8, 8, 64, 64));
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(pal.ui.picNesColor[static_cast<std::size_t>(i)]->geometry(),
                      QRect(80 + 16 * (i % 16), 8 + 16 * (i / 16), 16, 16));
        if (!GetParam().reference)
            return;
        EXPECT_EQ(dialog.size(), QSize(345, 105));
        EXPECT_EQ(pal.ui.cmdCancel->geometry(), QRect(232, 80, 49, 17));
        EXPECT_EQ(pal.ui.cmdOk->geometry(), QRect(288, 80, 49, 17));
    });
}

TEST_P(Layout, FindDialog)
{
    WithDialog(window->ui.mnuEditFind, [&](QDialog &dialog) {
        ExpectTidy(dialog);
        ExpectCentredOver(dialog, *window);
        EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
        auto &find = static_cast<frmFind &>(dialog);
        // Each edge keeps 8 pixels from the control that reaches nearest it, and the bottom one
        // never comes inside the design's 102.
        EXPECT_EQ(dialog.width(),
                  std::max({RightOf(*find.ui.txtColor[1]), RightOf(*find.ui.txtColor[3]),
                            RightOf(*find.ui.cmdFind)})
                      + 8);
        EXPECT_EQ(dialog.height(),
                  std::max({102, BottomOf(*find.ui.optFind[1]) + 8,
                            BottomOf(*find.ui.cmdCancel) + 8, BottomOf(*find.ui.cmdFind) + 8}));
        if (!GetParam().reference)
            return;
        static constexpr std::array<QPoint, 4> labelAt{{{8, 8}, {112, 8}, {8, 32}, {112, 32}}};
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(find.ui.Label1[i]->geometry(), QRect(labelAt[i], QSize(40, 13)));
            EXPECT_EQ(find.ui.txtColor[i]->geometry(),
                      QRect(labelAt[i] + QPoint(56, 0), QSize(33, 19)));
        }
        EXPECT_EQ(find.ui.cmdCancel->geometry(), QRect(112, 72, 41, 21));
        EXPECT_EQ(find.ui.cmdFind->geometry(), QRect(160, 72, 41, 21));
        EXPECT_EQ(dialog.width(), 209);
        // An option button's indicator is taller than the 13 pixels of the design in every
        // font, so the rows of options stand as far apart as it needs.
        EXPECT_EQ(find.ui.optFind[0]->pos(), QPoint(8, 64));
        EXPECT_EQ(find.ui.optFind[0]->width(), 97);
        EXPECT_EQ(find.ui.optFind[1]->x(), 8);
        EXPECT_EQ(find.ui.optFind[1]->width(), 97);
    });
}

// Run only by scripts/screenshots.sh, under Xvfb: the three windows at the row's font, one above
// the other, go into layout-<row>.png in the folder KOLVANE_LAYOUT_SHOTS names.
TEST_P(Layout, DISABLED_Screenshot)
{
    const QString folder = qEnvironmentVariable("KOLVANE_LAYOUT_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "KOLVANE_LAYOUT_SHOTS is not set";
    std::vector<QImage> shots{window->grab().toImage()};
    const auto take = [&](QDialog &dialog) {
        shots.push_back(dialog.grab().toImage());
    };
    WithDialog(nullptr, take);
    WithDialog(window->ui.mnuEditFind, take);

    int width = 0;
    int height = 0;
    for (const QImage &shot : shots) {
        width = std::max(width, shot.width());
        height += shot.height() + 8;
    }
    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    int y = 0;
    for (const QImage &shot : shots) {
        painter.drawImage(0, y, shot);
        y += shot.height() + 8;
    }
    painter.end();
    const QString path = folder + QStringLiteral("/layout-") + QString::fromLatin1(GetParam().name)
                         + QStringLiteral(".png");
    ASSERT_TRUE(sheet.save(path)) << path.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, Layout,
    ::testing::Values(FontRow{"referenceLiberationSans7", "Liberation Sans", 7, true},
                      FontRow{"LiberationSans8", "Liberation Sans", 8},
                      FontRow{"DejaVuSans9", "DejaVu Sans", 9},
                      FontRow{"DejaVuSans13", "DejaVu Sans", 13},
                      FontRow{"LiberationSerif16", "Liberation Serif", 16},
                      FontRow{"LiberationMonoOfAMinimalMachine", "Liberation Mono", 10},
                      FontRow{"DejaVuSans16", "DejaVu Sans", 16},
                      FontRow{"DejaVuSans38", "DejaVu Sans", 38},
                      FontRow{"LiberationSerif40", "Liberation Serif", 40},
                      FontRow{.name = "DejaVuSans40",
                              .family = "DejaVu Sans",
                              .points = 40,
                              .widensTheMainWindow = true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace kolvane::testing
