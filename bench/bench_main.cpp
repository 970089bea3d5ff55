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
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

extern char **environ;

namespace {

using namespace kolvane;
using Clock = std::chrono::steady_clock;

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

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// --- Page redraw ---------------------------------------------------------------------------------

// The main window with the largest image open, shown and painted once.
struct ShownWindow
{
    ShownWindow()
    {
        dialogs.path = QString::fromStdString(TheFiles().rom.string());
        window.show();
        window.ui.mnuFileOpen->trigger();
        QCoreApplication::processEvents();
    }
    SilentDialogs dialogs;
    frmMain window{dialogs, TheFiles().programDir};
    int page = 0;

    // One page change as the user makes it: the new page, then the window's one repaint.
    void NextPage()
    {
        page ^= 1; // every cell changes from one page to the next
        window.Global().ShowPage(page * BYTES_PER_PAGE);
        QCoreApplication::processEvents();
    }
};

void PageRedraw(benchmark::State &state)
{
    ShownWindow shown;
    for (auto _ : state)
        shown.NextPage();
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
        QCoreApplication::processEvents();
    }
}

// The least a repaint of the grid can cost on the window system: one widget of the grid's size,
// filled with one colour, repainted and flushed.
class Floor : public QWidget
{
public:
    Floor() { setAttribute(Qt::WA_OpaquePaintEvent); }
    void Next()
    {
        colour_ ^= 0xFFFFFF;
        update();
        QCoreApplication::processEvents();
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QRgb(colour_)); }

private:
    QRgb colour_ = 0;
};

// Waits until the X server has done everything asked of it so far: a step ends when the pixels
// are on the server, not when the request is queued.
void SyncWithServer()
{
    if (auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_connection_t *connection = x11->connection();
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
}

// Run in a process of its own under Xvfb: the page redraw and the floor, step by step in turn,
// as medians of the steps in nanoseconds on one line.
int X11Redraw()
{
    ShownWindow shown;
    Floor floor;
    floor.resize(512, 320);
    floor.show();
    QCoreApplication::processEvents();
    SyncWithServer();
    constexpr int WARM_UP = 40;
    constexpr int STEPS = 600;
    std::vector<double> pages;
    std::vector<double> floors;
    const auto time = [](const std::function<void()> &step) {
        const auto began = Clock::now();
        step();
        SyncWithServer();
        return std::chrono::duration<double, std::nano>(Clock::now() - began).count();
    };
    for (int i = -WARM_UP; i < STEPS; ++i) {
        const double page = time([&] { shown.NextPage(); });
        const double fill = time([&] { floor.Next(); });
        if (i >= 0) {
            pages.push_back(page);
            floors.push_back(fill);
        }
    }
    std::printf("%.0f %.0f\n", Median(pages), Median(floors));
    return 0;
}

struct X11Figures
{
    double page = -1;
    double floor = -1;
};

// The page redraw and the floor measured by --x11-redraw under a new Xvfb, the server on one
// core and the program on another (or the same).
X11Figures RedrawOnX11(int serverCore, int programCore)
{
    const std::string command = "taskset -c " + std::to_string(serverCore)
                                + " xvfb-run -a -s '-screen 0 1280x1024x24' taskset -c "
                                + std::to_string(programCore) + " env QT_QPA_PLATFORM=xcb \""
                                + QCoreApplication::applicationFilePath().toStdString()
                                + "\" --x11-redraw 2>/dev/null";
    X11Figures figures;
    std::FILE *pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return figures;
    if (std::fscanf(pipe, "%lf %lf", &figures.page, &figures.floor) != 2)
        figures = {};
    ::pclose(pipe);
    return figures;
}

// The last two cores this process may run on; the same one twice where it may use only one.
std::pair<int, int> TwoCores()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    std::vector<int> cores;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        for (int core = 0; core < CPU_SETSIZE; ++core) {
            if (CPU_ISSET(core, &allowed))
                cores.push_back(core);
        }
    }
    if (cores.empty())
        return {0, 0};
    if (cores.size() == 1)
        return {cores[0], cores[0]};
    return {cores[cores.size() - 2], cores.back()};
}

// --- Scan ----------------------------------------------------------------------------------------

// The shapes of data users search, each with a pattern that never occurs in it and a byte that
// never occurs for memchr to look for; fixed seeds.
struct ScanCase
{
    const char *name;
    std::function<std::vector<std::uint8_t>()> make;
    Pattern pattern;
    std::uint8_t absent;
};

