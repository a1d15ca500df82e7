/*
 * Lays out a piano keyboard as rectangles, paints it, and turns the mouse into key messages for
 * the parent panel. Drawing and hit-testing both go through key_areas, so a point belongs to a key
 * exactly where that key is filled. The scroll state, left_note, first_note and deltax, is set
 * together by set_left_note and read by both. The mouse state, cur_note and note_down, is kept
 * apart from notestatus, which note_on and note_off change and draw_note reads.
 */
#include "chords/CKeyboardPanel.h"

#include "framework/CApplication.h"
#include "score/MusicSettings.h"

namespace {

constexpr int32_t kWhiteKey = 0xFFFFFF;
constexpr int32_t kBlackKey = 0x000000;
constexpr short kUnitsPerOctave = 21;
constexpr short kUnitDivisor = 15;  // automatic key unit: the height over this
constexpr short kSmallestUnit = 2;

// Where each pitch class starts in its octave, and how far the next one starts, in key units.
constexpr short kOrigin[12] = {0, 2, 3, 5, 6, 9, 11, 12, 14, 15, 17, 18};
// Each entry is the gap to the next entry of kOrigin, the last one reaching the next octave's C
// (18 + 3 = 21). The two tables must change together, with the sum staying at kUnitsPerOctave.
constexpr short kAdvance[12] = {2, 1, 2, 1, 3, 2, 1, 2, 1, 2, 1, 3};

// The white keys' upper part: from the origin plus `from` units to the origin plus `to` units
// (C and F start one pixel in, as their lower part does).
struct UpperPart {
    short from, to;
};
// For D, origin 3, {1, 2} gives units 4 to 5, the gap between C sharp (2 to 4) and D sharp (5 to
// 7). The {0, 0} entries belong to black keys, which key_areas handles before reading this table.
constexpr UpperPart kUpper[12] = {{0, 2}, {0, 0}, {1, 2}, {0, 0}, {1, 3}, {0, 2},
                                  {0, 0}, {1, 2}, {0, 0}, {1, 2}, {0, 0}, {1, 3}};

// C and F have a black key on neither side of their left edge.
bool full_left_edge(short pc)
{
    return pc == 0 || pc == 5;
}

short lower_band(short height)
{
    return (short)(2 * height / 5);
}

int32_t default_colour(short n)
{
    return is_black_key(n) ? kBlackKey : kWhiteKey;
}

bool valid_key(short n)
{
    return n >= 0 && n < 128;
}

}  // namespace

bool is_black_key(short n)
{
    // The second modulo brings a negative number back into the table: -1 gives 11, not an index
    // below zero.
    return tab_acc[((n % 12) + 12) % 12] != 0;
}

short keyboard_unit(short note_width, short height)
{
    if (note_width) return note_width;
    const short w = (short)(height / kUnitDivisor);
    return w < kSmallestUnit ? kSmallestUnit : w;
}

short keyboard_left_offset(short left_note, short unit)
{
    short units = 0;
    // For left_note 64 the sum is 2 + 1 + 2 + 1 = 6 units, which is 30 pixels with a unit of 5.
    for (short n = (short)(left_note / 12 * 12); n < left_note; n++) units = (short)(units + kAdvance[n % 12]);
    return (short)(units * unit);
}

short key_origin(short n, short first_note, short deltax, short unit)
{
    // Needs first_note to be a multiple of 12 and n not below it, since n % 12 is taken as the
    // place within the counted octave.
    const short octave = (short)((n - first_note) / 12);
    return (short)(-deltax + octave * kUnitsPerOctave * unit + kOrigin[n % 12] * unit);
}

KeyAreas key_areas(short n, short first_note, short deltax, short w, short h)
{
    KeyAreas a;
    // The count stays 0 here, so callers that loop over the areas draw nothing and hit nothing.
    if (n < first_note || !valid_key(n)) return a;
    const short x = key_origin(n, first_note, deltax, w);
    const short b = lower_band(h);
    const short pc = (short)(n % 12);
    if (is_black_key(n)) {
        a.count = 1;
        a.area[0] = {(short)(x + 1), 1, (short)(x + 2 * w - 1), (short)(h - b - 1)};
        return a;
    }
    const short upper_left = full_left_edge(pc) ? (short)(x + 1) : (short)(x + kUpper[pc].from * w);
    a.count = 2;
    a.area[0] = {upper_left, 1, (short)(x + kUpper[pc].to * w), (short)(h - b)};
    // Starting at x + 1 leaves column x free for the separator that draw_note draws.
    a.area[1] = {(short)(x + 1), (short)(h - b), (short)(x + 3 * w), (short)(h - 1)};
    return a;
}

