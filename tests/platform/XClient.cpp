/*
 * Lets tests act as a second X client beside the program under test: synthetic clicks, keys and
 * drags, real pointer moves, window changes, pixel readback and file drops. The plain functions
 * connect to the named display for the length of one call, and report a failed connection in their
 * result. Events built here go out through XSendEvent and leave the server's own pointer alone,
 * while the pointer_ functions run xdotool and do move it. XDragSource instead keeps its
 * connection open, because the target comes back to it for data: move_to, then drop, with service
 * called repeatedly in between and afterwards to take in the answers.
 */
#include "XClient.h"

#include "XvfbServer.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>

#include <algorithm>
#include <cstdlib>

namespace {

// The event is taken by value, so the window and display fields can be filled in here. True means
// that Xlib could encode and send the event, not that a client received it. Closing the connection
// syncs with the server, so two sends in a row arrive in the order of the calls although each has
// its own connection.
bool send(const std::string& display, unsigned long window, XEvent event, long mask)
{
    Display* other = XOpenDisplay(display.c_str());
    if (!other) return false;
    event.xany.window = window;
    event.xany.display = other;
    const bool sent = XSendEvent(other, window, False, mask, &event) != 0;
    XFlush(other);
    XCloseDisplay(other);
    return sent;
}

// The same x and y serve as window and root coordinates, which agree only for a window whose
// corner is at the root's origin.
XEvent button_event(int type, int x, int y, Time time)
{
    XEvent e{};
    e.xbutton.type = type;
    e.xbutton.time = time;
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.x_root = x;
    e.xbutton.y_root = y;
    e.xbutton.button = Button1;
    e.xbutton.same_screen = True;
    // X reports the buttons as they were just before the event, so the press has none held and the
    // release has button 1.
    e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    return e;
}

}  // namespace

// Pixels come row by row, so (x, y) is at y * width + x. On failure the vector is empty and both
// sizes are 0.
ScreenPixels read_x_screen(const std::string& display, int* width, int* height)
{
    ScreenPixels pixels;
    *width = *height = 0;
    Display* other = XOpenDisplay(display.c_str());
    if (!other) return pixels;
    const int screen = DefaultScreen(other);
    const int w = DisplayWidth(other, screen), h = DisplayHeight(other, screen);
    XImage* image = XGetImage(other, RootWindow(other, screen), 0, 0, w, h, AllPlanes, ZPixmap);
    if (image) {
        pixels.reserve(static_cast<size_t>(w) * h);
        // The mask on each pixel keeps the low 24 bits, dropping whatever the server leaves above
        // them.
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
        XDestroyImage(image);
        *width = w;
        *height = h;
    }
    XCloseDisplay(other);
    return pixels;
}

// The result is wider than a pixel so that -1, for no connection, a point off the screen or a
// failed read, cannot be confused with a colour from 0 to 0xFFFFFF.
int64_t read_x_pixel(const std::string& display, int x, int y)
{
    Display* other = XOpenDisplay(display.c_str());
    if (!other) return -1;
    const int screen = DefaultScreen(other);
    int64_t pixel = -1;
    // Asking for an image outside the root window is an X error, which by default ends the
    // process, so the point is checked first.
    if (x >= 0 && y >= 0 && x < DisplayWidth(other, screen) && y < DisplayHeight(other, screen)) {
        if (XImage* image = XGetImage(other, RootWindow(other, screen), x, y, 1, 1, AllPlanes, ZPixmap)) {
            pixel = static_cast<int64_t>(XGetPixel(image, 0, 0) & 0xFFFFFF);
            XDestroyImage(image);
        }
    }
    XCloseDisplay(other);
    return pixel;
}

// Xlib has no direct request for the server's clock, so this changes a property on a window of its
// own and reads the time stamped on the resulting PropertyNotify. Without a connection it returns
// CurrentTime, which is 0.
unsigned long x_server_time(const std::string& display)
{
    Display* own = XOpenDisplay(display.c_str());
    if (!own) return CurrentTime;
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    // The window is never mapped. Its event mask is set at creation, before the property changes,
    // or the notification would be missed and the wait below would not end.
    const Window w = XCreateWindow(own, DefaultRootWindow(own), 0, 0, 1, 1, 0, CopyFromParent, InputOnly,
                                   CopyFromParent, CWEventMask, &attributes);
    const Atom stamp = XInternAtom(own, "TEST_SERVER_TIME", False);
    // Replacing the property with zero bytes still counts as a change and still raises the event.
    XChangeProperty(own, w, stamp, XA_STRING, 8, PropModeReplace, nullptr, 0);
    XEvent e{};
    XWindowEvent(own, w, PropertyChangeMask, &e);  // the server answers the change with it
    const Time now = e.xproperty.time;
    XDestroyWindow(own, w);
    XCloseDisplay(own);
    return now;
}

