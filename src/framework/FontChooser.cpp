/*
 * Lets the user edit a copy of a font choice in a modal window and hands it back only on
 * confirmation. A request goes to the installed responder if there is one, otherwise to the
 * window, which opens only when a window manager exists and its backend has no virtual clock.
 * Clicks and arrow keys change the copy and the first visible face; drawing reads that state and
 * changes none of it. Hit tests and drawing share the layout constants and the thumb's geometry,
 * so a part reacts where it is shown.
 */
#include "framework/FontChooser.h"

#include "framework/Colors.h"
#include "framework/ModalWindow.h"

#include "platform/Font.h"
#include "platform/Surface.h"
#include "platform/WindowManager.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

FontChooserResponder g_responder;

constexpr int32_t kMargin = 10;
constexpr int32_t kRow = 16;  // height of a line of the face and size lists
constexpr int32_t kRows = 14;  // lines shown in each list
constexpr int32_t kListTop = 28;
constexpr int32_t kListBottom = kListTop + kRows * kRow;
constexpr int32_t kFaceRight = 230;
constexpr int32_t kStrip = 14;  // the face list's scroll strip: its width, and its arrows' height
constexpr int32_t kSizeLeft = 240, kSizeRight = 290;
constexpr int32_t kStyleLeft = 302;
constexpr int32_t kColourTop = 130;
constexpr int32_t kSquare = 16;
constexpr int32_t kPreviewTop = kListBottom + 10;
constexpr int32_t kClientWidth = kStyleLeft + 8 * kSquare + kMargin;
constexpr int32_t kClientHeight = kPreviewTop + 44;
constexpr int32_t kLargestSample = 32;  // the sample is drawn at most this high
const char kChooserClass[] = "#FontChooser";

// Exactly kRows sizes, so this list needs no scrolling and a line found by row_at is a valid
// index. Raising kRows alone would leave zeros at the end.
const int32_t kSizes[kRows] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72};
// Indexed by the same number as style() and toggle_style(), so the three orders must agree.
const char* const kStyleNames[4] = {"Gras", "Italique", "Soulign\xE9", "Barr\xE9"};

int32_t row_at(int32_t y)
{
    return y >= kListTop && y < kListBottom ? (y - kListTop) / kRow : -1;
}

// The thumb of a scroll strip `height` high: its top and bottom from the strip's top.
struct Thumb {
    int32_t top, bottom;
};
// The thumb's length is to the track as the visible rows are to the count, but at least 7 pixels.
// With 40 faces, 14 rows and height 224, the track is 196 and the thumb 68 long; first 13 puts its
// top at 14 + 128 * 13 / 26 = 78, and first 26 makes it end at 210, where the lower arrow begins.
Thumb thumb_of(int32_t first, int32_t count, int32_t rows, int32_t height)
{
    const int32_t track = height - 2 * kStrip;
    const int32_t size = std::max(kStrip / 2, track * rows / std::max(count, 1));
    const int32_t range = std::max(count - rows, 1);
    const int32_t top = kStrip + (track - size) * std::min(first, range) / range;
    return {top, top + size};
}

}  // namespace

int32_t face_list_first_after_click(int32_t first, int32_t count, int32_t rows, int32_t height, int32_t y)
{
    const Thumb thumb = thumb_of(first, count, rows, height);
    int32_t moved = first;
    if (y < kStrip)
        moved = first - 1;
    else if (y >= height - kStrip)
        moved = first + 1;
    else if (y < thumb.top)
        moved = first - rows;
    else if (y >= thumb.bottom)
        moved = first + rows;
    // With 40 faces and 14 rows, a page down from 20 asks for 34 and gets 26, so the last page
    // stays full. The outer max gives 0 when there are fewer faces than rows.
    return std::max(0, std::min(moved, count - rows));
}

namespace {

struct Chooser : ChooserWindow {
    FontChoice choice;
    std::vector<std::string> faces;
    int32_t first_face = 0;  // the face shown on the first line

    int32_t face_count() const { return static_cast<int32_t>(faces.size()); }
    // The faces are more than the list's lines: a scroll strip stands at its right.
    bool scrolls() const { return face_count() > kRows; }

    // Gives -1 when the chosen face is not among the listed ones; callers must allow for that.
    int32_t face_index() const
    {
        const auto it = std::find(faces.begin(), faces.end(), choice.face);
        return it == faces.end() ? -1 : static_cast<int32_t>(it - faces.begin());
    }

