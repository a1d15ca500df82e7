/*
 * Draws a slider and a progress bar and turns the slider's mouse events into values. The two procs
 * receive the panel events: painting goes to draw(), and the slider's left-button events go to
 * mouse(). There a press fixes the grip offset in delta and sets used, moves turn the pointer into
 * a value, and the release clears used. knob() and mouse() rely on the same track geometry, so a
 * change to one needs the other changed too.
 */
#include "framework/CSlider.h"

#include <algorithm>
#include <cstdio>

using namespace platform;

namespace {

constexpr int32_t kFace = kButtonFaceColor, kDark = 0x808080, kLight = 0xFFFFFF, kGroove = 0xC0C0C0;

// Text on the panel's current surface, placed by `align` at (x, y).
void put_text(CUserPanel* p, short x, short y, const char* text, TextAlign align)
{
    Surface* s = p->get_dc();
    if (!s) return;
    s->set_paint(Paint::normal);
    s->set_font(p->hf);
    s->set_text_color(0);
    // This draws straight on the surface, so the panel's origin is added here.
    s->draw_text(x + p->ox, y + p->oy, text, align);
}

}  // namespace

short slider_proc(CPanel* panel, Event* e)
{
    CSlider* s = (CSlider*)panel;
    switch (e->type) {
    case EvPaint: s->draw(); return 1;
    case EvPress:
    case EvRelease:
    case EvMove: return s->mouse(e);
    default: return 0;
    }
}

CSlider::CSlider(CPanel* parent_panel, short id, short horizontal) : CUserPanel(parent_panel), hor(horizontal)
{
    uid = 23;
    item_id = id;
    event_handler = slider_proc;
    set_font("MS Sans Serif", kDialogFontSize, 0);
}

short CSlider::clamp(short v) const
{
    // The "no value" mark passes through untouched; clamping would turn it into the minimum.
    if (v == kNoValue) return v;
    return std::max(minimum, std::min(v, maximum));
}

void CSlider::set_min_max(short min, short max)
{
    minimum = min;
    maximum = std::max(min, max);
    value = clamp(value);
    dirty(1);
}

void CSlider::set_value(short v)
{
    value = clamp(v);
    dirty(1);
}

void CSlider::set_var_ptr(short* v)
{
    var_ptr = v;
    if (v) value = clamp(*v);
    dirty(1);
}

// Knob top and bottom (vertical) or left and right (horizontal).
void CSlider::knob(short* a, short* b)
{
    const short w = get_width(), h = get_height();
    // An empty range would divide by zero, so it puts the knob at the low end, as "no value" does.
    const bool has_ratio = maximum != minimum && value != kNoValue;
    const double r = has_ratio ? (double)(value - minimum) / (maximum - minimum) : 0.0;
    if (!hor) {
        // The top 18 pixels are kept for the number. With h 100, range 0 to 100 and value 50, the
        // length is 82, p is 37, and the knob runs from 54 to 62.
        const short length = (short)(h - 18);
        const short p = has_ratio ? (short)((length - 8) * r) : 0;
        *b = (short)(h - (p + 1));
        *a = (short)(*b - 8);
        // At the maximum the same slider gives 17 to 25, which would run into the number, so the
        // knob is held at 19 to 27.
        if (*a < 19) *a = 19, *b = 27;
        return;
    }
    // One and a half heights are kept at the right for the number: w 150 and h 20 leave a track of
    // 120.
    const short k = (short)(h * 1.5), length = (short)(w - k);
    *a = (short)((has_ratio ? (short)((length - 8) * r) : 0) + 1);
    *b = (short)(*a + 8);
    if (*b > length - 1) *b = (short)(length - 1), *a = (short)(*b - 8);
}

void CSlider::draw()
{
    const short w = get_width(), h = get_height();
    const short k = (short)(h * 1.5);
    const short track_end = hor ? (short)(w - k) : h;  // along the track
    const short track_start = hor ? 0 : 18;
    set_color(kFace);
    fill_rect(0, 0, w, h, 0);
    short a, b;
    knob(&a, &b);
    if (value != kNoValue) {
        set_color(0);
        if (!hor) {
            draw_line(1, (short)(a - 2), (short)(w - 2), (short)(a - 2), 0);
            draw_line(1, (short)(a - 2), 1, b, 0);
            draw_line((short)(w - 2), (short)(a - 2), (short)(w - 2), b, 0);
            for (short g : {1, 4, 7}) draw_line(1, (short)(a + g), (short)(w - 2), (short)(a + g), 0);
        } else {
            draw_rect(a, 1, (short)(b + 1), (short)(h - 2), 0);
            for (short g : {3, 6}) draw_line((short)(a + g), 1, (short)(a + g), (short)(h - 2), 0);
        }
    }
    // The groove: a sunken band four pixels across along the middle of the track.
    auto groove = [&](short from, short to) {
        // A knob at the end of its track leaves no room for a groove on that side.
        if (to - from < 1) return;
        const short mid = (short)((hor ? h : w) / 2 - 2);
        const int32_t colours[4] = {kDark, kGroove, kGroove, kLight};
        for (short i = 0; i < 4; i++) {
            set_color(colours[i]);
            if (hor)
                draw_line(from, (short)(mid + i), to, (short)(mid + i), 0);
            else
                draw_line((short)(mid + i), from, (short)(mid + i), to, 0);
        }
        set_color(kDark);
        if (hor)
            draw_line(from, mid, from, (short)(mid + 3), 0);
        else
            draw_line(mid, from, (short)(mid + 3), from, 0);
        set_color(kLight);
        if (hor)
            draw_line(to, mid, to, (short)(mid + 3), 0);
        else
            draw_line(mid, to, (short)(mid + 3), to, 0);
    };
    // Without a value no knob is drawn, so a horizontal groove runs unbroken along the track.
    if (value == kNoValue) {
        put_text(this, (short)(w - 4), (short)(h / 2 + (hor ? 6 : 4)), "--", TextAlign::right_bottom);
        if (hor) groove(track_start, (short)(track_end - 1));
        return;
    }
    if (hor) {
        groove(track_start, (short)(a - 1));
        groove((short)(b + 2), (short)(track_end - 1));
    } else {
        groove(track_start, (short)(a - 3));
        groove((short)(b + 1), (short)(track_end - 1));
    }
    char text[16];
    std::snprintf(text, sizeof text, "%hd", value);
    if (hor)
        put_text(this, (short)(w - 4), (short)(h / 2 + 6), text, TextAlign::right_bottom);
    else
        put_text(this, (short)(w / 2), 15, text, TextAlign::center_bottom);
}

