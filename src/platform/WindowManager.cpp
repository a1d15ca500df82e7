/*
 * Keeps the tree of windows with a pixel store for each, and turns raw input into messages for
 * their procedures. Input enters input_ through the inject_ methods; cook and cook_mouse find its
 * window, and take hands it out after posted messages and ticks, before quit, paints and timers.
 * Windows draw into their stores, the damage_ methods gather one screen rectangle, present_damage
 * passes it to the backend, and compose builds the screen from the stores. A procedure may destroy
 * windows while it handles a message, so code that goes on after a send looks its windows up again
 * by id.
 */
#include "platform/WindowManager.h"

#include "platform/Font.h"
#include "platform/Menu.h"
#include "platform/MenuColours.h"
#include "platform/Surface.h"
#include "platform/TitleBarColours.h"
#include "platform/WheelScroll.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace platform {

namespace {

// The manager made last. When that one is destroyed this becomes null; it does not go back to an
// earlier manager.
WindowManager* g_current = nullptr;

constexpr int32_t kCaptionHeight = 20;
constexpr int32_t kToolCaptionHeight = 16;
constexpr int32_t kCornerReach = 8;  // a border this close to a corner takes both edges
constexpr int32_t kMinimumClient = 10;  // a window resized by hand keeps this much client
constexpr uint32_t kBorderColour = kThinBorderColour;
constexpr uint32_t kDesktopColour = 0x506070;

// The layers of top-level windows, back to front.
constexpr int32_t kLayerNormal = 0;
constexpr int32_t kLayerTopmost = 1;
constexpr int32_t kLayerModal = 2;
constexpr int32_t kLayerPopup = 3;
constexpr int32_t kLayerMenu = 4;
constexpr int32_t kOwnerChainLimit = 64;  // owners are never this deep; a loop stops here

// The layer of a top-level window by itself, whoever owns it.
int32_t own_layer(uint32_t style, bool modal, bool topmost)
{
    // The style decides first: a menu window stays in the menu layer even when it is also topmost
    // or runs modally.
    if (style & StyleMenu) return kLayerMenu;
    if (style & StylePopup) return kLayerPopup;
    if (modal) return kLayerModal;
    return topmost ? kLayerTopmost : kLayerNormal;
}

// A window counts as inside itself. With `window` 0 the answer is false.
bool is_inside_chain(const WindowManager& wm, WindowId window, WindowId ancestor)
{
    for (WindowId w = window; w; w = wm.parent(w))
        if (w == ancestor) return true;
    return false;
}

// The windows of `front_first` with every window of a higher layer in front of every window of
// a lower one, the windows of each layer in the order they had.
template <class LayerOf>
std::vector<WindowId> in_layer_order(std::vector<WindowId> front_first, const LayerOf& layer_of)
{
    // The sort has to be stable: otherwise windows of one layer could change places, and
    // restack_layers would see a new order where nothing had changed.
    std::stable_sort(front_first.begin(), front_first.end(),
                     [&](WindowId a, WindowId b) { return layer_of(a) > layer_of(b); });
    return front_first;
}

void fill(const PixelBuffer& buffer, const Rect& area, uint32_t rgb)
{
    // The cut to the buffer keeps the writes inside its rows when an area reaches past the screen.
    const Rect r = area.intersected({0, 0, buffer.width, buffer.height});
    const uint32_t pixel = opaque(rgb);
    for (int32_t y = r.top; y < r.bottom; ++y) std::fill(buffer.row(y) + r.left, buffer.row(y) + r.right, pixel);
}

}  // namespace

// The limit itself still counts, and a negative limit turns double clicks off. Across the wrap:
// from 0xFFFFFF00 to 0x00000064 the difference is 0x164, or 356 ms.
bool within_double_click_time(uint32_t previous_ms, uint32_t now_ms, int32_t limit_ms)
{
    // The difference taken in 32 bits is right across the server clock's wrap-around.
    return limit_ms >= 0 && now_ms - previous_ms <= static_cast<uint32_t>(limit_ms);
}

// The far edge is brought in first and 0 is applied last, so a window larger than the screen shows
// its top left corner. On a screen 1000 wide, a window 300 wide at left 900 goes to 700, and one
// at -50 goes to 0. The size stays as it is.
Rect kept_on_screen(const Rect& window, Point screen)
{
    const int32_t left = std::max<int32_t>(0, std::min<int32_t>(window.left, screen.x - window.width()));
    const int32_t top = std::max<int32_t>(0, std::min<int32_t>(window.top, screen.y - window.height()));
    return window.moved(left - window.left, top - window.top);
}

// The top stops at `floor`, but a window that started above it may stay there and does not jump
// down at the first move. With a floor of 60, a start at 100 moved by -70 stops at 60, and a start
// at 40 moved by -10 stays at 40.
Rect dragged_by_caption(const Rect& start, int32_t dx, int32_t dy, int32_t floor)
{
    const int32_t top = std::max(start.top + dy, std::min(floor, start.top));
    return start.moved(dx, top - start.top);
}

// Held through a pointer in classes_, so that the `cls` of a window stays good while more classes
// are registered.
struct WindowManager::WindowClass {
    WindowClassInfo info;
};

// The whole state of one window, owned by windows_. A window has a parent or may have an owner,
// not both: create_window gives an owner to top-level windows only.
struct WindowManager::Window {
    WindowId id = 0;
    const WindowClass* cls = nullptr;
    std::string title;
    uint32_t style = 0;
    WindowId parent = 0;
    WindowId owner = 0;
    int32_t child_id = 0;
    intptr_t user_data = 0;
    Rect rect;  // outer, parent's client coordinates
    // Where its owner or the user last put it: a smaller screen moves the window to keep it on
    // the screen, not this place, which it goes back to as far as a larger screen lets it.
    Rect placed;
    Rect restore_rect;  // before maximising
    bool maximized = false;
    // This and `enabled` are the window's own flags; is_shown and is_enabled also ask the windows
    // around it.
    bool visible = false;
    bool enabled = true;
    bool accepts_drops = false;
    bool topmost = false;
    bool modal = false;  // runs modally (begin_modal)
    // Set by destroy_window. From then on find hides the record, though it stays in windows_ and
    // in its sibling list until forget takes it out.
    bool dying = false;
    WindowId last_focus = 0;  // a top-level window: the window inside it that last had the keyboard
    FrameStrip* strip = nullptr;  // not owned
    std::vector<WindowId> children;  // front first
    // The part of the client area waiting for a Paint, as one rectangle around all that was
    // invalidated; empty when nothing waits.
    Rect update;
    bool erase = false;
    // The client area's pixels, row after row without padding. resize_store changes it together
    // with its two sizes, which the index arithmetic in compose_window relies on.
    std::vector<uint32_t> store;
    int32_t store_width = 0;
    int32_t store_height = 0;
};

WindowManager::WindowManager(std::unique_ptr<Backend> backend) : backend_(std::move(backend))
{
    // Set before the backend is attached, so that current() already answers if attaching calls
    // back into the program.
    g_current = this;
    // No press is noted yet, so a release that comes first keeps its own character in note_key.
    pressed_characters_.fill(kNotPressed);
    backend_->attach(this);
    screen_size_ = backend_->screen_size();
}

// Each round shortens the list, as forget takes the destroyed window out of it. g_current is
// cleared only afterwards, so that procedures answering Destroy still find a manager through
// current().
WindowManager::~WindowManager()
{
    while (!top_levels_.empty()) destroy_window(top_levels_.back());
    if (g_current == this) g_current = nullptr;
}

WindowManager* WindowManager::current()
{
    return g_current;
}

// ---------------------------------------------------------------- classes and windows

bool WindowManager::register_class(const WindowClassInfo& info)
{
    // A second class of the same name is refused: replacing the entry would free the record that
    // existing windows point to.
    if (info.name.empty() || !info.procedure || classes_.count(info.name)) return false;
    classes_[info.name] = std::make_unique<WindowClass>(WindowClass{info});
    return true;
}

// Null for an unknown id and also for a window being destroyed. Code that must still reach a dying
// window, as destroy_window and forget do, goes to windows_ directly.
WindowManager::Window* WindowManager::find(WindowId window)
{
    auto it = windows_.find(window);
    return it == windows_.end() || it->second->dying ? nullptr : it->second.get();
}

const WindowManager::Window* WindowManager::find(WindowId window) const
{
    auto it = windows_.find(window);
    return it == windows_.end() || it->second->dying ? nullptr : it->second.get();
}

bool WindowManager::exists(WindowId window) const
{
    return find(window) != nullptr;
}

// The list the window stands in, front first, by reference, so that changing it restacks the
// windows themselves. It may lie inside the parent's record, so it must not be kept across a call
// that can destroy windows.
std::vector<WindowId>& WindowManager::siblings(const Window& w)
{
    return w.parent ? windows_.at(w.parent)->children : top_levels_;
}

const std::vector<WindowId>& WindowManager::siblings(const Window& w) const
{
    return w.parent ? windows_.at(w.parent)->children : top_levels_;
}

// Returns 0 for an unknown class, for a child without a living parent, and when the procedure
// destroys the window while it is being made. The window gets Create, then Size with its client
// size, and only then is it shown.
WindowId WindowManager::create_window(const WindowOptions& options)
{
    auto cls = classes_.find(options.class_name);
    if (cls == classes_.end()) return 0;
    const bool child = (options.style & StyleChild) != 0;
    if (child && !find(options.parent)) return 0;

    auto w = std::make_unique<Window>();
    w->id = next_id_++;
    w->cls = cls->second.get();
    w->title = options.title;
    w->style = options.style;
    w->parent = child ? options.parent : 0;
    // An owner that does not exist is dropped and the window made without one, while a missing
    // parent has already refused the call.
    w->owner = child ? 0 : (find(options.owner) ? options.owner : 0);
    w->child_id = options.child_id;
    w->user_data = options.user_data;
    w->rect = options.rect;
    w->placed = options.rect;
    w->enabled = (options.style & StyleDisabled) == 0;
    w->topmost = !child && (options.style & StyleTopmost);
    const WindowId id = w->id;
    // Stays good after the move below: the pointer changes hands, the Window it points to stays
    // where it is.
    Window& record = *w;
    windows_[id] = std::move(w);
    std::vector<WindowId>& list = siblings(record);
    list.push_back(id);  // created at the bottom, raised below
    // Brings it in front of its own layer only, so that a new plain window still lands behind the
    // topmost ones.
    raise_in_siblings(id);
    if (options.style & StyleMaximized) {
        // Saved before the next lines replace the rectangle with the parent's size, or
        // restore_window would have nothing to go back to.
        record.restore_rect = record.rect;
        record.maximized = true;
        record.rect = parent_client_size(record);
    }
    // Done before Create is sent, so that pixels() has a buffer to give if the procedure draws at
    // once.
    resize_store(record);

    Message create = make(id, MessageKind::Create);
    send_message(id, create);
    if (!exists(id)) return 0;
    Message size = make(id, MessageKind::Size);
    size.x = client_rect(id).width();
    size.y = client_rect(id).height();
    send_message(id, size);
    if (!exists(id)) return 0;
    // Only the oldest top-level window gives its title to the display.
    if (id == main_window()) backend_->set_title(options.title);
    if (options.style & StyleVisible) show_window(id, true);
    return exists(id) ? id : 0;
}

