// Random sessions of what a user can do to the core (open one of several files, page, Goto,
// find, select a cell, write a byte, save, open a file too large), each step checked against a
// small reference model: the page on the window, the selection display, the image, and after
// every save the bytes on disk.
#include "constants.h"
#include "fake_window.h"
#include "fuzz_input.h"
#include "mod_global.h"
#include "selection.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace kolvane;

namespace {

using Bytes = std::vector<std::uint8_t>;

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "session check failed: %s\n", what);
        std::abort();
    }
}

void Write(const std::filesystem::path &path, const Bytes &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

Bytes Read(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files a session may open, with their first content. Their lengths straddle the page and
// search edges; the bytes mix colours, placeholders and runs that patterns can match.
struct Files
{
    Files()
    {
        // In memory where the system offers it: every save is flushed to the device.
        std::string name = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        name += "/kolvane-session-XXXXXX";
        Check(::mkdtemp(name.data()) != nullptr, "a folder for the session's files");
        dir = name;
        for (const std::size_t length : {0, 1, 3, 4, 159, 160, 161, 1000, 4000}) {
            Bytes bytes(length);
            for (std::size_t i = 0; i < length; ++i)
                bytes[i] = static_cast<std::uint8_t>(i % 7 == 0 ? 0x80 : (i * 13 / 5) % 0x41);
            paths.push_back(dir / ("rom" + std::to_string(length) + ".nes"));
            initial.push_back(bytes);
        }
        // Refused by its length alone; sparse, so it costs no room.
        tooLarge = dir / "huge.nes";
        const int fd = ::open(tooLarge.c_str(), O_CREAT | O_WRONLY, 0644);
        Check(fd >= 0 && ::ftruncate(fd, MAX_ROM_SIZE + 1) == 0, "a file too large");
        ::close(fd);
    }
    std::filesystem::path dir;
    std::vector<std::filesystem::path> paths;
    std::vector<Bytes> initial;
    std::filesystem::path tooLarge;
};

const PaletteTable &Palette()
{
    static const PaletteTable palette = [] {
        PaletteTable table{};
        for (std::size_t i = 0; i < table.size(); ++i)
            table[i] = static_cast<Colour>(i * 0x040301u + 1);
        return table;
    }();
    return palette;
}

// What the user should see, worked out without the code under test.
struct Model
{
    std::optional<std::size_t> file; // index into Files, once one is open
    Bytes image;
    std::map<std::size_t, Bytes> disk;
    int scrollValue = 0;
    int scrollMax = 0;
    std::int64_t viewStart = 0;
    std::int64_t selected = 0; // what the offset label names
    std::string valueLabel = "0x00";

    [[nodiscard]] std::int64_t N() const { return static_cast<std::int64_t>(image.size()); }

    void SetScroll(int value)
    {
        value = std::clamp(value, 0, scrollMax);
        if (value != scrollValue)
            viewStart = std::int64_t{value} * BYTES_PER_PAGE;
        scrollValue = value;
    }
};

void CheckPage(const modGlobal &global, const testing::FakeWindow &window, const Model &model)
{
    Check(!window.shown.empty() || !model.file, "a page is shown once a file is open");
    if (!model.file)
        return;
    const PageView &view = window.shown.back();
    Check(view.start == model.viewStart, "the page starts where the model says");
    for (int r = 0; r < ROWS_PER_PAGE; ++r) {
        char line[16];
        std::snprintf(line, sizeof line, "%08llX",
                      static_cast<unsigned long long>(model.viewStart + 16 * r));
        Check(view.lines[static_cast<std::size_t>(r)].text == line, "an offset line");
    }
    for (int k = 0; k < BYTES_PER_PAGE; ++k) {
        const CellState &cell = view.cells[static_cast<std::size_t>(k)];
        const std::int64_t o = model.viewStart + k;
        if (o >= model.N()) {
            Check(cell.kind == CellKind::PlaceholderPastEnd && cell.caption == "X",
                  "a cell past the end");
            continue;
        }
        const std::uint8_t b = model.image[static_cast<std::size_t>(o)];
        if (b > 0x3F) {
            Check(cell.kind == CellKind::PlaceholderInside && cell.caption == "X"
                      && cell.fill == COLOUR_BLACK,
                  "a placeholder inside the image");
            continue;
        }
        char caption[3];
        std::snprintf(caption, sizeof caption, "%02X", b);
        Check(cell.kind == CellKind::Colour && cell.caption == caption && cell.fill == Palette()[b]
                  && cell.text == (b == 0x20 || b == 0x30 ? COLOUR_BLACK : COLOUR_WHITE),
              "a colour cell");
    }
    Check(std::equal(model.image.begin(), model.image.end(), global.RomData().begin(),
                     global.RomData().end()),
          "the image holds the model's bytes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const Files files;
    static const std::filesystem::path palettePath = [] {
        Bytes bytes;
        for (const Colour c : Palette()) {
            bytes.push_back(static_cast<std::uint8_t>(c));
            bytes.push_back(static_cast<std::uint8_t>(c >> 8));
            bytes.push_back(static_cast<std::uint8_t>(c >> 16));
        }
        Write(files.dir / "nes.pal", bytes);
        return files.dir / "nes.pal";
    }();
    for (std::size_t i = 0; i < files.paths.size(); ++i)
        Write(files.paths[i], files.initial[i]);

    testing::CoreFixture core;
    core.global.LoadPalette(palettePath);
    Check(core.global.PaletteColors() == Palette(), "the palette loads");
    Model model;
    for (std::size_t i = 0; i < files.paths.size(); ++i)
        model.disk[i] = files.initial[i];

    fuzzing::Input input(data, size);
    for (int step = 0; step < 64 && !input.Rest().empty(); ++step) {
        const std::uint8_t op = input.Take<std::uint8_t>() % 8;
        const std::uint16_t arg = input.Take<std::uint16_t>();
        core.window.messages.clear();
        // Before a file is open, only Open can be used.
        if (!model.file && op != 0 && op != 7)
            continue;

        switch (op) {
        case 0: { // File > Open, then the offset label is reset
            const std::size_t file = arg % files.paths.size();
            Check(core.global.OpenRom(files.paths[file]), "a readable file opens");
            core.window.SetOffsetCaption(OffsetCaption(0));
            model.file = file;
            model.image = model.disk[file];
            model.scrollMax = static_cast<int>(model.N() / BYTES_PER_PAGE);
            model.scrollValue = std::min(model.scrollValue, model.scrollMax);
            model.viewStart = 0;
            model.selected = 0;
            Check(core.window.scrollMax == model.scrollMax, "the scroll maximum");
            break;
        }
        case 1: // the scroll bar
            core.window.SetScrollValue(arg % (model.scrollMax + 2));
            model.SetScroll(arg % (model.scrollMax + 2));
            break;
        case 2: { // Goto: refused at or past the end, else the page of the target, then the target
            const std::int64_t target = arg % (model.N() + 3);
            if (target >= model.N())
                break;
            core.window.SetScrollValue(static_cast<int>(target / BYTES_PER_PAGE));
            core.global.ShowPage(static_cast<std::int32_t>(target));
            model.SetScroll(static_cast<int>(target / BYTES_PER_PAGE));
            model.viewStart = target;
            break;
        }
        case 3:
        case 4: { // Find from the beginning or after the selection, often for bytes that occur
            Pattern pattern{};
            const std::int64_t from = arg % (model.N() + 1);
            for (std::size_t i = 0; i < 4; ++i) {
                const std::int64_t o = from + static_cast<std::int64_t>(i);
                pattern[i] = (arg & 0x8000) == 0 && o < model.N()
                                 ? model.image[static_cast<std::size_t>(o)]
                                 : static_cast<std::uint8_t>(arg >> (i * 4));
            }
            const std::int64_t start = op == 3 ? 0 : model.selected + 1;
            core.global.FindPattern(static_cast<std::int32_t>(start), pattern[0], pattern[1],
                                    pattern[2], pattern[3]);
            std::optional<std::int64_t> match;
            for (std::int64_t p = start; p + 4 <= model.N(); ++p) {
                if (std::equal(pattern.begin(), pattern.end(),
                               model.image.begin() + static_cast<std::ptrdiff_t>(p))) {
                    match = p;
                    break;
                }
            }
            if (!match) {
                Check(core.window.messages.size() == 1
                          && core.window.messages[0].text == messages::NOT_FOUND,
                      "no match is told");
                break;
            }
            Check(core.window.messages.empty(), "a match is shown without a message");
            model.SetScroll(static_cast<int>(*match / BYTES_PER_PAGE));
            model.viewStart = *match;
            model.selected = *match;
            const std::uint8_t b = model.image[static_cast<std::size_t>(*match)];
            char value[5];
            std::snprintf(value, sizeof value, "0x%02X", b);
            model.valueLabel = b <= 0x3F ? value : "N/A";
            Check(core.window.valueLabel == model.valueLabel, "the value label after a match");
            break;
        }
        case 5: { // a click on a cell: the window names the cell's own offset
            const int k = arg % BYTES_PER_PAGE;
            model.selected = model.viewStart + k;
            core.window.SetOffsetCaption(OffsetCaption(model.selected));
            break;
        }
        case 6: { // palette dialog OK on the selected byte, then the page of the scroll bar
            const auto value = static_cast<std::uint8_t>(arg % 0x40);
            const std::int64_t offset = OffsetFromCaption(core.window.offsetCaption);
            Check(core.global.WriteByte(offset, value) == (offset < model.N()),
                  "a write lands exactly inside the image");
            if (offset < model.N())
                model.image[static_cast<std::size_t>(offset)] = value;
            core.global.ShowPage(core.window.ScrollValue() * BYTES_PER_PAGE);
            model.viewStart = std::int64_t{model.scrollValue} * BYTES_PER_PAGE;
            break;
        }
        case 7: { // a save, or an open of a file too large when none is open yet or on odd args
            if (!model.file || (arg & 1) != 0) {
                Check(!core.global.OpenRom(files.tooLarge), "a file too large is refused");
                Check(core.window.messages.size() == 1
                          && core.window.messages[0].text == messages::TOO_LARGE,
                      "a file too large is told");
                break;
            }
            Check(core.global.SaveRom(core.global.RomPath()), "a save succeeds");
            Bytes &disk = model.disk[*model.file];
            if (disk.size() < model.image.size())
                disk.resize(model.image.size());
            std::copy(model.image.begin(), model.image.end(), disk.begin());
            Check(Read(files.paths[*model.file]) == disk, "the file holds the model's bytes");
            break;
        }
        }

        Check(core.window.offsetCaption == OffsetCaption(model.selected),
              "the offset label names the selected offset");
        Check(core.global.HasImage() == model.file.has_value(), "an image exactly once opened");
        if (model.file) {
            Check(core.global.RomPath() == files.paths[*model.file], "the image's path");
            Check(core.window.scrollValue == model.scrollValue, "the scroll value");
        }
        CheckPage(core.global, core.window, model);
    }
    return 0;
}
