/*
 * Finds which panel or window owns a platform window handle, and fits rectangles and windows into
 * the main window. The lookups by point, focus and stacking order ask the window manager for a
 * handle, then translate it through win_array, which is indexed from 1 to total(), or through the
 * children of panels. In the stacking order the main window stands for its front document, so its
 * handle is swapped before the search. The placing functions measure the main window first and
 * then clamp against that size.
 */
#include "framework/WindowLookup.h"

#include <algorithm>

#include "framework/CApplication.h"
#include "framework/CWindow.h"
#include "framework/EventDispatch.h"

#include "platform/WindowManager.h"

namespace {

constexpr short kTextFieldKind = 14;

CWindow* window_of_array(platform::WindowId h)
{
    if (!win_array || !h) return nullptr;
    for (short i = 1; i <= win_array->total(); ++i) {
        auto* w = reinterpret_cast<CWindow*>(win_array->get(i));
        if (w->hwnd == h) return w;
    }
    return nullptr;
}

// The window of win_array showing `h`, or, for the main window, the document in front of its
// document area.
CWindow* listed_window(platform::WindowManager* wm, platform::WindowId h)
{
    // The last test keeps a zero handle from matching a main window that has no handle of its own
    // yet.
    if (application && h == application->hwnd && application->hwnd) h = wm->front_document(application->hmdi);
    return window_of_array(h);
}

}  // namespace

CPanel* get_cpan_from_handle(platform::WindowId h)
{
    if (CWindow* w = window_of_array(h)) return w;
    if (win_array)
        for (short i = 1; i <= win_array->total(); ++i) {
            auto* w = reinterpret_cast<CWindow*>(win_array->get(i));
            // This comes before the climb through parents, so while a window without a handle is
            // listed, any handle that matches no listed window resolves to it, a child's included.
            if (!w->hwnd) return w;
        }
    platform::WindowManager* wm = platform::WindowManager::current();
    // The recursion climbs until a listed window is found, then each return searches one level of
    // children: for a field in a panel in a window, the window is found first, then the panel,
    // then the field. A handle without a parent ends the climb with null.
    const platform::WindowId above = wm && h ? wm->parent(h) : 0;
    if (CPanel* owner = above ? get_cpan_from_handle(above) : nullptr)
        for (short i = 1; i <= owner->children.total(); ++i) {
            auto* child = reinterpret_cast<CPanel*>(owner->children.get(i));
            if (child->hwnd == h) return child;
        }
    return nullptr;
}

CPanel* get_panel_under(short x, short y)
{
    platform::WindowManager* wm = platform::WindowManager::current();
    const platform::WindowId h = wm ? wm->window_at({x, y}) : 0;
    return h ? get_cpan_from_handle(h) : nullptr;
}

CWindow* get_window_under(short x, short y)
{
    CPanel* panel = get_panel_under(x, y);
    // The cast below relies on this test of the parent's kind.
    if (!panel || panel->is_window() || !panel->parent || panel->parent->uid != 5) return nullptr;
    return static_cast<CWindow*>(panel->parent);
}

CPanel* get_cur_te()
{
    platform::WindowManager* wm = platform::WindowManager::current();
    CPanel* panel = wm && wm->focus() ? get_cpan_from_handle(wm->focus()) : nullptr;
    return panel && panel->uid == kTextFieldKind ? panel : nullptr;
}

CWindow* get_next_window(CWindow* w)
{
    platform::WindowManager* wm = platform::WindowManager::current();
    if (!wm || !w || !w->hwnd) return nullptr;
    const platform::WindowId next = wm->next_window(w->hwnd);
    return next ? listed_window(wm, next) : nullptr;
}

CWindow* get_front_window()
{
    platform::WindowManager* wm = platform::WindowManager::current();
    if (!wm) return nullptr;
    for (platform::WindowId h : wm->top_level_windows()) {
        // The search ends at the main window even when its document is missing or hidden: windows
        // stacked below it are not considered.
        if (application && h == application->hwnd) {
            CWindow* document = listed_window(wm, h);
            return document && wm->is_visible(document->hwnd) ? document : nullptr;
        }
        CWindow* w = window_of_array(h);
        if (w && wm->is_visible(h)) return w;
    }
    return nullptr;
}

