#pragma once
// The on-screen piano: a keyboard drawn inside a parent panel from a leftmost key. It shows the
// keys that sound in red, paints each other key in its own colour (by default white or black)
// and turns presses and drags of the mouse into the messages 200 (key pressed) and 201 (key
// released), item 5, the key's number as value, sent to its parent panel; a drag releases the
// previous key before it presses the next, so at most one key is held through the mouse. It
// neither plays nor talks to MIDI: the parent decides what a key does and tells the panel which
// keys to show sounding with `note_on` and `note_off`.
//
// Geometry: with H the panel's height and w the key unit (`note_width`, or H / 15 with a
// minimum of 2 when it is 0), an octave is 21w wide, a white key 3w and a black key 2w astride
// two white keys; the lower band of B = 2H / 5 pixels holds only white keys. The octave that
// starts at `first_note` (the C of `left_note`'s octave) begins at x = -`deltax`, so that
// `left_note` stands at the left edge. The pure functions below give the areas; the panel only
// reads them.
//
// Threads: GUI thread only.

#include <array>
#include <cstdint>

#include "framework/CUserPanel.h"

// A key's area in panel pixels: left and top inside, right and bottom just outside.
struct KeyArea {
    short left = 0, top = 0, right = 0, bottom = 0;
    bool contains(short x, short y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// A key's one (black) or two (white: upper and lower part) areas; none below `first_note`.
struct KeyAreas {
    short count = 0;
    KeyArea area[2];
};

// The key unit: `note_width`, or H / 15 (at least 2) when it is 0.
short keyboard_unit(short note_width, short height);
// The distance from the left edge of the C of `left_note`'s octave to the left edge of
// `left_note`, for the key unit w.
short keyboard_left_offset(short left_note, short unit);
// The x of key n's origin for a keyboard scrolled by `deltax`.
short key_origin(short n, short first_note, short deltax, short unit);
KeyAreas key_areas(short n, short first_note, short deltax, short unit, short height);
bool is_black_key(short n);

class CKeyboardPanel : public CUserPanel {
public:
    static constexpr short kClassKind = 504;
    static constexpr short kItem = 5;
    static constexpr short kKeyPressed = 200;
    static constexpr short kKeyReleased = 201;
    static constexpr int32_t kDefaultColour = -1;  // for set_note_color: the key's own colour
    static constexpr int32_t kSounding = 0x0000FF;  // red

    explicit CKeyboardPanel(CPanel* parent);

    void set_left_note(short n);
    void set_note_width(short w);
    // -1 restores the key's default colour (white for a natural, black otherwise). Nothing is
    // redrawn.
    void set_note_color(short n, int32_t colour);
    int32_t get_note_color(short n) const;
    // Show key n sounding (red) or not, and draw it at once; no message is sent.
    void note_on(short n);
    void note_off(short n);
    bool is_pressed(short n) const { return n >= 0 && n < 128 && notestatus[n] != 0; }

    void draw();  // the whole keyboard
    void draw_note(short n);  // one key
    short inside_note(short n, short x, short y);
    // The key under a point, as a drag finds it: 0 when none or at or beyond the right edge.
    short key_at(short x, short y);
    short dispatch(Event* e);
    static short keyboard_handler(CPanel* panel, Event* e);

    std::array<short, 128> notestatus{};
    std::array<int32_t, 128> notecolor{};
    short pedalestatus = 0;
    short first_note = 60;
    short left_note = 60;
    short note_width = 0;
    short deltax = 0;
    short cur_note = 0;
    short note_down = 0;

private:
    short unit();
    void send(short type, short n);
};
