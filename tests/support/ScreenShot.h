#pragma once
// A screenshot read back as plain pixels, and what a test reads off it: the boxes that changed,
// the title bars of the windows, which tell when a dialog has come up, and the pop-up menus and
// open drop-down lists, which tell when a menu or a list has.

#include "platform/MenuColours.h"
#include "platform/ScreenPixels.h"
#include "platform/TitleBarColours.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// A screenshot read back as 0xRRGGBB pixels, row by row (empty when none could be had).
struct ScreenShot {
    int width = 0, height = 0;
    ScreenPixels rgb;
    uint32_t at(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height ? rgb[y * width + x] : 0; }
    int count(uint32_t colour) const
    {
        int n = 0;
        for (uint32_t c : rgb) n += c == colour;
        return n;
    }
    // The top left corner of the first area of `colour` at least 21 pixels wide and 9 high,
    // reading rows from the top.
    bool first_area(uint32_t colour, int* x, int* y) const
    {
        for (int j = 0; j < height; j++)
            for (int i = 0; i < width; i++)
                if (at(i, j) == colour && at(i + 20, j) == colour && at(i, j + 8) == colour) {
                    *x = i;
                    *y = j;
                    return true;
                }
        return false;
    }
};

// The box around the pixels that differ between two screenshots, within the rows top..bottom-1
// and the columns 0..right-1; empty when none does.
struct ChangedBox {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    int height() const { return bottom - top + 1; }
    bool empty() const { return right < 0; }
};
inline ChangedBox changed_box(const ScreenShot& a, const ScreenShot& b, int top, int bottom, int right)
{
    ChangedBox c;
    for (int y = top; y < std::min({a.height, b.height, bottom}); y++)
        for (int x = 0; x < std::min({a.width, b.width, right}); x++)
            if (a.at(x, y) != b.at(x, y)) {
                c.left = std::min(c.left, x), c.right = std::max(c.right, x);
                c.top = std::min(c.top, y), c.bottom = std::max(c.bottom, y);
            }
    return c;
}

// A title bar on a screenshot: the top row of its colour and the columns it spans, [left, right).
struct TitleBar {
    int left = 0, top = 0, right = 0;
    bool operator==(const TitleBar& o) const { return left == o.left && top == o.top && right == o.right; }
};

// How wide and how deep a run of a title bar's colour is at least to be taken for a title bar:
// a tool palette's title bar is the narrowest, a small window's title bar the shallowest.
constexpr int kTitleBarLeast = 40;
constexpr int kTitleBarDepth = 10;

// The title bars drawn in `colour`, top to bottom: runs of that colour at least kTitleBarLeast
// pixels wide with nothing of that colour just above them, and whose first or last column goes on
// kTitleBarDepth rows down (a title's text or close box breaks the rows of its bar, never both
// ends; a run between two letters has its bar's colour above it).
inline std::vector<TitleBar> title_bars(const ScreenShot& s, uint32_t colour)
{
    std::vector<TitleBar> bars;
    for (int y = 0; y + kTitleBarDepth <= s.height; y++)
        for (int x = 0; x < s.width;) {
            if (s.at(x, y) != colour) {
                x++;
                continue;
            }
            int end = x;
            while (end < s.width && s.at(end, y) == colour) end++;
            const auto deep = [&](int column) {
                for (int d = 1; d < kTitleBarDepth; d++)
                    if (s.at(column, y + d) != colour) return false;
                return true;
            };
            const auto clear_above = [&] {
                for (int column = x; y > 0 && column < end; column++)
                    if (s.at(column, y - 1) == colour) return false;
                return true;
            };
            if (end - x >= kTitleBarLeast && clear_above() && (deep(x) || deep(end - 1))) bars.push_back({x, y, end});
            x = end;
        }
    return bars;
}

// The title bars drawn active: the active window's, and its front document window's.
inline std::vector<TitleBar> active_title_bars(const ScreenShot& s)
{
    return title_bars(s, platform::kActiveTitleBarColour);
}

