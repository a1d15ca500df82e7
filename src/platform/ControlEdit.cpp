/*
 * Edits and draws a text field held as one byte string. The selection lies between anchor_ and
 * caret_, which are byte positions in text_ and are equal when nothing is selected. Typed
 * characters pass the refusal tests in type() and then reach replace_selection(), which also does
 * the deleting and tells the parent. Painting, vertical moves and mouse hits each work out the
 * lines afresh with lines(), so no layout has to be kept in step with the text. paint() sets
 * scroll_x_, and position_at() relies on it to match what is on screen.
 */
#include "platform/Control.h"

#include "platform/Cp1252.h"
#include "platform/Keys.h"
#include "platform/WindowManager.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {
constexpr int32_t kMargin = 3;
}

// `kept` leaves out the selected text, so typing over a selection works in a full field. With a
// limit of 5, a character is taken beside 4 kept ones and refused beside 5. Control characters are
// not counted against the limit.
bool edit_refuses_character(int32_t character, int32_t kept, int32_t limit)
{
    if (character == kUnstorableCharacter) return true;
    return character >= 32 && character != 127 && limit > 0 && kept >= limit;
}

bool edit_refuses_non_digit(int32_t character, bool digits_only)
{
    const bool printable = character >= 32 && character != 127;
    // Control characters are not refused, so they sound no bell.
    return digits_only && printable && (character < '0' || character > '9');
}

bool edit_refuses_number(const std::string& text, const std::optional<NumberRange>& range)
{
    return range && number_passes_range(text, *range);
}

// Replaces the text without the digit and range tests that typing goes through. The parent is
// notified for this change too, so a parent that calls set_text while handling that message is
// entered again.
void EditControl::set_text(const std::string& text)
{
    text_ = text;  // the limit is on typing only
    anchor_ = caret_ = (int32_t)text_.size();
    scroll_x_ = 0;
    redraw();
    notify(0x300);
}

void EditControl::set_selection(int32_t from, int32_t to)
{
    const int32_t n = (int32_t)text_.size();
    if (to < 0 || to > n) to = n;
    // The anchor may end up after the caret: on "abc", from 5 and to 1 give anchor 3 and caret 1,
    // a selection of 1 to 3.
    anchor_ = std::max(0, std::min(from, n));
    caret_ = to;
    redraw();
}

// Returns at least one line, even for empty text, and callers index the result relying on that. A
// line break leaves a gap between lines, a wrap does not: in a multi-line field "ab\r\ncd" gives
// {0, 2} and {4, 2}.
std::vector<EditControl::Line> EditControl::lines() const
{
    std::vector<Line> out;
    const bool multi = (flags_ & CtlMultiLine) != 0;
    const bool wrap = multi && !(flags_ & CtlAutoHScroll);
    const int32_t room = client_width() - 2 * kMargin;
    int32_t start = 0;
    for (;;) {
        size_t end = multi ? text_.find('\n', start) : std::string::npos;
        const bool last = end == std::string::npos;
        if (last) end = text_.size();
        int32_t length = (int32_t)end - start;
        if (!last && length > 0 && text_[end - 1] == '\r') length--;
        // Cuts off one shown line at a time until the rest fits. If seven equally wide characters
        // fit, "one two three" becomes "one ", "two " and "three": the search goes back from the
        // seventh character to the last blank.
        while (wrap && room > 0 && length > 0 && font_->string_width(text_.substr(start, length)) > room) {
            int32_t fit = 0, width = 0;
            while (fit < length && width + font_->char_width((unsigned char)text_[start + fit]) <= room)
                width += font_->char_width((unsigned char)text_[start + fit++]);
            // At least one character is taken, even when it is wider than the field; otherwise the
            // loop would not advance.
            int32_t cut = std::max(fit, 1);
            for (int32_t i = fit; i > 0; i--)
                if (text_[start + i - 1] == ' ') {
                    cut = i;  // after the last blank that fits
                    break;
                }
            out.push_back({start, cut});
            start += cut;
            length -= cut;
        }
        out.push_back({start, length});
        if (last) return out;
        start = (int32_t)end + 1;
    }
}

int32_t EditControl::line_of(const std::vector<Line>& lines, int32_t at)
{
    // Finds the last line starting at or before `at`, so a position where a line wraps belongs to
    // the later line.
    int32_t k = 0;
    while (k + 1 < (int32_t)lines.size() && lines[k + 1].start <= at) k++;
    return k;
}

