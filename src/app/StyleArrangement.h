#pragma once
// The rules of arranging a composition with styles and chords, over plain data.
//
// A composition keeps its chords and accompaniment choices as coloured text blocks of its
// first staff's measures: a chord name (in force from its measure until the next chord), a
// hidden style block (one line "style@variation" per layered variation, in force from its
// measure until the next style block with a line), a visible style label and, in canvas mode,
// comments. Arranging walks the measures with the chord and the style in force, runs each
// variation measure after measure (wrapping to its first measure), gives each style track a
// MIDI channel of the document and copies one measure of the variation, fitted to the chord,
// into the document's tracks.
//
// Everything here is a decision over values; the play-along view applies them to the open
// document (app/ViewBrindlecot.h).

#include "score/CTextBloc.h"  // annotation
#include "score/Piste.h"  // MidiEvent

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The drum channel and the channel that receives the style tracks silent in a variation.
constexpr short kDrumChannel = 10;
constexpr short kSilentChannel = 16;
constexpr short kMelodyChannel = 1;
constexpr short kMaxChannels = 16;

// ---- Channels ----

// A track of the document: whether it holds no event at all, its instrument's program
// (1-based), and whether it holds events but no note (as channel 16 does with the set-up of the
// style tracks silent in their variation).
struct DocumentTrackUse {
    bool empty = true;
    short patch = 0;
    bool silent = false;
    // The staff plays its notation, not its track (a melody, a left hand): no style track goes
    // there, where it would not sound.
    bool notation = false;
};
// A document track (events 1..tot, in time order, with its instrument's program) as an
// arrangement of ticks [from, to) finds it: only its events outside that span count.
DocumentTrackUse track_use_outside(const MidiEvent* events, int32_t tot, short patch, int32_t from, int32_t to);
// The same track once a style track has written `events` (and, with `controllers`, its set-up)
// into it with program `patch`.
DocumentTrackUse track_use_after(DocumentTrackUse before, const std::vector<MidiEvent>& events, bool controllers,
                                 short patch);
// A track of a style: its MIDI channel (0-based; 9 the drums), its program (0-based, -1 none),
// and whether it plays in the variation(s) concerned.
struct StyleTrackUse {
    short chan = 0;
    short pg = -1;
    bool sounds = true;
};
// The channel (1-16) of each style track (entries 1..style.size(); entry 0 unused) given the
// document's tracks (entries 1..tot_ins; entry 0 unused). Drums go to 10, silent tracks to 16,
// a track whose program already plays on a track of the document shares it (but 16, while it
// holds only the silent tracks' set-up, only when no channel is left: the instrument stays on
// the staff it plays on), and any other takes the lowest free channel: one whose track is empty
// or that the document does not have yet, never 1 (the melody), 10 (the drums) nor a staff that
// plays its notation. 1 when every track has a channel; 0 when one found none (its entry and the
// later ones 0).
short channel_map(const std::vector<DocumentTrackUse>& document, const std::vector<StyleTrackUse>& style,
                  std::vector<short>* map);

// ---- The metre a style brings ----

// A time signature as the first measure of a staff holds it: numerator terms and their
// denominators, entries 1 to 5 (the later ones 0 unless the metre is additive).
struct TimeSignatureTerms {
    short upper[6] = {0, 4, 0, 0, 0, 0};
    short lower[6] = {0, 4, 0, 0, 0, 0};
};
// The time signature that a composition takes from the first variation dropped on it, whose
// metre is `numer` over `denom` ("12 8" for a slow rock), so that a measure of the score lasts as
// long as a measure of the variation: the variation's numerator over its denominator, a single
// term. A denominator that is no power of two from 1 to 32 leaves the denominator as it was; a
// numerator below 1 leaves the signature alone. True when `ts` changed.
bool take_style_metre(TimeSignatureTerms* ts, short numer, short denom);
// The measures a drop of a style at `measure` has the band arranged again over: from the drop
// to the last measure whose annotations changed (`changed`), the rest of the score following as
// far as its chords and styles allow. A drop that gave the score its variation's metre moved the
// span of every measure from the first on, those before the drop included: the whole score is
// arranged again then, so that no measure keeps the old metre's patterns across its bar lines.
struct DropArrangement {
    short first = 1;
    short changed = 1;
};
DropArrangement arrangement_after_drop(short measure, short changed, bool metre_changed, short whole_score);
// Whether a variation dropped on a measure writes the chords it suggests (`suggests`) from
// there: only when it changes the style in force at the measure (its style text before, `before`,
// and after, `after`). The variation in force written again over a measure of its own, as
// "Écrire dans la mesure" does with the chord chosen in the grid, keeps the chords written there:
// the chord chosen is not put back to the variation's.
bool style_brings_its_chords(bool suggests, const std::string& before, const std::string& after);

