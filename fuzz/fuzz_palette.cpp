// The palette loader over files of any content and length, through a real file.
#include "mod_global.h"
#include "window_port.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace kolvane;

namespace {

// Stands in for the window and counts the message boxes; the palette loader's result is otherwise
// read from the table.
class CountingWindow : public WindowPort
{
public:
    void MsgBox(const std::string &, const std::string &, MsgIcon) override { ++messages; }
    int ScrollValue() const override { return 0; }
    void SetScrollMax(int) override {}
    void SetScrollValue(int) override {}
    void ApplyPageView(const PageView &) override {}
    void SetOffsetCaption(const std::string &) override {}
    void SetColourDisplay(Colour, const std::string &) override {}
    int messages = 0;
};

const std::filesystem::path &PalettePath()
{
    // The process id keeps fuzzers running side by side from overwriting each other's file. The
    // path is made once and used again for each input.
    static const std::filesystem::path path
        = std::filesystem::temp_directory_path()
          / ("kolvane-fuzz-" + std::to_string(::getpid()) + ".pal");
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    {
        // The stream lives in a block of its own: its destructor flushes and closes the file
        // before LoadPalette reads it.
        std::ofstream out(PalettePath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    }
    CountingWindow window;
    modGlobal global(window);
    global.LoadPalette(PalettePath());
    const PaletteTable &table = global.PaletteColors();
    if (size != PALETTE_FILE_SIZE) {
        if (window.messages != 1)
            std::abort();
        for (Colour c : table) {
            if (c != 0)
                std::abort();
        }
        return 0;
    }
    if (window.messages != 0)
        std::abort();
    for (std::size_t k = 0; k < table.size(); ++k) {
        // The first byte of a triple lands in the lowest bits: 01 08 0F becomes 0x0F0801.
        const Colour expected = data[3 * k] | data[3 * k + 1] << 8 | data[3 * k + 2] << 16;
        if (table[k] != expected)
            std::abort();
    }
    return 0;
}
