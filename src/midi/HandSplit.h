#pragma once
// A keyboard part that a file gives on one track, written over two staves as a pianist reads
// it: when the track's notes are played by both hands, a staff is added under its own for the
// left hand, with the same instrument, signatures and a bass clef, joined to it by a brace; the
// transcription then sends the notes below the document's lower split pitch to that staff.

#include <cstdint>
#include <vector>

struct Document;
struct Piste;

// A note of a track: its pitch and the ticks it sounds from and to.
struct HandNote {
    short pitch;
    int32_t start, end;
};

// The lowest pitch a treble staff holds within two ledger lines (G below middle C), and the
// highest a bass staff holds so (F above middle C).
constexpr short TREBLE_LOWEST_PITCH = 55;
constexpr short BASS_HIGHEST_PITCH = 65;

// The notes of a track, each Note On ended by the Note Off that ends the earliest sounding note
// of its channel and pitch; a Note On that nothing ends is left out.
std::vector<HandNote> notes_of_track(const Piste* t);

// Whether the notes are played by two hands about the split pitch `split`: no one staff holds
// them within two ledger lines (some lie below what a treble staff holds and some above what a
// bass staff holds), and the hands play together: at least a quarter of the notes below the
// split sound while a note at or above it sounds. A melody that wanders over a wide range is
// played by one hand.
bool spans_both_hands(const std::vector<HandNote>& notes, short split);

// Adds a staff for the left hand under staff p of the open document `d` (its master system):
// the instrument of staff p (its name, sound, channel, effects and soloist bits), the time and
// key signatures of staff p in every measure, a bass clef, and a brace over the two staves; staff
// p reads in the treble clef. Nothing is recorded for undo. 1 when the staff was added.
short add_left_hand_staff(Document* d, short p);