// ---- One measure of a variation ----

// Whether `e` (at its time in the style) is a note-off at the very start `from` of a measure's
// window that ends a note of the measure before: that measure's own copy closed the note one
// tick before its end, so this one leaves it out, unless the window began the note itself
// (`begun_here`, a note of no length).
bool ends_note_of_measure_before(const MidiEvent& e, int32_t from, bool begun_here);

// The events of one style track (entries 1..tot of `events`) that one measure of a variation
// gives the document: the source window from..to of the style's time line moved to the document
// tick t0, note-ons first delayed by `delay`; a note-off at exactly `to` is taken one tick
// earlier, anything else at `to` belongs to the next measure, and a note-off at exactly `from`
// to the measure before (see above). Messages of three bytes go to
// `channel` (1-16) and their notes are played as `pitch_map` gives them (a pitch mapped to no
// pitch is dropped); events that are not MIDI messages are left out. A `length` (ticks) shorter
// than the window is the length of the score's measure that takes it (a 4/4 variation in a 3/4
// measure): the window ends there, and the notes still sounding end one tick before.
void variation_measure_events(const MidiEvent* events, int32_t tot, short delay, int32_t from, int32_t to, int32_t t0,
                              short channel, const unsigned char* pitch_map, std::vector<MidiEvent>* out,
                              int32_t length = 0);
// A chord that takes over inside a measure: from `offset` ticks after the measure's start, the
// notes play as `pitch_map` gives them.
struct ChordChange {
    int32_t offset;
    const unsigned char* pitch_map;
};
// The same measure when its chord changes inside it (`changes` in time order, each after the
// measure's start): a note plays as the chord in force where it begins gives it, and ends as it
// began. A note still sounding at a change that the new chord plays on another pitch ends one
// tick before the change and sounds again on its new pitch from the change, as long as it is
// held; a note the new chord plays on the same pitch goes on. No change: as above.
void variation_measure_events(const MidiEvent* events, int32_t tot, short delay, int32_t from, int32_t to, int32_t t0,
                              short channel, const unsigned char* pitch_map, const std::vector<ChordChange>& changes,
                              std::vector<MidiEvent>* out, int32_t length = 0);
// Whether a style track (entries 1..tot) has an event in start..stop (stop excluded).
bool sounds_between(const MidiEvent* events, int32_t tot, int32_t start, int32_t stop);
// The source window of measure k (1-based) of a variation spanning start..stop over `measures`
// measures.
void variation_window(int32_t start, int32_t stop, short measures, short k, int32_t* from, int32_t* to);

// ---- The walk over the measures ----

// The annotations of one measure of the first staff, as arranging reads them: the last block of
// each kind.
struct MeasureNotes {
    bool chord = false;
    std::string chord_name;
    bool style_block = false;
    std::string style_text;  // lines separated by "\r" (or a line feed)
};
// A style line, "style@variation".
struct StyleLine {
    std::string style;
    std::string variation;
};
// Splits a line at its first "@"; false for a line without one.
bool split_style_line(const std::string& line, StyleLine* out);
// The lines of a style block's text.
std::vector<std::string> style_lines(const std::string& text);
// Whether a measure's style block starts a style: it has a line (an empty one changes nothing).
bool starts_style(const MeasureNotes& n);

// The last measure a re-arrangement of measures first..`last` reaches when the annotations of
// measures first..`changed` changed: `last` held to the measure count, then cut before the first
// measure after `changed` by which both a later chord block and a later style block that starts
// a style (one with lines) have appeared, the measures from there on playing as they did. The
// measures up to `changed` are always arranged.
short arrangement_last(const std::vector<MeasureNotes>& measures, short first, short changed, short last);

// One variation measure to copy: at document measure `measure`, line `line` of the style block
// in force, with the chord in force (its name, empty before the first chord), measure `k` of the
// variation.
struct PlannedMeasure {
    short measure;
    short line;
    std::string chord;
    StyleLine what;
    short k;
};
// The copies that arranging measures first..last makes (`measures` entries 1..N, entry 0
// unused). `variation_length` gives the measure count of a line's variation, 0 when the style or
// the variation is not found; `parses` tells whether a chord name parses (a name that does not
// leaves the chord in force). The variation runs on from its style block, measure after measure,
// advanced only from `first` on, by the length of the block's last line; a layered line whose
// variation is shorter wraps within its own measures.
std::vector<PlannedMeasure> arrangement_plan(const std::vector<MeasureNotes>& measures, short first, short last,
                                             const std::function<short(const StyleLine&)>& variation_length,
                                             const std::function<bool(const std::string&)>& parses);

