#pragma once
// The GUI thread's windows and message queue, independent of the display.
//
// Every window of the program lives here: a tree of windows with classes (a procedure per
// class), parents and owners, visibility, enabling, z-order, activation, keyboard focus and
// mouse capture. One queue serves the GUI thread: posted messages (from any thread),
// input, the quit message, paint requests and window timers, in that order of priority. Input comes from the
// backend (the X11 window) or is injected by the program itself (tests, demonstrations);
// it is turned into messages for a window only when it is taken from the queue, so that a
// capture or focus set while handling one message applies to the next.
//
// Every shown window keeps a backing store of pixels (its client area); the manager
// composes them, with a plain frame and title bar for windows that have one, into the
// screen that the backend shows.
//
// Everything here runs on the GUI thread, except post_message, post_tick and post_quit, which
// any thread may call. Window procedures may create, destroy and change windows while they run.
//
// Stacking, keyboard and mouse, for the whole frame:
// - Top-level windows stand in five layers, front to back: the pop-ups of the menus (StyleMenu),
//   the pop-ups of controls (StylePopup: an open drop-down list), modal windows (a dialog or
//   chooser while it runs, see begin_modal), topmost windows (panels, palettes), the others. A
//   drop-down list thus stays over its window, a dialog running or not, whatever panel or
//   palette is raised or shown while it is open; a menu that opens stands above it. A
//   window owned by another stands in its owner's layer when that is higher, above its owner:
//   the pop-ups and nested dialogs of a modal dialog stand above every panel and palette. The
//   layers always stay in that order: a dialog that stops running modally goes back among the
//   others at once, under the panels, so that a window raised then (the one the keyboard goes
//   back to) never lands above a panel. Tool windows the user opens beside the others and keeps
//   open while working (the assistant's mixing and theme windows) are topmost like the panels:
//   shown, they come above them; a click on a panel brings that one back in front. The windows
//   one works in (the frame and its documents, the assistant) stand under them.
// - While a modal window runs, a press outside it and the windows it owns is refused (no
//   activation, no title bar drag, no close box); it is the active window and has the keyboard.
//   When it ends (end_modal, hidden or destroyed), the keyboard goes back to the window that had
//   it when the modality began (a pop-up gone by then: on to where the pop-up took it from).
//   Any other active window that closes gives the activation back to its owner (a pop-up), else
//   to the top-level window active before it (a progress box), and the keyboard to the window
//   that last had it there; not to the panel or palette in front.
// - Exactly one top-level window shows an active title bar: the active one. Inside it, the front
//   document window shows its title as active too; the documents of an inactive window do not.
// - A press activates the window it lands in; a press in a document window (its client area or
//   its title bar) gives it the keyboard unless the keyboard is already inside it.
// - The mouse capture belongs to the window that accepted a press: it takes it when it handles
//   the press, and the release comes back to it.

#include "platform/Backend.h"
#include "platform/FrameStrip.h"
#include "platform/Geometry.h"
#include "platform/Keys.h"
#include "platform/Message.h"
#include "platform/PixelBuffer.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A second press is a DoubleClick only this close to the first (pixels either way) and within
// the double-click time.
constexpr int32_t kDoubleClickDistance = 2;

// Whether a press the display server stamped `now_ms` follows one it stamped `previous_ms` within
// `limit_ms`. The server's clock counts milliseconds in 32 bits and starts again from 0 every
// 49.7 days; a press stamped before the previous one does not follow it.
bool within_double_click_time(uint32_t previous_ms, uint32_t now_ms, int32_t limit_ms);

// Where a top-level window of outer rectangle `window` stands once the screen is `screen` wide
// and high: moved back left and up as far as the screen's right and bottom edges need, never past
// its left and top edges, its size kept (a window larger than the screen shows its top left).
Rect kept_on_screen(const Rect& window, Point screen);