// The order matters: modality ends and the screen is damaged while find still knows the window;
// then it is marked as dying, its owned windows go, it hears Destroy, its children go, and forget
// removes the record. A second call for the same window, from its own Destroy for instance, finds
// nothing and returns.
void WindowManager::destroy_window(WindowId window)
{
    Window* w = find(window);
    if (!w) return;
    if (w->modal) {
        end_modal(window);
        // Ending the modal run activates other windows, and their procedures may have destroyed
        // this one meanwhile.
        if (!(w = find(window))) return;
    }
    // Has to come before `dying` is set: damage_window does nothing for a window that find no
    // longer gives.
    damage_window(*w);
    if (w->visible) uncover(*w);
    w->dying = true;

    // Owned windows go first, as they would be left above nothing.
    std::vector<WindowId> owned;
    // Gathered first, since each destroy_window below changes top_levels_. One that has gone by
    // the time its turn comes is skipped there.
    for (WindowId t : top_levels_)
        if (windows_.at(t)->owner == window && !windows_.at(t)->dying) owned.push_back(t);
    for (WindowId o : owned) destroy_window(o);

    // The window hears of it before its children do.
    Message destroy = make(window, MessageKind::Destroy);
    // Called directly, because send_message would not find a dying window.
    if (w->cls->info.procedure) w->cls->info.procedure(window, destroy);
    while (true) {
        // Looked up afresh each round, as destroying one child changes the list and may take
        // others with it. Children already dying are passed over: destroy_window would return at
        // once for them and the loop would not end.
        Window& self = *windows_.at(window);
        auto alive = std::find_if(self.children.begin(), self.children.end(),
                                  [&](WindowId c) { return !windows_.at(c)->dying; });
        if (alive == self.children.end()) break;
        destroy_window(*alive);
    }
    if (FrameStrip* strip = windows_.at(window)->strip) strip->window_destroyed(window);
    // A window made later by another manager may have the same id.
    forget_menu_bar_notice(window);
    forget(window);
}

// Takes the window out of whatever still names it, timers, capture, focus, a drag, a modal run and
// the lists, then frees the record and finds the next active window if this one was active.
void WindowManager::forget(WindowId window)
{
    Window& w = *windows_.at(window);
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.window == window; }),
                  timers_.end());
    if (capture_ == window) capture_ = 0;
    if (focus_ == window) focus_ = 0;
    if (last_press_window_ == window) last_press_window_ = 0;
    if (frame_drag_.window == window) frame_drag_ = FrameDrag{};
    end_modal_runs_of(window);
    std::vector<WindowId>& list = siblings(w);
    list.erase(std::remove(list.begin(), list.end(), window), list.end());
    activations_.erase(std::remove(activations_.begin(), activations_.end(), window), activations_.end());
    const bool was_active = active_ == window;
    if (was_active) active_ = 0;
    // Copied now, since `w` refers to the record that the next line frees.
    const WindowId owner = w.owner;
    windows_.erase(window);
    if (was_active) {
        // An owned window (a pop-up) gives the activation back to its owner before any other, with
        // the keyboard where it last was there, not on the owner itself.
        const WindowId back = exists(owner) && is_shown(owner) ? top_level(owner) : 0;
        if (back) {
            // Moved to the end of activations_, which is where activate_other begins to look.
            activations_.erase(std::remove(activations_.begin(), activations_.end(), back), activations_.end());
            activations_.push_back(back);
        }
        // 0 leaves no window out of the search: the one that went is already gone from the lists.
        activate_other(0);
    }
}

WindowId WindowManager::parent(WindowId window) const
{
    const Window* w = find(window);
    return w ? w->parent : 0;
}

WindowId WindowManager::owner(WindowId window) const
{
    const Window* w = find(window);
    return w ? w->owner : 0;
}

// A top-level window gives itself. The answer is 0 for an unknown window, and also while a window
// further up is being destroyed.
WindowId WindowManager::top_level(WindowId window) const
{
    const Window* w = find(window);
    while (w && w->parent) w = find(w->parent);
    return w ? w->id : 0;
}

// A copy, front first and without dying windows, so that a caller may destroy or restack windows
// while walking it.
std::vector<WindowId> WindowManager::children(WindowId window) const
{
    const Window* w = find(window);
    std::vector<WindowId> out;
    if (w)
        for (WindowId c : w->children)
            if (exists(c)) out.push_back(c);
    return out;
}

std::vector<WindowId> WindowManager::top_level_windows() const
{
    std::vector<WindowId> out;
    for (WindowId t : top_levels_)
        if (exists(t)) out.push_back(t);
    return out;
}

// The next living window behind this one among its siblings, 0 after the last. A window that find
// gives stands in its sibling list, so the step past it does not start from the end.
WindowId WindowManager::next_window(WindowId window) const
{
    const Window* w = find(window);
    if (!w) return 0;
    const std::vector<WindowId>& list = siblings(*w);
    auto it = std::find(list.begin(), list.end(), window);
    for (++it; it != list.end(); ++it)
        if (exists(*it)) return *it;
    return 0;
}

// Ids are given out in rising order, so the smallest one is the oldest window. When that window
// goes, the next oldest becomes the main window.
WindowId WindowManager::main_window() const
{
    WindowId oldest = 0;
    for (WindowId t : top_levels_)
        if (exists(t) && (oldest == 0 || t < oldest)) oldest = t;
    return oldest;
}

std::string WindowManager::class_name(WindowId window) const
{
    const Window* w = find(window);
    return w ? w->cls->info.name : std::string();
}

uint32_t WindowManager::class_background(WindowId window) const
{
    const Window* w = find(window);
    return w ? w->cls->info.background : 0xFFFFFF;
}

Cursor WindowManager::class_cursor(WindowId window) const
{
    const Window* w = find(window);
    return w ? w->cls->info.cursor : Cursor::Arrow;
}

bool WindowManager::class_has_own_surface(WindowId window) const
{
    const Window* w = find(window);
    return w && (w->cls->info.style & ClassOwnSurface);
}

uint32_t WindowManager::style(WindowId window) const
{
    const Window* w = find(window);
    return w ? w->style : 0;
}

int32_t WindowManager::child_id(WindowId window) const
{
    const Window* w = find(window);
    return w ? w->child_id : 0;
}

intptr_t WindowManager::user_data(WindowId window) const
{
    const Window* w = find(window);
    return w ? w->user_data : 0;
}

void WindowManager::set_user_data(WindowId window, intptr_t data)
{
    if (Window* w = find(window)) w->user_data = data;
}

std::string WindowManager::title(WindowId window) const
{
    const Window* w = find(window);
    return w ? w->title : std::string();
}

void WindowManager::set_title(WindowId window, const std::string& title)
{
    if (Window* w = find(window)) {
        w->title = title;
        damage_window(*w);
        if (window == main_window()) backend_->set_title(title);
    }
}

// ---------------------------------------------------------------- geometry

WindowManager::Insets WindowManager::insets(const Window& w)
{
    // A sizing window with a caption gets borders of 3 and a top of 23, plus the strip's height if
    // it has one. `left` is the plain border alone, which is why frame_part and title_fits compare
    // the top with it.
    const uint32_t style = w.style;
    Insets in;
    int32_t border = 0;
    if (style & (StyleCaption | StyleBorder | StyleToolCaption)) border = 1;
    if (style & StyleSizing) border = 3;
    in.left = in.right = in.bottom = in.top = border;
    // The tool caption wins when a style asks for both.
    if (style & StyleToolCaption)
        in.top += kToolCaptionHeight;
    else if (style & StyleCaption)
        in.top += kCaptionHeight;
    if (w.strip) in.top += w.strip->height();
    return in;
}