// Only kServerTimeNow is replaced by the server's clock; another value goes through unchanged, so
// a test can choose its own stamps.
unsigned long x_event_time(const std::string& display, unsigned long time)
{
    return time == kServerTimeNow ? x_server_time(display) : time;
}

// The time is resolved once and shared by press and release. Two calls stamped now and now + 100
// therefore have presses 100 ms apart, however quickly they were sent. The release is not sent if
// the press fails.
bool send_x_click(const std::string& display, unsigned long window, int x, int y, unsigned long server_time)
{
    const Time time = x_event_time(display, server_time);
    return send(display, window, button_event(ButtonPress, x, y, time), ButtonPressMask) &&
        send(display, window, button_event(ButtonRelease, x, y, time), ButtonReleaseMask);
}

bool pointer_click_at(const std::string& display, int x, int y)
{
    return pointer_at(display, x, y, "click 1");
}

bool pointer_at(const std::string& display, int x, int y, const std::string& actions)
{
    const std::string xdotool = XvfbServer::find_program("xdotool");
    if (xdotool.empty()) return false;
    // The move goes without xdotool's --sync, which waits for the pointer to move and would stall
    // when it already rests on the point. The actions follow in the same command, as in "mousemove
    // 200 150 click 3".
    const std::string command = "DISPLAY=" + display + " " + xdotool + " mousemove " + std::to_string(x) + " " +
        std::to_string(y) + (actions.empty() ? "" : " " + actions);
    return std::system(command.c_str()) == 0;
}

// The move to the start, the press, the steps and the release form one xdotool command. A held key
// goes down before the button and comes up after it, so it covers the whole drag.
bool pointer_drag(const std::string& display, int x0, int y0, int x1, int y1, int steps, const std::string& held)
{
    std::string actions = held.empty() ? "mousedown 1" : "keydown " + held + " mousedown 1";
    // Multiplying before dividing makes the last step land exactly on the end. From (240, 200) to
    // (300, 180) in 3 steps the points are (260, 194), (280, 187) and (300, 180).
    for (int i = 1; i <= steps; i++)
        actions += " mousemove " + std::to_string(x0 + (x1 - x0) * i / steps) + " " +
            std::to_string(y0 + (y1 - y0) * i / steps);
    actions += " mouseup 1";
    if (!held.empty()) actions += " keyup " + held;
    return pointer_at(display, x0, y0, actions);
}

// The events share one server time, and the real pointer stays where it is, unlike in
// pointer_drag. The release is at (x1, y1) even when steps is 0.
bool send_x_drag(const std::string& display, unsigned long window, int x0, int y0, int x1, int y1, int steps)
{
    const Time time = x_server_time(display);
    if (!send(display, window, button_event(ButtonPress, x0, y0, time), ButtonPressMask)) return false;
    for (int i = 1; i <= steps; i++) {
        XEvent move{};
        move.xmotion.type = MotionNotify;
        move.xmotion.time = time;
        move.xmotion.x = move.xmotion.x_root = x0 + (x1 - x0) * i / steps;
        move.xmotion.y = move.xmotion.y_root = y0 + (y1 - y0) * i / steps;
        move.xmotion.state = Button1Mask;
        move.xmotion.same_screen = True;
        if (!send(display, window, move, PointerMotionMask | ButtonMotionMask)) return false;
    }
    return send(display, window, button_event(ButtonRelease, x1, y1, time), ButtonReleaseMask);
}

// Sends a press with no release and no modifiers, so 'A' finds the same key as 'a' and arrives
// without Shift. The character doubles as its keysym name, which holds for letters and digits but
// not for punctuation such as "comma".
bool send_x_key(const std::string& display, unsigned long window, char letter)
{
    Display* own = XOpenDisplay(display.c_str());
    if (!own) return false;
    const char name[2] = {letter, 0};
    XEvent key{};
    key.xkey.type = KeyPress;
    key.xkey.keycode = XKeysymToKeycode(own, XStringToKeysym(name));
    key.xkey.same_screen = True;
    XCloseDisplay(own);
    return send(display, window, key, KeyPressMask);
}