    // Clamps i to the list, then scrolls just far enough to show it: with the first line at 0,
    // picking face 20 moves it to 7, which puts the face on the last line.
    void pick_face(int32_t i)
    {
        if (faces.empty()) return;
        i = std::max(0, std::min(i, static_cast<int32_t>(faces.size()) - 1));
        choice.face = faces[static_cast<size_t>(i)];
        if (i < first_face) first_face = i;
        if (i >= first_face + kRows) first_face = i - kRows + 1;
    }

    bool style(int32_t n) const
    {
        switch (n) {
        // Any weight above normal counts as bold, so 600 shows as ticked; toggling it off and on
        // again gives 700, not 600.
        case 0: return choice.weight > FontChoice::normal_weight;
        case 1: return choice.italic;
        case 2: return choice.underline;
        default: return choice.strike_out;
        }
    }

    void toggle_style(int32_t n)
    {
        switch (n) {
        case 0: choice.weight = style(0) ? FontChoice::normal_weight : FontChoice::bold_weight; break;
        case 1: choice.italic = !choice.italic; break;
        case 2: choice.underline = !choice.underline; break;
        default: choice.strike_out = !choice.strike_out; break;
        }
    }

    // A click at the client point; true when it lands on a face.
    bool click(int32_t x, int32_t y, int32_t) override
    {
        const int32_t row = row_at(y);
        // Tested before the faces because the strip lies within their x range; otherwise a click
        // on it would pick the face beside it.
        if (scrolls() && x >= kFaceRight - kStrip && x < kFaceRight && row >= 0) {
            first_face =
                face_list_first_after_click(first_face, face_count(), kRows, kListBottom - kListTop, y - kListTop);
            return false;
        }
        if (x >= kMargin && x < kFaceRight && row >= 0 && first_face + row < face_count()) {
            pick_face(first_face + row);
            return true;
        }
        // Stored negative, the form FontChoice uses for a character height in pixels: the line
        // reading 12 gives -12.
        if (x >= kSizeLeft && x < kSizeRight && row >= 0) choice.height = -kSizes[row];
        if (x >= kStyleLeft && row >= 0 && row < 4) toggle_style(row);
        const int32_t column = (x - kStyleLeft) / kSquare, line = (y - kColourTop) / kSquare;
        if (x >= kStyleLeft && column < 8 && y >= kColourTop && line < 2)
            choice.color = translate_color(static_cast<short>(line * 8 + column));
        return false;
    }

    // Up and Down walk the faces.
    void key(int32_t key) override
    {
        // At either end the clamp in pick_face keeps the selection in place. From an unlisted face
        // (-1), both keys lead to the first one.
        if (key == platform::KeyUp) pick_face(face_index() - 1);
        if (key == platform::KeyDown) pick_face(face_index() + 1);
    }

    void draw_list_line(platform::Surface* s, int32_t left, int32_t right, int32_t row, const std::string& text,
                        bool current) const
    {
        const int32_t top = kListTop + row * kRow;
        if (current) s->fill({left, top, right, top + kRow}, 0xC07830);
        s->set_text_color(current ? 0xFFFFFF : 0);
        s->draw_text(left + 3, top + 12, text);
    }

    void draw(platform::Surface& surface, int32_t w, int32_t h) const override
    {
        platform::Surface* s = &surface;
        s->fill({0, 0, w, h}, 0xF0F0F0);
        s->set_text_color(0x404040);
        s->draw_text(kMargin, 20, "Police");
        s->draw_text(kSizeLeft, 20, "Taille");
        s->draw_text(kStyleLeft, 20, "Style");
        s->draw_text(kStyleLeft, kColourTop - 6, "Couleur");
        s->fill({kMargin, kListTop, kFaceRight, kListBottom}, 0xFFFFFF);
        s->fill({kSizeLeft, kListTop, kSizeRight, kListBottom}, 0xFFFFFF);
        const int32_t face_right = scrolls() ? kFaceRight - kStrip : kFaceRight;
        for (int32_t row = 0; row < kRows && first_face + row < face_count(); ++row) {
            const std::string& face = faces[static_cast<size_t>(first_face + row)];
            draw_list_line(s, kMargin, face_right, row, face, face == choice.face);
        }
        if (scrolls()) draw_strip(s);
        // A height that matches no listed size highlights no line and is kept until a size is
        // clicked.
        for (int32_t row = 0; row < kRows; ++row)
            draw_list_line(s, kSizeLeft, kSizeRight, row, std::to_string(kSizes[row]), -choice.height == kSizes[row]);
        for (int32_t n = 0; n < 4; ++n) {
            const int32_t top = kListTop + n * kRow;
            s->fill({kStyleLeft, top + 2, kStyleLeft + 12, top + 14}, 0x808080);
            s->fill({kStyleLeft + 1, top + 3, kStyleLeft + 11, top + 13}, style(n) ? 0x404040 : 0xFFFFFF);
            s->set_text_color(0);
            s->draw_text(kStyleLeft + 18, top + 12, kStyleNames[n]);
        }
        for (short n = 0; n < 16; ++n) {
            const int32_t left = kStyleLeft + n % 8 * kSquare, top = kColourTop + n / 8 * kSquare;
            const int32_t colour = translate_color(n);
            // A 14-pixel square whose one-pixel border turns black for the current colour; the
            // next fill covers all but that border.
            s->fill({left, top, left + kSquare - 2, top + kSquare - 2}, colour == choice.color ? 0 : 0x808080);
            s->fill({left + 1, top + 1, left + kSquare - 3, top + kSquare - 3}, colour);
        }
        draw_sample(s, w);
    }