// Where a top-level window of outer rectangle `start` stands once its title bar is dragged by
// (dx, dy): where the pointer takes it, but with its top no higher than `floor` (the frame's
// client area, under its title bar and menu bar), or than `start` when that stood higher. A
// palette or a panel dragged up thus stops under the menus instead of hiding them.
Rect dragged_by_caption(const Rect& start, int32_t dx, int32_t dy, int32_t floor);

enum ClassStyle : uint32_t {
    ClassDoubleClicks = 0x1,  // a second press soon after the first is a DoubleClick
    ClassOwnSurface = 0x2,  // the drawing state of the window persists between paints
};

struct WindowClassInfo {
    std::string name;
    WindowProc procedure = nullptr;
    uint32_t style = 0;  // ClassStyle bits
    uint32_t background = 0xFFFFFF;  // 0xRRGGBB used to erase the client area
    Cursor cursor = Cursor::Arrow;  // shown by default processing of SetCursor
};

enum WindowStyle : uint32_t {
    StyleChild = 0x01,  // lives inside its parent's client area
    StyleCaption = 0x02,  // a title bar (and a border)
    StyleBorder = 0x04,  // a thin border
    StyleSizing = 0x08,  // a thicker border, dragged to resize the window
    StyleToolCaption = 0x10,  // a smaller title bar
    StyleTopmost = 0x20,  // top-level window kept above the others
    StyleDocument = 0x40,  // document window of a document area (its parent)
    StyleVisible = 0x80,  // shown at creation
    StyleDisabled = 0x100,  // disabled at creation
    StyleMaximized = 0x200,  // fills its parent's client area (or the screen)
    StyleCloseBox = 0x400,  // a close box in the title bar: a click on it sends Close
    StyleMenu = 0x800,  // a menu's pop-up: top-level window in front of every other, modal ones too
    StylePopup = 0x1000,  // a control's pop-up (a drop-down list): in front of all but the menus
};

// The parts of a window's frame: dragging the title bar moves the window, dragging a
// StyleSizing border resizes it (edges are bits, corners take two).
enum FramePart : uint32_t {
    FrameNone = 0,
    FrameLeft = 0x1,
    FrameTop = 0x2,
    FrameRight = 0x4,
    FrameBottom = 0x8,
    FrameCaption = 0x10,
    FrameCloseBox = 0x20,
    FrameStripPart = 0x40,  // the strip under the title bar (FrameStrip.h)
};

struct WindowOptions {
    std::string class_name;
    std::string title;  // Windows-1252
    uint32_t style = 0;  // WindowStyle bits
    Rect rect;  // outer rectangle, in the parent's client coordinates
    WindowId parent = 0;  // StyleChild windows only
    WindowId owner = 0;  // top-level windows: stays above its owner
    int32_t child_id = 0;
    intptr_t user_data = 0;
};

struct PaintContext {
    Rect area;  // client coordinates of the part to draw
    PixelBuffer pixels;  // the whole client area
    bool erased = false;  // the background of `area` was erased
};

class WindowManager {
public:
    explicit WindowManager(std::unique_ptr<Backend> backend);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // The manager in use (one at a time), or null.
    static WindowManager* current();
    Backend& backend() { return *backend_; }

    // ---- classes and windows
    bool register_class(const WindowClassInfo& info);  // false when the name is taken
    WindowId create_window(const WindowOptions& options);  // 0 for an unknown class or parent
    void destroy_window(WindowId window);  // with its children and owned windows
    bool exists(WindowId window) const;

    WindowId parent(WindowId window) const;
    WindowId owner(WindowId window) const;
    WindowId top_level(WindowId window) const;  // the window itself or its top ancestor
    std::vector<WindowId> children(WindowId window) const;  // front first
    std::vector<WindowId> top_level_windows() const;  // front first
    WindowId next_window(WindowId window) const;  // the sibling just below, or 0
    WindowId main_window() const;  // the oldest top-level window alive