// Puts a keysym the layout lacks on an unused keycode. The result comes from a fresh look at the
// server's mapping, so it is also false when no keycode was free.
bool give_x_key(const std::string& display, const std::string& keysym_name)
{
    const KeySym wanted = XStringToKeysym(keysym_name.c_str());
    if (wanted == NoSymbol) return false;
    Display* own = XOpenDisplay(display.c_str());
    if (!own) return false;
    if (XKeysymToKeycode(own, wanted) == 0) {
        int first = 0, last = 0, per_key = 0;
        XDisplayKeycodes(own, &first, &last);
        KeySym* map = XGetKeyboardMapping(own, first, last - first + 1, &per_key);
        int spare = 0;
        // The search runs from the highest keycode down and stops at the first with no symbols at
        // all. Each code has per_key entries: with first 8 and per_key 7, code 10 starts at entry
        // 14. A second call finds the first one's code taken and goes on to another.
        for (int code = last; map && !spare && code >= first; code--) {
            const KeySym* symbols = map + (code - first) * per_key;
            spare = std::all_of(symbols, symbols + per_key, [](KeySym k) { return k == NoSymbol; }) ? code : 0;
        }
        if (map) XFree(map);
        KeySym letter[] = {wanted, wanted};  // with and without Shift
        if (spare) XChangeKeyboardMapping(own, spare, 2, letter, 1);
        // The server must have handled the new mapping before the second connection below reads
        // it.
        XSync(own, False);
    }
    XCloseDisplay(own);
    // What a client connecting now (the typing tool) finds.
    Display* after = XOpenDisplay(display.c_str());
    if (!after) return false;
    const bool given = XKeysymToKeycode(after, wanted) != 0;
    XCloseDisplay(after);
    return given;
}

// True means the request was sent; the program learns of the new size later, so callers have to
// wait for it.
bool resize_x_window(const std::string& display, unsigned long window, int width, int height)
{
    Display* other = XOpenDisplay(display.c_str());
    if (!other) return false;
    XResizeWindow(other, window, width, height);
    XFlush(other);
    XCloseDisplay(other);
    return true;
}

// x and y are relative to the window; the root position is discarded. The result is also false
// when the pointer is on another screen than the window.
bool query_x_pointer(const std::string& display, unsigned long window, int* x, int* y)
{
    Display* other = XOpenDisplay(display.c_str());
    if (!other) return false;
    ::Window root = 0, child = 0;
    int root_x = 0, root_y = 0;
    unsigned int mask = 0;
    const bool found = XQueryPointer(other, window, &root, &child, &root_x, &root_y, x, y, &mask) != 0;
    XCloseDisplay(other);
    return found;
}

// Covers the whole screen for a moment and uncovers it, so that windows beneath have to be
// repainted unless the server kept their contents.
bool cover_x_screen(const std::string& display)
{
    Display* other = XOpenDisplay(display.c_str());
    if (!other) return false;
    const int screen = DefaultScreen(other);
    XSetWindowAttributes a{};
    // Keeps a window manager from intercepting the map request or placing the window elsewhere.
    a.override_redirect = True;
    a.background_pixel = BlackPixel(other, screen);
    a.event_mask = StructureNotifyMask;
    const ::Window cover = XCreateWindow(other, RootWindow(other, screen), 0, 0, DisplayWidth(other, screen),
                                         DisplayHeight(other, screen), 0, CopyFromParent, InputOutput, CopyFromParent,
                                         CWOverrideRedirect | CWBackPixel | CWEventMask, &a);
    XMapRaised(other, cover);
    XEvent e;
    // Other structure events may come first; waiting for MapNotify ensures the cover was really
    // mapped before it is destroyed.
    do XWindowEvent(other, cover, StructureNotifyMask, &e);
    while (e.type != MapNotify);
    XDestroyWindow(other, cover);
    XSync(other, False);
    XCloseDisplay(other);
    return true;
}

