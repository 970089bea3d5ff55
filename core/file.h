#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace kolvane {

// A file opened by path for one read or one write, closed when it goes out of scope. Only a
// regular file (or a link to one) opens: a directory, FIFO, socket or device is refused without
// blocking. Every failure leaves its reason, as the system words it, in Error().
class File
{
public:
    File() = default;
    File(const File &) = delete;
    File &operator=(const File &) = delete;
    File(File &&other) noexcept;
    File &operator=(File &&other) noexcept;
    ~File();

    [[nodiscard]] static File OpenForReading(const std::filesystem::path &path);
    // Opens for writing at the start without truncating. A file that exists is written in place.
    // For one that does not, the bytes go to a new temporary file in the same folder, which
    // Commit() puts at the name only once it is whole: until then nothing is at the name.
    [[nodiscard]] static File OpenForWriting(const std::filesystem::path &path);

    [[nodiscard]] bool IsOpen() const { return fd_ >= 0; }
    [[nodiscard]] const std::string &Error() const { return error_; }

    // The length in bytes, taken without reading.
    [[nodiscard]] std::optional<std::uint64_t> Length();
    // Fills `into` from the start of the file; false unless every byte arrived.
    [[nodiscard]] bool ReadAtStart(std::span<std::uint8_t> into);
    // Takes room on the device for the first `length` bytes where the file system can, so that a
    // lack of room is found before a byte is written. The length and the bytes stay as they are.
    [[nodiscard]] bool Reserve(std::uint64_t length);
    // Writes `bytes` over the start of the file; false unless every byte went out.
    [[nodiscard]] bool WriteAtStart(std::span<const std::uint8_t> bytes);
    // Flushes what was written to the device. Some file systems report a lack of room or an I/O
    // error only here, so a write is not done until this succeeds.
    [[nodiscard]] bool Sync();
    // Closes the file; false when the system reports an error on closing. A temporary file that
    // was not committed is removed.
    [[nodiscard]] bool Close();
    // Closes the file and, for a temporary one, moves it to its name and flushes the folder that
    // holds it. On a failure before the move, the temporary is removed and the name stays free.
    [[nodiscard]] bool Commit();

private:
    // `openError`, if given, receives the errno of a failed open itself.
    static File Open(const std::filesystem::path &path, int flags, int *openError = nullptr);
    bool Fail();
    bool Fail(int error);

    // The system's own steps, in file.cpp (POSIX) and file_windows.cpp; file_common.cpp builds
    // the rest of File on them.
    // Reads or writes a first part of the span at `position`: how many bytes moved (0 at the end
    // of the file), or nothing when the system failed, its reason in Error().
    std::optional<std::size_t> ReadSomeAt(std::span<std::uint8_t> into, std::uint64_t position);
    std::optional<std::size_t> WriteSomeAt(std::span<const std::uint8_t> bytes,
                                           std::uint64_t position);
    // Releases the descriptor whatever the system reports: 0, or the errno it reported.
    static int CloseDescriptor(int fd);
    static void RemoveFile(const std::filesystem::path &path);
    // Gives a closed temporary file the name it stands in for, never over a file that is there.
    bool MoveToName(const std::filesystem::path &temporary, const std::filesystem::path &target);

    int fd_ = -1;
    std::string error_;
    // Set while the file is a temporary one that stands in for `target_`.
    std::filesystem::path temporary_;
    std::filesystem::path target_;
};

// The system calls a File makes once it is open, as a test seam.
enum class FileStep { Read, Write, Sync, Close };

// For tests only: called just before each read, write, sync and close of every File. It may act
// on the file system first (cut the file short between its length and its read, say); a nonzero
// result fails that call with that errno, as the system would. An empty hook removes it.
using FileStepHook = std::function<int(FileStep)>;
void SetFileStepHook(FileStepHook hook);

} // namespace kolvane
