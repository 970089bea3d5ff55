// The display's own floor under any program's first frame: a plain X window of the empty
// window's size, mapped and filled with one colour as soon as the server shows it, through XCB
// alone. Waits until it is ended or its server goes.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>

int main()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 1;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    constexpr std::uint16_t WIDTH = 609;
    constexpr std::uint16_t HEIGHT = 355;
    const xcb_window_t window = xcb_generate_id(connection);
    // No background: the server draws nothing at the map, as with Qt's windows.
    const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, WIDTH, HEIGHT,
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values);
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    const std::uint32_t colour = 0x336699;
    xcb_create_gc(connection, gc, window, XCB_GC_FOREGROUND, &colour);
    xcb_map_window(connection, window);
    xcb_flush(connection);
    while (xcb_generic_event_t *event = xcb_wait_for_event(connection)) {
        if ((event->response_type & 0x7F) == XCB_EXPOSE) {
            const xcb_rectangle_t all{0, 0, WIDTH, HEIGHT};
            xcb_poly_fill_rectangle(connection, window, gc, 1, &all);
            xcb_flush(connection);
        }
        std::free(event);
    }
    xcb_disconnect(connection);
    return 0;
}