void EditControl::paint(Surface& s, int32_t w, int32_t h)
{
    const bool enabled = wm().is_enabled(window_), editable = enabled && !read_only_;
    s.fill({0, 0, w, h}, editable ? 0xFFFFFF : kButtonFace);
    const int32_t step = font_->height() + 1;
    const std::vector<Line> shown = lines();
    const Box inside{2, 2, w - 2, h - 2};
    // Keep the caret in sight on a one-line field.
    if (!(flags_ & CtlMultiLine)) {
        const int32_t cx = font_->string_width(text_.substr(0, caret_));
        // Scrolls just far enough: with w = 100 the view is 94 wide, so a caret at 120 moves
        // scroll_x_ from 0 to 26, and a caret then at 10 moves it back to 10.
        if (cx - scroll_x_ > w - 2 * kMargin) scroll_x_ = cx - (w - 2 * kMargin);
        if (cx < scroll_x_) scroll_x_ = cx;
    }
    const int32_t caret_line = line_of(shown, caret_);
    for (size_t k = 0; k < shown.size(); k++) {
        const int32_t y = kMargin + (int32_t)k * step;
        if (y >= h) break;
        const int32_t start = shown[k].start;
        const std::string line = text_.substr(start, shown[k].length);
        const int32_t x0 = kMargin - scroll_x_;
        // The selected part of the line, highlighted.
        const int32_t from = std::max(selection_start(), start) - start;
        // Both ends are relative to the line. For lines {0, 2} and {4, 2}, a selection of 1 to 5
        // gives 1 to 2 on the first and 0 to 1 on the second; a line outside the selection gets to
        // <= from.
        const int32_t to = std::min(selection_end(), start + (int32_t)line.size()) - start;
        if (has_focus() && to > from) {
            const int32_t a = x0 + font_->string_width(line.substr(0, from));
            const int32_t b = x0 + font_->string_width(line.substr(0, to));
            s.set_clip(inside);
            s.fill({a, y, b, y + step}, 0x800000);
            s.reset_clip();
        }
        int32_t x = x0;
        for (int32_t i = 0; i < (int32_t)line.size(); i++) {
            const bool selected = has_focus() && i >= from && i < to;
            s.set_text_color(selected ? 0xFFFFFF : enabled ? 0 : 0x808080);
            x += s.draw_text_in(inside, x, y, std::string(1, line[i]), TextAlign::left_top);
        }
        if (has_focus() && (int32_t)k == caret_line) {
            const int32_t column = std::min(caret_ - start, (int32_t)line.size());
            const int32_t cx = x0 + font_->string_width(line.substr(0, column));
            s.set_clip(inside);
            s.fill({cx, y, cx + 1, y + step}, 0);
            s.reset_clip();
        }
    }
    bevel(s, {0, 0, w, h}, true);
}

void EditControl::replace_selection(const std::string& with)
{
    std::string insert = with;
    const int32_t kept = (int32_t)text_.size() - (selection_end() - selection_start());
    // set_text may have left more text than the limit allows; max() then makes the room 0 instead
    // of negative. Deleting passes an empty string and is not held back by the limit.
    if (limit_ > 0 && kept + (int32_t)insert.size() > limit_) insert = insert.substr(0, std::max(0, limit_ - kept));
    if (insert.empty() && selection_start() == selection_end()) return;
    const int32_t at = selection_start();
    // The replacement must come before the next line, which moves the anchor and caret that
    // selection_end() reads.
    text_.replace(at, selection_end() - at, insert);
    anchor_ = caret_ = at + (int32_t)insert.size();
    redraw();
    notify(0x300);
}

void EditControl::type(int32_t c)
{
    if (read_only_) return;
    if (c == 8) {  // Backspace
        if (selection_start() == selection_end()) {
            if (caret_ == 0) return;
            const bool pair = caret_ >= 2 && text_.compare(caret_ - 2, 2, "\r\n") == 0;
            // Selects the character before the caret, or a whole "\r\n", so that the shared
            // replacement below deletes it.
            anchor_ = caret_ - (pair ? 2 : 1);
        }
        replace_selection("");
        return;
    }
    if (c == '\r') {
        if (flags_ & CtlMultiLine) replace_selection("\r\n");
        return;
    }
    if (edit_refuses_character(c, (int32_t)text_.size() - (selection_end() - selection_start()), limit_)) {
        wm().backend().bell();
        return;
    }
    if (c < 32 || c == 127) return;
    if (edit_refuses_non_digit(c, digits_only_)) {
        wm().backend().bell();
        return;
    }
    // Capitals are made before the range test and the insertion. Where toupper leaves 0xE9 alone,
    // the next step makes it 0xC9; 0xF7 is left out because it is the division sign.
    if (flags_ & CtlUpperCase) c = std::toupper((unsigned char)c);
    // The accented small letters of Windows-1252 have their capitals 32 lower.
    if ((flags_ & CtlUpperCase) && c >= 0xE0 && c <= 0xFE && c != 0xF7) c -= 32;
    // Tries the character on a copy, so a refusal leaves text and selection as they were: 5 typed
    // over the selected 2 of "12" is tested as "15".
    std::string after = text_;
    after.replace(selection_start(), selection_end() - selection_start(), 1, (char)c);
    if (edit_refuses_number(after, number_range_)) {
        wm().backend().bell();
        return;
    }
    replace_selection(std::string(1, (char)c));
}

