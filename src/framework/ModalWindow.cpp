/*
 * Runs modal windows on a nested message loop and draws and tracks the Confirm and Cancel buttons
 * along their foot. A caller first creates the window, which notes the old focus, then runs it
 * until its done flag is set, the window disappears or the program quits. ChooserWindow wraps both
 * steps: its window procedure finds the object through one global pointer, passes clicks, keys and
 * painting to it, and sets the flags that end the loop and give the result.
 */
#include "framework/ModalWindow.h"

#include "platform/Font.h"
#include "platform/WindowManager.h"
#include "platform/WindowPaint.h"

#include <algorithm>

namespace {

constexpr int32_t kFrameWidth = 2;  // the borders of a window with a title bar
constexpr int32_t kFrameHeight = 22;  // the title bar and the borders

// Kinds that the modal loop withholds from other windows; kinds not listed here, such as Paint,
// still reach them.
bool is_user_input(platform::MessageKind kind)
{
    using platform::MessageKind;
    return kind == MessageKind::KeyDown || kind == MessageKind::KeyUp || kind == MessageKind::Character ||
        kind == MessageKind::MouseMove || kind == MessageKind::ButtonDown || kind == MessageKind::ButtonUp ||
        kind == MessageKind::DoubleClick || kind == MessageKind::FilesDropped;
}

// Written by create_modal_window and read at the start of run_modal_window, so the two calls
// belong together, with no other modal window created between them.
platform::WindowId g_focus_before = 0;
ChooserWindow* g_chooser = nullptr;  // the chooser being shown

// The foot buttons' size and gaps.
constexpr int32_t kFootButtonWidth = 90;
constexpr int32_t kFootButtonHeight = 24;
constexpr int32_t kFootMargin = 10;  // from the right edge, and between the two buttons
constexpr int32_t kFootBelow = 8;  // under the buttons
constexpr uint32_t kFootBackground = 0xF0F0F0;
constexpr int32_t kFocusInset = 3;  // the keyboard's dotted frame, inside the button's edge

// Takes the client size, foot included. With a width of 300, Cancel spans 200 to 290 and Confirm
// 100 to 190, leaving the margin of 10 between them.
platform::Box foot_button_box(FootButton b, int32_t width, int32_t height)
{
    const int32_t right = b == FootButton::Cancel ? width - kFootMargin : width - 2 * kFootMargin - kFootButtonWidth;
    const int32_t bottom = height - kFootBelow;
    return {right - kFootButtonWidth, bottom - kFootButtonHeight, right, bottom};
}

}  // namespace

FootButton foot_button_at(int32_t x, int32_t y, int32_t width, int32_t height)
{
    for (FootButton b : {FootButton::Confirm, FootButton::Cancel}) {
        const platform::Box r = foot_button_box(b, width, height);
        // Right and bottom edges are excluded, matching the filled box: at width 300, x = 289 hits
        // Cancel and x = 290 hits nothing.
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return b;
    }
    return FootButton::None;
}

// Tab order as a ring of three stops, None, Confirm, Cancel and round to None; back walks it the
// other way. None means that neither button has the keyboard.
FootButton next_foot_focus(FootButton at, bool back)
{
    switch (at) {
    case FootButton::None: return back ? FootButton::Cancel : FootButton::Confirm;
    case FootButton::Confirm: return back ? FootButton::None : FootButton::Cancel;
    case FootButton::Cancel: return back ? FootButton::Confirm : FootButton::None;
    }
    return FootButton::None;
}

// Return confirms even when no button has the keyboard, while Space then presses nothing.
FootButton foot_button_pressed(platform::Key key, FootButton at)
{
    if (key == platform::KeyReturn) return at == FootButton::None ? FootButton::Confirm : at;
    if (key == platform::KeySpace) return at;
    return FootButton::None;
}

// Remembers the button under the pointer for release(). A press elsewhere stores None, which also
// clears an earlier press.
bool FootButtons::press(int32_t x, int32_t y, int32_t width, int32_t height)
{
    pressed_ = foot_button_at(x, y, width, height);
    return pressed_ != FootButton::None;
}

// A button counts only when press and release fall on the same one, so dragging off it abandons
// the click. The stored press is cleared either way.
FootButton FootButtons::release(int32_t x, int32_t y, int32_t width, int32_t height)
{
    const FootButton pressed = pressed_;
    pressed_ = FootButton::None;
    return pressed != FootButton::None && foot_button_at(x, y, width, height) == pressed ? pressed : FootButton::None;
}