    std::string class_name(WindowId window) const;
    bool class_has_own_surface(WindowId window) const;
    uint32_t class_background(WindowId window) const;
    Cursor class_cursor(WindowId window) const;
    uint32_t style(WindowId window) const;
    int32_t child_id(WindowId window) const;
    intptr_t user_data(WindowId window) const;
    void set_user_data(WindowId window, intptr_t data);
    std::string title(WindowId window) const;
    void set_title(WindowId window, const std::string& title);
    // The whole title shows in the window's title bar (true too without a title bar).
    bool title_fits(WindowId window) const;

    // ---- geometry
    Rect window_rect(WindowId window) const;  // outer, in the parent's client coordinates
    Rect client_rect(WindowId window) const;  // (0, 0, client width, client height)
    void set_window_rect(WindowId window, const Rect& rect);  // sends Move and Size
    // Moves the window to `rect` for the room there is now (a smaller screen or frame) and keeps
    // where it was put: it goes back there, as far as the screen lets it, when the screen grows.
    void push_window(WindowId window, const Rect& rect);
    // Where the window was put (by the program or the user), as window_rect: where it stands, or
    // the place a push took it from, which it goes back to when there is room.
    Rect placed_rect(WindowId window) const;
    Point client_to_screen(WindowId window, Point p) const;
    Point screen_to_client(WindowId window, Point p) const;
    uint32_t frame_part(WindowId window, Point screen_point) const;  // FramePart bits
    Rect screen_window_rect(WindowId window) const;  // outer, in screen coordinates
    WindowId window_at(Point screen_point) const;  // deepest shown window, 0 when none
    WindowId drop_target(Point screen_point) const;  // the window that takes files dropped there
    Point screen_size() const { return screen_size_; }
    // The backend's screen changed size: the maximised windows fill it again and every other
    // shown top-level window (a palette, a panel, a dialog) comes back onto it (kept_on_screen).
    void screen_resized();

    // ---- state
    // Showing a top-level window while none is active activates it.
    void show_window(WindowId window, bool show);
    bool is_visible(WindowId window) const;  // its own flag
    bool is_shown(WindowId window) const;  // it and every ancestor visible
    void enable_window(WindowId window, bool enable);
    bool is_enabled(WindowId window) const;  // it and every ancestor enabled
    void bring_to_top(WindowId window);  // top of its siblings (of its level)
    void set_topmost(WindowId window, bool topmost);
    bool is_topmost(WindowId window) const;
    void maximize_window(WindowId window);
    void restore_window(WindowId window);
    bool is_maximized(WindowId window) const;
    void activate_window(WindowId window);  // its top-level window becomes the active one
    WindowId active_window() const { return active_; }
    void set_focus(WindowId window);  // 0: nobody
    WindowId focus() const { return focus_; }
    void set_capture(WindowId window);
    void release_capture();
    WindowId capture() const { return capture_; }
    void accept_file_drops(WindowId window, bool accept);

    // ---- modality (the header's first lines tell the model)
    // The top-level window runs modally from now on; nothing when it already does. The modes of
    // the windows behind it end first (cancel_modes), then it is raised above every window but
    // the menus, activated and given the keyboard.
    void begin_modal(WindowId window);
    // Ends the modes the windows are in before something modal comes over them: the owner of
    // the menus open, unless it is inside `modal`, is sent CancelMode (its default processing
    // closes them, giving the keyboard back to where it was before they opened).
    void cancel_modes(WindowId modal = 0);
    // The window stops running modally; the keyboard goes back where it was before.
    void end_modal(WindowId window);
    bool is_modal(WindowId window) const;
    WindowId modal_window() const;  // the innermost modal window, 0 when none runs
    // Whether a press on `window` is refused because a modal window runs that it is not part of.
    bool blocked_by_modal(WindowId window) const;
    // Puts a strip (a menu bar) under the window's title bar, or removes it (null); the client
    // area shrinks or grows to match. The strip is not owned; redraw it with redraw_frame.
    void set_frame_strip(WindowId window, FrameStrip* strip);
    FrameStrip* frame_strip(WindowId window) const;
    void redraw_frame(WindowId window);