// How far from the screen's top left corner the frame's title bar begins (past its border).
constexpr int kFrameBarReach = 6;

// Whether the frame's own title bar, at the top left of the screen, is drawn inactive.
inline bool frame_bar_inactive(const ScreenShot& s)
{
    for (const TitleBar& b : title_bars(s, platform::kInactiveTitleBarColour))
        if (b.top <= kFrameBarReach && b.left <= kFrameBarReach) return true;
    return false;
}

// Whether the title bar `bar` of `after` was shown by `before` as it is: in the same place, with
// the same pixels (the same title).
inline bool shown_before(const ScreenShot& before, const ScreenShot& after, const TitleBar& bar)
{
    for (int y = bar.top; y < bar.top + kTitleBarDepth; y++)
        for (int x = bar.left; x < bar.right; x++)
            if (before.at(x, y) != after.at(x, y)) return false;
    const std::vector<TitleBar> was = active_title_bars(before);
    return std::find(was.begin(), was.end(), bar) != was.end();
}

// Whether a dialog came up between the screenshots `before` and `after`: `after` shows an active
// title bar that `before` did not show as it is, and the frame's title bar is drawn inactive, the
// dialog having taken the keyboard from it.
inline bool dialog_came_up(const ScreenShot& before, const ScreenShot& after)
{
    if (!frame_bar_inactive(after)) return false;
    for (const TitleBar& b : active_title_bars(after))
        if (!shown_before(before, after, b)) return true;
    return false;
}

// A pop-up on a screenshot, a menu or an open drop-down list: the box of its border,
// [left, right) x [top, bottom).
struct MenuBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const MenuBox& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// The narrowest and the shallowest a menu is: its border around the narrowest face and one item
// between the face's margins above and below the items.
constexpr int kMenuLeast = 62;
constexpr int kMenuItemHeight = 20;
constexpr int kMenuMargin = 2;
constexpr int kMenuShallowest = 2 + 2 * kMenuMargin + kMenuItemHeight;
// The narrowest and the shallowest an open drop-down list is: its border around one entry of
// the smallest font, a pixel of its ground above and below its entries.
constexpr int kListLeast = 40;
constexpr int kListRowLeast = 12;
constexpr int kListMargin = 1;
constexpr int kListShallowest = 2 + 2 * kListMargin + kListRowLeast;

// How a kind of pop-up is drawn: the ground its entries stand on, the rows of that ground above
// and below them, and the narrowest and shallowest it is, border included.
struct PopupLook {
    uint32_t face;
    int margin, least, shallowest;
};
constexpr PopupLook kMenuLook{platform::kMenuFaceColour, kMenuMargin, kMenuLeast, kMenuShallowest};
constexpr PopupLook kListLook{platform::kListFaceColour, kListMargin, kListLeast, kListShallowest};