CKeyboardPanel::CKeyboardPanel(CPanel* parent) : CUserPanel(parent)
{
    uid = kClassKind;
    // The array starts zeroed, which is black, so the naturals need their white before the first
    // paint.
    for (short n = 0; n < 128; n++) notecolor[n] = default_colour(n);
    event_handler = keyboard_handler;
    data = this;
}

short CKeyboardPanel::unit()
{
    return keyboard_unit(note_width, get_height());
}

void CKeyboardPanel::set_left_note(short n)
{
    left_note = n < 0 ? 0 : n > 127 ? 127 : n;
    first_note = (short)(left_note / 12 * 12);
    deltax = keyboard_left_offset(left_note, unit());
}

void CKeyboardPanel::set_note_width(short w)
{
    note_width = w < 0 ? 0 : w;
    // deltax is in pixels, so a new key unit means computing it again.
    set_left_note(left_note);
}

void CKeyboardPanel::set_note_color(short n, int32_t colour)
{
    if (!valid_key(n)) return;
    // The default marker is resolved before storing, so draw_note can use the stored value
    // directly as a colour.
    notecolor[n] = colour == kDefaultColour ? default_colour(n) : colour;
}

int32_t CKeyboardPanel::get_note_color(short n) const
{
    return valid_key(n) ? notecolor[n] : kDefaultColour;
}

void CKeyboardPanel::note_on(short n)
{
    if (!valid_key(n)) return;
    // The state is kept even for a key below first_note, which draw_note skips; it shows if the
    // keyboard is later scrolled to it and redrawn.
    notestatus[n] = 1;
    draw_note(n);
}

void CKeyboardPanel::note_off(short n)
{
    if (!valid_key(n)) return;
    notestatus[n] = 0;
    draw_note(n);
}

void CKeyboardPanel::draw()
{
    set_color(kBlackKey);
    draw_rect(0, 0, get_width(), get_height(), 0);
    for (short n = left_note; n < 128; n++) draw_note(n);
}

void CKeyboardPanel::draw_note(short n)
{
    if (!valid_key(n) || n < first_note) return;
    const short w = unit(), h = get_height(), b = lower_band(h);
    const KeyAreas a = key_areas(n, first_note, deltax, w, h);
    set_color(notestatus[n] ? kSounding : notecolor[n]);
    for (short i = 0; i < a.count; i++) fill_rect(a.area[i].left, a.area[i].top, a.area[i].right, a.area[i].bottom, 0);
    const short x = key_origin(n, first_note, deltax, w);
    set_color(kBlackKey);
    // A white key other than C or F has a black key astride its left edge, so its separator is
    // confined to the lower band.
    if (is_black_key(n))
        draw_rect(x, 0, (short)(x + 2 * w), (short)(h - b), 0);
    else if (full_left_edge((short)(n % 12)))
        draw_line(x, 0, x, h, 0);
    else
        draw_line(x, (short)(h - b), x, h, 0);
}

short CKeyboardPanel::inside_note(short n, short x, short y)
{
    const KeyAreas a = key_areas(n, first_note, deltax, unit(), get_height());
    for (short i = 0; i < a.count; i++)
        if (a.area[i].contains(x, y)) return 1;
    return 0;
}

short CKeyboardPanel::key_at(short x, short y)
{
    // Keys are laid out up to 127 whatever the panel's width, so those past the right edge must be
    // refused here.
    if (x >= get_width()) return 0;
    for (short n = left_note; n < 128; n++)
        if (inside_note(n, x, y)) return n;
    return 0;
}

void CKeyboardPanel::send(short type, short n)
{
    if (parent) parent->send_message(type, n, 0, 0, kItem);
}

short CKeyboardPanel::dispatch(Event* e)
{
    switch (e->type) {
    case EvPress:
    case EvMove: {
        if (e->type == EvPress) note_down = 1;
        if (application) application->set_cursor_finger();
        if (!note_down) return 1;
        // The separator pixels belong to no key, so a drag landing on one gets 0 and releases the
        // held key. note_down stays set, and the next key reached is pressed without a new click.
        const short n = key_at(e->x, e->y);
        if (n == cur_note) return 1;
        if (cur_note) send(kKeyReleased, cur_note);
        cur_note = n;
        if (cur_note) send(kKeyPressed, cur_note);
        return 1;
    }
    case EvRelease:
        note_down = 0;
        if (cur_note) send(kKeyReleased, cur_note);
        cur_note = 0;
        return 1;
    default: return 1;
    }
}

short CKeyboardPanel::keyboard_handler(CPanel* panel, Event* e)
{
    auto* keyboard = static_cast<CKeyboardPanel*>(panel);
    if (e->type == EvPaint) {
        keyboard->draw();
        return 1;
    }
    return keyboard->dispatch(e);
}