// ---- The band after a transposition ----

// Whether the band is arranged again once "Transposer..." moved a block of staves, each played
// from its notation (true) or one of the band's (false), and wrote `chord_blocks` chord blocks of
// the first staff again: when a chord block moved, and, for a band arranged from styles
// (`from_styles`), when the block took staves of the band along with the music (a column, or
// staves shown around them), whose notes moved by the interval whatever the chords shown say.
// The band then plays the chords the symbols show. A block of the band's staves alone moves as
// asked.
bool band_arranged_after_transposition(short chord_blocks, bool from_styles,
                                       const std::vector<bool>& played_from_notation);

// ---- The band's mix through a re-arrangement ----

// A controller's value in one measure of an accompaniment track, as the mixer shows and sets it.
struct MixSetting {
    short track = 0, measure = 0, controller = 0, value = 0;
};
// The style text in force at each measure (entries 1..N, entry 0 unused): that of the last style
// block with a line at or before it, "" before the first.
std::vector<std::string> styles_in_force(const std::vector<MeasureNotes>& measures);
// What a re-arrangement writes back of the mix the band had: each setting `before` whose
// measure plays the same styles as before (`same_styles`, by measure: only the chords changed
// there), whose track still plays the same instrument (`same_instrument`, by track) and to which
// the new arrangement gives that controller again, with another value (the style's own level).
// A measure or a track past the end of its table counts as changed.
std::vector<MixSetting> mix_to_restore(const std::vector<MixSetting>& before, const std::vector<MixSetting>& after,
                                       const std::vector<bool>& same_styles, const std::vector<bool>& same_instrument);

// ---- Room in the tracks ----

// What one copy adds to a track of the document: at document measure `measure`, `events`
// events into the track of `channel` (1-16).
struct TrackLoad {
    short measure;
    short channel;
    int32_t events;
};
// How far an arrangement goes before a track would refuse events.
struct ArrangementFit {
    short last;  // the last measure whose copies every track has room for
    short full_channel;  // the first track that has no room for the next measure, 0 none
};
// `kept` gives the events each track keeps outside the measures arranged (entries 1..16; entry
// 0 unused), `old` the events the tracks hold now in each of those measures, `loads` what the
// copies add and `room` the events a track can hold; `old` and `loads` are in measure order,
// up to `last`. Arranging up to a measure erases the old events up to it and keeps the later
// ones. A measure's copies go in whole or not at all, so that no track of a measure is cut off
// while the others play on.
ArrangementFit arrangement_fit(const std::vector<int32_t>& kept, const std::vector<TrackLoad>& old,
                               const std::vector<TrackLoad>& loads, short last, int32_t room);
// The line of the box that tells where an arrangement stopped: the full track named by the
// instrument that plays it (the pages leave the band's staves out, so its number is nowhere to
// be seen), by its number only when `instrument` is empty; `room` the events a track holds, `next` the first measure left as it was.
std::string arrangement_stop_line(const std::string& instrument, short track, int32_t room, short next);

// A chord block of the first staff to rewrite so that it names the chord in force there, to
// write where the measure holds none (`add`), or to take away (`remove`: the measure's chord
// blocks go).
struct ChordBlockChange {
    short measure;
    std::string name;
    bool add = false;
    bool remove = false;
};
// After the chord progression changed from column `from` on: `blocks` gives the text of the
// chord block of each column (entries 1..N, entry 0 unused; `has_block` says which columns hold
// one) and `in_force` the name of the chord in force at each column's start ("" none). Every
// block from `from` on whose text is not that name is to be rewritten with it, in column order;
// a column without a chord in force keeps its block. `styled` says which columns a style is in
// force at (none when empty): there, a column from `from` on without a block whose chord in
// force is not the one the blocks before it leave playing gets a block naming it, so that the
// band plays the chord the symbols show. `own` says which columns the chord in force at their
// start begins for (a chord of the progression stands after the previous column's start, up to
// this column's start; none known when empty): a block from `from` on in a column without a
// chord of its own that names the chord the blocks before it leave playing only repeats it, as
// the block written for a chord since moved to another beat does, and is taken away.
std::vector<ChordBlockChange> chord_block_changes(const std::vector<std::string>& blocks,
                                                  const std::vector<bool>& has_block,
                                                  const std::vector<std::string>& in_force, short from,
                                                  const std::vector<bool>& styled = {},
                                                  const std::vector<bool>& own = {});
// The columns (entries 1..N) at which a style is in force: from a style block with at least one
// line on.
std::vector<bool> styled_measures(const std::vector<MeasureNotes>& measures);