std::vector<std::uint8_t> Filled(std::uint8_t value)
{
    return std::vector<std::uint8_t>(IMAGE_SIZE, value);
}

// A 16-byte header, then 4 KiB blocks: 70% random colours 00-3F, 15% all 00, 15% all FF.
std::vector<std::uint8_t> RomLike()
{
    std::vector<std::uint8_t> bytes(IMAGE_SIZE, 0);
    std::mt19937 random(1986);
    const std::uint8_t header[] = {'N', 'E', 'S', 0x1A, 2, 1, 0x01, 0};
    std::copy(std::begin(header), std::end(header), bytes.begin());
    for (std::size_t block = 16; block < bytes.size(); block += 4096) {
        const auto end = std::min(bytes.size(), block + 4096);
        const unsigned kind = random() % 100;
        for (std::size_t i = block; i < end; ++i)
            bytes[i] = kind < 70 ? static_cast<std::uint8_t>(random() % 0x40)
                                 : (kind < 85 ? 0x00 : 0xFF);
    }
    return bytes;
}

const std::vector<ScanCase> &ScanCases()
{
    static const std::vector<ScanCase> cases{
        {"RandomNoMatch", [] { return NoisyImage(0xFF); }, {0xFF, 0x01, 0x02, 0x03}, 0xFF},
        {"AllZero", [] { return Filled(0x00); }, {0x00, 0x00, 0x00, 0x01}, 0x01},
        {"AllFF", [] { return Filled(0xFF); }, {0xFF, 0xFF, 0xFF, 0x00}, 0x00},
        {"RomLike0F", RomLike, {0x0F, 0x0F, 0x0F, 0x80}, 0x80},
        {"RomLike00", RomLike, {0x00, 0x00, 0x00, 0x80}, 0x80},
        {"RomLikeFF", RomLike, {0xFF, 0xFF, 0xFF, 0x80}, 0x80},
        {"AllZeroFirstAndLastFrequent",
         [] { return Filled(0x00); },
         {0x00, 0x0F, 0x0F, 0x00},
         0x0F},
    };
    return cases;
}

const std::vector<std::uint8_t> &ImageOf(const ScanCase &c)
{
    static std::map<std::string, std::vector<std::uint8_t>> images;
    auto it = images.find(c.name);
    if (it == images.end())
        it = images.emplace(c.name, c.make()).first;
    return it->second;
}

// The portable path, as on a processor with none of the instruction sets the scan is built for.
std::string_view PortableSet()
{
    return ScanInstructionSets().back();
}

// One case's three figures, pass by pass in turn over the same image: memchr, the best
// instruction set and the portable path. Taken together, a busy moment of the machine (another
// program's work on the same core slows a compute-bound scan more than memory-bound memchr)
// falls on all three alike. The run's time is the best path's; the other two are counters.
void ScanInTurn(benchmark::State &state, const ScanCase *c)
{
    const auto &image = ImageOf(*c);
    const std::string_view portable = PortableSet();
    double memchrNs = 0;
    double portableNs = 0;
    const auto timed = [](const auto &pass) {
        const auto began = Clock::now();
        pass();
        return std::chrono::duration<double, std::nano>(Clock::now() - began).count();
    };
    for (auto _ : state) {
        const auto memchrPass = [&] {
            benchmark::DoNotOptimize(std::memchr(image.data(), c->absent, image.size()));
        };
        memchrPass(); // timed as fast as it goes, as after a pass of its own
        memchrNs += timed(memchrPass);
        const double best = timed([&] {
            if (ScanPattern(image, 0, c->pattern))
                state.SkipWithError("the pattern occurs");
        });
        UseScanInstructionSet(portable);
        portableNs += timed([&] {
            if (ScanPattern(image, 0, c->pattern))
                state.SkipWithError("the pattern occurs");
        });
        UseScanInstructionSet({});
        state.SetIterationTime(best / 1e9);
    }
    state.counters["memchr"] = benchmark::Counter(memchrNs, benchmark::Counter::kAvgIterations);
    state.counters["portable"] = benchmark::Counter(portableNs, benchmark::Counter::kAvgIterations);
}

