#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kolvane::bench {

// A client of an X server that sees each new top-level window's first complete frame: it
// watches the root window for windows made and mapped, and the X damage extension on each, and
// tells when everything drawn into a mapped window covers the whole of it.
class FrameWatcher
{
public:
    using Clock = std::chrono::steady_clock;

    explicit FrameWatcher(const std::string &display);
    ~FrameWatcher();
    FrameWatcher(const FrameWatcher &) = delete;
    FrameWatcher &operator=(const FrameWatcher &) = delete;

    // Connected, with the damage extension.
    [[nodiscard]] bool Ready() const { return ready_; }

    // Waits until a window mapped since the last call is covered by what was drawn into it and
    // gives the moment it was seen whole, or nothing at the deadline.
    [[nodiscard]] std::optional<Clock::time_point> NextFrame(Clock::time_point deadline);

    // Waits until no window that was mapped is left, as after its program ended.
    bool AllGone(Clock::time_point deadline);

private:
    struct Window
    {
        int width = 0;
        int height = 0;
        bool mapped = false;
        std::vector<std::uint8_t> drawn; // one byte a pixel, once mapped
        long left = 0;                   // pixels not yet drawn
    };

    // One event, or false at the deadline; a frame seen whole is noted in frameAt_.
    bool Handle(Clock::time_point deadline);
    static void Undrawn(Window &window);
    static void Drawn(Window &window, int x, int y, int width, int height);

    xcb_connection_t *connection_ = nullptr;
    bool ready_ = false;
    std::uint8_t damageEvent_ = 0;
    std::map<xcb_window_t, Window> windows_;
    std::optional<Clock::time_point> frameAt_;
};

} // namespace kolvane::bench
