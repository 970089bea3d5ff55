// Loads a ROM file, changes byte 5 to 16 hex, saves it and tells the outcome, for tests that watch
// the save at the system-call boundary (see syscall_shim.cpp).
//
//   save_probe ROM [--delete-before-save]
//
// KOLVANE_PROBE_FAIL is handed to the shim as KOLVANE_SHIM_FAIL for the save alone, so the load
// before it runs unharmed.
// Once the save has returned, the lines "report saved" or "report failed", then one line
// "message <title>: <text>" for each message box, are appended to the file KOLVANE_SHIM_LOG names,
// the shim's own record, so the report takes its place among the calls the save made.
// Exit status: 0, 10 when the load failed, 11 when the save changed the image in memory, 12 when
// the report could not be written.

#include "fake_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const std::filesystem::path rom = argv[1];
    const bool deleteFirst = argc > 2 && std::strcmp(argv[2], "--delete-before-save") == 0;
    const char *log = std::getenv("KOLVANE_SHIM_LOG");

    kolvane::testing::CoreFixture core;
    if (!core.global.LoadRom(rom) || !core.global.WriteByte(5, 0x16))
        return 10;
    const std::vector<std::uint8_t> image(core.global.RomData().begin(),
                                          core.global.RomData().end());
    if (deleteFirst)
        ::unlink(rom.c_str());

    if (const char *fail = std::getenv("KOLVANE_PROBE_FAIL"))
        ::setenv("KOLVANE_SHIM_FAIL", fail, 1);
    const bool saved = core.global.SaveRom(rom);
    ::unsetenv("KOLVANE_SHIM_FAIL");

    std::string report = saved ? "report saved\n" : "report failed\n";
    for (const auto &message : core.window.messages)
        report += "message " + message.title + ": " + message.text + "\n";
    const int fd
        = log == nullptr ? -1 : ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, report.data(), report.size()) != static_cast<ssize_t>(report.size())
        || ::close(fd) != 0)
        return 12;
    return std::ranges::equal(image, core.global.RomData()) ? 0 : 11;
}
