#pragma once
// From notation back to the staff's track: the notes of one measure become Note On and Note Off
// events at absolute ticks (a recorded performance replaces the notated timing note by note; a
// chain of tied notes gives one Note On and one Note Off). Events are added, none removed.

// Writes the notes of column m of staff p into track p.
void transfert_mesure_piste(short m, short p);
// The same for the columns first..last, in order, each from where the one before it ends.
void transfert_mesures_piste(short first, short last, short p);

class CMeasure;

// Whether a measure gives its track nothing and keeps nothing of a transfer that its
// transcription, coming next, would not give it again: a measure of fixed length without items
// (the transfer only marks such a measure's voices, timing and ties as current, which its
// transcription marks again). A measure of free length takes its length in the transfer.
bool nothing_to_transfer(CMeasure* m);
// transfert_mesures_piste for columns about to be transcribed again: the measures with
// nothing to transfer are passed over, and so are the notes that the track already plays at
// their tick (a track made from the notation holds them: written again, the transcription would
// write each note twice).
void transfert_avant_transcription(short first, short last, short p);

struct Piste;

// Whether staff p's track is played from its notation: a soloist's (bit 0 of its instrument's
// `in_roll`), which the play-along view makes again from the notes whenever it plays.
bool played_from_notation(short p);
// Makes track p again from the notation of columns 1..last of its staff: the notes written
// into it before (as the notation stood then, or a take not transcribed) give way to the notes
// as they stand; the controllers it plays beside its notation and its tempo changes stay.
void track_from_notation(short p, short last);

// Adds to track `into` the events of `from` that it does not hold already, and returns the track
// (moved when it grew). An event is held already when the track has the same one at the same
// tick, each of its events standing for one event of `from`; a syllable is the same when its
// text is (a render writes each syllable into a slot of its own). A track made again from the
// notation ("Régénérer les pistes") so takes the notation's events once, however often it is
// made, and keeps the events it held besides (a recorded take, the band's arrangement).
Piste* add_missing_events(Piste* into, const Piste* from);
