/*
 * Reads the viewable children of an X server's root window and sends synthetic mouse events to one
 * of them. The two lookups scan the list from shown_windows and give a zeroed window when nothing
 * matches. The click, press and release functions all go through send_buttons, while a move builds
 * its own event. Each of these steps opens and closes its own connection, so a display that cannot
 * be opened yields an empty list or no event, without an error.
 */
#include "XWindows.h"

#include "platform/XClient.h"

#include <X11/Xlib.h>

#include <initializer_list>

std::vector<XWindow> shown_windows(const std::string& display)
{
    std::vector<XWindow> out;
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return out;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // The server lists children from the bottom of the stack to the top, an order window_at
    // depends on.
    XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count);
    for (unsigned int i = 0; i < count; i++) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
            out.push_back({children[i], a.x, a.y, a.width, a.height});
    }
    if (children) XFree(children);
    XCloseDisplay(d);
    return out;
}

XWindow window_at(const std::string& display, int x, int y)
{
    XWindow top{0, 0, 0, 0, 0};
    // A later match replaces an earlier one, so the topmost window wins. The far edges are
    // exclusive: x 100 with width 50 covers 100 to 149.
    for (const XWindow& w : shown_windows(display))
        if (x >= w.x && x < w.x + w.width && y >= w.y && y < w.y + w.height) top = w;
    return top;
}

XWindow largest_shown_window(const std::string& display)
{
    XWindow best{0, 0, 0, 0, 0};
    // Of two equal areas the lower in the stack is kept.
    for (const XWindow& w : shown_windows(display))
        if (w.width * w.height > best.width * best.height) best = w;
    return best;
}

namespace {

void send_buttons(const std::string& display, const XWindow& w, int x, int y, std::initializer_list<int> types,
                  unsigned int button = Button1, unsigned long server_time = kServerTimeNow)
{
    // Taken once, so a press and release sent together carry the same time.
    const Time time = x_event_time(display, server_time);
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return;
    for (int type : types) {
        XEvent e{};
        e.xbutton.type = type;
        e.xbutton.time = time;
        e.xbutton.window = w.id;
        e.xbutton.root = DefaultRootWindow(d);
        e.xbutton.x = x;
        e.xbutton.y = y;
        // Top-level positions are relative to the root: x 30 in a window at 100 gives 130.
        e.xbutton.x_root = w.x + x;
        e.xbutton.y_root = w.y + y;
        e.xbutton.button = button;
        // X reports the buttons held just before the event, so a press has none and a release has
        // its own.
        e.xbutton.state = type == ButtonRelease ? (button == Button3 ? Button3Mask : Button1Mask) : 0;
        e.xbutton.same_screen = True;
        XSendEvent(d, w.id, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
    }
    XFlush(d);
    XCloseDisplay(d);
}

}  // namespace

void click(const std::string& display, const XWindow& w, int x, int y)
{
    send_buttons(display, w, x, y, {ButtonPress, ButtonRelease});
}

void double_click(const std::string& display, const XWindow& w, int x, int y)
{
    // Read once, so the gap between the two clicks is exact however long the sending takes.
    const Time now = x_server_time(display);
    send_buttons(display, w, x, y, {ButtonPress, ButtonRelease}, Button1, now);
    send_buttons(display, w, x, y, {ButtonPress, ButtonRelease}, Button1, now + kDoubleClickGapMs);
}

void right_click(const std::string& display, const XWindow& w, int x, int y)
{
    send_buttons(display, w, x, y, {ButtonPress, ButtonRelease}, Button3);
}

void press_button(const std::string& display, const XWindow& w, int x, int y)
{
    send_buttons(display, w, x, y, {ButtonPress});
}

void release_button(const std::string& display, const XWindow& w, int x, int y)
{
    send_buttons(display, w, x, y, {ButtonRelease});
}

void move_holding_button(const std::string& display, const XWindow& w, int x, int y)
{
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return;
    XEvent e{};
    e.xmotion.type = MotionNotify;
    e.xmotion.window = w.id;
    e.xmotion.root = DefaultRootWindow(d);
    e.xmotion.x = x;
    e.xmotion.y = y;
    e.xmotion.x_root = w.x + x;
    e.xmotion.y_root = w.y + y;
    // Sent events leave the server's real pointer state alone, so the held button must be stated
    // here.
    e.xmotion.state = Button1Mask;
    e.xmotion.same_screen = True;
    XSendEvent(d, w.id, True, PointerMotionMask | ButtonMotionMask, &e);
    XFlush(d);
    XCloseDisplay(d);
}