// memchr alone, pass after pass: what taking it in turn with the scans costs it, for scale.
void MemchrAlone(benchmark::State &state, const ScanCase *c)
{
    const auto &image = ImageOf(*c);
    for (auto _ : state)
        benchmark::DoNotOptimize(std::memchr(image.data(), c->absent, image.size()));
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

// One open, one read into a buffer allocated as LoadRom allocates its image, one close. Like a
// load, which must keep the image it replaces until the new one is read whole, it frees the
// previous buffer only then, so the two touch the same memory in the same order.
void PlainRead(benchmark::State &state)
{
    std::unique_ptr<std::uint8_t[]> previous;
    for (auto _ : state) {
        auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(IMAGE_SIZE);
        const int fd = ::open(TheFiles().plain.c_str(), O_RDONLY);
        benchmark::DoNotOptimize(::read(fd, bytes.get(), IMAGE_SIZE));
        ::close(fd);
        benchmark::DoNotOptimize(bytes.get());
        previous = std::move(bytes);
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

// One open, one write, one flush to the device (a save is done only then), one close.
void PlainWrite(benchmark::State &state)
{
    const std::vector<std::uint8_t> bytes = NoisyImage(0);
    for (auto _ : state) {
        const int fd = ::open(TheFiles().plain.c_str(), O_WRONLY);
        benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
        ::fsync(fd);
        ::close(fd);
    }
}

// --- Start-up ------------------------------------------------------------------------------------

// Starts `program` with `arguments` and gives the time from the start to its first flush of a
// whole top-level window to the screen, as Qt's own painting log tells it; the program is then
// ended. Negative when the program said nothing of the kind.
double TimeToFirstFlush(const std::string &program, const std::vector<std::string> &arguments)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<std::string> env;
    for (char **e = environ; *e != nullptr; ++e) {
        if (!std::string_view(*e).starts_with("QT_LOGGING_RULES="))
            env.emplace_back(*e);
    }
    env.emplace_back("QT_LOGGING_RULES=qt.widgets.painting=true");
    std::vector<char *> envp;
    for (auto &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const auto began = Clock::now();
    pid_t pid = 0;
    const int spawned
        = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    double took = -1;
    if (spawned == 0) {
        std::FILE *log = ::fdopen(pipeFds[0], "r");
        char line[4096];
        while (std::fgets(line, sizeof line, log) != nullptr) {
            if (std::strstr(line, "Flushing QRegion") != nullptr) {
                took = std::chrono::duration<double, std::nano>(Clock::now() - began).count();
                break;
            }
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        std::fclose(log);
    } else {
        ::close(pipeFds[0]);
    }
    return took;
}

struct StartUpFigures
{
    double program = -1;
    double baseline = -1;
    double withText = -1; // the empty window with a line in each of the program's two faces
};

// The real program against the empty-window program, started turn about, so that whatever the
// machine does meanwhile falls on both alike.
StartUpFigures StartUps()
{
    constexpr int STARTS = 17;
    std::vector<double> program;
    std::vector<double> baseline;
    std::vector<double> withText;
    for (int i = -2; i < STARTS; ++i) { // two starts of each to warm the caches up
        const double a = TimeToFirstFlush(KOLVANE_PROGRAM, {});
        const double b = TimeToFirstFlush(KOLVANE_EMPTY_WINDOW, {});
        const double c = TimeToFirstFlush(KOLVANE_EMPTY_WINDOW, {"--with-text"});
        if (a < 0 || b < 0 || c < 0)
            return {};
        if (i >= 0) {
            program.push_back(a);
            baseline.push_back(b);
            withText.push_back(c);
        }
    }
    return {Median(program), Median(baseline), Median(withText)};
}

// --- Memory --------------------------------------------------------------------------------------

long PeakResidentKiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Run in a fresh process of its own, as a user starts the program: the main window, then File >
// Open through the real file dialog, driven through its own widgets; "cancel" cancels it, "open"
// types the image's path and presses Enter. Prints the peak resident memory afterwards.
int Probe(const std::string &what, const std::filesystem::path &folder)
{
    QtUserDialogs dialogs;
    frmMain window(dialogs, folder);
    window.show();
    QCoreApplication::processEvents();
    const QString rom = QString::fromStdString((folder / "rom.nes").string());
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            std::abort();
        if (what == "cancel")
            return dialog->reject();
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (name == nullptr)
            std::abort();
        name->setText(rom);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(name, &press);
        QCoreApplication::sendEvent(name, &release);
    });
    window.ui.mnuFileOpen->trigger();
    if (what == "open" && !window.Global().HasImage())
        std::abort();
    window.ui.vsFile->setValue(100);
    QCoreApplication::processEvents();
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

// --- Reporting -----------------------------------------------------------------------------------

class MedianCollector : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.aggregate_name != "median")
                continue;
            const std::string &name = run.run_name.function_name;
            medians[name]
                = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            // A scan's turn-about companions, in nanoseconds a pass.
            if (name.starts_with("Scan/")) {
                const std::string shape = name.substr(std::strlen("Scan/"));
                if (const auto it = run.counters.find("memchr"); it != run.counters.end())
                    medians["Memchr/" + shape] = it->second.value;
                if (const auto it = run.counters.find("portable"); it != run.counters.end())
                    medians[name + "/" + std::string(PortableSet())] = it->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians; // nanoseconds
};

struct Figure
{
    std::string name;
    std::string baseline;
    double budgetRatio = 0;  // figure / baseline at most this; 0: none
    double budgetMillis = 0; // figure at most this; 0: none
};

std::string Millis(double ns)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f ms", ns / 1e6);
    return text;
}

std::string Fixed(double value, int digits)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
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
        if (arg == "--x11-redraw")
            return X11Redraw();
    }

    // --benchmark_filter chooses among the figures measured out of process too.
    std::regex chosen(".*");
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.starts_with("--benchmark_filter="))
            chosen = std::regex(arg.substr(std::strlen("--benchmark_filter=")));
    }
    const auto wanted = [&chosen](const std::string &name) {
        return std::regex_search(name + "/", chosen); // as Google Benchmark names a run
    };

    // Many short repetitions: their median shrugs off a busy stretch better than a few long.
    const auto add = [](const std::string &name, auto fn) {
        benchmark::RegisterBenchmark(name.c_str(), fn)
            ->Repetitions(25)
            ->MinTime(0.1)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
    };
    add("PageRedraw", PageRedraw);
    add("StyleSheetLabels", StyleSheetLabels);
    std::vector<Figure> figures{
        {"PageRedraw", "StyleSheetLabels", 0.1, 0.25},
    };
    const std::string portable(PortableSet());
    for (const ScanCase &c : ScanCases()) {
        const std::string name = c.name;
        benchmark::RegisterBenchmark(("Scan/" + name).c_str(),
                                     [&c](benchmark::State &state) { ScanInTurn(state, &c); })
            ->Repetitions(25)
            ->MinTime(0.1)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMicrosecond)
            ->UseManualTime();
        figures.push_back({"Scan/" + name, "Memchr/" + name, 3.0});
        figures.push_back({"Scan/" + name + "/" + portable, "Memchr/" + name, 6.0});
    }
    const ScanCase &first = ScanCases().front();
    add("MemchrAlone/" + std::string(first.name),
        [&first](benchmark::State &state) { MemchrAlone(state, &first); });
    figures.push_back(
        {"Memchr/" + std::string(first.name), "MemchrAlone/" + std::string(first.name), 0});
    add("LoadRom", LoadRom);
    add("PlainRead", PlainRead);
    add("SaveRom", SaveRom);
    add("PlainWrite", PlainWrite);
    figures.push_back({"LoadRom", "PlainRead", 1.2});
    figures.push_back({"SaveRom", "PlainWrite", 1.5});

    // Each figure's repetitions are run in a random order among all the others', so that a
    // stretch of a busy machine falls on figures and their baselines alike.
    std::vector<char *> benchmarkArgs(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    benchmarkArgs.insert(benchmarkArgs.begin() + 1, interleave.data());
    int benchmarkArgc = static_cast<int>(benchmarkArgs.size());
    benchmark::Initialize(&benchmarkArgc, benchmarkArgs.data());
    MedianCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    auto &m = collector.medians;

    // The same redraw on a real X server, in a process of its own under Xvfb. Where the
    // scheduler puts the server and the program changes the figures twofold from one run to the
    // next, since waking a process on another core costs a VM as much as the work, so each run
    // pins them: sharing one core, which leaves the work alone and repeats within a few percent
    // (the budget); and on cores of their own, as on a desktop (shown for scale).
    if (wanted("PageRedrawOnX11")) {
        const auto [serverCore, programCore] = TwoCores();
        const auto run
            = [&](int server, int program, const std::string &name, const std::string &floorName) {
                  const X11Figures x11 = RedrawOnX11(server, program);
                  if (x11.page > 0 && x11.floor > 0) {
                      m[name] = x11.page;
                      m[floorName] = x11.floor;
                  }
              };
        run(serverCore, serverCore, "PageRedrawOnX11", "FloorOnX11");
        run(serverCore, programCore, "PageRedrawOnX11/TwoCores", "FloorOnX11/TwoCores");
        figures.push_back({"PageRedrawOnX11", "FloorOnX11", 2.0});
        figures.push_back({"PageRedrawOnX11/TwoCores", "FloorOnX11/TwoCores", 0});
    }

    if (wanted("StartUp")) {
        const StartUpFigures startUps = StartUps();
        if (startUps.program > 0) {
            m["StartUp"] = startUps.program;
            m["StartUp/AgainstTextWindow"] = startUps.program;
            m["StartUp/EmptyWindowWithText"] = startUps.withText;
            m["EmptyWindowStartUp"] = startUps.baseline;
            m["EmptyWindowWithTextStartUp"] = startUps.withText;
        }
        figures.push_back({"StartUp", "EmptyWindowStartUp", 1.5});
        figures.push_back({"StartUp/AgainstTextWindow", "EmptyWindowWithTextStartUp", 0});
        // What two lines of text alone cost over the empty window: the floor of any window
        // that shows text, whatever else it does.
        figures.push_back({"StartUp/EmptyWindowWithText", "EmptyWindowStartUp", 0});
    }
    std::erase_if(figures, [&](const Figure &f) { return !wanted(f.name); });

    bool allHeld = true;
    std::printf("\n| figure | median | baseline | baseline median | ratio | budget | held |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const Figure &f : figures) {
        if (!m.count(f.name) || !m.count(f.baseline)) {
            std::printf("| %s | missing | %s | | | | NO |\n", f.name.c_str(), f.baseline.c_str());
            allHeld = false;
            continue;
        }
        const double value = m[f.name];
        const double base = m[f.baseline];
        const double ratio = value / base;
        std::string budget;
        bool held = true;
        if (f.budgetRatio > 0) {
            budget += "ratio <= " + Fixed(f.budgetRatio, 2);
            held = held && ratio <= f.budgetRatio;
        }
        if (f.budgetMillis > 0) {
            budget += (budget.empty() ? "" : ", ") + std::string("<= ") + Fixed(f.budgetMillis, 2)
                      + " ms";
            held = held && value <= f.budgetMillis * 1e6;
        }
        if (budget.empty())
            budget = "none";
        allHeld = allHeld && held;
        std::printf("| %s | %s | %s | %s | %.3f | %s | %s |\n", f.name.c_str(),
                    Millis(value).c_str(), f.baseline.c_str(), Millis(base).c_str(), ratio,
                    budget.c_str(),
                    budget == "none" ? "-"
                    : held           ? "yes"
                                     : "NO");
    }

    // The image's own cost, opened through the real file dialog: the peak with the image open,
    // against the peak after the same dialog was shown and cancelled.
    if (!wanted("PeakMemory")) {
        std::printf("\n%s\n", allHeld ? "Every budget held." : "A budget was missed.");
        return allHeld ? 0 : 1;
    }
    const long cancelled = RunProbe("cancel");
    const long open = RunProbe("open");
    const double imageMiB = static_cast<double>(IMAGE_SIZE) / (1024.0 * 1024.0);
    const auto mib = [](long kib) {
        return static_cast<double>(kib) / 1024.0;
    };
    const double difference = mib(open) - mib(cancelled);
    const bool memoryHeld = cancelled > 0 && open > 0 && difference <= 1.2 * imageMiB;
    allHeld = allHeld && memoryHeld;
    std::printf("| PeakMemory, image opened | %.1f MiB | dialog cancelled | %.1f MiB | +%.1f MiB "
                "(%.2f x image) | difference <= 1.2 x image | %s |\n",
                mib(open), mib(cancelled), difference, difference / imageMiB,
                memoryHeld ? "yes" : "NO");

    std::printf("\n%s\n", allHeld ? "Every budget held." : "A budget was missed.");
    return allHeld ? 0 : 1;
}