    // ---- documents: StyleDocument children of a document area
    // The document in front of `area`, 0 when it has none.
    WindowId front_document(WindowId area) const;
    // Brings `document` to the front of its area; when the document it replaces there was
    // maximised, that one is restored and `document` maximised instead.
    void activate_document(WindowId document);
    // Ctrl+F4 asks the front document of `area` to close, Ctrl+F6 brings the next one to
    // the front; true when `message` was one of these keys.
    bool translate_document_keys(WindowId area, const Message& message);

    // ---- painting
    void invalidate(WindowId window, const Rect* area, bool erase);  // null: whole client area
    void validate(WindowId window);
    Rect update_area(WindowId window) const;
    void update_window(WindowId window);  // sends Paint now when something is to be drawn
    WindowId painting() const { return painting_; }  // the window whose Paint runs, 0 when none
    PaintContext begin_paint(WindowId window);
    void end_paint(WindowId window, const PaintContext& context);
    PixelBuffer pixels(WindowId window);  // empty for an unknown window
    void flush(WindowId window, const Rect& area);  // drawn outside a paint: show it
    void compose(const PixelBuffer& screen, const Rect& area) const;
    // Rectangle outlines (screen coordinates) drawn over every window by inverting the
    // pixels under them, for rubber-band tracking; an empty list removes them.
    void set_screen_outlines(const std::vector<Rect>& outlines);

    // ---- messages
    void post_message(const Message& message);  // any thread
    // Any thread, and allocates nothing (a thread that must not wait on the allocator may call
    // it): the timer message `id` of `window` comes with the posted messages, whether or not
    // such a timer is set, and a resting loop wakes for it. Asks made before it is taken come as
    // one message. At most kPostedTicks different ticks wait; false when there is no room.
    bool post_tick(WindowId window, int32_t id);
    static constexpr size_t kPostedTicks = 8;
    void post_quit(int32_t exit_code);  // any thread
    // Any thread: whether a quit waits to be taken.
    bool quit_posted() const;
    // Takes back a quit that waits to be taken: the program goes on after all.
    void cancel_quit();
    bool get_message(Message& message);  // waits; false for the quit message
    // GUI thread: whether the user's input waits to be taken (what the display has of it is
    // read first, without waiting). A long piece of work done a turn at a time holds its next
    // turn while it does, so that the input is not kept waiting behind messages posted meanwhile.
    bool input_waiting();
    // Takes, translates and dispatches messages until the clock reaches `time` and nothing
    // due by then is left, or the clock has passed `time` (what is due then stays queued);
    // false when the quit message came first (it stays in the queue).
    bool run_until(int64_t time);
    // The next message, taken (`remove`) or only looked at. Looking decides nothing: the user's
    // input that comes next stays as it came, and is made into a message for a window only when
    // it is taken, so that a capture let go or a focus moved meanwhile still decides where it
    // goes. What is seen of it has window 0, the input's kind, button or key, and its screen
    // position; input that would reach no window (a press on a title bar, a move while a frame
    // is dragged) is the frame's own and is taken on the way.
    bool peek_message(Message& message, bool remove);
    // What the user holds down: the buttons, and the keys as of the last input taken.
    struct HeldInput {
        int32_t buttons = 0;
        std::vector<int32_t> keys;
    };
    HeldInput held_input() const;
    // Takes the next message as peek_message(message, true) does, dropping the user's input that
    // waits without making messages of it: it reaches no window (no press, no activation, no
    // title-bar drag); the keys and buttons follow it. Only the release of a button or key in
    // `held` (what was down when the caller began to drop) stays queued, for the window that took
    // its press and holds the mouse until that release (the first such release of each). The
    // keys pressed in the input dropped are added to `pressed` when it is given.
    bool take_dropping_input(Message& message, const HeldInput& held, std::vector<int32_t>* pressed = nullptr);
    // The Paint message of a shown window with something to draw, taking nothing else: input,
    // posted messages, timers and the quit stay queued as they are, and the input is still turned
    // into messages only when the message loop takes it. A wait inside the handling of a message
    // draws this way, so that the user's next press reaches the window it lands on, not the
    // one still handling its press (which holds the mouse capture until its release is taken).
    // False when nothing waits to be drawn; what was drawn is then shown.
    bool peek_paint(Message& message);
    // Puts on the screen what the windows have drawn so far, drawing nothing and taking nothing
    // from the queue: a window drawn outside the message loop shows at once.
    void show_drawn() { present_damage(); }
    // A key down with a character queues it as a `Character` message, but not with Alt alone held.
    bool translate_message(const Message& message);
    intptr_t dispatch_message(Message& message);
    intptr_t send_message(WindowId window, Message& message);
    void set_timer(WindowId window, int32_t id, int32_t period_ms);
    bool kill_timer(WindowId window, int32_t id);

