/*
 * Runs a list box and a drop-down list on one shared set of text entries, with selection_ as the
 * chosen index (-1 for none) and top_ as the first entry shown. The list box paints and scrolls
 * the entries in its own window; the drop-down shows the chosen one and, while open, draws the
 * list in a separate popup window held in drop_. Painting and hit testing use the same row and
 * scroll bar arithmetic, so both must be given the same inset box. Changes made through select()
 * are silent, while those made by the user go through user_select() or choose(), which notify.
 */
#include "platform/Control.h"
#include "platform/MenuColours.h"
#include "platform/WheelScroll.h"
#include "platform/WindowPaint.h"

#include "platform/WindowManager.h"

#include <algorithm>

namespace platform {

namespace {

constexpr int32_t kChosenRow = 0x800000;  // the chosen entry's ground, dark blue
constexpr int32_t kFocusDots = 0xFFFFFF;  // the focus mark, drawn on that ground

}  // namespace

// ---- items, shared by the list box and the drop-down list

int32_t ListControl::insert(const std::string& text, int32_t index)
{
    // An index outside the list means "append", so callers can pass -1; the return value tells
    // where the entry really went.
    if (index < 0 || index > count()) index = count();
    items_.insert(items_.begin() + index, text);
    // Keeps the same entry chosen: with entry 2 chosen, an insertion at 2 or before makes it 3. A
    // selection of -1 is below any index and stays.
    if (selection_ >= index) selection_++;
    redraw();
    return index;
}

bool ListControl::remove(int32_t index)
{
    if (index < 0 || index >= count()) return false;
    items_.erase(items_.begin() + index);
    // Removing the chosen entry leaves none chosen rather than passing the choice to its
    // neighbour; a choice further down moves up by one with its entry.
    if (selection_ == index)
        selection_ = -1;
    else if (selection_ > index)
        selection_--;
    // The outer max covers the list that has just become empty, where count() - 1 is -1.
    top_ = std::max(0, std::min(top_, count() - 1));
    redraw();
    return true;
}

void ListControl::clear()
{
    items_.clear();
    selection_ = -1;
    top_ = 0;
    redraw();
}

std::string ListControl::item(int32_t index) const
{
    return index >= 0 && index < count() ? items_[index] : std::string();
}

// Any index out of range clears the choice. No notification is sent, so a program can set the
// choice without hearing of it as if the user had made it.
void ListControl::select(int32_t index)
{
    selection_ = index >= 0 && index < count() ? index : -1;
    redraw();
}

void ListControl::set_top(int32_t index)
{
    // Limits to the last entry, not to the last full page, as the height is not considered here.
    // The scroll bar code therefore takes the smaller of top_ and its own last position.
    top_ = std::max(0, std::min(index, count() - 1));
    redraw();
}

int32_t ListControl::row_height() const
{
    return font_->height() + 2;
}

void ListControl::paint_rows(Surface& s, const Box& box, int32_t first)
{
    const int32_t step = row_height();
    // A row that begins above the bottom edge is still drawn, cut off at box.bottom, so a partly
    // visible last row appears although rows_in does not count it.
    for (int32_t i = first, y = box.top; i < count() && y < box.bottom; i++, y += step) {
        const bool selected = i == selection_;
        if (selected) s.fill({box.left, y, box.right, std::min(y + step, box.bottom)}, kChosenRow);
        s.set_text_color(selected ? 0xFFFFFF : 0);
        s.draw_text_in({box.left, y, box.right, std::min(y + step, box.bottom)}, box.left + 2, y + 1, items_[i],
                       TextAlign::left_top);
    }
}

int32_t ListControl::rows_in(const Box& box) const
{
    // Counts whole rows only, and at least one, so that paging always moves and a very low box
    // still has a row to show.
    return std::max(1, (box.bottom - box.top) / row_height());
}

// Gives an empty box when all entries fit. Callers recognise that by right == left, and then let
// the rows take the full width.
Box ListControl::scroller(const Box& box) const
{
    if (count() <= rows_in(box)) return {};
    return {box.right - kBar, box.top, box.right, box.bottom};
}

void ListControl::paint_entries(Surface& s, const Box& box)
{
    const Box bar = scroller(box);
    if (bar.right == bar.left) {
        paint_rows(s, box, top_);
        return;
    }
    paint_rows(s, {box.left, box.top, bar.left, box.bottom}, top_);
    s.fill(bar, 0xE0E0E0);
    arrow_button(s, {bar.left, bar.top, bar.right, bar.top + kBar}, Arrow::up);
    arrow_button(s, {bar.left, bar.bottom - kBar, bar.right, bar.bottom}, Arrow::down);
    // The thumb is kBar high like the two arrows, so its top edge can travel the height less three
    // kBar. last is the top_ at which the final page is shown.
    const int32_t room = (bar.bottom - bar.top) - 3 * kBar, last = count() - rows_in(box);
    if (room <= 0 || last <= 0) return;
    // With room 100, last 20 and top_ 5 the thumb starts 25 pixels below the up arrow. top_ is
    // capped because set_top may have put it past last, which would push the thumb over the down
    // arrow.
    const int32_t y = bar.top + kBar + room * std::min(top_, last) / last;
    const Box thumb{bar.left, y, bar.right, y + kBar};
    s.fill(thumb, kButtonFace);
    bevel(s, thumb, false);
}

void ListControl::scroller_press(const Box& box, int32_t y)
{
    const Box bar = scroller(box);
    const int32_t rows = rows_in(box), last = std::max(0, count() - rows);
    const int32_t room = (bar.bottom - bar.top) - 3 * kBar;
    // Must match the thumb position in paint_entries, or presses would be judged against a thumb
    // the user does not see. With no room or nothing to scroll it falls back to the trough's
    // start, which also avoids a division by zero.
    const int32_t thumb = bar.top + kBar + (room > 0 && last > 0 ? room * std::min(top_, last) / last : 0);
    int32_t to = top_;
    if (y < bar.top + kBar)
        to--;
    else if (y >= bar.bottom - kBar)
        to++;
    else
        to += y < thumb ? -rows : rows;
    // The arrows and pages may overshoot either end; the limit here brings them back to 0 or to
    // the last full page.
    top_ = std::max(0, std::min(to, last));
    redraw();
}

// Returns false only when everything fits, so that the list box can hand the turn to its parent.
// At either end of a longer list it still returns true and the turn is used up. Positive notches
// move towards the end.
bool ListControl::scroll_by_wheel(const Box& box, int32_t notches)
{
    const int32_t last = std::max(0, count() - rows_in(box));
    if (last == 0) return false;
    top_ = std::max(0, std::min(top_ + notches * kWheelRows, last));
    redraw();
    return true;
}

// ---- the list box

void ListControl::paint(Surface& s, int32_t w, int32_t h)
{
    s.fill({0, 0, w, h}, 0xFFFFFF);
    paint_entries(s, {2, 2, w - 2, h - 2});
    bevel(s, {0, 0, w, h}, true);
    if (!has_focus()) return;
    const Box entries{2, 2, w - 2, h - 2};
    const Box bar = scroller(entries);
    // The mark covers the rows alone: its right edge stops at the scroll bar when there is one.
    const Box rows{entries.left, entries.top, bar.right == bar.left ? entries.right : bar.left, entries.bottom};
    const Box mark = list_focus_row(rows, selection_, top_, row_height());
    if (mark.right == mark.left) return;
    // Light dots on the chosen row's dark ground, where dark ones would not show.
    s.set_pen({kFocusDots, 1, Pen::Style::dot});
    s.set_brush({0, Brush::Kind::none});
    s.rectangle(mark);
}

// The part of `rows` that the entry at `index` covers, or an empty box when it is scrolled out of
// sight. An index of -1 is always above a top of 0 or more. With rows.top 2, top 3, index 5 and
// height 15 the row runs from 32 to 47, cut at rows.bottom.
Box list_focus_row(const Box& rows, int32_t index, int32_t top, int32_t row_height)
{
    if (index < top || row_height <= 0) return {};
    // Worked out in 64 bits, since a far index times the row height can exceed 32 bits before it
    // is compared with the bottom.
    const int64_t y = rows.top + (int64_t)(index - top) * row_height;
    if (y >= rows.bottom) return {};
    return {rows.left, (int32_t)y, rows.right, (int32_t)std::min<int64_t>(y + row_height, rows.bottom)};
}

void ListControl::user_select(int32_t index)
{
    // Keys rely on this check: Up on the first entry or Down on the last gives an index out of
    // range and does nothing, without a notification.
    if (index < 0 || index >= count() || index == selection_) return;
    select(index);
    // Keep the selected item in sight.
    const int32_t rows = std::max(1, (client_height() - 4) / row_height());
    if (index < top_)
        set_top(index);
    else if (index >= top_ + rows)
        set_top(index - rows + 1);
    notify(1);
}

intptr_t ListControl::handle(Message& m)
{
    switch (m.kind) {
    case MessageKind::ButtonDown:
    // A double click is handled as a press first, so fast clicks on the scroll bar each count, and
    // on an entry the choice is made before notify(2).
    case MessageKind::DoubleClick: {
        if (m.button != ButtonLeft) return 0;
        wm().set_focus(window_);
        const Box inside{2, 2, client_width() - 2, client_height() - 2};
        const Box bar = scroller(inside);
        if (bar.right > bar.left && m.x >= bar.left) {
            scroller_press(inside, m.y);
            return 0;
        }
        const int32_t index = top_ + (m.y - 2) / row_height();
        // The test on m.y is needed because division rounds towards zero: a press on the top edge
        // would otherwise count as the first visible row.
        if (m.y < 2 || index >= count()) return 0;
        user_select(index);
        if (m.kind == MessageKind::DoubleClick) notify(2);
        return 0;
    }
    case MessageKind::KeyDown:
        if (m.key == KeyUp)
            user_select(selection_ < 0 ? 0 : selection_ - 1);
        else if (m.key == KeyDown)
            user_select(selection_ + 1);
        else if (m.key == KeyHome)
            user_select(0);
        else if (m.key == KeyEnd)
            user_select(count() - 1);
        return 0;
    case MessageKind::Wheel:
        // Returning 1 marks the turn as used.
        if (!m.flag && scroll_by_wheel({2, 2, client_width() - 2, client_height() - 2}, (int32_t)m.param1)) return 1;
        return Control::handle(m);  // to the window it stands in
    default: return Control::handle(m);
    }
}

// ---- the drop-down list

ComboControl::~ComboControl()
{
    WindowManager* m = WindowManager::current();
    // The popup is a window of its own and points back to this object through user_data, so it
    // must not outlive it. The manager may already be gone, or may have destroyed the window
    // itself.
    if (drop_ && m && m->exists(drop_)) m->destroy_window(drop_);
}

void ComboControl::paint(Surface& s, int32_t w, int32_t h)
{
    const int32_t arrow = 17;
    const bool enabled = wm().is_enabled(window_);
    s.fill({0, 0, w, h}, enabled ? 0xFFFFFF : kButtonFace);
    s.set_text_color(enabled ? 0 : kDisabledText);
    if (has_focus()) {
        s.fill({2, 2, w - arrow - 1, h - 2}, kChosenRow);
        s.set_text_color(0xFFFFFF);
    }
    // Centres the text by its baseline: with h 20 and an ascent of 12 the baseline is at 10 + 6 -
    // 1 = 15.
    s.draw_text_in({2, 2, w - arrow - 1, h - 2}, 4, h / 2 + font_->ascent() / 2 - 1, item(selection_),
                   TextAlign::left_baseline);
    arrow_button(s, {w - arrow - 1, 1, w - 1, h - 1}, Arrow::down, enabled ? 0 : kDisabledText);
    bevel(s, {0, 0, w, h}, true);
}

// Puts the chosen entry first, unless that would leave empty rows at the end: with 20 entries, 8
// rows and entry 15 chosen, the list starts at 12. No choice (-1), or fewer entries than rows,
// gives 0.
int32_t drop_down_top(int32_t chosen, int32_t rows, int32_t entries)
{
    return std::max(0, std::min(chosen, entries - std::max(1, rows)));
}

bool drop_down_toggled_by(Key key, int32_t modifiers)
{
    constexpr int kListKey = 4;  // F4
    const int32_t held = modifiers & (ModAlt | ModControl | ModShift);
    // F4 counts only without Alt, Control or Shift, so Alt+F4 is left alone; the arrows count only
    // with Alt by itself. Other modifier bits are masked out above.
    if (key == function_key(kListKey)) return held == 0;
    return (key == KeyDown || key == KeyUp) && held == ModAlt;
}

int32_t drop_down_rows(int32_t entries, int32_t asked, int32_t room, int32_t row_height)
{
    if (row_height <= 0) return 1;
    // The smallest of three limits: with 30 entries, 200 pixels asked, 90 free below the box and
    // rows of 15, min(30, 13, 6) gives 6. At least one row is shown even when there is no room.
    return std::max(1, std::min({entries, asked / row_height, room / row_height}));
}

void ComboControl::open_list()
{
    if (drop_ || !count()) return;
    WindowClassInfo info;
    info.name = "ComboDropDown";
    info.procedure = drop_procedure;
    wm().register_class(info);  // false once registered: the class is there
    const Rect r = wm().screen_window_rect(window_);
    // The entries are drawn one pixel inside the client area, itself inside the border: the
    // window is that much taller than its rows, so that a list that fits shows no scroll bar.
    constexpr int32_t kAround = 4;
    const int32_t rows = drop_down_rows(count(), drop_height_ - kBoxHeight - kAround,
                                        wm().screen_size().y - r.bottom - kAround, row_height());
    WindowOptions o;
    o.class_name = "ComboDropDown";
    // Over its window and every panel or palette raised while it is open; under the menus.
    o.style = StyleTopmost | StylePopup | StyleBorder;
    o.owner = wm().top_level(window_);
    o.rect = {r.left, r.bottom, r.right, r.bottom + rows * row_height() + kAround};
    o.user_data = (intptr_t)this;
    // Set before the window exists, so that its first painting already starts at the right entry.
    top_ = drop_down_top(selection_, rows, count());
    drop_ = wm().create_window(o);
    if (!drop_) return;
    wm().show_window(drop_, true);
    // With the capture, a press outside the list also reaches drop_procedure, which closes the
    // list.
    wm().set_capture(drop_);
}

void ComboControl::close_list()
{
    if (!drop_) return;
    const WindowId d = drop_;
    // Cleared before the capture is released and the window destroyed: both can send messages to
    // drop_procedure, which then sees that the window is no longer the open list and does not
    // close it a second time.
    drop_ = 0;
    if (wm().capture() == d) wm().release_capture();
    if (wm().exists(d)) wm().destroy_window(d);
    redraw();
}

void ComboControl::choose(int32_t index, bool clicked)
{
    if (index < 0 || index >= count()) return;
    // Choosing the current entry again is ignored, except by a click on the entry asking_again_,
    // which notifies each time. The keys never do this.
    if (index == selection_ && !(clicked && index == asking_again_)) return;
    select(index);
    notify(1);
}

intptr_t ComboControl::drop_procedure(WindowId window, Message& m)
{
    WindowManager& wm = *WindowManager::current();
    ComboControl* c = (ComboControl*)wm.user_data(window);
    // Messages that come before open_list has stored the id, or after close_list has cleared it,
    // get the default treatment.
    if (!c || c->drop_ != window) return default_window_proc(window, m);
    switch (m.kind) {
    case MessageKind::Paint:
        paint_window(wm, window, c->font_, [c](Surface& s, int32_t w, int32_t h) {
            s.fill({0, 0, w, h}, (int32_t)kListFaceColour);
            c->paint_entries(s, {1, 1, w - 1, h - 1});
        });
        return 0;
    case MessageKind::ButtonDown: {
        const Rect r = wm.client_rect(window);
        const bool inside = r.contains({m.x, m.y});
        const Box entries{1, 1, r.right - 1, r.bottom - 1};
        const Box bar = c->scroller(entries);
        if (inside && bar.right > bar.left && m.x >= bar.left) {
            c->scroller_press(entries, m.y);
            // The popup needs its own repaint, besides the redraw that scroller_press asks for on
            // the control.
            wm.invalidate(window, nullptr, false);
            return 0;
        }
        const int32_t index = c->top_ + (m.y - 1) / c->row_height();
        c->close_list();  // the window goes: nothing of it is used below
        // A press outside only closes the list. One on the blank space below the entries gives an
        // index that choose refuses.
        if (inside) c->choose(index, true);
        return 0;
    }
    case MessageKind::CaptureLost:
        if (c->drop_ == window) c->close_list();
        return 0;
    case MessageKind::Wheel: {
        const Rect r = wm.client_rect(window);
        if (!m.flag && c->scroll_by_wheel({1, 1, r.right - 1, r.bottom - 1}, (int32_t)m.param1))
            wm.invalidate(window, nullptr, false);
        return 1;  // the open list keeps the turn: what stands under it stays still
    }
    default: return default_window_proc(window, m);
    }
}

intptr_t ComboControl::handle(Message& m)
{
    switch (m.kind) {
    case MessageKind::ButtonDown:
        if (m.button != ButtonLeft) return 0;
        wm().set_focus(window_);
        if (drop_)
            close_list();
        else
            open_list();
        return 0;
    case MessageKind::KeyDown:
        // Tested before the plain arrows, so Alt+Down opens or closes the list instead of moving
        // the choice.
        if (drop_down_toggled_by(static_cast<Key>(m.key), m.modifiers)) {
            if (drop_)
                close_list();
            else
                open_list();
            return 0;
        }
        if (m.key == KeyUp)
            choose(selection_ < 0 ? 0 : selection_ - 1);
        else if (m.key == KeyDown)
            choose(selection_ + 1);
        else if (m.key == KeyEscape || m.key == KeyReturn)
            close_list();  // the choice stays the one shown
        if (drop_ && (m.key == KeyUp || m.key == KeyDown)) {
            // The open list follows the choice made with the keys, and keeps it in view.
            const Rect r = wm().client_rect(drop_);
            const int32_t rows = rows_in({1, 1, r.right - 1, r.bottom - 1});
            // choose, unlike user_select, does not scroll, so top_ is corrected here, and only
            // when the choice has left the visible rows.
            if (selection_ < top_ || selection_ >= top_ + rows) top_ = drop_down_top(selection_, rows, count());
            wm().invalidate(drop_, nullptr, false);
        }
        return 0;
    case MessageKind::KillFocus: close_list(); return Control::handle(m);
    // A height of 150 is stored in drop_height_ and the window is cut back to kBoxHeight. The Size
    // that follows from this finds the right height and changes nothing, which ends the recursion
    // and keeps the 150. The stored height includes the box, so open_list subtracts kBoxHeight
    // from it.
    case MessageKind::Size:
        // The height asked for is the extent of the list when it opens; the box keeps its own.
        if (client_height() != kBoxHeight) {
            Rect r = wm().window_rect(window_);
            drop_height_ = std::max<int32_t>(r.height(), kBoxHeight);
            r.bottom = r.top + kBoxHeight;
            wm().set_window_rect(window_, r);
        }
        return Control::handle(m);
    default: return Control::handle(m);
    }
}

}  // namespace platform
