#include "platform/WheelScroll.h"

#include "platform/Control.h"
#include "platform/WindowManager.h"

#include <algorithm>
#include <cstdlib>

namespace platform {

namespace {

// How far the point lies outside the rectangle (0 inside), along the farther of the two axes
// added to the nearer: a bar beside the point is nearer than one as far above it and aside.
int64_t distance(const Rect& r, Point p)
{
    const int64_t dx = p.x < r.left ? r.left - p.x : p.x >= r.right ? p.x - r.right + 1 : 0;
    const int64_t dy = p.y < r.top ? r.top - p.y : p.y >= r.bottom ? p.y - r.bottom + 1 : 0;
    return dx + dy;
}

}  // namespace

WheelTurn wheel_turn(uint32_t button, bool shift)
{
    constexpr uint32_t kUp = 4, kDown = 5, kLeft = 6, kRight = 7;
    switch (button) {
    case kUp: return {-1, shift};
    case kDown: return {1, shift};
    case kLeft: return {-1, true};
    case kRight: return {1, true};
    default: return {};
    }
}

int32_t nearest_bar(const std::vector<Rect>& bars, Point point)
{
    int32_t best = -1;
    int64_t best_distance = 0;
    for (size_t i = 0; i < bars.size(); i++) {
        const int64_t d = distance(bars[i], point);
        if (best < 0 || d < best_distance) {
            best = static_cast<int32_t>(i);
            best_distance = d;
        }
    }
    return best;
}

intptr_t wheel_scroll(WindowId window, Message& message)
{
    WindowManager* wm = WindowManager::current();
    if (!wm || !wm->exists(window) || message.param1 == 0) return 0;
    const bool sideways = message.flag != 0;
    std::vector<ScrollControl*> bars;
    std::vector<Rect> places;
    for (WindowId child : wm->children(window)) {
        Control* c = Control::of(child);
        if (!c || c->kind() != ControlKind::Scroll || !wm->is_visible(child) || !wm->is_enabled(child)) continue;
        auto* bar = static_cast<ScrollControl*>(c);
        // A bar with nowhere to go (all is in view) leaves the turn to the window around.
        if (bar->horizontal() != sideways || bar->maximum() <= bar->minimum()) continue;
        bars.push_back(bar);
        places.push_back(wm->window_rect(child));
    }
    const int32_t chosen = nearest_bar(places, {message.x, message.y});
    if (chosen >= 0) {
        bars[static_cast<size_t>(chosen)]->wheel(static_cast<int32_t>(message.param1));
        return 1;
    }
    const WindowId parent = wm->parent(window);
    if (!parent) return 0;
    Message up = message;
    up.window = parent;
    const Point at = wm->screen_to_client(parent, wm->client_to_screen(window, {message.x, message.y}));
    up.x = at.x;
    up.y = at.y;
    return wm->send_message(parent, up);
}

}  // namespace platform
