/*
 * Packs, moves and names notes whose spelling and pitch share one short. The alteration is not
 * stored: it is worked out as the pitch less the natural pitch of the step, and both the key-based
 * moves and the names rest on that. Moving a plain MIDI pitch by degrees first spells it in the
 * key, then measures the distance to the new step. Chord names are built from the root's name,
 * then a dictionary name or one piece per interval, then the bass.
 */
#include "score/NoteCodes.h"

#include <cstring>

#include "score/MusicGlobals.h"
#include "framework/Arrays.h"
#include "framework/CString.h"
#include "score/CChordLibrary.h"

short make_note(short step, short pitch)
{
    // Masking both halves to 7 bits keeps the code at 0 or above, which leaves -1 free as a
    // failure value. Step 35 with pitch 60 gives 35 * 256 + 60 = 9020.
    return (short)(((step & 0x7F) << 8) + (pitch & 0x7F));
}

short note_from_define(short index)
{
    // Letters come in threes: flat, natural, sharp. C flat would have pitch -1 in the lowest
    // octave, so it is stored an octave up, as step 7 with pitch 11.
    static const short steps[21] = {7, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6};
    static const short pitches[21] = {11, 0, 1, 1, 2, 3, 3, 4, 5, 4, 5, 6, 6, 7, 8, 8, 9, 10, 10, 11, 12};
    if (index < 0 || index > 20) return 0;
    return make_note(steps[index], pitches[index]);
}

short apply_note_range(short code, short low, short high)
{
    low &= 0x7F;
    high &= 0x7F;
    if (high < low) return -1;
    // An octave step that would take the pitch out of 0..127 ends the search.
    while ((code & 0x7F) > high) {
        if ((code & 0x7F) < 12) return -1;
        code = (short)(code - NOTE_CODE_OCTAVE);
    }
    while ((code & 0x7F) < low) {
        if ((code & 0x7F) > 127 - 12) return -1;
        code = (short)(code + NOTE_CODE_OCTAVE);
    }
    // Moving up can jump over a range narrower than an octave: pitch 60 for 64..70 becomes 72 and
    // fails, while 60 for 40..50 becomes 48 and fits.
    return (code & 0x7F) <= high ? code : -1;
}

// Step of a code: its high byte as a signed 8-bit value.
static short code_step(short code)
{
    return (short)(signed char)((code >> 8) & 0xFF);
}

static short floor_div7(short s)
{
    // Plain division rounds toward zero and would put step -1 in octave 0. Rounding down gives
    // octave -1, so the step within the octave stays in 0 to 6 and can index the tables.
    return (short)(s >= 0 ? s / 7 : -((-s + 6) / 7));
}

short note_alteration(short code)
{
    short step = code_step(code);
    short octave = floor_div7(step);
    return (short)((code & 0xFF) - octave * 12 - tab_gamme_midi[step - octave * 7]);
}

// The pitch of step s without alteration (steps below 0 in the octaves below).
static short natural_pitch_of_step(short s)
{
    short octave = floor_div7(s);
    return (short)(octave * 12 + tab_gamme_midi[s - octave * 7]);
}

short degree_semitones(short note, short steps, const KeyLetters& key)
{
    const short from = code_step(note), to = (short)(from + steps);
    auto key_alteration = [&key](short s) { return key.alt[s - floor_div7(s) * 7]; };
    const short own = note_alteration(note);
    // In G major, F sharp (66) up one degree follows the key to G (67), 1 semitone. F natural (65)
    // differs from the key, so it keeps its 0 and moves 2 semitones to the same G.
    const short alteration = own == key_alteration(from) ? key_alteration(to) : own;
    return (short)(natural_pitch_of_step(to) + alteration - (note & 0xFF));
}

short spelled_in_key(short pitch, const KeyLetters& key)
{
    constexpr short kOctave = 12, kLetters = 7, kHighestStep = 0x7F;
    if (pitch < 0 || pitch > 127) return -1;
    // A note of the scale first; else the letter whose scale note lies a semitone below.
    for (short raised = 0; raised <= 1; raised++)
        for (short letter = 0; letter < kLetters; letter++) {
            const short alteration = (short)(key.alt[letter] + raised);
            const short natural = tab_gamme_midi[letter];
            // The remainder of a negative number can be negative, so it is brought back into 0..11
            // before the test. A match also makes the octave division below exact.
            if (((natural + alteration - pitch) % kOctave + kOctave) % kOctave != 0) continue;
            const short octave = (short)((pitch - natural - alteration) / kOctave);
            const short step = (short)(octave * kLetters + letter);
            // With all seven letters sharp, pitch 0 matches B sharp of the octave below, step -1,
            // which a code cannot hold.
            return step < 0 || step > kHighestStep ? (short)-1 : make_note(step, pitch);
        }
    return -1;
}