namespace menu_reading {

// The length of the run of `colour` from (x, y) going (dx, dy).
inline int run(const ScreenShot& s, int x, int y, int dx, int dy, uint32_t colour)
{
    int n = 0;
    while (s.at(x + n * dx, y + n * dy) == colour) n++;
    return n;
}

// Whether the rows [top, bottom) between columns [left, right) are all of `colour`.
inline bool all_of(const ScreenShot& s, int left, int top, int right, int bottom, uint32_t colour)
{
    for (int y = top; y < bottom; y++)
        for (int x = left; x < right; x++)
            if (s.at(x, y) != colour) return false;
    return true;
}

// Whether the box's inside holds any pixel but `face`: the entries' names.
inline bool inked(const ScreenShot& s, const MenuBox& b, uint32_t face)
{
    for (int y = b.top + 1; y < b.bottom - 1; y++)
        for (int x = b.left + 1; x < b.right - 1; x++)
            if (s.at(x, y) != face) return true;
    return false;
}

// The pop-up drawn as `look` says whose border's top left corner is at (x, y), if one is drawn
// whole there: its border closed all round, the face's margins above and below its entries, and
// its entries' names written (a pop-up shown before it is painted is all face inside). Its bottom
// is the first row its border crosses whole: a sub-menu stands on its menu's right border, which
// may go on below it.
inline bool popup_at(const ScreenShot& s, const PopupLook& look, int x, int y, MenuBox* box)
{
    const uint32_t border = platform::kThinBorderColour, face = look.face;
    if (s.at(x + 1, y + 1) != face) return false;
    // Its right side ends the face's margin under its top: the top row itself may go on as the
    // border of a window that stands beside the pop-up.
    MenuBox b{x, y, x + 1 + run(s, x + 1, y + 1, 1, 0, face) + 1, 0};
    if (b.right - b.left < look.least || run(s, x, y, 1, 0, border) < b.right - x) return false;
    const int sides = std::min(run(s, x, y, 0, 1, border), run(s, b.right - 1, y, 0, 1, border));
    for (int bottom = y + look.shallowest - 1; bottom < y + sides && b.bottom == 0; bottom++)
        if (run(s, x, bottom, 1, 0, border) >= b.right - x) b.bottom = bottom + 1;
    if (b.bottom == 0) return false;
    if (!all_of(s, x + 1, y + 1, b.right - 1, y + 1 + look.margin, face) ||
        !all_of(s, x + 1, b.bottom - 1 - look.margin, b.right - 1, b.bottom - 1, face) || !inked(s, b, face))
        return false;
    *box = b;
    return true;
}

}  // namespace menu_reading

// The pop-ups drawn as `look` says, drawn whole on a screenshot, top to bottom.
inline std::vector<MenuBox> open_popups(const ScreenShot& s, const PopupLook& look)
{
    std::vector<MenuBox> found;
    for (int y = 0; y + look.shallowest <= s.height; y++)
        for (int x = 0; x + look.least <= s.width; x++) {
            MenuBox b;
            if (s.at(x, y) == platform::kThinBorderColour && menu_reading::popup_at(s, look, x, y, &b))
                found.push_back(b);
        }
    return found;
}

// The menus drawn whole on a screenshot, top to bottom.
inline std::vector<MenuBox> open_menus(const ScreenShot& s)
{
    return open_popups(s, kMenuLook);
}

// The drop-down lists shown open, drawn whole, top to bottom.
inline std::vector<MenuBox> open_lists(const ScreenShot& s)
{
    return open_popups(s, kListLook);
}

// Any box of the screen, [left, right) x [top, bottom): the part of a score an edit is drawn in.
using ScreenArea = MenuBox;

// Whether `a` and `b` show the same pixels in the box `box`.
inline bool same_in(const ScreenShot& a, const ScreenShot& b, const MenuBox& box)
{
    for (int y = box.top; y < box.bottom; y++)
        for (int x = box.left; x < box.right; x++)
            if (a.at(x, y) != b.at(x, y)) return false;
    return true;
}

// The pop-ups drawn as `look` says that `after` shows and `before` did not show in their place
// (a menu that only lights another item is the same menu).
inline std::vector<MenuBox> new_popups(const ScreenShot& before, const ScreenShot& after, const PopupLook& look)
{
    std::vector<MenuBox> fresh;
    const std::vector<MenuBox> was = open_popups(before, look);
    for (const MenuBox& m : open_popups(after, look))
        if (std::find(was.begin(), was.end(), m) == was.end()) fresh.push_back(m);
    return fresh;
}

inline std::vector<MenuBox> new_menus(const ScreenShot& before, const ScreenShot& after)
{
    return new_popups(before, after, kMenuLook);
}

// Whether a step that opens a pop-up drawn as `look` says has shown it drawn whole: `now` shows
// one that `before` (the screen before the step) did not, and `last` (the shot before `now`)
// showed the same new ones with the same pixels, the drawing having come to rest.
inline bool popup_came_up(const ScreenShot& before, const ScreenShot& last, const ScreenShot& now,
                          const PopupLook& look)
{
    const std::vector<MenuBox> fresh = new_popups(before, now, look);
    if (fresh.empty() || new_popups(before, last, look) != fresh) return false;
    for (const MenuBox& m : fresh)
        if (!same_in(last, now, m)) return false;
    return true;
}

