#pragma once
// The shown top-level windows of a test's X server, and clicks sent to one, as a user's mouse.

#include <string>
#include <vector>

struct XWindow {
    unsigned long id;
    int x, y, width, height;
};

// The shown top-level windows, in stacking order (the topmost last).
std::vector<XWindow> shown_windows(const std::string& display);
// The topmost shown top-level window at screen point (x, y) (id 0 when none is there).
XWindow window_at(const std::string& display, int x, int y);
// The largest shown top-level window (the program's frame; id 0 when none is shown).
XWindow largest_shown_window(const std::string& display);
// The clicks and presses below are stamped with the X server's time when they are sent, as the
// server stamps a real mouse's: the program judges a click after another (a double click or two
// clicks) by those times, not by when it happens to read them.
//
// A left click at (x, y) of the window.
void click(const std::string& display, const XWindow& w, int x, int y);
// A left double click at (x, y) of the window: two clicks the X server's clock stamps a quick
// hand's gap apart from now, which the program takes for a double click however late it reads
// them (a click sent without a time gets the program's own when it reads it).
void double_click(const std::string& display, const XWindow& w, int x, int y);
// A right click at (x, y) of the window.
void right_click(const std::string& display, const XWindow& w, int x, int y);
// The left button pressed, or released, at (x, y) of the window.
void press_button(const std::string& display, const XWindow& w, int x, int y);
void release_button(const std::string& display, const XWindow& w, int x, int y);
// The pointer moved to (x, y) of the window with the left button held (a slide).
void move_holding_button(const std::string& display, const XWindow& w, int x, int y);
