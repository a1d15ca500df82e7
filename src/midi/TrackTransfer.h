#pragma once
// From notation back to the staff's track: the notes of one measure become Note On and Note Off
// events at absolute ticks (a recorded performance replaces the notated timing note by note; a
// chain of tied notes gives one Note On and one Note Off). Events are added, none removed.

#include <vector>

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

// What the transfer before a transcription gives a track for one column: its Note Ons and Note
// Offs, and whether a note of the column is tied into the next (whose transfer ends it).
struct ColumnTransfer {
    int events = 0;
    bool ties_on = false;
};
// What transfert_avant_transcription would write for each of columns first..last of staff p,
// as the track stands, without writing it (the columns' notes are brought up to date as for the
// transfer): from `first` on, up to the first column whose events no longer fit in `room`
// together with those of the columns before it.
std::vector<ColumnTransfer> transfers_ahead(short first, short last, short p, int room);
// The last column of the batch of columns from `first` to at most `last` that a transcription can
// pass through a track with room for `room` more events at once, given what the columns from
// `first` on give it (`columns`): the longest run whose events fit together and that ends at
// `last` or at a column whose notes are not tied into the next one. `first` - 1 when none fits.
short transcription_batch_end(const std::vector<ColumnTransfer>& columns, short first, short last, int room);

struct Piste;

// Whether staff p's track is played from its notation: a soloist's (bit 0 of its instrument's
// `in_roll`), which the play-along view makes again from the notes whenever it plays.
bool played_from_notation(short p);
// Makes track p again from the notation of columns 1..last of its staff: the notes written
// into it before (as the notation stood then, or a take not transcribed) give way to the notes
// as they stand; the controllers it plays beside its notation and the tempo changes it holds of
// its own (a file's tempo map) stay, those its tempo marks wrote give way to the marks as they
// stand.
void track_from_notation(short p, short last);

// Adds to track `into` the events of `from` that it does not hold already, and returns the track
// (moved when it grew). An event is held already when the track has the same one at the same
// tick, each of its events standing for one event of `from`; a syllable is the same when its
// text is (a render writes each syllable into a slot of its own). A track made again from the
// notation ("Régénérer les pistes") so takes the notation's events once, however often it is
// made, and keeps the events it held besides (a recorded take, the band's arrangement).
Piste* add_missing_events(Piste* into, const Piste* from);
