/*
 * Learns when a window on an X server has been painted all over by reading that server's events
 * through XCB. The constructor connects, negotiates the damage extension and asks for news of the
 * root's children; a window can be followed if it is made after that. NextFrame and AllGone both
 * wait by calling Handle, which takes one event at a time and keeps windows_ up to date. Handle
 * counts down each mapped window's undrawn pixels through Undrawn and Drawn, and notes in frameAt_
 * when a count reaches zero.
 */
#include "frame_watcher.h"

#include <xcb/xcbext.h>

#include <poll.h>
#include <sys/uio.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace kolvane::bench {

namespace {

// The two requests of the damage extension used here, written out as its protocol gives them
// (the machine has libxcb-damage but not its header).
xcb_extension_t damageExtension = {"DAMAGE", 0};
constexpr std::uint8_t DAMAGE_QUERY_VERSION = 0;
constexpr std::uint8_t DAMAGE_CREATE = 1;
constexpr std::uint8_t REPORT_RAW_RECTANGLES = 0;

// The structs here go over the wire as they lie in memory, so field order and sizes must stay as
// the protocol has them: 12 bytes for this one, 16 for CreateRequest with its padding, 32 for the
// event.
struct QueryVersionRequest
{
    std::uint8_t major;
    std::uint8_t minor;
    std::uint16_t length;
    std::uint32_t clientMajor;
    std::uint32_t clientMinor;
};

struct CreateRequest
{
    std::uint8_t major;
    std::uint8_t minor;
    std::uint16_t length;
    std::uint32_t damage;
    std::uint32_t drawable;
    std::uint8_t level;
    std::uint8_t pad[3];
};

struct DamageNotifyEvent
{
    std::uint8_t responseType;
    std::uint8_t level;
    std::uint16_t sequence;
    std::uint32_t drawable;
    std::uint32_t damage;
    std::uint32_t timestamp;
    xcb_rectangle_t area;
    xcb_rectangle_t geometry;
};

// Hands a request to XCB, which fills in the major opcode and the length itself, hence the zeros
// callers put there. isVoid must be false for a request that has a reply, or waiting for that
// reply would not work.
template<typename Request>
unsigned int Send(xcb_connection_t *connection, Request &request, std::uint8_t opcode, bool isVoid)
{
    const xcb_protocol_request_t info{1, &damageExtension, opcode,
                                      static_cast<std::uint8_t>(isVoid ? 1 : 0)};
    // XCB may use the two entries in front of the vector it is given, so the request goes in the
    // third and the pointer passed skips the first two.
    iovec parts[3]{};
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    return xcb_send_request(connection, 0, parts + 2, &info);
}

} // namespace

FrameWatcher::FrameWatcher(const std::string &display)
{
    // xcb_connect gives a connection object even on failure, so the destructor can disconnect
    // after any of the early returns below, which leave ready_ false.
    connection_ = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(connection_))
        return;
    const xcb_query_extension_reply_t *damage
        = xcb_get_extension_data(connection_, &damageExtension);
    if (damage == nullptr || !damage->present)
        return;
    damageEvent_ = damage->first_event; // DamageNotify is its first event
    // The extension expects a client to state its version, here 1.1, before other requests. The
    // reply's content is not needed, but it must be collected and freed.
    QueryVersionRequest version{0, DAMAGE_QUERY_VERSION, 0, 1, 1};
    std::free(xcb_wait_for_reply(connection_,
                                 Send(connection_, version, DAMAGE_QUERY_VERSION, false), nullptr));
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_void_cookie_t selected
        = xcb_change_window_attributes_checked(connection_, screen->root, XCB_CW_EVENT_MASK, &mask);
    // The check waits for the server's answer, so once ready_ is set the selection is in force and
    // a program started afterwards cannot make its window unseen.
    if (xcb_generic_error_t *error = xcb_request_check(connection_, selected)) {
        std::free(error);
        return;
    }
    ready_ = true;
}

FrameWatcher::~FrameWatcher()
{
    xcb_disconnect(connection_);
}

std::optional<FrameWatcher::Clock::time_point> FrameWatcher::NextFrame(Clock::time_point deadline)
{
    // Drops a frame noted earlier, for example while AllGone was handling events.
    frameAt_.reset();
    while (!frameAt_ && Handle(deadline)) {
    }
    return frameAt_;
}

bool FrameWatcher::AllGone(Clock::time_point deadline)
{
    const auto anyMapped = [this] {
        return std::any_of(windows_.begin(), windows_.end(),
                           [](const auto &w) { return w.second.mapped; });
    };
    while (anyMapped()) {
        if (!Handle(deadline))
            return false;
    }
    return true;
}