// The same for a menu, and for a drop-down list opened.
inline bool menu_came_up(const ScreenShot& before, const ScreenShot& last, const ScreenShot& now)
{
    return popup_came_up(before, last, now, kMenuLook);
}
inline bool list_came_up(const ScreenShot& before, const ScreenShot& last, const ScreenShot& now)
{
    return popup_came_up(before, last, now, kListLook);
}

// Whether a step taken with a pop-up drawn as `look` says open has closed it: one drawn whole on
// `open` (the screen before the step) is no longer drawn in its place on `now` (a menu that only
// lit another item, a list that only scrolled, is still there). What it covered may show
// pop-ups of its own.
inline bool popup_went(const ScreenShot& open, const ScreenShot& now, const PopupLook& look)
{
    const std::vector<MenuBox> is = open_popups(now, look);
    for (const MenuBox& b : open_popups(open, look))
        if (std::find(is.begin(), is.end(), b) == is.end()) return true;
    return false;
}

// The same for a drop-down list, and for a menu.
inline bool list_went(const ScreenShot& open, const ScreenShot& now)
{
    return popup_went(open, now, kListLook);
}
inline bool menu_went(const ScreenShot& open, const ScreenShot& now)
{
    return popup_went(open, now, kMenuLook);
}

// The title bars a screenshot shows, drawn active or not.
inline std::vector<TitleBar> all_title_bars(const ScreenShot& s)
{
    std::vector<TitleBar> bars = title_bars(s, platform::kActiveTitleBarColour);
    const std::vector<TitleBar> inactive = title_bars(s, platform::kInactiveTitleBarColour);
    bars.insert(bars.end(), inactive.begin(), inactive.end());
    return bars;
}

// Whether a dialog is up on the screenshot: the frame's title bar drawn inactive and a title bar
// drawn active, the dialog's, which has the keyboard.
inline bool dialog_up(const ScreenShot& s)
{
    return frame_bar_inactive(s) && !active_title_bars(s).empty();
}

// Whether a step taken with a dialog up has closed it: a title bar drawn active on `open` (the
// screen before the step, the frame's title bar drawn inactive under the dialog) is drawn on `now`
// neither active nor inactive in its place. A dialog that only lost the keyboard to a message
// over it keeps its title bar, drawn inactive.
inline bool dialog_went(const ScreenShot& open, const ScreenShot& now)
{
    if (!frame_bar_inactive(open)) return false;
    const std::vector<TitleBar> shown = all_title_bars(now);
    for (const TitleBar& b : active_title_bars(open))
        if (std::find(shown.begin(), shown.end(), b) == shown.end()) return true;
    return false;
}

// Whether a step that opens a window among the others (a panel, which need not take the keyboard)
// has shown it: `now` shows a title bar where `before` showed none. A title bar only drawn in the
// other colour, the window it tops having taken or lost the keyboard, is no new window; the new
// window may hide another's title bar.
inline bool window_came_up(const ScreenShot& before, const ScreenShot& now)
{
    const std::vector<TitleBar> was = all_title_bars(before);
    for (const TitleBar& b : all_title_bars(now))
        if (std::find(was.begin(), was.end(), b) == was.end()) return true;
    return false;
}

// Whether a pixel is dark ink: a black stroke, or its edge smoothed against a light ground.
inline bool dark_ink(uint32_t c)
{
    return (c >> 16) < 0x60 && ((c >> 8) & 0xFF) < 0x60 && (c & 0xFF) < 0x60;
}

// The colour a menu's item is lit in, under the pointer or reached by the keyboard, and the line
// a separator draws across a menu, in its rows of their own.
constexpr uint32_t kMenuLitColour = 0x3078C0;
constexpr uint32_t kMenuSeparatorColour = 0xA0A0A0;
constexpr int kMenuSeparatorHeight = 8;