// The server paints the background itself, so the window keeps its colour with no client behind
// it. The rgb value is used directly as a pixel, which suits a visual whose pixels are laid out as
// 0xRRGGBB.
bool leave_x_window(const std::string& display, int x, int y, int width, int height, unsigned long rgb)
{
    Display* other = XOpenDisplay(display.c_str());
    if (!other) return false;
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = rgb;
    const ::Window w = XCreateWindow(other, DefaultRootWindow(other), x, y, (unsigned)width, (unsigned)height, 0,
                                     CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    // The arrow pointer over it, as over a window of the program.
    XDefineCursor(other, w, XCreateFontCursor(other, XC_left_ptr));
    XMapRaised(other, w);
    // The window outlives this connection.
    XSetCloseDownMode(other, RetainPermanent);
    XSync(other, False);
    XCloseDisplay(other);
    return true;
}

// A null display means the connection failed, and the constructor then sets none of the other
// fields.
struct XDragSource::State {
    Display* display = nullptr;
    Window window = 0;
    Window target = 0;
    std::string data;
    Atom enter, position, status, drop, finished, selection, copy, uri_list;
};

XDragSource::XDragSource(const std::string& display, unsigned long target, const std::string& uri_list)
    : s_(std::make_unique<State>())
{
    s_->display = XOpenDisplay(display.c_str());
    if (!s_->display) return;
    const auto atom = [&](const char* name) { return XInternAtom(s_->display, name, False); };
    s_->enter = atom("XdndEnter");
    s_->position = atom("XdndPosition");
    s_->status = atom("XdndStatus");
    s_->drop = atom("XdndDrop");
    s_->finished = atom("XdndFinished");
    s_->selection = atom("XdndSelection");
    s_->copy = atom("XdndActionCopy");
    s_->uri_list = atom("text/uri-list");
    s_->target = target;
    s_->data = uri_list;
    s_->window = XCreateSimpleWindow(s_->display, DefaultRootWindow(s_->display), 0, 0, 1, 1, 0, 0, 0);
    // The target fetches the dropped data by asking the owner of this selection, so ownership is
    // taken before the drag begins. The window is never mapped; it identifies the source and
    // receives the replies.
    XSetSelectionOwner(s_->display, s_->selection, s_->window, CurrentTime);
    XFlush(s_->display);
}

XDragSource::~XDragSource()
{
    if (!s_->display) return;
    XDestroyWindow(s_->display, s_->window);
    XCloseDisplay(s_->display);
}

// Must be true before move_to, drop or service is called, since they use the connection without
// checking it.
bool XDragSource::ok() const
{
    return s_->display != nullptr;
}

namespace {

void send_client_message(Display* d, Window target, Atom type, long l0, long l1, long l2, long l3, long l4)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    // With an empty event mask the server delivers to the client that created the target window,
    // whatever events that client selected.
    XSendEvent(d, target, False, NoEventMask, &e);
    XFlush(d);
}

}  // namespace

void XDragSource::move_to(int x, int y)
{
    const long source = static_cast<long>(s_->window);
    // XdndEnter opens the drag, so it goes out once, before the first position. Its second value
    // carries protocol version 5 in the top byte, and the clear low bit says that the types
    // offered are listed in the message itself.
    if (!entered_)
        send_client_message(s_->display, s_->target, s_->enter, source, 5L << 24, static_cast<long>(s_->uri_list), 0,
                            0);
    entered_ = true;
    // Forgets the previous answer, so that a caller waiting for status_ >= 0 sees a reply read
    // after this move.
    status_ = -1;
    // The position packs x into the high 16 bits and y into the low ones: (100, 120) becomes
    // 6553720.
    send_client_message(s_->display, s_->target, s_->position, source, 0, (static_cast<long>(x) << 16) | y, CurrentTime,
                        static_cast<long>(s_->copy));
}

void XDragSource::drop()
{
    send_client_message(s_->display, s_->target, s_->drop, static_cast<long>(s_->window), 0, CurrentTime, 0, 0);
}

// Handles what has already arrived and returns without waiting. It has to be called again and
// again while the target's loop runs, because the target cannot complete an accepted drop until
// its request for the data is answered here.
void XDragSource::service()
{
    while (XPending(s_->display) > 0) {
        XEvent e;
        XNextEvent(s_->display, &e);
        // The lowest bit is the target's yes or no, so status_ goes from -1 to 1 or 0; finished_
        // is read the same way.
        if (e.type == ClientMessage && e.xclient.message_type == s_->status) status_ = e.xclient.data.l[1] & 1;
        if (e.type == ClientMessage && e.xclient.message_type == s_->finished) finished_ = e.xclient.data.l[1] & 1;
        if (e.type != SelectionRequest) continue;
        const XSelectionRequestEvent& r = e.xselectionrequest;
        XEvent answer{};
        answer.xselection.type = SelectionNotify;
        answer.xselection.requestor = r.requestor;
        answer.xselection.selection = r.selection;
        answer.xselection.target = r.target;
        answer.xselection.time = r.time;
        // None tells the requestor that the conversion was refused; it stands unless the URI list
        // was asked for.
        answer.xselection.property = None;
        if (r.target == s_->uri_list) {
            XChangeProperty(s_->display, r.requestor, r.property, s_->uri_list, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(s_->data.data()), static_cast<int>(s_->data.size()));
            answer.xselection.property = r.property;
        }
        XSendEvent(s_->display, r.requestor, False, NoEventMask, &answer);
        XFlush(s_->display);
    }
}

bool send_x_right_click(const std::string& display, unsigned long window, int x, int y)
{
    const Time time = x_server_time(display);
    // button_event describes button 1, so the button and the mask held at release are both changed
    // to button 3.
    XEvent press = button_event(ButtonPress, x, y, time), release = button_event(ButtonRelease, x, y, time);
    press.xbutton.button = release.xbutton.button = Button3;
    release.xbutton.state = Button3Mask;
    return send(display, window, press, ButtonPressMask) && send(display, window, release, ButtonReleaseMask);
}
