#pragma once
// From notation to MIDI values: the pitch, velocity, start and length (ticks from the start of
// the measure, 480 per quarter note) of every note of one measure, and the start and length of
// its rests, from the clef, the key signature, the accidentals carried through the measure,
// ties, values, dots, tuplets and the voices (VoiceAssignment.h). It also orders the measure's
// symbols by their position and lets a free-length measure grow to hold its content.
//
// The result is cached: bit 0x02 of the measure's `flags` says that its MIDI values are up to
// date; editing clears it.

// Converts the measure at column m of staff p. With `timing` 0 only pitches and velocities are
// computed (and the symbols ordered).
void conversion_graphique_midi(short m, short p, short timing);
// The same with the clef id and key signature in force at the start of column m given by the
// caller, which knows them (a run of columns in score order), instead of a look back along the
// staff.
class CKeySig;
void conversion_graphique_midi(short m, short p, short timing, short clef_in_force, CKeySig* key_in_force);

// The rest of a measure that holds nothing else than one whole rest of a voice 1 to 8, with no
// symbol attached to it (a measure in which its staff plays nothing), else null. Its MIDI values
// and its place once the column is spaced are known without looking further: it starts the
// measure and lasts its nominal length, and it stands in the middle of the measure.
class CMeasure;
class CRest;
CRest* seul_silence_entier(CMeasure* measure);
// A timed conversion of a measure that holds such a lone whole rest, of a fixed length, needs
// neither the clef nor the key in force: this converts it at once, the measure at hand, and
// marks it converted; false, leaving it as it was, for any other measure. The staves that
// continue a long part hold thousands of such measures, converted without a look along the
// staff.
bool convertir_silence_seul(CMeasure* measure);
// A measure of a fixed length that holds nothing converts to itself, whatever clef and key are
// in force: this marks it converted and returns true; false, leaving it as it was, for any
// other measure. The staves not yet written while a long part is transcribed hold such
// measures in every column that is spaced.
bool convertir_mesure_vide(CMeasure* measure);

// After the pitch of notes of the measure at column m of staff p changed (an accidental, an
// enharmony, a drag, a key, a transposition): that measure and the next are converted again and
// the ties of the measures around it checked again, until they agree: a tie joins notes of one
// pitch, and a tied note written without an accidental sounds the pitch its tie began with.
// Converting or checking leaves the measures marked as up to date (0x02, 0x40). A tie whose
// partner now stands on another line or sounds another pitch is parted for good. Returns the
// number of ties parted, whose curves the caller takes off the page.
short hauteurs_changees(short m, short p);
// The same after columns first to last changed together (a transposition of several measures):
// a tie between two of them whose notes moved alike stays.
short hauteurs_changees(short first, short last, short p);