// The enabled items of the menu `box` on `s` (separators and greyed items are passed over, as
// Down passes over them) and which of them is lit, counted from 0 (-1 when none is). An enabled
// item's name is written in dark ink, a greyed one's in grey only.
struct MenuItems {
    int lit = -1, enabled = 0;
};
inline MenuItems menu_items(const ScreenShot& s, const MenuBox& box)
{
    const int left = box.left + 1, right = box.right - 1, bottom = box.bottom - 1 - kMenuMargin;
    MenuItems items;
    for (int y = box.top + 1 + kMenuMargin; y + kMenuSeparatorHeight <= bottom;) {
        const bool lit = s.at(left + 1, y + 1) == kMenuLitColour;
        const int middle = y + kMenuSeparatorHeight / 2;
        if (!lit && s.at(left + 6, middle) == kMenuSeparatorColour && s.at(right - 7, middle) == kMenuSeparatorColour) {
            y += kMenuSeparatorHeight;
            continue;
        }
        if (lit) items.lit = items.enabled;
        bool inked = lit;
        for (int j = y; j < y + kMenuItemHeight && !inked; j++)
            for (int i = left; i < right && !inked; i++) inked = dark_ink(s.at(i, j));
        items.enabled += inked;
        y += kMenuItemHeight;
    }
    return items;
}

// Which item of the menu `box` is lit on `s`, its enabled items counted from 0; -1 when none is.
inline int lit_menu_item(const ScreenShot& s, const MenuBox& box)
{
    return menu_items(s, box).lit;
}

// The items of the deepest menu drawn whole on `s` with an item lit: the keys move in the
// deepest one, a sub-menu standing on the right of the menu that opened it. A window drawn as a
// menu is (a panel's face in its border) has no item lit. None lit when no menu has one.
inline MenuItems deepest_lit_menu(const ScreenShot& s)
{
    int deepest_left = -1;
    MenuItems deepest;
    for (const MenuBox& m : open_menus(s)) {
        const MenuItems items = menu_items(s, m);
        if (items.lit >= 0 && m.left > deepest_left) deepest_left = m.left, deepest = items;
    }
    return deepest;
}

// Whether that menu has its enabled item `n` (from 0) lit.
inline bool menu_item_lit(const ScreenShot& s, int n)
{
    const MenuItems items = deepest_lit_menu(s);
    return items.lit >= 0 && items.lit == n;
}

// Whether that menu has its enabled item `n` places above its last lit (0: the last): Up from
// nothing lit lights the last item first.
inline bool menu_item_lit_from_last(const ScreenShot& s, int n)
{
    const MenuItems items = deepest_lit_menu(s);
    return items.lit >= 0 && items.lit == items.enabled - 1 - n;
}

// How far from a point inside a check box its tick reaches on every side, and the least of its
// pixels that tell it drawn.
constexpr int kTickReach = 4;
constexpr int kTickLeast = 6;

// Whether the check box drawn around (x, y), a point of its white square at least kTickReach
// pixels inside its border, shows its tick: dark strokes across the square. The square's bevel
// is a mid grey, no ink.
inline bool ticked_at(const ScreenShot& s, int x, int y)
{
    int ink = 0;
    for (int j = y - kTickReach; j <= y + kTickReach; j++)
        for (int i = x - kTickReach; i <= x + kTickReach; i++) ink += dark_ink(s.at(i, j));
    return ink >= kTickLeast;
}

// Whether a pixel is the pure red the score draws the notes being played in.
inline bool played_red(uint32_t c)
{
    return (c >> 16) >= 230 && ((c >> 8) & 0xFF) <= 40 && (c & 0xFF) <= 40;
}

// How many pixels of a screenshot are of that red.
inline int played_note_pixels(const ScreenShot& s)
{
    return (int)std::count_if(s.rgb.begin(), s.rgb.end(), played_red);
}

