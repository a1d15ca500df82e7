#pragma once
// Note codes: the diatonic step in the high byte and the MIDI pitch in the low byte, so that
// spelling and sound travel together; one octave adds 1804. Note and chord names.

#include "framework/Arrays.h"
#include "framework/CString.h"

constexpr short NOTE_CODE_OCTAVE = 1804;

// (step AND 0x7F) << 8 | (pitch AND 0x7F).
short make_note(short step, short pitch);
// Code of spelled note `index` (0 C flat, 1 C, 2 C sharp, ... 20 B sharp); 0 for another index.
short note_from_define(short index);
// The code moved by whole octaves into the pitches low..high, or -1 when no octave fits.
short apply_note_range(short code, short low, short high);
// Alteration of a code: its pitch less the natural pitch of its step (-2..+2 when spelled).
short note_alteration(short code);
// The alteration a key gives each letter, C to B (0 to 6): -1 flat, 1 sharp, 0 none.
struct KeyLetters {
    short alt[7] = {0, 0, 0, 0, 0, 0, 0};
};
// The semitones that move note code `note` by `steps` degrees (negative: down) of the key's
// scale, as the notes of a staff move in it when their accidentals are kept: a note spelled as
// the key spells its letter takes the key's alteration at its new letter; one with an
// alteration of its own (a sharp, a flat, or a natural against the key) keeps that alteration.
short degree_semitones(short note, short steps, const KeyLetters& key);
// MIDI `pitch` as the key spells it: a note of the key's scale on its own letter, any other as
// the letter below it raised (a semitone above a note of the scale); -1 when the code cannot
// hold that spelling (a pitch at the very edges of the MIDI range).
short spelled_in_key(short pitch, const KeyLetters& key);
// MIDI `pitch` moved `steps` degrees (negative: down) of the key's scale, as a written note moves
// by degrees keeping its accidental (degree_semitones), held to 0..127; a pitch the key cannot
// spell stays where it is.
short pitch_by_key_degrees(short pitch, short steps, const KeyLetters& key);
// Sets `out` to the note's name; 0 (with "?" appended) for an alteration outside -2..+2.
short note_name(short code, CString* out);
// Sets `out` to the chord's name from its root, its intervals or its dictionary name, and bass.
short chord_to_name(CArrayInt* intervals, short root, short bass, CString* out, short chord_id);
// Appends the chord-type part of a name built from the intervals; `last` keeps the spacing state.
void add_chord_type_name(CArrayInt* intervals, CString* out, char* last);