short pitch_by_key_degrees(short pitch, short steps, const KeyLetters& key)
{
    const short code = spelled_in_key(pitch, key);
    if (code < 0) return pitch;
    const int moved = pitch + degree_semitones(code, steps, key);
    return (short)(moved < 0 ? 0 : moved > 127 ? 127 : moved);
}

short note_name(short code, CString* out)
{
    short step = code_step(code);
    short degree = (short)(step - floor_div7(step) * 7);
    // The name list counts from 1. Without a list the letter is left empty, but the accidental is
    // still added.
    out->set(note_names ? note_names->get((short)(degree + 1))->get() : "");
    switch (note_alteration(code)) {
    case 0: return 1;
    case 1: out->add("#"); return 1;
    case 2: out->add("##"); return 1;
    case -1: out->add("b"); return 1;
    case -2: out->add("bb"); return 1;
    default: out->add("?"); return 0;
    }
}

// The text a chord interval adds to a chord name; empty for the intervals that add none.
static const char* interval_piece(short degree, short semitones)
{
    struct Piece {
        short degree, semitones;
        const char* text;
    };
    // Degrees count from 0 at the root, so 2 is the third and 4 the fifth. The major third (2, 4)
    // and perfect fifth (4, 7) are not listed and yield no text.
    static const Piece pieces[] = {
        {1, 1, "b2"},    {1, 2, "2"},     {1, 3, "#2"},    {2, 3, "m"},    {2, 5, "#3"},
        {3, 4, "b4"},    {3, 5, "sus"},   {3, 6, "#4"},    {4, 6, "b5"},   {4, 8, "#5"},
        {5, 8, "b6"},    {5, 9, "6"},     {5, 10, "#6"},   {6, 9, "7dim"}, {6, 10, "7"},
        {6, 11, "Maj7"}, {8, 13, "b9"},   {8, 14, "9"},    {8, 15, "#9"},  {10, 16, "b11"},
        {10, 17, "11"},  {10, 18, "#11"}, {12, 20, "b13"}, {12, 21, "13"}, {12, 22, "#13"},
    };
    for (const Piece& p : pieces)
        if (p.degree == degree && p.semitones == semitones) return p.text;
    return "";
}

// Appends one piece of a chord name, separated from what precedes it by the spacing rule.
static void append_piece(CString* out, const char* piece, char* last)
{
    // *last holds the root name's final character until a piece with text is added, then 0. After
    // that only pieces starting with a digit, # or b get a space: "C" with "m" and "7" gives "C m
    // 7", with "m" and "Maj7" "C mMaj7". An empty piece leaves *last unchanged.
    if (*last != 0) {
        out->add(" ");
    } else {
        *last = piece[0];
        if ((*last >= '1' && *last <= '9') || *last == '#' || *last == 'b') out->add(" ");
    }
    if (piece[0] != 0) *last = 0;
    out->add(piece);
}

void add_chord_type_name(CArrayInt* intervals, CString* out, char* last)
{
    // Entry 1 is skipped and adds nothing to the name. The others are packed like note codes,
    // degree above semitones.
    for (short i = 2; i <= intervals->total(); i++) {
        short entry = intervals->get(i);
        append_piece(out, interval_piece((short)((entry >> 8) & 0x7F), (short)(entry & 0x7F)), last);
    }
}

short chord_to_name(CArrayInt* intervals, short root, short bass, CString* out, short chord_id)
{
    const char* dictionary_name = chord_library ? chord_library->get_name_id(chord_id) : nullptr;
    // An id the dictionary does not know is treated as 0, so the name is built from the intervals
    // instead.
    if (!dictionary_name) chord_id = 0;
    note_name(root, out);
    char last = out->length() ? out->get()[out->length() - 1] : 0;
    if (chord_id == 0)
        add_chord_type_name(intervals, out, &last);
    else
        append_piece(out, dictionary_name, &last);
    // A bass of -1 means none; any other code is named like the root and follows a slash.
    if (bass != -1) {
        CString bass_name;
        note_name(bass, &bass_name);
        out->add("/");
        out->add(bass_name.get());
    }
    return 1;
}
