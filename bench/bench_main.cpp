// The speed of the hot paths, each against a baseline measured in the same run. Prints a table of
// medians and ratios and exits non-zero when a budget is missed.
#include "cell_grid.h"
#include "main/frm_main.h"
#include "mod_global.h"
#include "pattern_search.h"
#include "picture_box.h"
#include "scroll_bar.h"
#include "user_dialogs.h"
#include "window_port.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace kolvane;

constexpr std::size_t IMAGE_SIZE = MAX_ROM_SIZE;

std::vector<std::uint8_t> NoisyImage(std::uint8_t excluded)
{
    std::vector<std::uint8_t> bytes(IMAGE_SIZE);
    std::uint32_t seed = 2463534242u;
    for (auto &b : bytes) {
        seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
        b = static_cast<std::uint8_t>(seed);
        if (b == excluded)
            b ^= 1;
    }
    return bytes;
}

// The boxes of a benchmark are never answered: nothing here may ask anything.
class SilentDialogs : public UserDialogs
{
public:
    void MsgBox(QWidget *, const QString &text, const QString &, MsgIcon) override
    {
        std::fprintf(stderr, "unexpected message: %s\n", qPrintable(text));
        std::abort();
    }
    QString InputBox(QWidget *, const QString &, const QString &) override { return {}; }
    std::optional<QString> GetOpenFileName(QWidget *, const QStringList &) override { return path; }
    void ShowModal(QDialog &) override {}
    std::optional<QString> path;
};

class NullWindow : public WindowPort
{
public:
    void MsgBox(const std::string &, const std::string &, MsgIcon) override {}
    int ScrollValue() const override { return 0; }
    void SetScrollMax(int) override {}
    void SetScrollValue(int) override {}
    void ApplyPageView(const PageView &) override {}
    void SetOffsetCaption(const std::string &) override {}
    void SetColourDisplay(Colour, const std::string &) override {}
};

struct Files
{
    Files()
    {
        const auto bytes = NoisyImage(0);
        for (const auto &path : {rom, plain}) {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char *>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        }
        std::filesystem::copy_file(KOLVANE_DEFAULT_PALETTE, programDir / "nes.pal");
    }
    QTemporaryDir dir;
    std::filesystem::path rom = std::filesystem::path(dir.path().toStdString()) / "rom.nes";
    std::filesystem::path plain = std::filesystem::path(dir.path().toStdString()) / "plain.bin";
    std::filesystem::path programDir = std::filesystem::path(dir.path().toStdString());
};

Files &TheFiles()
{
    static Files files;
    return files;
}

// --- Page redraw ---------------------------------------------------------------------------------

void PageRedraw(benchmark::State &state)
{
    SilentDialogs dialogs;
    dialogs.path = QString::fromStdString(TheFiles().rom.string());
    frmMain window(dialogs, TheFiles().programDir);
    window.show();
    window.ui.mnuFileOpen->trigger();
    QCoreApplication::processEvents();
    int page = 0;
    for (auto _ : state) {
        page ^= 1; // every cell changes from one page to the next
        window.Global().ShowPage(page * BYTES_PER_PAGE);
        window.ui.picOffset->repaint();
        window.ui.picData->repaint();
    }
}