// Whether a pixel is red ink: the chord labels a score shows, or their edges smoothed on white.
inline bool red_ink(uint32_t c)
{
    return (c >> 16) >= 0xE0 && ((c >> 8) & 0xFF) <= 0x60 && (c & 0xFF) <= 0x60;
}

// How many pixels of red ink a screenshot shows in its rows from `top` down.
inline int red_ink_from(const ScreenShot& s, int top)
{
    int n = 0;
    for (int y = std::max(top, 0); y < s.height; y++)
        for (int x = 0; x < s.width; x++) n += red_ink(s.at(x, y));
    return n;
}

// The columns left of `right` where two screenshots of the same size differ between the rows
// `top` and `bottom`, in increasing order.
inline std::vector<int> changed_columns(const ScreenShot& a, const ScreenShot& b, int top, int bottom, int right)
{
    std::vector<int> columns;
    for (int x = 0; x < right && x < a.width; x++)
        for (int y = top; y < bottom; y++)
            if (a.at(x, y) != b.at(x, y)) {
                columns.push_back(x);
                break;
            }
    return columns;
}

// How many runs of neighbouring columns `columns` (in increasing order) makes: the notes drawn,
// a head and its stem side by side.
inline size_t column_runs(const std::vector<int>& columns)
{
    size_t runs = 0;
    for (size_t i = 0; i < columns.size(); i++) runs += i == 0 || columns[i] != columns[i - 1] + 1;
    return runs;
}

// How many columns of the box `box` of `s` hold dark ink: how wide what is written there is.
inline int inked_columns(const ScreenShot& s, const ScreenArea& box)
{
    int n = 0;
    for (int x = box.left; x < box.right; x++) {
        bool ink = false;
        for (int y = box.top; y < box.bottom && !ink; y++) ink = dark_ink(s.at(x, y));
        n += ink;
    }
    return n;
}

// The most columns a text caret takes beside a text: a letter typed widens the text by more.
constexpr int kCaretColumns = 2;

// How far down from a window's top edge its title bar begins at the most (past the frame's
// border), and how far below the bar its inside begins (the line that closes the bar).
constexpr int kTitleBarFarthest = 8;
constexpr int kLineUnderTitle = 1;

// The first row of a window's inside, read down the column `x` (one its title's letters do not
// reach) from the window's top edge `top`: past its border, the rows of its title bar, drawn
// active or not, and the line under the bar; -1 when the column shows no title bar there. A
// palette's first cell begins on that row, whether it is drawn chosen (dark) or not.
inline int inside_top_under_title(const ScreenShot& s, int x, int top)
{
    const auto bar = [&](int y) {
        const uint32_t c = s.at(x, y);
        return c == platform::kActiveTitleBarColour || c == platform::kInactiveTitleBarColour;
    };
    int y = top;
    while (y <= top + kTitleBarFarthest && !bar(y)) y++;
    if (y > top + kTitleBarFarthest) return -1;
    while (y < s.height && bar(y)) y++;
    return y + kLineUnderTitle;
}

// How far from its middle, across and down, a cell of a palette or of a dialog's row of pictures
// is looked at: a chosen cell is drawn inverted, its picture light on a dark ground. The square
// looked at stays inside the narrowest cell (a clef's, 20 pixels across) and takes in most of the
// cell, the picture as much as its ground: a line drawing darkens less than half of it, its
// inversion more than half, wherever its strokes reach, to the cell's corners included.
constexpr int kCellReach = 8;

// Whether the cell around (x, y), a point near its middle, is drawn chosen: more than half of
// the square around the point is dark.
inline bool cell_chosen(const ScreenShot& s, int x, int y)
{
    int dark = 0, all = 0;
    for (int j = y - kCellReach; j <= y + kCellReach; j++)
        for (int i = x - kCellReach; i <= x + kCellReach; i++, all++) dark += dark_ink(s.at(i, j));
    return 2 * dark > all;
}