void get_main_window_client_origin(short* x, short* y)
{
    platform::WindowManager* wm = platform::WindowManager::current();
    const platform::Point p = wm && application ? wm->client_to_screen(application->hwnd, {0, 0}) : platform::Point{};
    *x = static_cast<short>(p.x);
    *y = static_cast<short>(p.y);
}

void get_main_screen_area(CRect* r)
{
    platform::WindowManager* wm = platform::WindowManager::current();
    const platform::Rect c = wm && application ? wm->client_rect(application->hwnd) : platform::Rect{};
    r->init(0, 0, static_cast<short>(c.width()), static_cast<short>(c.height()));
}

void fit_rect_in_area(CRect* r, short width, short height)
{
    if (r->x2 < 0) return;
    // Shrinking comes first so that the shifts below cannot push the opposite edge out: once no
    // wider than the area, a rectangle moved to one side fits on the other.
    if (r->x2 - r->x1 > width) r->x2 = static_cast<short>(r->x1 + width);
    if (r->y2 - r->y1 > height) r->y2 = static_cast<short>(r->y1 + height);
    if (r->x1 < 0) {
        // x2 has to be moved while x1 still holds the overshoot: -30 to 170 becomes 0 to 200.
        r->x2 = static_cast<short>(r->x2 - r->x1);
        r->x1 = 0;
    }
    if (r->y1 < 0) {
        r->y2 = static_cast<short>(r->y2 - r->y1);
        r->y1 = 0;
    }
    if (r->x2 > width) {
        // Again the far edge moves first: in a width of 800, 700 to 900 becomes 600 to 800.
        r->x1 = static_cast<short>(r->x1 - (r->x2 - width));
        r->x2 = width;
    }
    if (r->y2 > height) {
        r->y1 = static_cast<short>(r->y1 - (r->y2 - height));
        r->y2 = height;
    }
}

void fit_rect_in_screen(CRect* r)
{
    platform::WindowManager* wm = platform::WindowManager::current();
    const platform::Rect area = wm && application ? wm->client_rect(application->hmdi) : platform::Rect{};
    fit_rect_in_area(r, static_cast<short>(area.width()), static_cast<short>(area.height()));
}

void keep_window_in_frame(CWindow* w)
{
    short ox = 0, oy = 0;
    get_main_window_client_origin(&ox, &oy);
    CRect area;
    get_main_screen_area(&area);
    // With an empty area the clamp below would pin the window to the frame's corner.
    if (area.x2 <= 0 || area.y2 <= 0) return;
    // The area starts at 0, so the screen origin is added. The left limit is applied last and wins
    // for a window that is too wide: with ox 100 and an area of 800, a width of 300 limits x to
    // 600, while a width of 1000 gives -100, raised to 100.
    const short x = std::max<short>(std::min<short>(w->get_x(), (short)(ox + area.x2 - w->get_width())), ox);
    const short y = std::max<short>(std::min<short>(w->get_y(), (short)(oy + area.y2 - w->get_height())), oy);
    if (x == w->get_x() && y == w->get_y()) return;
    // Moved for the room the frame has now, the window keeps its place, which it goes back to
    // when the frame grows.
    platform::WindowManager* wm = platform::WindowManager::current();
    if (wm && w->hwnd && wm->exists(w->hwnd)) {
        const platform::Rect r = wm->window_rect(w->hwnd);
        wm->push_window(w->hwnd, r.moved(x - r.left, y - r.top));
    } else {
        w->set_position(x, y);
    }
}

void kept_place(CWindow* w, short* x, short* y)
{
    platform::WindowManager* wm = platform::WindowManager::current();
    // Without an existing platform window there is no placed rectangle to ask for, and the
    // object's own coordinates are used.
    if (wm && w->hwnd && wm->exists(w->hwnd)) {
        const platform::Rect placed = wm->placed_rect(w->hwnd);
        *x = static_cast<short>(placed.left);
        *y = static_cast<short>(placed.top);
        return;
    }
    *x = w->get_x();
    *y = w->get_y();
}