    // ---- input
    void inject_key(Key key, bool down, int32_t character = kLayoutCharacter);
    void inject_text(const std::string& cp1252);  // down and up of the keys that type it
    void inject_mouse_move(Point screen_point);
    // `server_time`: when the display server saw the press or release (milliseconds of its clock,
    // as the display stamps its events), which decides double clicks however late the input is
    // taken; without it, the program's clock now stands in.
    void inject_mouse_button(MouseButton button, bool down, Point screen_point,
                             std::optional<uint32_t> server_time = std::nullopt);
    void inject_file_drop(Point screen_point, const std::vector<std::string>& paths);
    // The wheel turned `notches` at the screen point: positive toward the user (down, or right
    // when `sideways`).
    void inject_wheel(int32_t notches, bool sideways, Point screen_point);
    bool key_pressed(Key key) const;  // as of the last input message taken
    int32_t modifiers() const;
    int32_t mouse_buttons() const { return buttons_; }
    Point cursor_position() const { return cursor_pos_; }
    void set_cursor_position(Point screen_point);
    void set_cursor(Cursor cursor);
    Cursor cursor() const { return cursor_; }
    void set_double_click_time(int32_t ms) { double_click_ms_ = ms; }
    void release_all_keys();  // the display lost the keyboard: every held key goes up

    static constexpr int32_t kLayoutCharacter = -2;  // inject_key: take it from the layout

    // ---- time
    int64_t now() const { return backend_->now_ms(); }
    void sleep(int64_t ms) { backend_->sleep(ms); }

private:
    struct WindowClass;
    struct Window;
    struct ModalRun {
        WindowId window = 0;
        WindowId focus_before = 0;
        WindowId active_before = 0;
    };
    struct Timer {
        WindowId window;
        int32_t id;
        int32_t period;
        int64_t due;
    };
    struct Input {
        enum Kind { KeyInput, Move, Button, Drop, Wheel };
        Input(Kind k, Point p) : kind(k), pos(p) {}
        Kind kind;
        Point pos;
        int32_t key = 0;
        bool down = false;
        int32_t character = -1;
        int32_t button = 0;
        int64_t time = 0;
        uint32_t server_time = 0;  // Button: the display server's time of it
        int32_t notches = 0;  // Wheel
        bool sideways = false;  // Wheel
        std::shared_ptr<const std::vector<std::string>> paths;
    };
    struct FrameDrag {
        WindowId window = 0;
        uint32_t part = FrameNone;
        Point start;
        Rect start_rect;
    };
    void drag_frame(const Input& input);
    struct Insets {
        int32_t left = 0, top = 0, right = 0, bottom = 0;
    };