    // The face list's scroll strip: a grey track, an arrow box at each end, the thumb.
    void draw_strip(platform::Surface* s) const
    {
        const int32_t left = kFaceRight - kStrip;
        s->fill({left, kListTop, kFaceRight, kListBottom}, 0xE0E0E0);
        // Measured from the strip's top, as in the click test, hence kListTop added when drawing.
        const Thumb thumb = thumb_of(first_face, face_count(), kRows, kListBottom - kListTop);
        s->fill({left + 1, kListTop + thumb.top, kFaceRight - 1, kListTop + thumb.bottom}, 0xA0A0A0);
        const int32_t middle = left + kStrip / 2;
        for (int32_t end = 0; end < 2; ++end) {
            const int32_t top = end == 0 ? kListTop : kListBottom - kStrip;
            s->fill({left, top, kFaceRight, top + kStrip}, 0xC8C8C8);
            // A small triangle, one line of pixels at a time, pointing up at the top and down below.
            for (int32_t i = 0; i < 4; ++i) {
                // Line i is 2 * i + 1 pixels wide, from 1 to 7. The upper arrow grows downward
                // from its tip and the lower one upward.
                const int32_t y = end == 0 ? top + 5 + i : top + kStrip - 6 - i;
                s->fill({middle - i, y, middle + i + 1, y + 1}, 0x404040);
            }
        }
    }

    void draw_sample(platform::Surface* s, int32_t w) const
    {
        const platform::Box box{kMargin, kPreviewTop, w - kMargin, kPreviewTop + 40};
        s->fill(box, 0x808080);
        s->fill({box.left + 1, box.top + 1, box.right - 1, box.bottom - 1}, 0xFFFFFF);
        platform::FontSpec sample;
        sample.name = choice.face;
        // Only the sample is limited: a choice of 72 is drawn at 32 but still returned as -72.
        sample.size = std::min(std::abs(choice.height), kLargestSample);
        sample.style = (style(0) ? platform::kFontBold : 0) | (choice.italic ? platform::kFontItalic : 0) |
            (choice.underline ? platform::kFontUnderline : 0) | (choice.strike_out ? platform::kFontStrikeOut : 0);
        s->set_font(platform::Font::create(sample));
        s->set_text_color(choice.color);
        s->draw_text_in(box, box.left + 8, box.bottom - 10, "AaBbYyZz \xC9\xE9\xE8",
                        platform::TextAlign::left_baseline);
    }
};

}  // namespace

void set_font_chooser_responder(FontChooserResponder responder)
{
    g_responder = std::move(responder);
}

bool choose_font(FontChoice* choice)
{
    // The responder comes before any look at the window manager, so it can answer where there is
    // none.
    if (g_responder) return g_responder(choice);
    platform::WindowManager* wm = platform::WindowManager::current();
    return wm && !wm->backend().virtual_clock() && run_font_chooser(choice);
}

bool run_font_chooser(FontChoice* choice)
{
    Chooser chooser;
    // The window works on this copy, so cancelling leaves the caller's choice as it was. Fields
    // the chooser has no control for, such as charset, come back unchanged.
    chooser.choice = *choice;
    chooser.faces = platform::font_families();
    // Without the test, pick_face would clamp -1 to 0 and replace an unlisted face with the first
    // one before the user did anything.
    if (chooser.face_index() >= 0) chooser.pick_face(chooser.face_index());  // scrolled into sight
    if (!chooser.run(kChooserClass, "Police", kClientWidth, kClientHeight)) return false;
    *choice = chooser.choice;
    return true;
}