void EditControl::move_caret(int32_t to, bool extend)
{
    // Clamping here lets the arrow keys ask for a position one step outside the text.
    caret_ = std::max(0, std::min(to, (int32_t)text_.size()));
    if (!extend) anchor_ = caret_;
    redraw();
}

void EditControl::key(int32_t k, int32_t modifiers)
{
    if (selects_all_text(static_cast<Key>(k), modifiers)) {
        set_selection(0, -1);
        return;
    }
    const bool shift = (modifiers & ModShift) != 0;
    const std::vector<Line> shown = lines();
    const int32_t line = line_of(shown, caret_);
    const int32_t line_end = shown[line].start + shown[line].length;
    switch (k) {
    case KeyLeft: {
        const bool pair = caret_ >= 2 && text_.compare(caret_ - 2, 2, "\r\n") == 0;
        move_caret(caret_ - (pair ? 2 : 1), shift);
        break;
    }
    case KeyRight: {
        // Steps over "\r\n" as one character. compare() accepts a start equal to the text's size
        // but throws beyond it, so caret_ must stay within the text.
        const bool pair = text_.compare(caret_, 2, "\r\n") == 0;
        move_caret(caret_ + (pair ? 2 : 1), shift);
        break;
    }
    case KeyHome: move_caret(shown[line].start, shift); break;
    case KeyEnd: move_caret(line_end, shift); break;
    case KeyUp:
    case KeyDown: {
        const int32_t to = line + (k == KeyUp ? -1 : 1);
        if (to < 0 || to >= (int32_t)shown.size()) break;
        const int32_t column = caret_ - shown[line].start;
        move_caret(shown[to].start + std::min(column, shown[to].length), shift);
        break;
    }
    case KeyDelete:
        if (read_only_) break;
        if (selection_start() == selection_end()) {
            if (caret_ >= (int32_t)text_.size()) break;
            const bool pair = text_.compare(caret_, 2, "\r\n") == 0;
            // The caret stays and the anchor moves past the next character, making a selection for
            // replace_selection() to remove.
            anchor_ = caret_ + (pair ? 2 : 1);
        }
        replace_selection("");
        break;
    default: break;
    }
}

int32_t EditControl::position_at(int32_t x, int32_t y) const
{
    const std::vector<Line> shown = lines();
    const int32_t step = font_->height() + 1;
    // Uses the same margin and row step as paint(). A pointer above or below the text, as in a
    // drag, gets the first or last line.
    const Line& line = shown[std::max(0, std::min((y - kMargin) / step, (int32_t)shown.size() - 1))];
    int32_t at = kMargin - scroll_x_;
    for (int32_t i = 0; i < line.length; i++) {
        const int32_t wc = font_->char_width((unsigned char)text_[line.start + i]);
        // The middle of a character decides: for one 6 wide starting at x = 3, x = 5 gives the
        // position before it and x = 6 the one after.
        if (x < at + wc / 2) return line.start + i;
        at += wc;
    }
    return line.start + line.length;
}

intptr_t EditControl::handle(Message& m)
{
    switch (m.kind) {
    case MessageKind::ButtonDown:
        if (m.button != ButtonLeft) return 0;
        wm().set_focus(window_);
        // Capture keeps the drag going outside the field. The press sets the anchor, unless Shift
        // keeps the old one, and each move then extends from it.
        wm().set_capture(window_);
        selecting_ = true;
        move_caret(position_at(m.x, m.y), (m.modifiers & ModShift) != 0);
        return 0;
    case MessageKind::MouseMove:
        if (selecting_) move_caret(position_at(m.x, m.y), true);
        return 0;
    case MessageKind::ButtonUp:
        selecting_ = false;
        if (wm().capture() == window_) wm().release_capture();
        return 0;
    case MessageKind::DoubleClick: set_selection(0, -1); return 0;
    case MessageKind::CaptureLost: selecting_ = false; return 0;
    case MessageKind::Character: type(m.character); return 0;
    case MessageKind::KeyDown:
        if (m.character == kUnstorableCharacter) type(m.character);  // no Character message follows
        key(m.key, m.modifiers);
        return 0;
    default: return Control::handle(m);
    }
}

}  // namespace platform
