#pragma once
// Input sent to a window from another X client, as a user's tool would send it.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ScreenPixels.h"

// The pixels of the whole screen as 0xRRGGBB words, rows from the top, read straight from the X
// server (a few milliseconds, where a screenshot program takes a good part of a second); empty
// when the screen cannot be read.
ScreenPixels read_x_screen(const std::string& display, int* width, int* height);
// The one pixel at (x, y) of the screen as 0xRRGGBB, read the same way; -1 when it cannot be read.
int64_t read_x_pixel(const std::string& display, int x, int y);

// The X server's time now (milliseconds of its clock, which stamps its input events), read from
// the event of a property changed on a window of our own; 0 (CurrentTime) when the display cannot
// be opened.
unsigned long x_server_time(const std::string& display);
// How far apart the server's clock stamps the two presses of a double click sent by a test: a
// quick hand's.
constexpr unsigned long kDoubleClickGapMs = 60;
// xdotool's actions for a left double click with the X server's mouse (for pointer_at): the
// presses kDoubleClickGapMs apart, stamped by the server as it takes them.
inline std::string pointer_double_click()
{
    return "click --repeat 2 --delay " + std::to_string(kDoubleClickGapMs) + " 1";
}
// The times a test's input events are sent with: kServerTimeNow, the X server's time when they
// are sent (`x_server_time`), as the server stamps a real mouse's; kNoServerTime (CurrentTime)
// none, as another program sending events may leave them, which the program reading them takes
// for its own clock's time when it reads them, however long after they were sent.
constexpr unsigned long kNoServerTime = 0;
constexpr unsigned long kServerTimeNow = ~0ul;
// `time` itself, or the server's time now for kServerTimeNow.
unsigned long x_event_time(const std::string& display, unsigned long time);
// A left press and release at (x, y) of `window`, both stamped `server_time` (milliseconds of the
// server's clock), by default the server's time when they are sent: a click after another is
// judged by the server's times, as a real mouse's is.
bool send_x_click(const std::string& display, unsigned long window, int x, int y,
                  unsigned long server_time = kServerTimeNow);
// A left press at (x0, y0) of `window`, the pointer moved with the button held to (x1, y1) in
// `steps` even steps, and the release there, all stamped the server's time when the press is sent.
bool send_x_drag(const std::string& display, unsigned long window, int x0, int y0, int x1, int y1, int steps = 4);
// A right press and release, stamped the server's time when they are sent.
bool send_x_right_click(const std::string& display, unsigned long window, int x, int y);
// A press of the key that types the ASCII letter `letter`.
bool send_x_key(const std::string& display, unsigned long window, char letter);
// The server's keyboard given a key for the letter named `keysym_name` ("egrave"), kept until the
// server ends, as a keyboard that has the letter: a spare key (one without symbols) takes it,
// unless a key already has it. A typing tool (xdotool) then presses that key. Without one, the
// tool lends a spare key the letter for the time of one press and takes it back at once: a
// program that reads the press after that (a busy machine) finds no letter on the key. False
// when no key could be given the letter.
bool give_x_key(const std::string& display, const std::string& keysym_name);
// Resizes `window`, as a window manager would.
bool resize_x_window(const std::string& display, unsigned long window, int width, int height);
// Where the X pointer is, in `window`'s coordinates.
bool query_x_pointer(const std::string& display, unsigned long window, int* x, int* y);
// Covers the whole screen with another program's window for a moment and takes it away: every
// window under it is exposed and draws its whole picture again.
bool cover_x_screen(const std::string& display);
// A window of the colour 0xRRGGBB with its top left corner at (x, y) of the screen and the arrow
// pointer over it, left there until the server ends; false when the display cannot be opened.
bool leave_x_window(const std::string& display, int x, int y, int width, int height, unsigned long rgb);
// The X pointer moved to (x, y) of the screen and its left button pressed and released there
// through the X server's test extension (xdotool), as a mouse does; false when xdotool is missing
// or fails. The server takes one client's requests in order, so the press lands where the pointer
// was moved to without waiting for the move to be seen: xdotool's wait for it never ends when the
// pointer already rests there, and xdotool gives up only after some fifteen seconds.
bool pointer_click_at(const std::string& display, int x, int y);
// The X pointer moved to (x, y) of the screen as above, then xdotool's `actions` done there
// ("click 3", "click --repeat 2 --delay 60 1", "keydown ctrl click 1 keyup ctrl", "mousedown 1";
// none: the pointer only moves there).
bool pointer_at(const std::string& display, int x, int y, const std::string& actions);
// A drag with the left button through the X server's test extension: pressed at (x0, y0) of the
// screen, moved with the button held in `steps` even steps to (x1, y1), released there. None of
// the moves waits to be seen, so the pointer may rest on either end before. A key named by
// xdotool in `held` ("ctrl", "shift") is held down from before the press to after the release.
bool pointer_drag(const std::string& display, int x0, int y0, int x1, int y1, int steps = 2,
                  const std::string& held = "");

#include <memory>

// Another X program dragging files onto `target` (a file manager, say).
class XDragSource {
public:
    XDragSource(const std::string& display, unsigned long target, const std::string& uri_list);
    ~XDragSource();
    bool ok() const;
    void move_to(int x, int y);  // enters the target on the first move
    void drop();
    // Answers the target's request for the data and notes its replies; call it while the
    // program runs.
    void service();
    int status() const { return status_; }  // last answer to a move: 1 taken, 0 refused, -1 none
    int finished() const { return finished_; }  // end of the drop: 1 taken, 0 refused, -1 not yet

private:
    struct State;
    std::unique_ptr<State> s_;
    int status_ = -1;
    int finished_ = -1;
    bool entered_ = false;
};