bool FrameWatcher::Handle(Clock::time_point deadline)
{
    // Events XCB has already read sit in its own queue, where poll on the descriptor would not see
    // them, so the queue is asked before each sleep.
    xcb_generic_event_t *event = xcb_poll_for_event(connection_);
    while (event == nullptr) {
        if (xcb_connection_has_error(connection_))
            return false;
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        // The cast cuts off part of a millisecond: with 7.6 ms left it gives 7, and polling for 8
        // avoids waking just short of the deadline.
        pollfd readable{xcb_get_file_descriptor(connection_), POLLIN, 0};
        ::poll(&readable, 1, static_cast<int>(left.count()) + 1);
        event = xcb_poll_for_event(connection_);
    }
    const auto seen = Clock::now();
    // The top bit marks events sent by another client and is masked off. Errors arrive as type 0,
    // such as one for a window gone before its damage request arrived.
    const std::uint8_t type = event->response_type & 0x7F;
    if (type == XCB_CREATE_NOTIFY) {
        const auto *made = reinterpret_cast<xcb_create_notify_event_t *>(event);
        Window &window = windows_[made->window];
        window.width = made->width;
        window.height = made->height;
        // Watched from its making, so that nothing drawn once it is mapped is missed.
        CreateRequest create{
            0, DAMAGE_CREATE, 0, xcb_generate_id(connection_), made->window, REPORT_RAW_RECTANGLES,
            {}};
        Send(connection_, create, DAMAGE_CREATE, true);
        // Without the flush the request could stay in XCB's buffer while the loop sleeps, waiting
        // for damage the server was never asked to report.
        xcb_flush(connection_);
    } else if (type == XCB_CONFIGURE_NOTIFY) {
        const auto *moved = reinterpret_cast<xcb_configure_notify_event_t *>(event);
        if (auto it = windows_.find(moved->window); it != windows_.end()) {
            Window &window = it->second;
            // A mere move keeps what was drawn. A new size must reset the pixel map of a mapped
            // window, since its rows are laid out by width; an unmapped one gets its map when it
            // is mapped.
            if (window.width != moved->width || window.height != moved->height) {
                window.width = moved->width;
                window.height = moved->height;
                if (window.mapped) // drawn again from nothing at the new size
                    Undrawn(window);
            }
        }
    } else if (type == XCB_MAP_NOTIFY) {
        const auto *mapped = reinterpret_cast<xcb_map_notify_event_t *>(event);
        if (auto it = windows_.find(mapped->window); it != windows_.end()) {
            Window &window = it->second;
            window.mapped = true;
            Undrawn(window);
        }
    } else if (type == XCB_UNMAP_NOTIFY) {
        const auto *unmapped = reinterpret_cast<xcb_unmap_notify_event_t *>(event);
        if (auto it = windows_.find(unmapped->window); it != windows_.end())
            it->second.mapped = false;
    } else if (type == XCB_DESTROY_NOTIFY) {
        windows_.erase(reinterpret_cast<xcb_destroy_notify_event_t *>(event)->window);
    } else if (type == damageEvent_) {
        const auto *damage = reinterpret_cast<DamageNotifyEvent *>(event);
        if (auto it = windows_.find(damage->drawable); it != windows_.end() && it->second.mapped) {
            Drawn(it->second, damage->area.x, damage->area.y, damage->area.width,
                  damage->area.height);
            // The first window completed keeps its time; later ones do not overwrite it.
            if (it->second.left == 0 && !frameAt_)
                frameAt_ = seen;
        }
    }
    std::free(event);
    return true;
}

void FrameWatcher::Undrawn(Window &window)
{
    // A window of 609 by 355 starts with 216195 pixels to draw.
    window.left = static_cast<long>(window.width) * window.height;
    window.drawn.assign(static_cast<std::size_t>(window.left), 0);
}

// Raw rectangles may overlap or repeat, so summing their areas would overcount; each pixel is
// marked and counted off once.
void FrameWatcher::Drawn(Window &window, int x, int y, int width, int height)
{
    if (window.left == 0)
        return;
    // Clipped to the window: x = -2 with width 5 covers columns 0 to 2. A rectangle wholly outside
    // leaves the loops empty.
    const int x0 = std::max(0, x);
    const int y0 = std::max(0, y);
    const int x1 = std::min(window.width, x + width);
    const int y1 = std::min(window.height, y + height);
    for (int row = y0; row < y1; ++row) {
        std::uint8_t *line = window.drawn.data() + static_cast<std::size_t>(row) * window.width;
        for (int column = x0; column < x1; ++column) {
            window.left -= line[column] == 0;
            line[column] = 1;
        }
    }
}

} // namespace kolvane::bench