Rect WindowManager::client_rect_in_parent(const Window& w) const
{
    const Insets in = insets(w);
    Rect r{w.rect.left + in.left, w.rect.top + in.top, w.rect.right - in.right, w.rect.bottom - in.bottom};
    // A window smaller than its own frame gets an empty client area. A negative size would turn
    // into a huge count when resize_store makes the pixels.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// Adds up the client origins of all the parents. Nothing is cut off here, so the result may reach
// outside the parent; damage_window and compose_window do the cutting.
Rect WindowManager::screen_client_rect(const Window& w) const
{
    Rect r = client_rect_in_parent(w);
    if (w.parent) {
        const Rect p = screen_client_rect(*windows_.at(w.parent));
        r = r.moved(p.left, p.top);
    }
    return r;
}

// The rectangle a maximised window fills: its parent's client area, or the screen for a top-level
// window. Its own frame lies inside it.
Rect WindowManager::parent_client_size(const Window& w) const
{
    if (w.parent) {
        const Rect p = client_rect_in_parent(*windows_.at(w.parent));
        return {0, 0, p.width(), p.height()};
    }
    return {0, 0, screen_size_.x, screen_size_.y};
}

Rect WindowManager::window_rect(WindowId window) const
{
    const Window* w = find(window);
    return w ? w->rect : Rect{};
}

Rect WindowManager::client_rect(WindowId window) const
{
    const Window* w = find(window);
    if (!w) return {};
    const Rect r = client_rect_in_parent(*w);
    return {0, 0, r.width(), r.height()};
}

// An unknown window leaves the point as it is.
Point WindowManager::client_to_screen(WindowId window, Point p) const
{
    const Window* w = find(window);
    if (!w) return p;
    const Rect r = screen_client_rect(*w);
    return {p.x + r.left, p.y + r.top};
}

Point WindowManager::screen_to_client(WindowId window, Point p) const
{
    const Window* w = find(window);
    if (!w) return p;
    const Rect r = screen_client_rect(*w);
    return {p.x - r.left, p.y - r.top};
}

// window_rect is relative to the parent's client area; this one is in screen coordinates.
Rect WindowManager::screen_window_rect(WindowId window) const
{
    const Window* w = find(window);
    if (!w) return {};
    if (!w->parent) return w->rect;
    const Rect p = screen_client_rect(*windows_.at(w->parent));
    return w->rect.moved(p.left, p.top);
}

// Gives the part of the frame under a screen point, FrameNone for the client area and for points
// outside. The sizing edges are tried first, then the strip, then the close box; what is left is
// the caption.
uint32_t WindowManager::frame_part(WindowId window, Point p) const
{
    const Window* w = find(window);
    if (!w) return FrameNone;
    const Rect outer = screen_window_rect(window);
    const Rect inner = screen_client_rect(*w);
    if (!outer.contains(p) || inner.contains(p)) return FrameNone;
    const Insets in = insets(*w);
    // A maximised window has no edges to pull, so its border falls through to the plain one below.
    if ((w->style & StyleSizing) && !w->maximized) {
        uint32_t edges = FrameNone;
        const bool near_left = p.x < outer.left + in.left, near_right = p.x >= outer.right - in.right;
        // The top edge is measured with `in.left`, since `in.top` also holds the title bar and the
        // strip.
        const bool near_top = p.y < outer.top + in.left, near_bottom = p.y >= outer.bottom - in.bottom;
        if (near_left || near_right) {
            edges |= near_left ? FrameLeft : FrameRight;
            // A press on the left border 5 pixels below the top gives FrameLeft and FrameTop
            // together; 8 pixels below, it gives FrameLeft alone.
            if (p.y < outer.top + kCornerReach) edges |= FrameTop;
            if (p.y >= outer.bottom - kCornerReach) edges |= FrameBottom;
        }
        if (near_top || near_bottom) {
            edges |= near_top ? FrameTop : FrameBottom;
            if (p.x < outer.left + kCornerReach) edges |= FrameLeft;
            if (p.x >= outer.right - kCornerReach) edges |= FrameRight;
        }
        if (edges) return edges;
    }
    if (p.y >= inner.top || p.y < outer.top + in.left) return FrameNone;  // a plain border
    if (w->strip && p.y >= inner.top - w->strip->height()) return FrameStripPart;
    // With the normal caption this is 20 - 4 = 16, so the last 18 pixels of the title bar count as
    // the close box at any height in it, slightly more than the square compose_window draws.
    const int32_t box = in.top - in.left - 4 - (w->strip ? w->strip->height() : 0);
    if ((w->style & StyleCloseBox) && p.x >= outer.right - in.right - box - 2) return FrameCloseBox;
    return FrameCaption;
}

// Works from the rectangle and the pointer position kept at the press, not from the last step:
// when the pointer has gone past a limit and comes back, the edge meets it again where it left it.
void WindowManager::drag_frame(const Input& input)
{
    if (input.kind == Input::Button && !input.down && input.button == ButtonLeft) {
        frame_drag_ = FrameDrag{};
        return;
    }
    if (input.kind != Input::Move) return;
    const Window* w = find(frame_drag_.window);
    if (!w) return;
    const int32_t dx = input.pos.x - frame_drag_.start.x, dy = input.pos.y - frame_drag_.start.y;
    Rect r = frame_drag_.start_rect;
    const uint32_t part = frame_drag_.part;
    if (part == FrameCaption) {
        // Another window than the frame stops under the frame's menu bar.
        const Window* frame = find(main_window());
        // In all other cases the floor is the lowest integer, and dragged_by_caption holds nothing
        // back.
        const int32_t floor = frame && frame != w && !w->parent && frame->strip ? screen_client_rect(*frame).top
                                                                                : std::numeric_limits<int32_t>::min();
        r = dragged_by_caption(r, dx, dy, floor);
    } else {
        const Insets in = insets(*w);
        const int32_t min_w = in.left + in.right + kMinimumClient, min_h = in.top + in.bottom + kMinimumClient;
        // Each moving edge stops against the one opposite, so a window pulled too small stays in
        // place instead of being pushed along. With borders of 3 the least width is 16: a window
        // from 100 to 200 pulled by its left edge stops at 184.
        if (part & FrameLeft) r.left = std::min(r.left + dx, r.right - min_w);
        if (part & FrameRight) r.right = std::max(r.right + dx, r.left + min_w);
        if (part & FrameTop) r.top = std::min(r.top + dy, r.bottom - min_h);
        if (part & FrameBottom) r.bottom = std::max(r.bottom + dy, r.top + min_h);
    }
    // A move that changes nothing, such as one past a limit, causes no repainting and no messages.
    if (r != w->rect) set_window_rect(frame_drag_.window, r);
}

// Makes `rect` the window's own place and ends its maximised state; callers that want to keep
// either put it back afterwards, as push_window and refit_maximized do. Move is sent only when the
// client origin changed, and Size, after it, only when the client size did.
void WindowManager::set_window_rect(WindowId window, const Rect& rect)
{
    Window* w = find(window);
    if (!w) return;
    const Rect old_client = client_rect(window);
    const Rect old_in_parent = client_rect_in_parent(*w);
    // Damaged here and again after the change, so that both the old place and the new one are
    // composed again.
    damage_window(*w);
    if (w->visible) uncover(*w);
    w->rect = rect;
    w->placed = rect;
    w->maximized = false;
    // The store has its new size before any message goes out, so that a procedure answering Size
    // can draw at once.
    resize_store(*w);
    damage_window(*w);
    const Rect in_parent = client_rect_in_parent(*w);
    if (in_parent.left != old_in_parent.left || in_parent.top != old_in_parent.top) {
        Message move = make(window, MessageKind::Move);
        move.x = in_parent.left;
        move.y = in_parent.top;
        send_message(window, move);
    }
    // Read after Move was sent, whose procedure may have resized the window again or destroyed it.
    const Rect client = client_rect(window);
    if (exists(window) && client != old_client) {
        invalidate(window, nullptr, true);
        Message size = make(window, MessageKind::Size);
        size.x = client.width();
        size.y = client.height();
        send_message(window, size);
        // Maximised children fill this client area, so they follow its size.
        refit_maximized(window);
    }
}

// Moves the window but leaves the place it belongs to. set_window_rect overwrites `placed`, so the
// old value is written back, after a new look-up because the messages may have destroyed the
// window.
void WindowManager::push_window(WindowId window, const Rect& rect)
{
    const Window* w = find(window);
    if (!w) return;
    const Rect placed = w->placed;
    set_window_rect(window, rect);
    if (Window* moved = find(window)) moved->placed = placed;
}

Rect WindowManager::placed_rect(WindowId window) const
{
    const Window* w = find(window);
    return w ? w->placed : Rect{};
}

// With `parent` 0 the top-level windows are meant. set_window_rect comes back here for the
// children of a window that changed size, so maximised windows inside one another all follow.
void WindowManager::refit_maximized(WindowId parent)
{
    const std::vector<WindowId> list = parent ? children(parent) : top_level_windows();
    for (WindowId c : list) {
        Window* w = find(c);
        if (!w || !w->maximized) continue;
        const Rect target = parent_client_size(*w);
        if (w->rect != target) {
            set_window_rect(c, target);
            // set_window_rect has cleared the flag. The rectangle to restore was not touched, so
            // the window can still go back to its old place.
            if (Window* again = find(c)) again->maximized = true;
        }
    }
}

void WindowManager::screen_resized()
{
    // Read first: the refit, kept_on_screen and damage_screen below all work from it.
    screen_size_ = backend_->screen_size();
    refit_maximized(0);
    // A floating window the smaller screen left partly off it would be out of reach of the mouse;
    // one a smaller screen moved goes back towards its place when the screen grows again, where
    // two it had pushed against its edge no longer cover each other.
    for (WindowId id : top_level_windows()) {
        const Window* w = find(id);
        if (!w || w->maximized || !w->visible) continue;
        // Starts from the place the window belongs to, not from where it stands. A window 300 wide
        // placed at left 900 moves to 500 on a screen 800 wide, and returns to 900 on one 1280
        // wide.
        const Rect kept = kept_on_screen(w->placed, screen_size_);
        if (kept != w->rect) push_window(id, kept);
    }
    damage_screen({0, 0, screen_size_.x, screen_size_.y});
}

// Keeps the pixels common to both sizes at the top left and fills the rest with the class
// background, which is what a grown window shows there until it paints.
void WindowManager::resize_store(Window& w)
{
    const Rect c = client_rect_in_parent(w);
    if (c.width() == w.store_width && c.height() == w.store_height) return;
    std::vector<uint32_t> store(static_cast<size_t>(c.width()) * c.height(), opaque(w.cls->info.background));
    const int32_t keep_w = std::min(c.width(), w.store_width);
    const int32_t keep_h = std::min(c.height(), w.store_height);
    for (int32_t y = 0; y < keep_h; ++y)
        std::copy_n(w.store.begin() + static_cast<size_t>(y) * w.store_width, keep_w,
                    store.begin() + static_cast<size_t>(y) * c.width());
    w.store.swap(store);
    w.store_width = c.width();
    w.store_height = c.height();
    // The area to paint has to stay inside the store, or begin_paint would hand out a rectangle
    // with no pixels behind it.
    w.update = w.update.intersected({0, 0, c.width(), c.height()});
}

// `list` is walked front first, so the first visible window that holds the point wins, disabled or
// not. `origin` is the screen position its rectangles are relative to. `client` is written only
// when a window is found.
WindowId WindowManager::hit_test(const std::vector<WindowId>& list, Point p, Point origin, bool* client) const
{
    for (WindowId id : list) {
        const Window* w = find(id);
        if (!w || !w->visible) continue;
        const Rect outer = w->rect.moved(origin.x, origin.y);
        if (!outer.contains(p)) continue;
        const Rect inner = client_rect_in_parent(*w).moved(origin.x, origin.y);
        if (!inner.contains(p)) {
            *client = false;
            return id;
        }
        // Children are asked only for points in the client area, so the part of a child that
        // reaches outside it cannot be hit, just as it is not drawn.
        const WindowId deeper = hit_test(w->children, p, {inner.left, inner.top}, client);
        if (deeper) return deeper;
        *client = true;
        return id;
    }
    return 0;
}

WindowId WindowManager::window_at(Point screen_point) const
{
    bool client = false;
    return hit_test(top_levels_, screen_point, {0, 0}, &client);
}

WindowId WindowManager::drop_target(Point screen_point) const
{
    // From here the search climbs to the nearest window around that accepts files, so a child that
    // does not leaves the drop to its parent; 0 when none does.
    WindowId w = window_at(screen_point);
    while (w && !find(w)->accepts_drops) w = parent(w);
    return w;
}

// ---------------------------------------------------------------- state

void WindowManager::show_window(WindowId window, bool show)
{
    // Showing activates a modal window, or a top-level one while none is active. Hiding passes on
    // what the window held, in this order: its modal run, the capture, the activation and the
    // keyboard.
    Window* w = find(window);
    if (!w || w->visible == show) return;
    if (!show) damage_window(*w);  // while it is still shown: what it covered comes back
    w->visible = show;
    if (show) damage_window(*w);
    if (show) {
        invalidate(window, nullptr, true);
        if (w->modal) {
            activate_window(window);
            // activate_window returns early for a window that is already active, without moving
            // the keyboard, so this is checked separately.
            if (exists(window) && top_level(focus_) != window) set_focus(window);
        } else if (!w->parent && !active_ && is_enabled(window)) {
            activate_window(window);  // the first one
        }
        return;
    }
    if (w->modal) end_modal(window);
    uncover(*w);
    // is_shown also catches a window inside the hidden one, whose own `visible` flag is still set.
    if (capture_ && (capture_ == window || !is_shown(capture_))) release_capture();
    if (active_ && !is_shown(active_)) activate_other(active_);
    // Needed when a child is hidden and its top-level window stays active: the keyboard then goes
    // to that window.
    if (focus_ && !is_shown(focus_)) set_focus(active_);
}

bool WindowManager::is_visible(WindowId window) const
{
    const Window* w = find(window);
    return w && w->visible;
}

// True only when the window and all those around it are visible. A parent being destroyed counts
// as hidden, since find does not give it.
bool WindowManager::is_shown(WindowId window) const
{
    const Window* w = find(window);
    while (w && w->visible) {
        if (!w->parent) return true;
        w = find(w->parent);
    }
    return false;
}

void WindowManager::enable_window(WindowId window, bool enable)
{
    Window* w = find(window);
    if (!w || w->enabled == enable) return;
    w->enabled = enable;
    // Its look follows: it and its children draw themselves again.
    std::vector<WindowId> redraw{window};
    // The list grows while it is walked, until the whole tree below the window has been reached.
    // It goes by index because push_back may move the elements.
    for (size_t i = 0; i < redraw.size(); ++i) {
        invalidate(redraw[i], nullptr, true);
        for (WindowId c : children(redraw[i])) redraw.push_back(c);
    }
    damage_window(*w);
    // is_enabled looks at the parents too, so a keyboard or capture held deep inside the disabled
    // window is also taken away. Enabling the window again does not give them back.
    if (!enable && focus_ && !is_enabled(focus_)) set_focus(0);
    if (!enable && capture_ && !is_enabled(capture_)) release_capture();
}

bool WindowManager::is_enabled(WindowId window) const
{
    const Window* w = find(window);
    while (w && w->enabled) {
        if (!w->parent) return true;
        w = find(w->parent);
    }
    return false;
}

void WindowManager::raise_in_siblings(WindowId window)
{
    Window& w = *windows_.at(window);
    // Comes first, since the search below stops at the first window that is not in a higher layer,
    // which is the right place only in a list already in layer order.
    if (!w.parent) restack_layers();
    std::vector<WindowId>& list = siblings(w);
    list.erase(std::remove(list.begin(), list.end(), window), list.end());
    // The windows of a higher layer stay in front.
    auto at = list.begin();
    if (!w.parent) {
        const int32_t mine = layer(w);
        while (at != list.end() && layer(*windows_.at(*at)) > mine) ++at;
    }
    // A child goes to the very front, as layers exist only among top-level windows.
    list.insert(at, window);
}

void WindowManager::restack_layers()
{
    // A window changes layer with its own modality or level, or its owner's: a dialog that stops
    // running modally goes back under the panels, however long it stays on the screen.
    std::vector<WindowId> ordered = in_layer_order(top_levels_, [&](WindowId t) { return layer(*windows_.at(t)); });
    if (ordered == top_levels_) return;
    // Only windows whose place in the order changed are composed again.
    for (size_t i = 0; i < ordered.size(); ++i)
        if (ordered[i] != top_levels_[i]) damage_window(*windows_.at(ordered[i]));
    top_levels_ = std::move(ordered);
}

// The highest layer of the window and its chain of owners, so that a plain window owned by a modal
// one stands in the modal layer with it. windows_ is asked directly, so an owner being destroyed
// still counts.
int32_t WindowManager::layer(const Window& w) const
{
    int32_t highest = kLayerNormal;
    const Window* x = &w;
    for (int32_t depth = 0; x && depth < kOwnerChainLimit; ++depth) {
        highest = std::max(highest, own_layer(x->style, x->modal, x->topmost));
        auto it = x->owner ? windows_.find(x->owner) : windows_.end();
        x = it == windows_.end() ? nullptr : it->second.get();
    }
    return highest;
}

// True for a direct owner or one further up the chain. `owner` must not be 0: a window without an
// owner holds 0 there and would match.
bool WindowManager::owned_by(WindowId window, WindowId owner) const
{
    const Window* x = find(window);
    for (int32_t depth = 0; x && depth < kOwnerChainLimit; ++depth) {
        if (x->owner == owner) return true;
        x = find(x->owner);
    }
    return false;
}

// ---------------------------------------------------------------- modality

void WindowManager::begin_modal(WindowId window)
{
    Window* w = find(window);
    if (!w || w->parent || w->modal) return;
    // The menus open close first, so that the keyboard taken back is where it was before them.
    cancel_modes(window);
    // CancelMode has run a procedure, which may have destroyed the window.
    if (!(w = find(window))) return;
    // The keyboard and the activation are noted before they move, for restore_after_modal. The
    // flag is then set before bring_to_top, which reads it through layer.
    modal_runs_.push_back({window, focus_, active_});
    w->modal = true;
    bring_to_top(window);
    if (!is_shown(window)) return;  // showing it activates it
    activate_window(window);
    // The window may have been active already, in which case activate_window leaves the keyboard
    // where it was.
    if (exists(window) && top_level(focus_) != window) set_focus(window);
}

// Sends CancelMode to the window whose menus are open, which default_window_proc answers by
// closing them. Menus of the window `modal` itself stay open; with 0 no window is excepted.
void WindowManager::cancel_modes(WindowId modal)
{
    const WindowId owner = menu_owner();
    if (!exists(owner) || (modal && top_level(owner) == modal)) return;
    Message cancel = make(owner, MessageKind::CancelMode);
    send_message(owner, cancel);
}

void WindowManager::end_modal(WindowId window)
{
    if (Window* w = find(window)) w->modal = false;
    end_modal_runs_of(window);
    // Without its flag the window no longer belongs to the modal layer, so the order is made
    // again. This also happens when no run was found.
    restack_layers();
}

void WindowManager::end_modal_runs_of(WindowId window)
{
    auto it =
        std::find_if(modal_runs_.begin(), modal_runs_.end(), [&](const ModalRun& r) { return r.window == window; });
    if (it == modal_runs_.end()) return;
    // Copied out, since the entry is erased next and restoring sends messages that may change
    // modal_runs_.
    const ModalRun run = *it;
    // Runs need not end in the order they began. Only the innermost gives the keyboard back; if
    // another run began later, its window keeps it.
    const bool innermost = it + 1 == modal_runs_.end();
    modal_runs_.erase(it);
    // windows_ is asked directly because forget calls this for a dying window, which find would
    // hide.
    if (Window* w = windows_.count(window) ? windows_.at(window).get() : nullptr) w->modal = false;
    if (innermost) restore_after_modal(run);
}

// Tries the window that had the keyboard, then the one that was active. Only when the activation
// still lies with the ended window, or with none that exists, does it search on. `usable` also
// refuses windows that an outer modal run still holds off.
void WindowManager::restore_after_modal(const ModalRun& run)
{
    const auto usable = [&](WindowId w) {
        return w && w != run.window && exists(w) && is_shown(w) && is_enabled(w) && !blocked_by_modal(w);
    };
    if (usable(run.focus_before)) {
        activate_window(run.focus_before);
        // Asked again, because the activation sent messages that may have hidden, disabled or
        // destroyed the window.
        if (usable(run.focus_before)) set_focus(run.focus_before);
    } else if (usable(run.active_before)) {
        activate_window(run.active_before);
    } else if (active_ == run.window || !exists(active_)) {
        activate_other(run.window);
    }
}

bool WindowManager::is_modal(WindowId window) const
{
    const Window* w = find(window);
    return w && w->modal;
}

// The innermost run whose window still exists, 0 when there is none.
WindowId WindowManager::modal_window() const
{
    for (auto it = modal_runs_.rbegin(); it != modal_runs_.rend(); ++it)
        if (exists(it->window)) return it->window;
    return 0;
}

// The modal window, the windows inside it and those it owns, directly or through others, stay open
// to input; the other top-level windows and what they hold are blocked. An unknown window is not.
bool WindowManager::blocked_by_modal(WindowId window) const
{
    const WindowId modal = modal_window();
    if (!modal) return false;
    const WindowId top = top_level(window);
    return top && top != modal && !owned_by(top, modal);
}

void WindowManager::bring_to_top(WindowId window)
{
    Window* w = find(window);
    if (!w) return;
    raise_in_siblings(window);
    damage_window(*w);
    if (w->parent) return;
    // Owned windows stay above their owner, in the order they had.
    std::vector<WindowId> owned;
    for (WindowId t : top_levels_)
        if (exists(t) && windows_.at(t)->owner == window) owned.push_back(t);
    // Raised from the back, each in front of the one before, so they end in their old order: with
    // A in front of B, B is raised first and then A.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) bring_to_top(*it);
}

void WindowManager::set_topmost(WindowId window, bool topmost)
{
    Window* w = find(window);
    if (!w || w->parent) return;
    w->topmost = topmost;
    // This also moves a window down: raise_in_siblings sorts by the new layer first, so one that
    // is no longer topmost comes to the front of its lower layer.
    bring_to_top(window);
}

bool WindowManager::is_topmost(WindowId window) const
{
    const Window* w = find(window);
    return w && w->topmost;
}

void WindowManager::maximize_window(WindowId window)
{
    Window* w = find(window);
    if (!w || w->maximized) return;
    const Rect before = w->rect;
    set_window_rect(window, parent_client_size(*w));
    if ((w = find(window))) {
        // Written only now, since set_window_rect clears `maximized`, and on a new look-up, since
        // its messages may have destroyed the window.
        w->restore_rect = before;
        w->maximized = true;
    }
}

void WindowManager::restore_window(WindowId window)
{
    Window* w = find(window);
    if (!w || !w->maximized) return;
    // Also clears `maximized` and makes the restored rectangle the window's place.
    set_window_rect(window, w->restore_rect);
}

bool WindowManager::is_maximized(WindowId window) const
{
    const Window* w = find(window);
    return w && w->maximized;
}

// Takes any window and activates the top-level one around it. The old one hears Activate with flag
// 0, the new one with flag 1, and then the new one gets the keyboard unless a window inside it
// already has it.
void WindowManager::activate_window(WindowId window)
{
    const WindowId top = top_level(window);
    if (!top || blocked_by_modal(top)) return;  // the modal window keeps the activation
    // Done even when the window is active already, so that a press on it still brings it forward.
    bring_to_top(top);
    if (top == active_) return;
    const WindowId old = active_;
    // Changed before any message is sent, so that the procedures see the new state and the checks
    // below notice if one of them activates something else.
    active_ = top;
    activations_.erase(std::remove(activations_.begin(), activations_.end(), top), activations_.end());
    activations_.push_back(top);
    if (Window* o = find(old)) {
        damage_window(*o);
        Message leave = make(old, MessageKind::Activate);
        leave.flag = 0;
        send_message(old, leave);
    }
    // The window just left may have activated another or destroyed this one; the later activation
    // then stands.
    if (active_ != top || !exists(top)) return;
    Message enter = make(top, MessageKind::Activate);
    enter.flag = 1;
    send_message(top, enter);
    if (active_ == top && exists(top) && top_level(focus_) != top) set_focus(top);
}

// The window inside `top` that last had the keyboard, if it is still there, shown and enabled;
// otherwise `top` itself.
WindowId WindowManager::keyboard_of(WindowId top) const
{
    const Window* t = find(top);
    const WindowId keyboard = t ? t->last_focus : 0;
    const bool usable = exists(keyboard) && top_level(keyboard) == top && is_shown(keyboard) && is_enabled(keyboard);
    return usable ? keyboard : top;
}

void WindowManager::activate_other(WindowId leaving)
{
    // The window that was active before, with the keyboard where it was in it; else the front one.
    for (auto it = activations_.rbegin(); it != activations_.rend(); ++it) {
        const WindowId t = *it;
        // Disabled and blocked windows are passed over but stay in the list, so they can be found
        // another time.
        if (t == leaving || !exists(t) || !is_shown(t) || !is_enabled(t) || blocked_by_modal(t)) continue;
        const WindowId keyboard = keyboard_of(t);  // read before activating changes it
        activate_window(t);
        // The keyboard is moved only when it lies on the top-level window itself or outside it. If
        // the procedure put it on a window inside while being activated, that choice stands.
        if (active_ == t && exists(keyboard) && (focus_ == t || top_level(focus_) != t)) set_focus(keyboard);
        return;
    }
    // Reached when no window in the history can take over, for example when the one left has not
    // been active yet.
    for (WindowId t : top_levels_)
        if (t != leaving && is_shown(t) && is_enabled(t)) {
            activate_window(t);
            return;
        }
    active_ = 0;
    set_focus(0);
}

// Window 0 takes the keyboard from whoever has it. KillFocus carries the new window in param1 and
// SetFocus the old one, and either may be 0.
void WindowManager::set_focus(WindowId window)
{
    if (window && (!exists(window) || blocked_by_modal(window))) return;  // the modal window keeps the keys
    if (window == focus_) return;
    const WindowId old = focus_;
    focus_ = window;
    // Noted in the top-level window, where keyboard_of finds it when that window is activated
    // again.
    if (Window* top = find(top_level(window))) top->last_focus = window;
    if (exists(old)) {
        Message kill = make(old, MessageKind::KillFocus);
        kill.param1 = window;
        send_message(old, kill);
    }
    if (!window || focus_ != window || !exists(window)) return;
    // focus_ already lies inside the new top-level window, so activate_window does not move it to
    // that window itself.
    if (top_level(window) != active_) activate_window(window);
    // A procedure called above may have moved the keyboard on; SetFocus must then not reach a
    // window that no longer has it.
    if (focus_ != window) return;
    Message set = make(window, MessageKind::SetFocus);
    set.param1 = old;
    send_message(window, set);
}

void WindowManager::set_capture(WindowId window)
{
    if (!exists(window) || window == capture_) return;
    const WindowId old = capture_;
    // Changed before the old window hears CaptureLost, so that its procedure already finds the new
    // holder.
    capture_ = window;
    if (exists(old)) {
        Message lost = make(old, MessageKind::CaptureLost);
        send_message(old, lost);
    }
}

void WindowManager::release_capture()
{
    const WindowId old = capture_;
    // Cleared before the message is sent: a procedure that calls release_capture again in answer
    // to CaptureLost then finds nothing to release, and the calls do not go round.
    capture_ = 0;
    if (exists(old)) {
        Message lost = make(old, MessageKind::CaptureLost);
        send_message(old, lost);
    }
}

void WindowManager::accept_file_drops(WindowId window, bool accept)
{
    if (Window* w = find(window)) w->accepts_drops = accept;
}

void WindowManager::set_frame_strip(WindowId window, FrameStrip* strip)
{
    Window* w = find(window);
    if (!w || w->strip == strip) return;
    const Rect old_client = client_rect_in_parent(*w);
    damage_window(*w);
    // Only the pointer is kept. The strip has to live until the window is destroyed or another
    // strip, or null, is set here.
    w->strip = strip;
    resize_store(*w);
    damage_window(*w);
    // The client area moves and changes size under the strip; the window is told as for a resize.
    const Rect client = client_rect_in_parent(*w);
    if (client.top != old_client.top) {
        Message move = make(window, MessageKind::Move);
        move.x = client.left;
        move.y = client.top;
        send_message(window, move);
    }
    if (exists(window) && client.height() != old_client.height()) {
        invalidate(window, nullptr, true);
        Message size = make(window, MessageKind::Size);
        size.x = client.width();
        size.y = client.height();
        send_message(window, size);
        refit_maximized(window);
    }
}

FrameStrip* WindowManager::frame_strip(WindowId window) const
{
    const Window* w = find(window);
    return w ? w->strip : nullptr;
}

void WindowManager::redraw_frame(WindowId window)
{
    if (const Window* w = find(window)) damage_window(*w);
}

WindowId WindowManager::front_document(WindowId area) const
{
    // children() gives the front window first, so the first visible document is the front one.
    for (WindowId c : children(area))
        if ((style(c) & StyleDocument) && is_visible(c)) return c;
    return 0;
}

void WindowManager::activate_document(WindowId document)
{
    Window* w = find(document);
    if (!w || !(w->style & StyleDocument)) return;
    const WindowId front = front_document(w->parent);
    // The maximised state goes over from the front document to the chosen one; without this the
    // chosen one would come up at its normal size over a maximised one.
    if (front && front != document && is_maximized(front) && !is_maximized(document)) {
        restore_window(front);
        maximize_window(document);
    }
    bring_to_top(document);
}

bool WindowManager::translate_document_keys(WindowId area, const Message& message)
{
    if (message.kind != MessageKind::KeyDown || !(message.modifiers & ModControl)) return false;
    const WindowId front = front_document(area);
    if (!front) return false;
    if (message.key == function_key(4)) {
        Message close = make(front, MessageKind::Close);
        post_message(close);
        return true;
    }
    if (message.key == function_key(6)) {
        // The front one goes to the back, so repeated presses cycle through them all.
        std::vector<WindowId> documents;
        for (WindowId c : children(area))
            if ((style(c) & StyleDocument) && is_visible(c)) documents.push_back(c);
        // The key counts as answered even when there is nothing to change to.
        if (documents.size() < 2) return true;
        // documents[0] is the front one. With A, B and C from front to back, B is raised and A
        // then goes to the end, which gives B, C, A, and the next press brings C.
        activate_document(documents[1]);
        std::vector<WindowId>& list = windows_.at(area)->children;
        list.erase(std::remove(list.begin(), list.end(), front), list.end());
        list.push_back(front);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- painting

void WindowManager::invalidate(WindowId window, const Rect* area, bool erase)
{
    Window* w = find(window);
    if (!w) return;
    // `area` is in client coordinates, and null means the whole client area.
    const Rect whole{0, 0, w->store_width, w->store_height};
    const Rect r = area ? area->intersected(whole) : whole;
    if (r.empty()) return;
    w->update = w->update.united(r);
    // Once asked for, erasing stays asked for until begin_paint or validate clears it, even if
    // later calls do not want it.
    w->erase = w->erase || erase;
}

void WindowManager::validate(WindowId window)
{
    if (Window* w = find(window)) {
        w->update = Rect{};
        w->erase = false;
    }
}

Rect WindowManager::update_area(WindowId window) const
{
    const Window* w = find(window);
    return w ? w->update : Rect{};
}

// Paints at once instead of waiting until take has nothing more urgent. A hidden window keeps its
// area for later.
void WindowManager::update_window(WindowId window)
{
    Window* w = find(window);
    if (!w || w->update.empty() || !is_shown(window)) return;
    Message paint = make(window, MessageKind::Paint);
    dispatch_message(paint);
}

PaintContext WindowManager::begin_paint(WindowId window)
{
    PaintContext context;
    Window* w = find(window);
    if (!w) return context;
    context.area = w->update;
    const bool erase = w->erase;
    // Cleared before the procedure draws, so that what is invalidated meanwhile is kept and brings
    // another Paint.
    w->update = Rect{};
    w->erase = false;
    // Tells dispatch_message that the area was taken over, so that it does not validate the window
    // afterwards and lose newer requests.
    if (painting_ == window) painted_ = true;
    context.pixels = pixels(window);
    if (erase && !context.area.empty()) {
        Message message = make(window, MessageKind::EraseBackground);
        // The address of a local object: whoever answers EraseBackground may use it only during
        // this call.
        message.param1 = reinterpret_cast<intptr_t>(&context);
        context.erased = send_message(window, message) != 0;
    }
    return context;
}

void WindowManager::end_paint(WindowId window, const PaintContext& context)
{
    flush(window, context.area);
}

// Points straight into the window's store, 4 bytes a pixel. A change of the client size replaces
// that storage, so the buffer must not be kept across one.
PixelBuffer WindowManager::pixels(WindowId window)
{
    Window* w = find(window);
    if (!w || w->store.empty()) return {};
    return {w->store_width, w->store_height, w->store_width * 4, w->store.data()};
}

void WindowManager::flush(WindowId window, const Rect& area)
{
    Window* w = find(window);
    if (!w || !is_shown(window)) return;
    const Rect client = screen_client_rect(*w);
    // From client to screen coordinates, cut to the client area so that the frame is not marked.
    damage_screen(area.moved(client.left, client.top).intersected(client));
}

void WindowManager::uncover(const Window& w)
{
    // A child window's parent draws again what the child leaves uncovered.
    if (!w.parent) return;
    // The rectangle is already in the parent's client coordinates, as `area` has to be.
    const Rect area = w.rect;
    invalidate(w.parent, &area, true);
}

// Marks the window, frame included, to be composed again from its store; it does not ask the
// window to paint. A child is cut to its parent's client area, the only part that is on the
// screen.
void WindowManager::damage_window(const Window& w)
{
    if (!is_shown(w.id)) return;
    Rect outer = w.rect;
    if (w.parent) {
        const Rect p = screen_client_rect(*windows_.at(w.parent));
        outer = outer.moved(p.left, p.top).intersected(p);
    }
    damage_screen(outer);
}

void WindowManager::damage_screen(const Rect& screen_area)
{
    // Kept as one rectangle around all the damage, so two small changes in opposite corners cause
    // the whole screen to be presented.
    screen_damage_ = screen_damage_.united(screen_area.intersected({0, 0, screen_size_.x, screen_size_.y}));
}

void WindowManager::present_damage()
{
    if (screen_damage_.empty()) return;
    // Taken out before the backend is called, so that damage done while it presents is kept for
    // the next turn.
    const Rect area = screen_damage_;
    screen_damage_ = Rect{};
    backend_->present(area);
}

// Lays down the desktop, then the top-level windows from back to front, then inverts the outlines
// over them. It copies the stores and sends no Paint, so it shows what the windows drew last.
void WindowManager::compose(const PixelBuffer& screen, const Rect& area) const
{
    const Rect clip = area.intersected({0, 0, screen.width, screen.height});
    fill(screen, clip, kDesktopColour);
    for (auto it = top_levels_.rbegin(); it != top_levels_.rend(); ++it) {
        const Window* w = find(*it);
        if (w && w->visible) compose_window(*w, screen, clip, {0, 0});
    }
    for (const Rect& o : outlines_) {
        // Each edge pixel once, so that the corners invert like the rest.
        const auto invert = [&](int32_t x, int32_t y) {
            // Flips the colour and leaves the top byte alone. Each call starts from freshly filled
            // pixels, so an outline vanishes once it is off the list and its place is composed
            // again.
            if (clip.contains({x, y})) screen.row(y)[x] ^= 0xFFFFFFu;
        };
        for (int32_t x = o.left; x < o.right; ++x) {
            invert(x, o.top);
            // An outline one pixel high has a single row; inverted twice, it would disappear.
            if (o.bottom - 1 > o.top) invert(x, o.bottom - 1);
        }
        // Leaves out the first and last rows, which the loop above has already inverted with the
        // corners.
        for (int32_t y = o.top + 1; y < o.bottom - 1; ++y) {
            invert(o.left, y);
            if (o.right - 1 > o.left) invert(o.right - 1, y);
        }
    }
}

void WindowManager::set_screen_outlines(const std::vector<Rect>& outlines)
{
    // The old places are marked before the list is replaced, the new ones after it.
    for (const Rect& o : outlines_) damage_screen(o);
    outlines_ = outlines;
    for (const Rect& o : outlines_) damage_screen(o);
}

namespace {

// The letters of the titles: white, bold.
const std::shared_ptr<const Font>& caption_font()
{
    // Made at the first use and shared by all title bars. A null result would be kept as well:
    // draw_caption_text then draws nothing, and title_fits answers false for a title in a title
    // bar.
    static const std::shared_ptr<const Font> font = [] {
        FontSpec spec;
        spec.size = 12;
        spec.style = kFontBold;
        return Font::create(spec);
    }();
    return font;
}

// The part of the title bar `caption` that shows the title: after a margin of 4, before the
// close box's square.
Rect caption_text_area(const Rect& caption)
{
    // The square at the right is left free whether or not the window has a close box. A bar from 0
    // to 200 and 19 high gives 4 to 181.
    return Rect{caption.left + 4, caption.top, caption.right - caption.height(), caption.bottom};
}

// The title at the left of the title bar, cut before the close box.
void draw_caption_text(const PixelBuffer& screen, const Rect& caption, const Rect& clip, const std::string& title,
                       bool active)
{
    const std::shared_ptr<const Font>& font = caption_font();
    std::unique_ptr<Surface> s = Surface::over_pixels(screen.pixels, screen.width, screen.height, screen.stride);
    if (!s || !font) return;
    const Rect area =
        Rect{caption.left, caption.top, caption.right - caption.height(), caption.bottom}.intersected(clip);
    if (area.empty()) return;
    s->set_clip({area.left, area.top, area.right, area.bottom});
    s->set_font(font);
    s->set_text_color(active ? 0xFFFFFF : 0xE8E8E8);
    // Centres the font's height in the bar. With the bar from 3 to 22, an ascent of 11 and a
    // descent of 3, the baseline is (25 + 8) / 2 = 16, and the letters reach from 5 to 19.
    const int32_t baseline = (caption.top + caption.bottom + font->ascent() - font->descent()) / 2;
    s->draw_text(caption_text_area(caption).left, baseline, title);
}

}  // namespace

// True also when there is nothing to cut, for want of a title or of a title bar. It measures
// against the same text area that draw_caption_text starts from.
bool WindowManager::title_fits(WindowId window) const
{
    const Window* w = find(window);
    if (!w || w->title.empty()) return true;
    const Insets in = insets(*w);
    const int32_t strip_height = w->strip ? w->strip->height() : 0;
    if (in.top - strip_height <= in.left) return true;  // no title bar
    // The bar as compose_window works it out, here in the parent's coordinates, which makes no
    // difference as only the width is used.
    const Rect caption{w->rect.left + in.left, w->rect.top + in.left, w->rect.right - in.right,
                       w->rect.top + in.top - 1 - strip_height};
    const std::shared_ptr<const Font>& font = caption_font();
    return font && font->string_width(w->title) <= caption_text_area(caption).width();
}

// `origin` is the screen position of the parent's client area. The frame comes first, then the
// window's own pixels, then its children from back to front.
void WindowManager::compose_window(const Window& w, const PixelBuffer& screen, const Rect& clip, Point origin) const
{
    const Rect outer = w.rect.moved(origin.x, origin.y);
    const Rect visible = outer.intersected(clip);
    if (visible.empty()) return;
    const Rect inner = client_rect_in_parent(w).moved(origin.x, origin.y);
    if (inner != outer) {
        // The whole visible part gets the border colour and the rest is laid over it; what stays
        // uncovered is the border and the line below the title bar.
        fill(screen, visible, kBorderColour);
        const Insets in = insets(w);
        const int32_t strip_height = w.strip ? w.strip->height() : 0;
        if (in.top - strip_height > in.left) {
            // The active window's title bar shows as active, and its front document's.
            const bool active = w.parent ? siblings(w).front() == w.id && top_level(w.id) == active_ : active_ == w.id;
            const Rect caption{outer.left + in.left, outer.top + in.left, outer.right - in.right,
                               inner.top - 1 - strip_height};
            fill(screen, caption.intersected(clip), active ? kActiveTitleBarColour : kInactiveTitleBarColour);
            if (!w.title.empty()) draw_caption_text(screen, caption, clip, w.title, active);
            if (w.style & StyleCloseBox) {
                // A light square with a dark cross, at the right end of the title bar.
                const int32_t size = caption.height() - 4;
                const Rect box{caption.right - size - 2, caption.top + 2, caption.right - 2, caption.top + 2 + size};
                fill(screen, box.intersected(clip), 0xE0E0E0);
                // Leaves 3 pixels free around the cross: for a box of 15, `i` runs from 3 to 11.
                for (int32_t i = 3; i < size - 3; ++i)
                    for (const Point p : {Point{box.left + i, box.top + i}, Point{box.right - 1 - i, box.top + i}})
                        if (clip.contains(p)) screen.row(p.y)[p.x] = opaque(kBorderColour);
            }
        }
        if (w.strip) {
            // The strip lies directly above the client area, below the title bar. It gets its
            // whole rectangle and the part to redraw separately.
            const Rect strip{outer.left + in.left, inner.top - w.strip->height(), outer.right - in.right, inner.top};
            const Rect strip_clip = strip.intersected(clip);
            if (!strip_clip.empty()) w.strip->draw(w.id, screen, strip, strip_clip);
        }
    }
    const Rect client = inner.intersected(clip);
    for (int32_t y = client.top; y < client.bottom; ++y) {
        // The copied part lies inside the client area, so subtracting the client's origin gives a
        // place inside the store.
        const uint32_t* src =
            w.store.data() + static_cast<size_t>(y - inner.top) * w.store_width + (client.left - inner.left);
        std::copy_n(src, client.width(), screen.row(y) + client.left);
    }
    for (auto it = w.children.rbegin(); it != w.children.rend(); ++it) {
        const Window* c = find(*it);
        // `client` becomes the clip for the children, so that they do not draw over this window's
        // frame or outside it.
        if (c && c->visible) compose_window(*c, screen, client, {inner.left, inner.top});
    }
}

// ---------------------------------------------------------------- messages

Message WindowManager::make(WindowId window, MessageKind kind) const
{
    Message m;
    m.window = window;
    m.kind = kind;
    m.time = backend_->now_ms();
    return m;
}

void WindowManager::post_message(const Message& message)
{
    {
        // The lock guards the queue against take, which empties it. It is released before wake(),
        // so that a loop woken by that does not have to wait for it.
        std::lock_guard<std::mutex> lock(incoming_mutex_);
        incoming_.push_back(message);
        // Stamped when posted, so that the message does not show the later time at which it is
        // handled.
        if (incoming_.back().time == 0) incoming_.back().time = backend_->now_ms();
    }
    backend_->wake();
}

// One tick at most waits for a given window and id, so a slow receiver does not collect them; a
// repeated one still returns true. False means that the table, whose size does not change here, is
// full.
bool WindowManager::post_tick(WindowId window, int32_t id)
{
    {
        std::lock_guard<std::mutex> lock(incoming_mutex_);
        bool waiting = false;
        for (size_t i = 0; i < tick_count_ && !waiting; i++) waiting = ticks_[i].window == window && ticks_[i].id == id;
        if (!waiting) {
            if (tick_count_ == ticks_.size()) return false;
            ticks_[tick_count_++] = {window, id};
        }
    }
    backend_->wake();
    return true;
}

void WindowManager::post_quit(int32_t exit_code)
{
    {
        std::lock_guard<std::mutex> lock(incoming_mutex_);
        // A flag, not a queued message: take gives Quit only after the posted messages and ticks,
        // and after input where it reads input. A second call replaces the exit code, and
        // cancel_quit can take the request back.
        quit_ = true;
        quit_code_ = exit_code;
    }
    backend_->wake();
}

void WindowManager::cancel_quit()
{
    std::lock_guard<std::mutex> lock(incoming_mutex_);
    quit_ = false;
}

bool WindowManager::quit_posted() const
{
    std::lock_guard<std::mutex> lock(incoming_mutex_);
    return quit_;
}

// The time until the next timer is due, -1 when none is set. An overdue timer gives 0, as a
// negative number would read as no timer at all.
int64_t WindowManager::next_timer_wait() const
{
    int64_t timeout = -1;
    const int64_t now = backend_->now_ms();
    for (const Timer& t : timers_) {
        const int64_t wait = std::max<int64_t>(0, t.due - now);
        if (timeout < 0 || wait < timeout) timeout = wait;
    }
    return timeout;
}

bool WindowManager::get_message(Message& message)
{
    present_damage();
    // What the user did comes before paints and timers: a program whose turns outlast its
    // timer's period always has a timer due, and would otherwise never get to read its input.
    backend_->wait(0);
    // What the last message drew is presented before each wait, so that the screen is up to date
    // while the program sleeps. The wait ends at the latest when the next timer is due.
    while (!take(message, true)) {
        present_damage();
        backend_->wait(next_timer_wait());
    }
    // The message is filled in for Quit too, with the exit code in `id`.
    return message.kind != MessageKind::Quit;
}

// Counts only input from the user; posted messages, paints and timers do not make it true.
bool WindowManager::input_waiting()
{
    backend_->wait(0);
    return !input_.empty();
}

// A message loop of its own, which ends when the clock passes `time`. It returns false when the
// program is to quit; the request is then posted again, so that the caller's loop gets it too.
bool WindowManager::run_until(int64_t time)
{
    Message message;
    while (true) {
        present_damage();
        // Past its time the run ends even while messages keep coming due (a timer whose turns
        // take longer than its period): they wait for the caller's next turn.
        if (backend_->now_ms() > time) return true;
        if (!take(message, true)) {
            const int64_t now = backend_->now_ms();
            // The test above lets `time` itself pass, so messages due at that very moment are
            // still handled; only when none is left does the run end here.
            if (now >= time) return true;
            const int64_t timer = next_timer_wait();
            backend_->wait(timer < 0 ? time - now : std::min(timer, time - now));
            continue;
        }
        if (message.kind == MessageKind::Quit) {
            post_quit(message.id);
            return false;
        }
        translate_message(message);
        dispatch_message(message);
    }
}

bool WindowManager::peek_message(Message& message, bool remove)
{
    if (take(message, remove)) return true;
    // Nothing was ready, so the screen is brought up to date and the backend gets a turn before
    // the second look.
    present_damage();
    backend_->wait(0);
    return take(message, remove);
}

// Only looks: the area stays marked, and the same window is found again until begin_paint or
// validate clears it.
bool WindowManager::peek_paint(Message& message)
{
    if (WindowId w = paint_candidate(top_levels_)) {
        message = make(w, MessageKind::Paint);
        return true;
    }
    present_damage();
    return false;
}

// Goes from front to back, each window before its children. A hidden window is passed over with
// all it holds, and their areas wait until it is shown.
WindowId WindowManager::paint_candidate(const std::vector<WindowId>& list) const
{
    for (WindowId id : list) {
        const Window* w = find(id);
        if (!w || !w->visible) continue;
        if (!w->update.empty()) return id;
        if (WindowId c = paint_candidate(w->children)) return c;
    }
    return 0;
}

WindowManager::HeldInput WindowManager::held_input() const
{
    HeldInput held;
    held.buttons = buttons_;
    for (int32_t k = 1; k < KeyCodeLimit; ++k)
        if (keys_[k]) held.keys.push_back(k);
    return held;
}

// Takes messages other than the user's input, which drop_input throws away first, save for
// releases of what `held` names. The second drop catches what the wait brought in.
bool WindowManager::take_dropping_input(Message& message, const HeldInput& held, std::vector<int32_t>* pressed)
{
    drop_input(held, pressed);
    if (take(message, true, false)) return true;
    present_damage();
    backend_->wait(0);
    drop_input(held, pressed);
    return take(message, true, false);
}

void WindowManager::drop_input(const HeldInput& held, std::vector<int32_t>* pressed)
{
    // The first release of each held button or key is kept (it stays first in the queue, so it
    // is met again by the next call); the rest, pressed and let go meanwhile, are dropped.
    HeldInput pending = held;
    std::deque<Input> kept;
    for (const Input& in : input_) {
        if (in.kind == Input::Button && !in.down && (pending.buttons & in.button)) {
            // Crossed off, so that only the first release of this button is kept.
            pending.buttons &= ~in.button;
            kept.push_back(in);
            continue;
        }
        if (in.kind == Input::KeyInput && !in.down) {
            auto it = std::find(pending.keys.begin(), pending.keys.end(), in.key);
            if (it != pending.keys.end()) {
                pending.keys.erase(it);
                kept.push_back(in);
                continue;
            }
        }
        // The state follows the dropped input as well; otherwise a key or button pressed and let
        // go meanwhile would seem to be still held.
        if (in.kind == Input::Button) buttons_ = in.down ? (buttons_ | in.button) : (buttons_ & ~in.button);
        if (in.kind == Input::KeyInput && in.key > 0 && in.key < KeyCodeLimit) {
            int32_t character =
                in.character == kLayoutCharacter ? key_character(static_cast<Key>(in.key), modifiers()) : in.character;
            // Called before keys_ changes, since the old state tells a first press from a repeat.
            note_key(in.key, in.down, in.down && keys_[in.key], &character);
            keys_[in.key] = in.down;
        }
        if (pressed && in.kind == Input::KeyInput && in.down) pressed->push_back(in.key);
    }
    input_.swap(kept);
}

WindowManager::Aim WindowManager::aim_mouse(const Input& input) const
{
    Aim aim;
    // With a capture no window is searched for and `client` keeps its default value.
    aim.window = input.kind == Input::Drop ? 0 : capture_;  // files land where they are let go
    if (!aim.window) aim.window = hit_test(top_levels_, input.pos, {0, 0}, &aim.client);
    return aim;
}

// Foretells which window cook would give this input to, without sending a message or changing
// anything. Its tests have to stay in step with cook and cook_mouse. 0 covers input that is used
// up on the way, such as a press on a frame, as well as input that no window gets.
WindowId WindowManager::receiver(const Input& input) const
{
    if (input.kind == Input::KeyInput) {
        if (input.key <= 0 || input.key >= KeyCodeLimit) return 0;
        const WindowId target = focus_ ? focus_ : active_;
        return target && is_enabled(target) ? target : 0;
    }
    if (input.kind == Input::Drop) return aim_mouse(input).window ? drop_target(input.pos) : 0;
    if (frame_drag_.window) return 0;
    const Aim aim = aim_mouse(input);
    if (!aim.window || !aim.client || !is_enabled(aim.window)) return 0;
    if ((input.kind == Input::Button && input.down) || input.kind == Input::Wheel)
        if (!capture_ && blocked_by_modal(aim.window)) return 0;
    return aim.window;
}

// Describes input that is only looked at. The window stays 0, the position is in screen
// coordinates, and the buttons and modifiers are those from before this input; cook fills in the
// real message later.
Message WindowManager::preview(const Input& input) const
{
    MessageKind kind = MessageKind::MouseMove;
    if (input.kind == Input::KeyInput) kind = input.down ? MessageKind::KeyDown : MessageKind::KeyUp;
    if (input.kind == Input::Button) kind = input.down ? MessageKind::ButtonDown : MessageKind::ButtonUp;
    if (input.kind == Input::Drop) kind = MessageKind::FilesDropped;
    if (input.kind == Input::Wheel) kind = MessageKind::Wheel;
    Message message = make(0, kind);
    message.time = input.time;
    message.x = input.pos.x;
    message.y = input.pos.y;
    message.key = input.kind == Input::KeyInput ? input.key : 0;
    message.button = input.kind == Input::Button ? input.button : 0;
    message.server_time = input.kind == Input::Button ? input.server_time : 0;
    message.buttons = buttons_;
    message.modifiers = modifiers();
    message.paths = input.paths;
    message.param1 = input.kind == Input::Wheel ? input.notches : 0;
    message.flag = input.kind == Input::Wheel && input.sideways ? 1 : 0;
    return message;
}

bool WindowManager::take(Message& message, bool remove, bool with_input)
{
    std::deque<Message> arrived;
    {
        std::lock_guard<std::mutex> lock(incoming_mutex_);
        // The whole queue is taken at once, so that the lock is held only for a moment and not
        // while messages are handled.
        arrived.swap(incoming_);
    }
    for (Message& m : arrived) ready_.push_back(std::move(m));

    while (!ready_.empty()) {
        // Messages without a window pass through; only those whose window no longer exists are
        // dropped.
        if (ready_.front().window && !exists(ready_.front().window)) {
            ready_.pop_front();  // its window is gone
            continue;
        }
        message = ready_.front();
        if (remove) ready_.pop_front();
        return true;
    }
    if (take_posted_tick(message, remove)) return true;
    while (with_input && !input_.empty()) {
        // Looking leaves input that a window would get as it is: it is given when taken.
        if (!remove && receiver(input_.front())) {
            message = preview(input_.front());
            return true;
        }
        const Input input = input_.front();
        input_.pop_front();
        // Input that no window gets, or that was used up by a frame, still changed the state; the
        // loop goes on to the next.
        if (!cook(input, message)) continue;
        // By now the input is off its queue and its effects are done, so the finished message
        // waits in front for the call that takes it.
        if (!remove) ready_.push_front(message);
        return true;
    }
    {
        std::lock_guard<std::mutex> lock(incoming_mutex_);
        if (quit_) {
            message = make(0, MessageKind::Quit);
            message.id = quit_code_;
            if (remove) quit_ = false;
            return true;
        }
    }
    // A Paint is not stored anywhere: it is made from the update areas and comes back, even when
    // taken, until the window's area is cleared.
    if (WindowId w = paint_candidate(top_levels_)) {
        message = make(w, MessageKind::Paint);
        return true;
    }
    const int64_t now = backend_->now_ms();
    Timer* due = nullptr;
    for (Timer& t : timers_)
        if (t.due <= now && (!due || t.due < due->due)) due = &t;
    if (!due) return false;
    message = make(due->window, MessageKind::Timer);
    message.id = due->id;
    if (remove) {
        // A timer keeps its beat while it is on time and starts anew after a gap instead of making
        // up missed turns. Due at 100 with a period of 50, it is next due at 150 when taken at
        // 120, and at 230 when taken at 180.
        due->due += due->period;
        if (due->due <= now) due->due = now + due->period;
    }
    return true;
}

// Gives the oldest waiting tick as a Timer message. Ticks of windows that are gone are thrown out
// even when the caller only looks, or they would block the ones behind them.
bool WindowManager::take_posted_tick(Message& message, bool remove)
{
    while (true) {
        PostedTick tick{};
        bool gone = false;
        {
            std::lock_guard<std::mutex> lock(incoming_mutex_);
            if (tick_count_ == 0) return false;
            tick = ticks_[0];
            gone = tick.window && !exists(tick.window);
            if (remove || gone) {
                // Moves the others down by one, which keeps them in the order they were posted.
                std::copy(ticks_.begin() + 1, ticks_.begin() + (std::ptrdiff_t)tick_count_, ticks_.begin());
                tick_count_--;
            }
        }
        if (gone) continue;  // its window is gone
        message = make(tick.window, MessageKind::Timer);
        message.id = tick.id;
        return true;
    }
}

bool WindowManager::translate_message(const Message& message)
{
    // A negative character marks a key that types nothing.
    if (message.kind != MessageKind::KeyDown || message.character < 0) return false;
    if (!types_character(message.modifiers)) return false;
    Message c = make(message.window, MessageKind::Character);
    c.character = message.character;
    c.modifiers = message.modifiers;
    c.x = message.x;
    c.y = message.y;
    // Put in front of what is already waiting, so that the Character follows its own KeyDown
    // directly.
    ready_.push_front(c);
    return true;
}

intptr_t WindowManager::dispatch_message(Message& message)
{
    Window* w = find(message.window);
    if (!w) return 0;
    if (message.kind != MessageKind::Paint) return send_message(message.window, message);
    // Kept aside because paints can nest: a procedure may call update_window for another window
    // while it draws.
    const WindowId outer = painting_;
    const bool outer_painted = painted_;
    painting_ = message.window;
    painted_ = false;
    const intptr_t result = send_message(message.window, message);
    if (!painted_) validate(message.window);  // a procedure that drew nothing gets no repeat
    painting_ = outer;
    painted_ = outer_painted;
    return result;
}

// Calls the window's procedure directly and gives back its result, 0 when there is no such window.
// The window may be gone when this returns. The message goes by reference, so the procedure can
// change it.
intptr_t WindowManager::send_message(WindowId window, Message& message)
{
    Window* w = find(window);
    if (!w) return 0;
    message.window = window;
    if (message.time == 0) message.time = backend_->now_ms();
    return w->cls->info.procedure(window, message);
}

void WindowManager::set_timer(WindowId window, int32_t id, int32_t period_ms)
{
    if (window && !exists(window)) return;
    // At least 1 ms, since a period of 0 would make the timer due again at the very moment it was
    // taken.
    const int32_t period = std::max<int32_t>(1, period_ms);
    const int64_t due = backend_->now_ms() + period;
    for (Timer& t : timers_)
        if (t.window == window && t.id == id) {
            // The same window and id set an existing timer again from now; no second one is added.
            t.period = period;
            t.due = due;
            return;
        }
    timers_.push_back({window, id, period, due});
}

bool WindowManager::kill_timer(WindowId window, int32_t id)
{
    auto it =
        std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.window == window && t.id == id; });
    if (it == timers_.end()) return false;
    timers_.erase(it);
    return true;
}

// ---------------------------------------------------------------- input

void WindowManager::inject_key(Key key, bool down, int32_t character)
{
    // Only queued. keys_ changes when cook or drop_input takes the event out, so modifiers()
    // speaks of the input handled so far, not of what still waits.
    Input in{Input::KeyInput, cursor_pos_};
    in.key = key;
    in.down = down;
    in.character = character;
    in.time = backend_->now_ms();
    input_.push_back(in);
}

void WindowManager::inject_text(const std::string& cp1252)
{
    for (unsigned char c : cp1252) {
        Key key;
        bool shift;
        // Characters without a key of their own are left out. One that needs Shift becomes four
        // events, with Shift pressed before the key and let go after it.
        if (!key_for_character(c, &key, &shift)) continue;
        if (shift) inject_key(KeyShift, true);
        inject_key(key, true);
        inject_key(key, false);
        if (shift) inject_key(KeyShift, false);
    }
}

void WindowManager::inject_mouse_move(Point screen_point)
{
    cursor_pos_ = screen_point;
    Input in{Input::Move, screen_point};
    in.time = backend_->now_ms();
    // Only a move at the very end is replaced, so the moves before and after a press keep their
    // places around it.
    if (!input_.empty() && input_.back().kind == Input::Move)
        input_.back() = in;  // only the latest counts
    else
        input_.push_back(in);
}

void WindowManager::inject_mouse_button(MouseButton button, bool down, Point screen_point,
                                        std::optional<uint32_t> server_time)
{
    // The move comes first, so that the window under the pointer hears of the new position before
    // the press.
    if (screen_point.x != cursor_pos_.x || screen_point.y != cursor_pos_.y) inject_mouse_move(screen_point);
    Input in{Input::Button, screen_point};
    in.button = button;
    in.down = down;
    in.time = backend_->now_ms();
    // Without a stamp from the display the low 32 bits of the own clock serve, which is enough as
    // only differences between stamps are used.
    in.server_time = server_time ? *server_time : static_cast<uint32_t>(in.time);
    input_.push_back(in);
}

void WindowManager::inject_file_drop(Point screen_point, const std::vector<std::string>& paths)
{
    Input in{Input::Drop, screen_point};
    in.time = backend_->now_ms();
    in.paths = std::make_shared<const std::vector<std::string>>(paths);
    input_.push_back(in);
}

void WindowManager::inject_wheel(int32_t notches, bool sideways, Point screen_point)
{
    if (notches == 0) return;
    if (screen_point.x != cursor_pos_.x || screen_point.y != cursor_pos_.y) inject_mouse_move(screen_point);
    Input in{Input::Wheel, screen_point};
    in.notches = notches;
    in.sideways = sideways;
    in.time = backend_->now_ms();
    input_.push_back(in);
}

void WindowManager::release_all_keys()
{
    // Queued as ordinary releases: the keys still count as held until these are handled, and the
    // windows get a KeyUp for each.
    for (int32_t k = 1; k < KeyCodeLimit; ++k)
        if (keys_[k]) inject_key(static_cast<Key>(k), false);
}

bool WindowManager::key_pressed(Key key) const
{
    return key > 0 && key < KeyCodeLimit && keys_[key];
}

int32_t WindowManager::modifiers() const
{
    return (keys_[KeyShift] ? ModShift : 0) | (keys_[KeyControl] ? ModControl : 0) | (keys_[KeyAlt] ? ModAlt : 0);
}

void WindowManager::set_cursor_position(Point screen_point)
{
    // When the backend does not move the pointer itself, a move is queued, so that the windows
    // still see it at the new place.
    if (!backend_->warp_pointer(screen_point)) inject_mouse_move(screen_point);
}

void WindowManager::set_cursor(Cursor cursor)
{
    cursor_ = cursor;
    backend_->set_cursor(cursor);
}

void WindowManager::note_key(int32_t key, bool down, bool repeat, int32_t* character)
{
    // A program that pairs a key's press with its release (the keys that play notes) finds the
    // pair though Shift was let go, or pressed, while the key was held, and though the display
    // gives releases no character (the keys let go when it loses the keyboard).
    int32_t& pressed = pressed_characters_[static_cast<size_t>(key)];
    if (down) {
        // A repeat does not overwrite the character of the first press, even if Shift has changed
        // since.
        if (!repeat) pressed = *character;
        return;
    }
    if (pressed != kNotPressed) *character = pressed;
    // Forgotten after the release, so that the next press begins a pair of its own.
    pressed = kNotPressed;
}

// Turns one piece of input into a message for a window. False means that there is none to hand
// out; the key and button states are brought up to date either way.
bool WindowManager::cook(const Input& input, Message& message)
{
    if (input.kind != Input::KeyInput) return cook_mouse(input, message);
    if (input.key <= 0 || input.key >= KeyCodeLimit) return false;
    // Read before the next line marks the key as held: a press of a key already down is a repeat.
    const bool repeat = input.down && keys_[input.key];
    keys_[input.key] = input.down;
    // With no window holding the keyboard the active one gets the keys.
    const WindowId target = focus_ ? focus_ : active_;
    if (!target || !is_enabled(target)) return false;
    message = make(target, input.down ? MessageKind::KeyDown : MessageKind::KeyUp);
    message.time = input.time;
    message.key = input.key;
    message.modifiers = modifiers();
    message.repeat = repeat;
    // The input may leave the character to be worked out from the key and the modifiers held now;
    // otherwise its own is used.
    message.character = input.character == kLayoutCharacter
        ? key_character(static_cast<Key>(input.key), message.modifiers)
        : input.character;
    note_key(input.key, input.down, repeat, &message.character);
    const Point p = screen_to_client(target, cursor_pos_);
    message.x = p.x;
    message.y = p.y;
    message.buttons = buttons_;
    return true;
}

// Finds the window for mouse input and does what belongs to a press: raising, activating, starting
// a drag. It returns true with `message` filled when a window is to get it, and false when it was
// used up here or concerns no window.
bool WindowManager::cook_mouse(const Input& input, Message& message)
{
    if (input.kind == Input::Button) {
        // Done before any return below, so that buttons_ stays right even when no window gets the
        // press or release.
        if (input.down)
            buttons_ |= input.button;
        else
            buttons_ &= ~input.button;
    }
    if (frame_drag_.window && input.kind != Input::Drop) {
        drag_frame(input);  // the frame being dragged takes the mouse
        return false;
    }
    const Aim aim = aim_mouse(input);
    const bool client = aim.client;
    WindowId target = aim.window;
    if (!target) return false;

    if (input.kind == Input::Drop) {
        // Searched from the point itself: the capture plays no part, and the window may lie
        // further out than the one that was hit.
        const WindowId w = drop_target(input.pos);
        if (!w) return false;
        message = make(w, MessageKind::FilesDropped);
        message.paths = input.paths;
        const Point p = screen_to_client(w, input.pos);
        message.x = p.x;
        message.y = p.y;
        return true;
    }

    if (input.kind == Input::Button && input.down && !capture_) {
        if (!is_enabled(target) || blocked_by_modal(target)) return false;
        // A press raises the document window it lands in and activates its top-level window.
        WindowId document = 0;
        // Goes on past the first document, so that documents inside one another are all raised;
        // `document` ends up as the outermost.
        for (WindowId w = target; w; w = parent(w))
            if (style(w) & StyleDocument) {
                activate_document(w);
                document = w;
            }
        const WindowId top = top_level(target);
        const WindowId keyboard = keyboard_of(top);  // read before activating moves it
        activate_window(target);
        // The activation sends messages, so the target may be gone before it gets its press.
        if (!exists(target)) return false;
        // The document clicked takes the keyboard, unless a window of its own has it. A press
        // elsewhere in a window (its menu bar, its frame) that the activation left holding the
        // keyboard itself gives it back to the window inside that had it last, as a window in
        // front closing does: the frame takes no keys.
        if (document && exists(document) && !is_inside_chain(*this, focus_, document))
            set_focus(document);
        else if (!document && focus_ == top && keyboard != top && exists(keyboard))
            set_focus(keyboard);
        if (!exists(target)) return false;
    }
    if (!capture_ && input.kind == Input::Move) {
        Message set = make(target, MessageKind::SetCursor);
        // Tells the client area from the frame; default_window_proc shows the plain arrow for 0.
        set.flag = client ? 1 : 0;
        send_message(target, set);
        if (!exists(target)) return false;
    }
    if (!client && input.kind == Input::Button && input.down && input.button == ButtonLeft && !capture_) {
        const uint32_t part = frame_part(target, input.pos);
        if (part == FrameStripPart) {
            const Rect inner = screen_client_rect(*windows_.at(target));
            FrameStrip* strip = windows_.at(target)->strip;
            // The position is counted from the strip's own top left corner: a press 5 pixels below
            // its upper edge gives y 5.
            strip->press(target, {input.pos.x - inner.left, input.pos.y - (inner.top - strip->height())});
        } else if (part == FrameCloseBox) {
            // Posted, so that the window is not destroyed in the middle of this handling, and so
            // that its procedure can still refuse.
            post_message(make(target, MessageKind::Close));
        } else if (part && !(part == FrameCaption && is_maximized(target))) {
            // A maximised window cannot be moved by its caption. The rectangle is kept in the
            // parent's coordinates, and drag_frame adds only pointer distances to it.
            frame_drag_ = {target, part, input.pos, windows_.at(target)->rect};
        }
        return false;
    }
    if (!client || !is_enabled(target)) return false;
    // Only the window the pointer is over turns its view with the wheel, not one a modal window
    // holds off.
    if (input.kind == Input::Wheel && (capture_ || blocked_by_modal(target))) return false;

    MessageKind kind = MessageKind::MouseMove;
    if (input.kind == Input::Button) kind = input.down ? MessageKind::ButtonDown : MessageKind::ButtonUp;
    if (input.kind == Input::Wheel) kind = MessageKind::Wheel;
    if (kind == MessageKind::ButtonDown) {
        // A double click needs the same window, button and place, within kDoubleClickDistance on
        // each axis, and a class that asks for double clicks. Otherwise the press is noted as a
        // possible first one.
        const bool doubled = (windows_.at(target)->cls->info.style & ClassDoubleClicks) &&
            last_press_window_ == target && last_press_button_ == input.button &&
            within_double_click_time(last_press_server_time_, input.server_time, double_click_ms_) &&
            std::abs(input.pos.x - last_press_pos_.x) <= kDoubleClickDistance &&
            std::abs(input.pos.y - last_press_pos_.y) <= kDoubleClickDistance;
        if (doubled) {
            kind = MessageKind::DoubleClick;
            last_press_window_ = 0;  // a third press starts again
        } else {
            last_press_window_ = target;
            last_press_button_ = input.button;
            last_press_server_time_ = input.server_time;
            last_press_pos_ = input.pos;
        }
    }
    message = make(target, kind);
    message.time = input.time;
    message.button = input.kind == Input::Button ? input.button : 0;
    message.server_time = input.kind == Input::Button ? input.server_time : 0;
    message.param1 = input.kind == Input::Wheel ? input.notches : 0;
    message.flag = input.kind == Input::Wheel && input.sideways ? 1 : 0;
    message.buttons = buttons_;
    message.modifiers = modifiers();
    // With a capture the pointer may be outside the window, so the client coordinates can be
    // negative or past its size.
    const Point p = screen_to_client(target, input.pos);
    message.x = p.x;
    message.y = p.y;
    return true;
}

// ---------------------------------------------------------------- default processing

intptr_t default_window_proc(WindowId window, Message& message)
{
    // What a window does with messages its own procedure leaves to it; messages not listed here
    // give 0.
    WindowManager* manager = WindowManager::current();
    if (!manager) return 0;
    switch (message.kind) {
    // A window that wants to ask first, or stay open, has to answer Close itself and not pass it
    // on here.
    case MessageKind::Close: manager->destroy_window(window); return 0;
    case MessageKind::EraseBackground: {
        // The address begin_paint put into param1, valid only during this message.
        const auto* context = reinterpret_cast<const PaintContext*>(message.param1);
        if (!context) return 0;
        fill(context->pixels, context->area, manager->class_background(window));
        // Comes back to begin_paint as `erased`, which tells the painter that the background is
        // already there.
        return 1;
    }
    case MessageKind::SetCursor:
        manager->set_cursor(message.flag ? manager->class_cursor(window) : Cursor::Arrow);
        return 1;
    case MessageKind::Paint: {
        // Even without drawing in between this does its work: begin_paint clears the waiting area
        // and has the background erased if asked, and end_paint marks it for the screen.
        const PaintContext context = manager->begin_paint(window);
        manager->end_paint(window, context);
        return 0;
    }
    case MessageKind::CancelMode: cancel_menus_of(window); return 0;
    case MessageKind::Wheel: return wheel_scroll(window, message);
    default: return 0;
    }
}

}  // namespace platform