// 160 plain labels, restyled through per-cell style sheets: the obvious way to build the grid.
void StyleSheetLabels(benchmark::State &state)
{
    NullWindow nowhere;
    modGlobal global(nowhere); // the palette only
    global.LoadPalette(KOLVANE_DEFAULT_PALETTE);
    const auto image = NoisyImage(0);
    QWidget grid;
    grid.resize(512, 320);
    std::vector<QLabel *> labels;
    for (int k = 0; k < BYTES_PER_PAGE; ++k) {
        auto *label = new QLabel(&grid);
        label->setGeometry(32 * (k % 16), 32 * (k / 16), 32, 32);
        label->setAlignment(Qt::AlignCenter);
        labels.push_back(label);
    }
    grid.show();
    QCoreApplication::processEvents();
    int page = 0;
    for (auto _ : state) {
        page ^= 1;
        const PageView view = ComputePageView(std::span<const std::uint8_t>(image),
                                              global.PaletteColors(), page * BYTES_PER_PAGE);
        for (int k = 0; k < BYTES_PER_PAGE; ++k) {
            const CellState &cell = view.cells[static_cast<std::size_t>(k)];
            const auto rgb = [](Colour c) {
                return QStringLiteral("#%1%2%3")
                    .arg(c & 0xFF, 2, 16, QLatin1Char('0'))
                    .arg((c >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                    .arg((c >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
            };
            labels[static_cast<std::size_t>(k)]->setStyleSheet(
                QStringLiteral("background-color: %1; color: %2;")
                    .arg(rgb(cell.fill), rgb(cell.text)));
            labels[static_cast<std::size_t>(k)]->setText(QString::fromStdString(cell.caption));
        }
        grid.repaint();
    }
}

// --- Scan ----------------------------------------------------------------------------------------

constexpr Pattern NO_MATCH{0xFF, 0x01, 0x02, 0x03};

const std::vector<std::uint8_t> &ScanImage()
{
    static const auto image = NoisyImage(NO_MATCH[0]);
    return image;
}

void Scan(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ScanPattern(ScanImage(), 0, NO_MATCH));
}

void Memchr(benchmark::State &state)
{
    const auto &image = ScanImage();
    for (auto _ : state)
        benchmark::DoNotOptimize(std::memchr(image.data(), NO_MATCH[0], image.size()));
}

void ByteLoop(benchmark::State &state)
{
    const auto &image = ScanImage();
    for (auto _ : state) {
        std::int64_t found = -1;
        for (std::size_t p = 0; p + 4 <= image.size(); ++p) {
            if (image[p] == NO_MATCH[0] && image[p + 1] == NO_MATCH[1]
                && image[p + 2] == NO_MATCH[2] && image[p + 3] == NO_MATCH[3]) {
                found = static_cast<std::int64_t>(p);
                break;
            }
        }
        benchmark::DoNotOptimize(found);
    }
}

// Not a budget: a scan whose first byte turns up every 256 bytes or so, as in real images.
void ScanFrequentFirstByte(benchmark::State &state)
{
    static const auto image = NoisyImage(0xFF);
    const Pattern pattern{0x00, 0xFF, 0xFF, 0xFF};
    for (auto _ : state)
        benchmark::DoNotOptimize(ScanPattern(image, 0, pattern));
}

// --- Load and save -------------------------------------------------------------------------------

void LoadRom(benchmark::State &state)
{
    NullWindow window;
    modGlobal global(window);
    for (auto _ : state) {
        if (!global.LoadRom(TheFiles().rom))
            state.SkipWithError("load failed");
    }
}

void PlainRead(benchmark::State &state)
{
    for (auto _ : state) {
        std::vector<std::uint8_t> bytes(IMAGE_SIZE);
        const int fd = ::open(TheFiles().plain.c_str(), O_RDONLY);
        benchmark::DoNotOptimize(::read(fd, bytes.data(), bytes.size()));
        ::close(fd);
        benchmark::DoNotOptimize(bytes.data());
    }
}

void SaveRom(benchmark::State &state)
{
    NullWindow window;
    modGlobal global(window);
    if (!global.LoadRom(TheFiles().rom))
        state.SkipWithError("load failed");
    for (auto _ : state) {
        if (!global.SaveRom(TheFiles().rom))
            state.SkipWithError("save failed");
    }
}

void PlainWrite(benchmark::State &state)
{
    const std::vector<std::uint8_t> bytes = NoisyImage(0);
    for (auto _ : state) {
        const int fd = ::open(TheFiles().plain.c_str(), O_WRONLY);
        benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
        ::close(fd);
    }
}

// --- Start-up ------------------------------------------------------------------------------------

// Shows `window` and returns once it has been painted for the first time.
void ShowUntilPainted(QWidget &window)
{
    struct PaintWatch : QObject
    {
        bool painted = false;
        bool eventFilter(QObject *, QEvent *event) override
        {
            painted = painted || event->type() == QEvent::Paint;
            return false;
        }
    } watch;
    window.installEventFilter(&watch);
    window.show();
    while (!watch.painted)
        QCoreApplication::processEvents();
    window.removeEventFilter(&watch);
}

// In-process: building the window and painting it once, with the program already running.
void WindowBuild(benchmark::State &state)
{
    SilentDialogs dialogs;
    for (auto _ : state) {
        frmMain window(dialogs, TheFiles().programDir);
        ShowUntilPainted(window);
    }
}

void EmptyWindowBuild(benchmark::State &state)
{
    for (auto _ : state) {
        QMainWindow window;
        window.setCentralWidget(new QWidget);
        window.centralWidget()->setFixedSize(609, 355);
        ShowUntilPainted(window);
    }
}

long PeakResidentKiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Run in a fresh process of its own, as a user starts the program: shows a window and prints the
// peak resident memory once it is painted. "empty" is a bare QMainWindow of the same size;
// "window" the main window as it starts, palette read and grid complete; "image" the main window
// with the largest image open and a page of it shown. `folder` holds the palette and the image.
int Probe(const std::string &what, const std::filesystem::path &folder)
{
    SilentDialogs dialogs;
    if (what == "empty") {
        QMainWindow window;
        window.setCentralWidget(new QWidget);
        window.centralWidget()->setFixedSize(609, 355);
        ShowUntilPainted(window);
    } else {
        frmMain window(dialogs, folder);
        ShowUntilPainted(window);
        if (what == "image") {
            dialogs.path = QString::fromStdString((folder / "rom.nes").string());
            window.ui.mnuFileOpen->trigger();
            window.ui.vsFile->setValue(100);
            QCoreApplication::processEvents();
        }
    }
    std::printf("%ld\n", PeakResidentKiB());
    return 0;
}

// Starts this program as a probe and gives what it printed, or -1.
long RunProbe(const std::string &what)
{
    const std::string command = "\"" + QCoreApplication::applicationFilePath().toStdString()
                                + "\" --probe=" + what + " \"" + TheFiles().programDir.string()
                                + "\" 2>/dev/null";
    std::FILE *pipe = ::popen(command.c_str(), "r");
    long value = -1;
    if (pipe != nullptr) {
        if (std::fscanf(pipe, "%ld", &value) != 1)
            value = -1;
        if (::pclose(pipe) != 0)
            value = -1;
    }
    return value;
}

// Start-up as the user sees it: from starting the process to the window's first paint (and the
// process's end right after it).
void StartUp(benchmark::State &state)
{
    for (auto _ : state) {
        if (RunProbe("window") < 0)
            state.SkipWithError("probe failed");
    }
}

void EmptyWindowStartUp(benchmark::State &state)
{
    for (auto _ : state) {
        if (RunProbe("empty") < 0)
            state.SkipWithError("probe failed");
    }
}

// --- Reporting -----------------------------------------------------------------------------------

class MedianCollector : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.aggregate_name == "median")
                medians[run.run_name.function_name]
                    = run.GetAdjustedRealTime() * 1e9
                      / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians; // nanoseconds
};

struct Figure
{
    const char *name;
    const char *baseline;
    double budgetRatio;  // figure / baseline at most this; 0: none
    double budgetMillis; // figure at most this; 0: none
};

std::string Millis(double ns)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f ms", ns / 1e6);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.starts_with("--probe=") && i + 1 < argc)
            return Probe(arg.substr(std::strlen("--probe=")), argv[i + 1]);
    }

    const auto add = [](const char *name, void (*fn)(benchmark::State &)) {
        benchmark::RegisterBenchmark(name, fn)
            ->Repetitions(9)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
    };
    add("PageRedraw", PageRedraw);
    add("StyleSheetLabels", StyleSheetLabels);
    add("Scan", Scan);
    add("Memchr", Memchr);
    add("ByteLoop", ByteLoop);
    add("ScanFrequentFirstByte", ScanFrequentFirstByte);
    add("LoadRom", LoadRom);
    add("PlainRead", PlainRead);
    add("SaveRom", SaveRom);
    add("PlainWrite", PlainWrite);
    add("WindowBuild", WindowBuild);
    add("EmptyWindowBuild", EmptyWindowBuild);
    add("StartUp", StartUp);
    add("EmptyWindowStartUp", EmptyWindowStartUp);

    benchmark::Initialize(&argc, argv);
    MedianCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    auto &m = collector.medians;
    m["Frame60Hz"] = 1e9 / 60;

    const std::vector<Figure> figures{
        {"PageRedraw", "StyleSheetLabels", 0.1, 0.25},
        {"PageRedraw", "Frame60Hz", 0, 0.25},
        {"Scan", "Memchr", 2.0, 0},
        {"Scan", "ByteLoop", 0, 0},
        {"ScanFrequentFirstByte", "Memchr", 0, 0},
        {"LoadRom", "PlainRead", 1.5, 0},
        {"SaveRom", "PlainWrite", 1.5, 0},
        {"StartUp", "EmptyWindowStartUp", 1.5, 0},
        {"WindowBuild", "EmptyWindowBuild", 0, 0},
    };

    bool allHeld = true;
    std::printf("\n| figure | median | baseline | baseline median | ratio | budget | held |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const Figure &f : figures) {
        if (!m.count(f.name) || !m.count(f.baseline)) {
            std::printf("| %s | missing | %s | | | | no |\n", f.name, f.baseline);
            allHeld = false;
            continue;
        }
        const double value = m[f.name];
        const double base = m[f.baseline];
        const double ratio = value / base;
        std::string budget;
        bool held = true;
        if (f.budgetRatio > 0) {
            budget += "ratio <= " + std::to_string(f.budgetRatio).substr(0, 4);
            held = held && ratio <= f.budgetRatio;
        }
        if (f.budgetMillis > 0) {
            budget += (budget.empty() ? "" : ", ") + std::string("<= ")
                      + std::to_string(f.budgetMillis).substr(0, 4) + " ms";
            held = held && value <= f.budgetMillis * 1e6;
        }
        if (budget.empty())
            budget = "none";
        allHeld = allHeld && held;
        std::printf("| %s | %s | %s | %s | %.3f | %s | %s |\n", f.name, Millis(value).c_str(),
                    f.baseline, Millis(base).c_str(), ratio, budget.c_str(),
                    budget == "none" ? "-"
                    : held           ? "yes"
                                     : "NO");
    }

    // The image's own cost: the main window with the largest image open against the same
    // window as it starts; a bare QMainWindow is shown for scale.
    const long empty = RunProbe("empty");
    const long started = RunProbe("window");
    const long open = RunProbe("image");
    const double imageMiB = static_cast<double>(IMAGE_SIZE) / (1024.0 * 1024.0);
    const auto mib = [](long kib) {
        return static_cast<double>(kib) / 1024.0;
    };
    const double difference = mib(open) - mib(started);
    const bool memoryHeld = empty > 0 && started > 0 && open > 0 && difference <= 2 * imageMiB;
    allHeld = allHeld && memoryHeld;
    std::printf("| PeakMemory, image open | %.1f MiB | window at start | %.1f MiB | +%.1f MiB "
                "(%.2f x image) | difference <= 2 x image | %s |\n",
                mib(open), mib(started), difference, difference / imageMiB,
                memoryHeld ? "yes" : "NO");
    std::printf("| PeakMemory, image open | %.1f MiB | EmptyWindow | %.1f MiB | +%.1f MiB "
                "(%.2f x image) | none | - |\n",
                mib(open), mib(empty), mib(open) - mib(empty), (mib(open) - mib(empty)) / imageMiB);

    std::printf("\n%s\n", allHeld ? "Every budget held." : "A budget was missed.");
    return allHeld ? 0 : 1;
}
