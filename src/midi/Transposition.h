#pragma once
// Transposition of a measure by the interval held in the document (`valeur_intervalle` 1 to 8,
// `type_intervalle` 1 to 6, `sens_intervalle` 2 down, `octave_intervalle`): every note moves by
// the interval's staff steps and gets the accidental that makes it sound the interval's number
// of semitones away in the key in force at the end of the measure (quality 1 keeps the written
// accidentals); the MIDI pitches, the keys of the measure's notes in the staff's track and, on
// request, the chords of the column in the chord progression follow.

// The quality « Par degrés (altérations gardées) »: the notes move by degrees of the key and
// keep their written accidentals, the chords by the same degrees keeping their own.
constexpr short kIntervalByDegrees = 1;

// Whether a transposition moves the notes of a staff played on MIDI channel `canal`, through a
// drum map when `percu` is set: a drum staff keeps its notes, each of them a drum and not a pitch
// (a kick moved a tone up would be a snare).
bool staff_transposes(short canal, short percu);
// The same for staff p of the open document (a staff without an instrument moves).
bool staff_transposes(short p);

// Semitones of an interval number (1 to 8) of a quality (1 to 6), before octaves and direction;
// -1000 outside the table.
short demi_tons_intervalle(short valeur, short type);

// Steps and semitones of the document's interval, signed by its direction; 0 when the interval
// is outside the table (nothing is then transposed).
short intervalle_document(short* steps, short* semitones);

// Transposes column m of staff p; with `transposer_accords` the chords of column m too. The
// ties into and out of it are checked again: one whose partner did not move is parted.
void transposer_une_mesure(short m, short p, short transposer_accords);
// The same without the check of its ties, for a run of columns transposed together: the caller
// checks them once over the run (`hauteurs_changees(first, last, p)`), so that a tie between two
// of its columns stays.
void transposer_notes_mesure(short m, short p, short transposer_accords);