void FootButtons::draw(platform::Surface& s, int32_t width, int32_t height, FootButton focused) const
{
    s.fill({0, height - kFootHeight, width, height}, kFootBackground);
    for (FootButton b : {FootButton::Confirm, FootButton::Cancel}) {
        const platform::Box r = foot_button_box(b, width, height);
        // Follows the stored press, not the pointer: the button looks down until release(), even
        // if the pointer has left it.
        const bool down = b == pressed_;
        s.fill(r, down ? 0x404040 : 0x808080);
        s.fill({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, down ? 0xD8D8D8 : 0xFAFAFA);
        s.set_text_color(0);
        s.draw_text((r.left + r.right) / 2, r.bottom - 8, b == FootButton::Confirm ? confirm_title_ : "Annuler",
                    platform::TextAlign::center_baseline);
        if (b == focused) {
            // A dotted frame inside the button's edge, one dot in two.
            const platform::Box f{r.left + kFocusInset, r.top + kFocusInset, r.right - kFocusInset,
                                  r.bottom - kFocusInset};
            for (int32_t x = f.left; x < f.right; x += 2) {
                s.fill({x, f.top, x + 1, f.top + 1}, 0);
                s.fill({x, f.bottom - 1, x + 1, f.bottom}, 0);
            }
            for (int32_t y = f.top; y < f.bottom; y += 2) {
                s.fill({f.left, y, f.left + 1, y + 1}, 0);
                s.fill({f.right - 1, y, f.right, y + 1}, 0);
            }
        }
    }
}

// Width and height are those of the content; the frame is added here. A 400 by 300 content makes a
// 402 by 322 window, placed at 311, 223 on a 1024 by 768 screen. Returns 0 without a window
// manager or when creation fails.
platform::WindowId create_modal_window(const char* class_name, const std::string& title, int32_t width, int32_t height,
                                       platform::WindowId owner)
{
    platform::WindowManager* wm = platform::WindowManager::current();
    if (!wm) return 0;
    platform::WindowOptions options;
    options.class_name = class_name;
    options.title = title;
    options.style = platform::StyleCaption | platform::StyleCloseBox | platform::StyleVisible;
    const platform::Point screen = wm->screen_size();
    const int32_t w = width + kFrameWidth, h = height + kFrameHeight;
    // A window larger than the screen starts at 0, so its title bar stays reachable.
    const int32_t x = std::max(0, (screen.x - w) / 2), y = std::max(0, (screen.y - h) / 2);
    options.rect = {x, y, x + w, y + h};
    options.owner = owner && wm->exists(owner) ? owner : wm->active_window();
    // Must be read before the new window takes the focus below.
    g_focus_before = wm->focus();
    const platform::WindowId window = wm->create_window(options);
    if (!window) return 0;
    wm->begin_modal(window);
    wm->activate_window(window);
    wm->set_focus(window);
    return window;
}

// The flag is set by the window's own procedure during dispatch, hence the pointer: it is read
// again before each message and must outlive the loop.
void run_modal_window(platform::WindowId window, const bool* done)
{
    platform::WindowManager* wm = platform::WindowManager::current();
    if (!wm) return;
    // Copied because a modal window opened from within this loop overwrites the global.
    const platform::WindowId focus_before = g_focus_before;
    platform::Message m;
    while (!*done && wm->exists(window)) {
        if (!wm->get_message(m)) {
            wm->post_quit(m.id);  // the program is quitting: leave the quit to the message loop
            break;
        }
        // Input for other top-level windows is dropped here; children of the modal window pass, as
        // their top level is the window itself.
        if (is_user_input(m.kind) && wm->top_level(m.window) != window) continue;
        wm->translate_message(m);
        wm->dispatch_message(m);
    }
    wm->destroy_window(window);
    // The earlier window may have been destroyed while the loop ran.
    if (wm->exists(focus_before)) wm->set_focus(focus_before);
}

// Only one chooser runs at a time: a second call during the first returns false at once, as does a
// cancelled or uncreated window.
bool ChooserWindow::run(const char* class_name, const std::string& title, int32_t width, int32_t height)
{
    platform::WindowManager* wm = platform::WindowManager::current();
    if (!wm || g_chooser) return false;
    wm->register_class({class_name, proc, platform::ClassDoubleClicks, 0xF0F0F0, platform::Cursor::Arrow});
    done_ = confirmed_ = false;
    // Set before the window exists, yet window_ is still 0 during creation, so messages arriving
    // then take the default procedure.
    g_chooser = this;
    window_ = create_modal_window(class_name, title, width, height + kFootHeight);
    if (window_) run_modal_window(window_, &done_);
    g_chooser = nullptr;
    window_ = 0;
    return confirmed_;
}

// Cases that break repaint the window at the end; those that return do not.
intptr_t ChooserWindow::proc(platform::WindowId window, platform::Message& message)
{
    using platform::MessageKind;
    ChooserWindow* c = g_chooser;
    if (!c || c->window_ != window) return platform::default_window_proc(window, message);
    platform::WindowManager* wm = platform::WindowManager::current();
    switch (message.kind) {
    case MessageKind::Paint:
        platform::paint_window(*wm, window, platform::Font::create(platform::FontSpec{}),
                               [c](platform::Surface& s, int32_t w, int32_t h) {
                                   // The content is given the height above the foot, while the
                                   // buttons need the full height to place themselves.
                                   c->draw(s, w, h - kFootHeight);
                                   c->buttons_.draw(s, w, h);
                               });
        return 0;
    case MessageKind::Close: c->done_ = true; return 0;
    case MessageKind::ButtonDown:
    case MessageKind::DoubleClick: {
        const platform::Rect client = wm->client_rect(window);
        if (c->buttons_.press(message.x, message.y, client.width(), client.height())) break;
        // The order matters: click() runs for single presses too, and a double click confirms only
        // if it returned true. Presses on the foot beside the buttons are ignored.
        if (message.y < client.height() - kFootHeight && c->click(message.x, message.y, message.modifiers) &&
            message.kind == MessageKind::DoubleClick)
            c->done_ = c->confirmed_ = true;
        break;
    }
    case MessageKind::ButtonUp: {
        const platform::Rect client = wm->client_rect(window);
        const FootButton b = c->buttons_.release(message.x, message.y, client.width(), client.height());
        // Either button ends the loop; Cancel leaves confirmed_ false, as Escape and the close box
        // do.
        if (b != FootButton::None) c->done_ = true;
        if (b == FootButton::Confirm) c->confirmed_ = true;
        break;
    }
    case MessageKind::KeyDown:
        if (message.key == platform::KeyEscape)
            c->done_ = true;
        else if (message.key == platform::KeyReturn)
            c->done_ = c->confirmed_ = true;
        else
            c->key(message.key);
        break;
    default: return platform::default_window_proc(window, message);
    }
    wm->invalidate(window, nullptr, false);
    return 0;
}
