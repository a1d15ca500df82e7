#pragma once
// The program's own small modal windows (file dialogs, the colour and font choosers): one is
// made in the middle of the screen above the active window, and its loop runs until it says it
// is done.

#include "platform/Keys.h"
#include "platform/Message.h"
#include "platform/Surface.h"

#include <cstdint>
#include <string>
#include <utility>

// A shown window of `class_name` with a title bar and a close box and a client area of
// width x height, centred on the screen, owned by `owner` (0: the active window), active and
// focused; 0 when it cannot be made.
platform::WindowId create_modal_window(const char* class_name, const std::string& title, int32_t width, int32_t height,
                                       platform::WindowId owner = 0);

// Takes and dispatches messages until *done is set or the window is gone. The user's input
// to other windows is dropped. The quit message ends the loop and stays queued. The window is
// then destroyed and the keyboard focus given back.
void run_modal_window(platform::WindowId window, const bool* done);

// The two buttons at the foot of our own modal windows, against the right edge: the one that
// confirms (as Return does) and "Annuler" (as Escape does), so that the mouse alone can end them.
enum class FootButton { None, Confirm, Cancel };
// The room the buttons take at the foot of the client area.
constexpr int32_t kFootHeight = 40;
// The button under the client point (x, y) of a client area width x height.
FootButton foot_button_at(int32_t x, int32_t y, int32_t width, int32_t height);
// Where Tab (Shift+Tab when `back`) takes the keyboard from `at` in a window whose one field
// (None) comes before its two buttons: the field, the confirming button, "Annuler", the field.
FootButton next_foot_focus(FootButton at, bool back);
// The button that `key` presses while the keyboard is on `at`: Return the button it is on, or
// the confirming one from the field; Space the button it is on only (on the field it is a
// character of the name). None for the other keys.
FootButton foot_button_pressed(platform::Key key, FootButton at);

class FootButtons {
public:
    explicit FootButtons(std::string confirm_title) : confirm_title_(std::move(confirm_title)) {}
    // A press at a client point: remembered when it lands on a button (true), which then shows
    // pressed.
    bool press(int32_t x, int32_t y, int32_t width, int32_t height);
    // The release: the button it ends on when the press began on the same one, else None.
    FootButton release(int32_t x, int32_t y, int32_t width, int32_t height);
    // The foot's background and its two buttons, the one the keyboard is on (`focused`) framed
    // with dots.
    void draw(platform::Surface& s, int32_t width, int32_t height, FootButton focused = FootButton::None) const;

private:
    std::string confirm_title_;
    FootButton pressed_ = FootButton::None;
};

// A chooser window of our own (colours, fonts): it paints itself with `draw`; Escape, its close
// box and "Annuler" cancel, Return and "OK" confirm, and a double click confirms when it lands on
// a choice. The buttons stand under what `draw` paints.
class ChooserWindow {
public:
    virtual ~ChooserWindow() = default;
    // Shows the window of `class_name`, titled `title`, with a client area of width x height
    // and the buttons under it, until the user is done with it; true when the choice was confirmed. False at once when
    // there is no window manager or another chooser is open.
    bool run(const char* class_name, const std::string& title, int32_t width, int32_t height);

protected:
    virtual void draw(platform::Surface& s, int32_t width, int32_t height) const = 0;
    // A click at a client point; true when it lands on a choice.
    virtual bool click(int32_t x, int32_t y, int32_t modifiers) = 0;
    // A key other than Return and Escape.
    virtual void key(int32_t) {}

private:
    static intptr_t proc(platform::WindowId window, platform::Message& message);

    platform::WindowId window_ = 0;
    bool done_ = false;
    bool confirmed_ = false;
    FootButtons buttons_{"OK"};
};