    Window* find(WindowId window);
    const Window* find(WindowId window) const;
    std::vector<WindowId>& siblings(const Window& w);
    const std::vector<WindowId>& siblings(const Window& w) const;
    static Insets insets(const Window& w);
    Rect client_rect_in_parent(const Window& w) const;
    Rect screen_client_rect(const Window& w) const;
    Rect parent_client_size(const Window& w) const;
    void resize_store(Window& w);
    void damage_window(const Window& w);
    void uncover(const Window& w);
    void damage_screen(const Rect& screen_area);
    void present_damage();
    int64_t next_timer_wait() const;
    void raise_in_siblings(WindowId window);
    void restack_layers();  // the top-level windows back in the order of their layers
    int32_t layer(const Window& w) const;
    bool owned_by(WindowId window, WindowId owner) const;
    void restore_after_modal(const ModalRun& run);
    void end_modal_runs_of(WindowId window);
    void refit_maximized(WindowId parent);
    void forget(WindowId window);
    void activate_other(WindowId leaving);
    // The window of the top-level window `top` that last had the keyboard, while it can take it
    // again; else `top` itself.
    WindowId keyboard_of(WindowId top) const;
    WindowId hit_test(const std::vector<WindowId>& list, Point p, Point origin, bool* client) const;
    void compose_window(const Window& w, const PixelBuffer& screen, const Rect& clip, Point origin) const;
    WindowId paint_candidate(const std::vector<WindowId>& list) const;

    bool take(Message& message, bool remove, bool with_input = true);
    void drop_input(const HeldInput& held, std::vector<int32_t>* pressed);
    struct Aim {
        WindowId window = 0;
        bool client = true;  // the window's client area, not its frame
    };
    Aim aim_mouse(const Input& input) const;  // the capture, else the window under the input
    WindowId receiver(const Input& input) const;  // the window it would be given to now, or 0
    Message preview(const Input& input) const;  // the input as peek_message shows it
    // The oldest posted tick whose window still exists.
    bool take_posted_tick(Message& message, bool remove);
    bool cook(const Input& input, Message& message);
    bool cook_mouse(const Input& input, Message& message);
    Message make(WindowId window, MessageKind kind) const;

    std::unique_ptr<Backend> backend_;
    std::map<std::string, std::unique_ptr<WindowClass>> classes_;
    std::map<WindowId, std::unique_ptr<Window>> windows_;
    std::vector<WindowId> top_levels_;  // front first
    std::vector<WindowId> activations_;  // top-level windows in the order they were last activated
    WindowId next_id_ = 1;
    WindowId active_ = 0;
    WindowId focus_ = 0;
    WindowId capture_ = 0;
    WindowId painting_ = 0;
    bool painted_ = false;
    Point screen_size_;
    Rect screen_damage_;

    mutable std::mutex incoming_mutex_;
    std::deque<Message> incoming_;  // posted from any thread
    struct PostedTick {
        WindowId window;
        int32_t id;
    };
    std::array<PostedTick, kPostedTicks> ticks_{};  // posted from any thread, oldest first
    size_t tick_count_ = 0;
    bool quit_ = false;
    int32_t quit_code_ = 0;
    std::deque<Message> ready_;  // cooked input, characters: taken first
    std::deque<Input> input_;
    std::vector<Timer> timers_;
    std::vector<Rect> outlines_;
    FrameDrag frame_drag_;
    std::vector<ModalRun> modal_runs_;  // innermost last

    bool keys_[KeyCodeLimit] = {};
    // The character that the press of each held key typed, kNotPressed for a key not held: its
    // release carries that character, whatever Shift did meanwhile.
    static constexpr int32_t kNotPressed = INT32_MIN;
    std::array<int32_t, KeyCodeLimit> pressed_characters_;
    void note_key(int32_t key, bool down, bool repeat, int32_t* character);
    int32_t buttons_ = 0;
    Point cursor_pos_;
    Cursor cursor_ = Cursor::Arrow;
    int32_t double_click_ms_ = 500;
    WindowId last_press_window_ = 0;
    int32_t last_press_button_ = 0;
    uint32_t last_press_server_time_ = 0;
    Point last_press_pos_;
};

// The processing a window procedure falls back on: Close destroys the window,
// EraseBackground fills with the class background, SetCursor shows the class cursor,
// Paint validates, CancelMode closes the menus the window owns. Every other message gives 0.
intptr_t default_window_proc(WindowId window, Message& message);

}  // namespace platform
