// Load and save of the largest image, against the plain system calls that do the same.
#include "bench.h"
#include "fake_window.h"
#include "registration.h"

#include "mod_global.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>

namespace kolvane::bench {

namespace {

void LoadRom(benchmark::State &state)
{
    testing::FakeWindow window;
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
    testing::FakeWindow window;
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

} // namespace

void RegisterFileIo()
{
    Register("LoadRom", LoadRom);
    Register("PlainRead", PlainRead);
    Register("SaveRom", SaveRom);
    Register("PlainWrite", PlainWrite);
}

} // namespace kolvane::bench
