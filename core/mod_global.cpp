/*
 * Holds one palette and at most one ROM image, and moves them between disk, memory and the window.
 * Loads read into local storage first and replace the shared state only after the whole read
 * succeeds. Showing a page computes a view from image and palette, keeps it in view_ and hands it
 * to the window; a search goes through the same path and then reads the kept view.
 */
#include "mod_global.h"

#include "file.h"
#include "hex.h"
#include "selection.h"
#include "window_port.h"

#include <array>

namespace kolvane {

namespace {

std::string QuotedPath(const std::filesystem::path &path)
{
    return "\"" + path.string() + "\"";
}

} // namespace

void modGlobal::LoadPalette(const std::filesystem::path &path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return;

    // Filled before the table is touched, so a failed read leaves the old colours in place.
    std::array<std::uint8_t, PALETTE_FILE_SIZE> staging{};
    {
        File file = File::OpenForReading(path);
        const auto unreadable = [&] {
            window_.MsgBox("The pallette file " + QuotedPath(path)
                               + " can\u00B4t be read: " + file.Error(),
                           messages::ERROR_TITLE, MsgIcon::Error);
        };
        if (!file.IsOpen())
            return unreadable();
        if (file.Length() != std::uint64_t{PALETTE_FILE_SIZE}) {
            window_.MsgBox(messages::PALETTE_SIZE, messages::ERROR_TITLE, MsgIcon::Error);
            return;
        }
        if (!file.ReadAtStart(staging))
            return unreadable();
    } // closed before a single colour is converted

    for (int i = 0; i < PALETTE_FILE_SIZE; i += 3) {
        const Colour red = staging[i];
        const Colour green = staging[i + 1];
        const Colour blue = staging[i + 2];
        // Red takes the low byte, green the next and blue the third: FF 80 00 gives 255 + 256 *
        // 128 = 33023. The record at i = 3 fills entry 1.
        paletteColors_[i / 3] = red + 256 * green + 65536 * blue;
    }
}

// The span points into the image's own buffer, so a later successful LoadRom leaves it dangling;
// fetch it again after loading.
std::span<const std::uint8_t> modGlobal::RomData() const
{
    if (!rom_)
        return {};
    return {rom_->data.get(), rom_->size};
}

std::filesystem::path modGlobal::RomPath() const
{
    return rom_ ? rom_->path : std::filesystem::path{};
}

std::int32_t modGlobal::N() const
{
    // The cast loses nothing because LoadRom refuses anything longer than MAX_ROM_SIZE.
    return rom_ ? static_cast<std::int32_t>(rom_->size) : 0;
}

bool modGlobal::LoadRom(const std::filesystem::path &path)
{
    File file = File::OpenForReading(path);
    if (!file.IsOpen())
        return false;
    const auto length = file.Length();
    if (!length)
        return false;
    // Checked before the allocation, so an oversized file costs no memory.
    if (*length > static_cast<std::uint64_t>(MAX_ROM_SIZE)) {
        window_.MsgBox(messages::TOO_LARGE, messages::TOO_LARGE_TITLE, MsgIcon::Error);
        return false;
    }

    const auto size = static_cast<std::size_t>(*length);
    auto data = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    if (!file.ReadAtStart({data.get(), size}) || !file.Close())
        return false;

    // The old image is released here, after the last step that can refuse the file. The scroll
    // maximum must follow, since N() reads the new size.
    rom_ = RomImage{std::move(data), size, path};
    ++loads_;
    window_.SetScrollMax(N() / BYTES_PER_PAGE);
    return true;
}

bool modGlobal::OpenRom(const std::filesystem::path &path)
{
    if (!LoadRom(path))
        return false;
    ShowPage(0);
    return true;
}

bool modGlobal::SaveRom(const std::filesystem::path &path)
{
    File file = File::OpenForWriting(path);
    const std::span<const std::uint8_t> bytes = RomData();
    // The room is taken before the first byte goes out, so a full disk changes nothing. Done only
    // once the device holds the bytes: some file systems report a full disk or an I/O error no
    // sooner than the flush.
    const bool written
        = file.IsOpen() && file.Reserve(bytes.size()) && file.WriteAtStart(bytes) && file.Sync();
    // The first failure is the one told; a close that fails after it adds nothing.
    std::string reason = file.Error();
    const bool closed = written ? file.Commit() : file.Close();
    if (written && closed)
        return true;
    // Still empty when every step up to the flush succeeded and only the commit failed, so the
    // error is asked for again.
    if (reason.empty())
        reason = file.Error();
    window_.MsgBox("The file " + QuotedPath(path) + " could not be saved: " + reason,
                   messages::ERROR_TITLE, MsgIcon::Error);
    return false;
}

void modGlobal::ShowPage(std::int32_t start)
{
    // Stays empty without a ROM, which keeps "no image" distinct from an image of zero bytes.
    std::optional<std::span<const std::uint8_t>> image;
    if (rom_)
        image = RomData();
    view_ = ComputePageView(image, paletteColors_, start);
    window_.ApplyPageView(view_);
}

void modGlobal::FindPattern(std::int32_t start, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3,
                            std::uint8_t b4)
{
    const auto match = ScanPattern(RomData(), start, Pattern{b1, b2, b3, b4});
    if (!match) {
        window_.MsgBox(messages::NOT_FOUND, messages::NOT_FOUND_TITLE, MsgIcon::Information);
        return;
    }
    const std::int32_t p = *match;
    // The scroll value is rounded down to a whole page, but the page shown begins at the match
    // itself, so the two need not agree exactly.
    window_.SetScrollValue(p / BYTES_PER_PAGE);
    ShowPage(p);
    window_.SetOffsetCaption(OffsetCaption(p));
    // Cell 0 is the first matched byte only because ShowPage(p) has just rebuilt view_; reading it
    // earlier would give the previous page's colour.
    const CellState &first = view_.cells[0];
    const ColourDisplay display = ColourDisplayFor(first.caption, first.fill);
    window_.SetColourDisplay(display.swatch, display.value);
}

bool modGlobal::WriteByte(std::int64_t offset, std::uint8_t value)
{
    // The comparison is made in 64 bits before any narrowing, so a huge offset cannot wrap into
    // the image. The kept view is not updated: the new byte appears at the next ShowPage.
    if (!rom_ || offset < 0 || offset >= N())
        return false;
    rom_->data[static_cast<std::size_t>(offset)] = value;
    return true;
}

} // namespace kolvane
