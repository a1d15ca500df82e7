#pragma once
// The melodies of the composition assistant as plain data: the draft zone (a scratch melody
// with its cursor and scroll), the notes its staff shows (and the theme staff's, and the note
// that a played key hands to the score's step cursor), coloured by the chord and scale of the
// chord-grid cell in force. Free of windows and threads.
//
// An element is a MIDI pitch (-1 for a rest) with a rhythm code: the value code 0..8 (0xF00 >>
// code ticks: 1 whole, 3 quarter, 8 hundred-twenty-eighth) plus 100 for a dotted value.

#include <array>
#include <vector>

#include "chords/ScaleStaff.h"

// ---- The draft zone ----

// The slots of the draft's staff; the cursor stands before slot 1 .. after slot kDraftSlots.
constexpr short kDraftSlots = 37;
constexpr short kDraftRest = -1;

struct DraftZone {
    std::vector<short> pitches;  // tab_brou
    std::vector<short> rhythms;  // tab_brou_rythmes
    short offset = 0;  // elements scrolled out on the left
    short indicx = 0;  // the cursor: slots shown before it, 0..kDraftSlots

    short size() const { return (short)pitches.size(); }
    // The elements before the cursor.
    short position() const { return (short)(offset + indicx); }
    void clear();
    // Inserts an element at the cursor and moves the cursor past it (the view scrolls when the
    // cursor stands after the last slot).
    void insert(short pitch, short rhythm);
    // Backspace: removes the element before the cursor; false at the start.
    bool backspace();
    // The arrows: the cursor one element left or right, scrolling at the ends of the view; the
    // right arrow goes as far as after the last element. False when the cursor stays.
    bool left();
    bool right();
    // The scroll bar moved to `value`: the cursor keeps its element.
    void scroll_to(short value);
    // The cursor held to 0..kDraftSlots.
    void clamp();
    // The view shows `shown` elements from `offset` on: a cursor past them scrolls the view on
    // until it stands after the last one shown. False when nothing moves.
    bool keep_cursor_within(short shown);
    // Every note moved by `semitones`, held to the MIDI range; rests stay rests.
    void transpose(short semitones);
    // Every note moved `steps` degrees (down when negative) of the major scale of `key` (sharps
    // > 0, flats < 0), the scale the draft is spelled in (pitch_by_degrees); rests stay rests.
    void transpose_by_degrees(short steps, short key);
    // A tap on the pad during rhythm dictation: the element after the cursor (its pitch, or
    // kDraftRest), the cursor moved past it; when the cursor reaches slot 30 the view scrolls by
    // 20 and the cursor goes back to slot 10. 0 when no element follows the cursor.
    short pad_next();
};
constexpr short kPadScrollSlot = 30, kPadScrollStep = 20;

// The semitones of the draft's transposition by an interval of the transposition dialog:
// number `valeur` (1 unison .. 8 octave) of quality `type` (2 diminished, 3 minor, 4 and 5 as
// written, 6 augmented), plus `octave` octaves, downward when `sens` is 2. False for an
// interval outside the table.
bool draft_interval(short valeur, short type, short sens, short octave, short* semitones);
// The degrees of that interval for the quality « Par degrés (altérations gardées) »: `valeur`
// - 1 plus 7 an octave, negative downward.
short draft_degrees(short valeur, short sens, short octave);
// `pitch` moved `steps` degrees of the major scale of `key` (held to -7..7): the note as the
// draft spells it in that key stands on a degree, raised or lowered from it or not; it goes to
// the degree `steps` away, altered the same, held to the MIDI range.
short pitch_by_degrees(short pitch, short steps, short key);

// ---- Notes on a melody staff ----

// The colour classes of the twelve pitch classes for a cell: from the scale filter alone (no
// canvas or harmony-name rule); a grid of one row or one column takes the fixed classes.
std::array<short, 12> melody_classes(short key, unsigned short chord_classes, short filter, bool one_row_or_column);

// A note of a melody staff: its fields as the staff's measure draws it. Its accidental stands
// at its head's height, as far left of it as the staff's row puts it.
struct MelodyNote {
    short rythm = 3;
    short point = 0;
    short height = 0;  // 0: the default stem
    short y = 0;  // on a treble staff, before CNote::adjust
    short alt = 0;  // accidental code: 0 none, 2 flat, 4 sharp
    short dir = 0;  // 1 stem down
    short voice = 3;
};
// The note of `pitch` with rhythm code `code` in a cell of key `key` (held to -7..7): spelled by
// the scale (a black key outside it takes a flat in a flat key, else a sharp), its voice from
// its class (2 chord note, 8 outside the scale, else 3).
MelodyNote melody_note(short pitch, short code, short key, const std::array<short, 12>& classes);
constexpr short kMelodyRestY = 24;

// ---- The row of a melody staff ----

// The elements of a melody staff (the draft's, the theme's) stand in one row after the clef,
// whose right edge is at kMelodyRowStart in the staff's measure. Each takes kMelodyElementWidth
// right of its x (its head, and the room after it where the draft's cursor stands), so that
// elements without accidentals stand 14 apart; a note's accidental stands left of its own head
// at the head's height, the note moved right to make room for it. A rest stands
// kMelodyRestShift right of its place's x.
constexpr short kMelodyRowStart = 21, kMelodyElementWidth = 12, kMelodyRestShift = 2;
// The column of a note of height y with accidental code `alt`, and the column of a rest.
RowColumn melody_row_note(short y, short alt);
RowColumn melody_row_rest();
// The places of the first elements (at most `most`) that show whole on a staff `width` wide, in
// the roomiest spacing that fits them: fewer than `most` when accidentals take the room.
std::vector<RowPlace> place_melody_row(const std::vector<RowColumn>& elements, short width, short most);
// The x (in the staff's measure) of the cursor standing after the first `count` elements of a
// placed row: just after the clef, or just after an element's head.
short melody_cursor_x(const std::vector<RowPlace>& row, short count);

// ---- A note for the score's step cursor ----

// The value of a note tool for a note sent into the score: its value code and stem length
// (0: the default). False for a tool that is no note tool (5 to 12 and 20).
struct ToolValue {
    short rythm = 3;
    short height = 0;
};
bool note_tool_value(short tool, ToolValue* out);
