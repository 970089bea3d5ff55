#pragma once

#include "constants.h"
#include "page_view.h"
#include "pattern_search.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kolvane {

class WindowPort;

namespace messages {
inline constexpr char PALETTE_SIZE[] = "The pallette file must be 192 bytes";
inline constexpr char TOO_LARGE[]
    = "The file is too large, the program can\u00B4t read it due to scrollbar limits.";
inline constexpr char TOO_LARGE_TITLE[] = "File too large";
inline constexpr char NOT_FOUND[] = "String not found.";
inline constexpr char NOT_FOUND_TITLE[] = "Find...";
inline constexpr char ERROR_TITLE[] = "Error";
} // namespace messages

// The program's shared data and core procedures: the palette table, the one ROM image with the
// path it came from, and the procedures that load, save, show and search it. It reaches the main
// window only through WindowPort.
class modGlobal
{
public:
    explicit modGlobal(WindowPort &window)
        : window_(window)
    {}

    // Fills the palette table from a 192-byte file of red, green, blue records. A path that names
    // no regular file is ignored; a file of another length is refused with a message. The table
    // is either converted whole from one file or left as it was.
    void LoadPalette(const std::filesystem::path &path);
    [[nodiscard]] const PaletteTable &PaletteColors() const { return paletteColors_; }

    [[nodiscard]] bool HasImage() const { return rom_.has_value(); }
    // Counts the images loaded so far: what was opened on one image can tell that another has
    // since replaced it.
    [[nodiscard]] std::uint64_t ImageNumber() const { return loads_; }
    // Empty while there is no image; HasImage() tells that apart from an empty image.
    [[nodiscard]] std::span<const std::uint8_t> RomData() const;
    [[nodiscard]] std::filesystem::path RomPath() const;
    // The image length, 0 to MAX_ROM_SIZE.
    [[nodiscard]] std::int32_t N() const;

    // Reads the file whole and sets the scroll maximum. Refuses a file above MAX_ROM_SIZE with a
    // message, and one that cannot be read without one; on refusal nothing changes.
    [[nodiscard]] bool LoadRom(const std::filesystem::path &path);
    // LoadRom, then the page at offset 0.
    [[nodiscard]] bool OpenRom(const std::filesystem::path &path);
    // Writes the image over the start of the file, in place and without truncating it. A failure
    // is told in a message naming the file and the reason; true only once every byte is written,
    // flushed to the device and the file closed without error. The image is never changed by
    // saving.
    bool SaveRom(const std::filesystem::path &path);

    // Computes the page view for `start` and puts it on the window.
    void ShowPage(std::int32_t start);
    // The page view most recently put on the window.
    [[nodiscard]] const PageView &CurrentView() const { return view_; }

    // Searches from `start` and brings the first match into view, or says there is none.
    void FindPattern(std::int32_t start, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3,
                     std::uint8_t b4);

    // Sets the byte at `offset` if it lies inside the image; false (and no change) otherwise.
    bool WriteByte(std::int64_t offset, std::uint8_t value);

private:
    struct RomImage
    {
        // Filled by the read, so it is never zeroed first: a plain array, not a vector.
        std::unique_ptr<std::uint8_t[]> data;
        std::size_t size = 0;
        std::filesystem::path path;
    };

    WindowPort &window_;
    PaletteTable paletteColors_{};
    std::optional<RomImage> rom_;
    std::uint64_t loads_ = 0;
    PageView view_;
};

} // namespace kolvane
