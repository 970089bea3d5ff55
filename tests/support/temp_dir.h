/*
 * Gives tests real files to work on: a directory that lives as long as a C++ object, and helpers
 * that write and read whole files as raw bytes. A test holds a TempDir, builds paths in it with
 * operator/ and hands them to the helpers, so its files go when the object does.
 */
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#ifdef _WIN32
#include <random>
#endif
#include <string>
#include <vector>

namespace kolvane::testing {

// A fresh directory under the system's temporary folder, removed with everything in it.
class TempDir
{
public:
    TempDir()
    {
#ifdef _WIN32
        // Without mkdtemp: a random name, taken once create_directory has made it anew.
        std::random_device random;
        // create_directory gives false for a name already taken, and the loop then draws another;
        // other errors throw.
        do {
            path_
                = std::filesystem::temp_directory_path() / ("kolvane-" + std::to_string(random()));
        } while (!std::filesystem::create_directory(path_));
#else
        std::string name = (std::filesystem::temp_directory_path() / "kolvane-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, so path_ is set after the call.
        if (::mkdtemp(name.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = name;
#endif
    }
    ~TempDir()
    {
        std::error_code ec;
        // A test may have taken rights from the folder, and without them its entries cannot be
        // removed. The error_code overloads keep the destructor from throwing.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    // Two owners of one path would let the first to end delete the folder under the other.
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    [[nodiscard]] const std::filesystem::path &Path() const
    {
        return path_;
    }
    [[nodiscard]] std::filesystem::path operator/(const std::string &name) const
    {
        return path_ / name;
    }

private:
    std::filesystem::path path_;
};

inline void WriteBytes(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path &path)
{
    // A file that cannot be opened gives an empty vector, just as an empty file does.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Bytes 0, 1, 2, ... wrapping at 256: every offset's byte tells where it came from.
inline std::vector<std::uint8_t> CountingBytes(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
}

} // namespace kolvane::testing