void CSlider::notify(Event* e, short type)
{
    if (!parent || !parent->event_handler) return;
    e->type = type;
    e->item = item_id;
    parent->event_handler(parent, e);
}

short CSlider::mouse(Event* e)
{
    if (!(e->flags & EvfLeft)) return 0;
    const short w = get_width(), h = get_height();
    // Shift or Ctrl clears the value without setting used, so this press starts no drag.
    if (e->type == EvPress && (e->flags & (EvfShift | EvfCtrl))) {
        value = kNoValue;
        // notify() overwrites the type and item, so it gets a copy and the caller's event stays
        // intact.
        Event copy = *e;
        notify(&copy, EvControl);
        dirty(1);
        return 1;
    }
    if (e->type == EvPress) {
        used = 1;
        short a, b;
        knob(&a, &b);
        if (!hor) {
            short p = (short)(h - b - 1);
            p = std::min<short>(p, (short)(h - 27));
            // The offset is measured from the knob's lower edge and limited to its body. With h
            // 100 and value 50, p is 37; a press at y 58 gives -5, and the code below computes 50
            // again. A press far from the knob brings it to the pointer.
            delta = (short)std::max(-10, std::min(-2, e->y - (h - p)));
        } else {
            delta = (short)std::max(0, std::min(8, e->x - a));
        }
    }
    if (e->type == EvRelease) {
        // The release leaves the value as the last press or move set it, and is reported only when
        // it ends a drag.
        if (used) {
            Event copy = *e;
            notify(&copy, EvSliderReleased);
        }
        used = 0;
        return 1;
    }
    // Moves that belong to no drag are consumed without effect.
    if (!used) return 1;
    // The value at `along` pixels of a knob travel of `travel` pixels; a slider too small to
    // have any travel stays at its minimum.
    auto at = [&](int32_t along, int32_t travel) {
        if (travel <= 0) return minimum;
        return clamp((short)(minimum + (int32_t)((double)(maximum - minimum) * along / travel)));
    };
    if (!hor) {
        const int32_t y = e->y - delta;
        if (y > h)
            value = minimum;
        else if (y < 9)
            value = maximum;
        else
            value = at(h - y, h - 27);
    } else {
        const short k = (short)(h * 1.5);
        const int32_t x = e->x - delta;
        // Past either end of the track the value is set directly. With w 150 and h 20, x above 111
        // gives the maximum.
        if (x < 0)
            value = minimum;
        else if (x + 8 > (w - k) - 1)
            value = maximum;
        else
            value = at(x, w - k - 9);
    }
    dirty(1);
    // The value is already stored, so the parent's handler can read it. Both events go out for
    // each press or move of a drag, even when the value stays the same.
    Event copy = *e;
    notify(&copy, EvControl);
    copy = *e;
    notify(&copy, EvSliderMoved);
    return 1;
}

short progress_proc(CPanel* panel, Event* e)
{
    if (e->type != EvPaint) return 0;
    ((CProgress*)panel)->draw();
    return 1;
}

CProgress::CProgress(CPanel* parent_panel, short id) : CUserPanel(parent_panel)
{
    uid = 25;
    item_id = id;
    event_handler = progress_proc;
    back_color = 0xFFFFFF;
}

void CProgress::set_value(short v)
{
    if (v == value) return;
    value = v;
    dirty(1);
}

void CProgress::draw()
{
    if (!vis) return;
    const short w = get_width(), h = get_height();
    // The product is computed in 32 bits and the result kept within the bar: a width of 200 at 25
    // percent fills 50 pixels, and 150 percent fills all 200.
    const short n = (short)std::max(0, std::min<int32_t>(w, (int32_t)w * value / 100));
    if (n > 0) {
        set_color(fill_color);
        fill_rect(0, 0, n, h, 0);
    }
    set_color(back_color);
    fill_rect(n, 0, w, h, 0);
    // The frame comes last, since the fills cover the whole area.
    set_color(0);
    draw_rect(0, 0, w, h, 0);
}
