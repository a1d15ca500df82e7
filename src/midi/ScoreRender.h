#pragma once
// The score renderer: measure columns of the current score become time-stamped MIDI messages
// (480 ticks per quarter note). One routine serves both ways of using them:
//   - play, `midi_file` 0: every staff, live into the timed queues of the port layer, with its
//     tempo progression;
//   - export, `midi_file` n > 0: staff n only, inserted into a track (`Piste`). An export keeps
//     its tempo curve and its effect progressions in the render object and sends nothing to a
//     port, so that rendering into tracks while something plays changes nothing that plays.
//
// A render object holds what lasts from one measure to the next: the end of the rendered part,
// the effect progressions, the metronome and sync settings. The play and record manager is one;
// an export makes its own.
//
// Effect progressions and the values in force: EffectProgression.h. Notes and the replay of a
// staff's own track events, the symbol and ornament play rules: NoteRender.cpp,
// SymbolRules.cpp and OrnamentRules.cpp.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "framework/Arrays.h"
#include "framework/CObject.h"
#include "layout/UtilitairesPartition.h"
#include "midi/JumpTempo.h"
#include "midi/NotatedEvents.h"
#include "midi/TempoCurve.h"
#include "midi/TrackWriter.h"

struct Document;

class CEffectProgression;
class CMeasure;
class CNote;
class CSymbol;
struct Definition;
struct Ins;
struct Jeu;
struct Message;
struct Msg_use;
struct Piste;

// What the renderer reads from the program's higher parts, filled by them; the defaults stand
// for a program without them.
struct RenderHooks {
    // The delay in ticks that the current accompaniment style adds to live notes and clicks.
    short (*style_delay)();
    // The accompaniment volume of the volumes panel (50 = unchanged), -1 without the panel.
    short (*accompaniment_volume)();
    // The velocity of recorded metronome clicks in replayed tracks (0 mutes them), -1 to keep
    // the recorded one.
    short (*metro_velo)();
};
extern RenderHooks render_hooks;
RenderHooks default_render_hooks();

// Gives the messages just queued (the instruments' set-up) `ms` milliseconds of the play clock
// before the first note, drawing meanwhile and keeping the user's input for later. While an
// offline render drives the clock it stands still until the render moves it on, and the queued
// messages go out in their order at its first step: nothing is waited then.
void wait_for_set_up(int32_t ms);

// Expands the template of a synthesizer message with an instrument's four parameter values and
// its channel (1 to 16) into `out` (at least 24 bytes); returns the number of bytes. Modifier
// bytes after a value set its low or high nibble or one of its bits from the next parameter, or
// put the channel in; 0x82 takes the next parameter's low byte, 0x8D the checksum of the bytes
// from the sixth on.
short developper_message(const Message& msg, const Msg_use& use, short canal, char* out);

// The softest and the loudest level a dynamic plays, the least and the most its dialog offers: a
// dynamic of 0 or less (typed among all its parameters, or a relative softening past the dynamic
// in force) plays the softest, where its notes went out at velocity 0, which a synthesizer and a
// MIDI file take for notes let go.
constexpr int32_t kSoftestDynamic = 1;
constexpr int32_t kLoudestDynamic = 127;

// Applies an instrument's velocity mode to a note's velocity: 2 the dynamic in force, 4 the mean
// of both, 3 the dynamic unless the note was recorded with its own velocity; held to 0..127, the
// dynamic to the levels it plays.
inline short velocite_par_mode(short mode, short velocity, short played_dynamic, short rec_vel)
{
    const int32_t dynamic = std::clamp<int32_t>(played_dynamic, kSoftestDynamic, kLoudestDynamic);
    int32_t v = velocity;
    if (mode == 2)
        v = dynamic;
    else if (mode == 4)
        v = (dynamic + velocity) / 2;
    else if (mode == 3 && rec_vel == -1)
        v = dynamic;
    return (short)(v < 0 ? 0 : v > 127 ? 127 : v);
}

// The shortest share of its written length, in percent, that a note plays: the least the length
// dialog offers. A length rule that leaves less (0 or less typed among all its parameters, or a
// relative shortening past the length in force) plays this, where the note ended before it
// began and went on sounding.
constexpr int32_t kShortestPlayedPercent = 5;
// The ticks a note written `written` ticks long plays under a length rule of `percent`.
int32_t played_length(int32_t written, short percent);

// The tick, from the start of column m, of position x of staff `staff`: walking on through the
// following measures while x lies beyond them, then the start of the note or rest nearest to x,
// else a share of the measure's length.
int32_t trouver_reference_temps(short m, short staff, int32_t x);
// The item index of the note or rest whose x is nearest to x (the first on equal distance); 0
// when the measure has none.
short trouver_index_note_silence_proche(CMeasure* measure, short x);

class CScoreRender : public CObject {
public:
    CScoreRender();
    ~CScoreRender() override;
    CScoreRender(const CScoreRender&) = delete;
    CScoreRender& operator=(const CScoreRender&) = delete;

    // Renders columns first..last starting at tick `when`. With `param` only the instruments'
    // set-up messages. See the header comment for `midi_file` and `pi`; with `not_track` the
    // staves' own track events are not replayed. Returns the (possibly moved) track; 0 when,
    // live, the document cannot be made current.
    Piste* jouer_mesures(short first, short last, int32_t when, short param, short midi_file, Piste* pi,
                         short not_track);
    // What the renders of one export share about each column while nothing changes the score:
    // its notation's MIDI values are made once, not once a staff and a track, and its length
    // and start are taken once. Null (live play): every call makes and takes them again.
    struct ColumnsDone {
        std::vector<char> made;  // [c] non-zero: the MIDI values of column c are made
        std::vector<int32_t> longest;  // [c]: its longest measure, once made
        std::vector<int32_t> started;  // [c]: the tick its measures were last told they start at
        signed char solo = -1;  // 1 when an instrument plays solo, 0 when none does, -1 not yet known
        // [p]: the clef and key in force along staff p, carried from column to column as the
        // columns are made in score order (nothing edits the score during an export).
        std::vector<EnVigueur> in_force;
        // [c]: the tick column c starts at in the staves' own tracks, summed as far as asked.
        std::vector<int32_t> track_starts;
        // The measures of the master system as the export found them once, staff after staff
        // within a column ([(c - 1) * staves + p - 1]); empty: each is looked up in the score.
        const std::vector<CMeasure*>* measures = nullptr;
        short staves = 0, columns = 0;
        // The measure of column c, staff p, when the table holds it; else null and `*held` false.
        CMeasure* measure(short c, short p, bool* held) const
        {
            *held = measures && c >= 1 && c <= columns && p >= 1 && p <= staves;
            return *held ? (*measures)[(size_t)(c - 1) * (size_t)staves + (size_t)(p - 1)] : nullptr;
        }
        // [p]: the values in force for the notes of staff p where no progression changes them
        // (its instrument's length and start shift, velocity and transposition), read once.
        struct NoteBases {
            bool read = false;
            short duration = 0, shift = 0, dynamic = 0, transposition = 0;
        };
        std::vector<NoteBases> note_bases;
        // Whether column c is made and its measures were last told that they start at `when`.
        bool made_at(short c, int32_t when) const
        {
            return c >= 1 && (size_t)c < made.size() && made[(size_t)c] && started[(size_t)c] == when;
        }
        void cover(short c)
        {
            if ((size_t)c < made.size()) return;
            made.resize((size_t)c + 1, 0);
            longest.resize((size_t)c + 1, 0);
            started.resize((size_t)c + 1, -1);
        }
    };
    ColumnsDone* columns_done = nullptr;
    // Column `column` begins at `when` (at `l1` in the staves' own tracks), `jumped` there from
    // another place than the column before it. The first time through, the tempo in force
    // there is noted; when the music comes back to it, it is given back (see JumpTempo.h), or,
    // when the tracks change the tempo themselves, the tempo they set before it. An export's
    // render asks for its column (`midi_file` its track's staff); a live play's render asks
    // for the column it begins with, and forgets the columns met at its set-up pass.
    void column_begins(short column, int32_t when, int32_t l1, bool jumped, short midi_file, short not_track);
    std::vector<ColumnBegun> columns_met;
    // A render for an export's tempo map: of each staff only what sets the tempo is rendered
    // (the symbols' tempo rules and the tempo events of its own track), not its notes,
    // ornaments and other messages, which that track does not hold.
    bool tempo_only = false;
    // False for an export's track that keeps no tempo events: the curve's changes are not
    // turned into events at all.
    bool writes_tempo = true;
    // Where an export's render puts each event, in the order they are made, instead of into
    // the track it is given (which then stays as it was): the tick and the four bytes a track
    // would hold.
    struct EventSink {
        virtual ~EventSink() = default;
        virtual void take(int32_t tick, const unsigned char* event) = 0;
    };
    EventSink* sink = nullptr;
    // An export's track writer: the channel messages of one to three bytes go into it
    // straight, all else through the sink. A track that takes no messages (a tempo map) drops
    // them.
    TrackWriter* track_writer = nullptr;
    bool track_takes_messages = true;

    // Effect progressions: a curve added to the progression of (effet, portee), made when
    // absent; the value in force at a tick; the points due up to `unit` sent (and in export the
    // tempo changes written); every progression deleted.
    void ajouter_progression(short effet, short portee, short canal, short port, int32_t start_unit, int32_t stop_unit,
                             short start_val, short stop_val, short relatif, short local);
    short get_valeur(short effet, short portee, short canal, short port, int32_t unit);
    Piste* generer_effets(int32_t unit, short midi_file, Piste* pi);
    void reset_effets();
    // Whether the end of a column writes nothing of the effects into an export's track: no
    // progression runs, and the tempo stays the one last written (or the track keeps no tempo).
    bool effects_settled() const;

    // The tempo of the render: the port layer's progression in play, the render's own curve in
    // export.
    short tempo_at(int32_t tick);
    void add_tempo(int32_t start, int32_t end, short ts, short te);
    // A tempo that lasts from `start` on, in place of the course the tempo had after it.
    void set_tempo(int32_t start, short tempo);

    // One message out: live into the queue of `port` (echo as given), or into the export track.
    void emit(short port, int32_t tick, short length, const char* bytes, short echo)
    {
        if (mode > 0 && track_writer && length >= 1 && length <= 3) {
            if (track_takes_messages) track_writer->message(tick, bytes, length);
            return;
        }
        emit_elsewhere(port, tick, length, bytes, echo);
    }
    // A System Exclusive message, sent at once in play; an export has no port to send it to.
    void emit_exclusive(short length, const char* bytes, short port);

    short id = 0, sub_id = 0;  // the document being played
    int32_t fin_jeu = 0;  // the tick where the rendered part ends
    short sync_output = 0;  // port of the MIDI clock, 0 none
    short metronome = 0;
    short metro_port = 1, metro_midi = 10;
    short metro_pitch_mes = 76, metro_velo_mes = 100, metro_pitch_bat = 77, metro_velo_bat = 80;
    short rec_but = 0;  // a recording runs (into the document's `rec_piste`)
    CArrayPtr prog;  // CEffectProgression*, owned
    int32_t last_unit_effet = 0;
    short last_tempo_effet = 100;
    // The notes' score-following markers are sent (when the views follow the play); an export
    // writes none.
    bool markers = true;

private:
    friend class CEffectProgression;
    // What the notation of the staves that replay their own track sounded, that the replay
    // leaves out; `note_replay` while the notes of such a staff's measure render.
    NotatedEvents notated;
    bool note_replay = false;
    // What `emit` does not write into an export's track writer.
    void emit_elsewhere(short port, int32_t tick, short length, const char* bytes, short echo);
    CEffectProgression* find_progression(short effet, short portee);
    void setup_pass(int32_t when, short midi_file);
    // Staff p's part of column m, `dm` long, from tick t (l1 in the staves' own tracks).
    void render_staff(short m, short p, int32_t t, int32_t dm, int32_t l1, bool solo, short not_track);
    // An export's render of column m of staff p, a column already made whose measures start at
    // `when`: the staff's part and the effects at the column's end, without the walk's set-up.
    Piste* render_made_column(short m, int32_t when, short p);
    void render_notes(CMeasure* measure, short m, short p, Ins* ins, int32_t t);
    void replay_track(CMeasure* measure, short p, Ins* ins, int32_t t, int32_t l1);
    void lyric_events(CMeasure* measure, CNote* note, int32_t when);
    void metronome_clicks(int32_t t, int32_t db, int32_t beats);
    // The symbol play rules of a measure: the first pass (tempo, effects, instrument changes,
    // System Exclusive), then the ornaments.
    void symbol_rules(CMeasure* measure, short m, short p, Ins* ins, int32_t t, int32_t dm);
    void ornament_rules(CMeasure* measure, short m, short p, Ins* ins, int32_t t, int32_t dm);
    // The "a tempo" symbols of the measure without a play rule of their own bring back the
    // tempo set before them, when the measure starts at t.
    void bring_tempo_back(CMeasure* measure, short m, int32_t t);
    void run_rule(CSymbol* sym, Definition* def, short level, CMeasure* measure, short m, short p, Ins* ins, int32_t t,
                  int32_t dm);
    void run_ornament(CSymbol* sym, Definition* def, CMeasure* measure, short m, short p, Ins* ins, int32_t t,
                      int32_t dm);
    // An instrument change to the synthesizer's instrument `number`: its bank select and program.
    void change_instrument(Ins* ins, short p, short number, int32_t at);
    // Whether the measure can replace any of its notes by an ornament (it has symbols whose
    // rules play).
    bool may_ornament(CMeasure* measure) const;
    // True when a note is replaced by an ornament of the measure (the note loop skips it).
    bool ornamented(CMeasure* measure, CNote* note);
    // The score-following markers of item `item` of the measure at (m, p), from `on` to `off`.
    void send_markers(Ins* ins, short m, short p, short item, int32_t on, int32_t off);
    // An effect of a staff as a note reads it: its progression (null for none) and the value
    // in force without one; `at` the value at a tick, as get_valeur gives it.
    struct NoteEffect {
        const CEffectProgression* progression;
        short base;
        short at(int32_t unit) const { return progression && unit != -1 ? progression_value(unit) : base; }
        short progression_value(int32_t unit) const;
    };
    NoteEffect note_effect(short effet, short p);
    // The four a note reads: its length in percent, its start shift, its dynamic, its
    // transposition. An export's renders read the instrument's own values once a staff.
    struct NoteEffects {
        NoteEffect duration, shift, dynamic, transposition;
    };
    NoteEffects note_effects(short p);
    bool recording_staff(short p);
    // A live play that jumps to a column whose tick in the staves' own tracks is `l1` sends,
    // at `when`, the tempo event those tracks set last before it (see JumpTempo.h); false
    // when the tracks change no tempo.
    bool tempo_after_jump(int32_t when, int32_t l1, short not_track);
    // A live play's jump to tick l1 of the tracks: the program, controllers and bend each
    // staff's own track holds in force there go out at `when`.
    void settings_after_jump(int32_t when, int32_t l1, short not_track);
    // Symbols play their rules in working mode 2, except on the staff being recorded over.
    bool rules_play(short p);
    void send_note(Ins* ins, int32_t on, int32_t off, short pitch, short velocity, bool with_on, bool with_off);

    // The tick at which column `first` begins in the staves' own tracks: the lengths of the
    // columns before it along staff 1. A render into a track (an export walks the columns one
    // call at a time while nothing changes the score) keeps the sums it made, in the export's
    // `ColumnsDone` where it has one, so each call adds only the columns no render of the export
    // has seen; a live render sums them again, as the score may have changed between two calls.
    int32_t track_offset(short first, short midi_file);
    // Whether an instrument of the document plays solo; an export's renders ask once.
    bool any_solo(ColumnsDone* done);
    // The MIDI values of the measure at column m of staff p; an export's render carries what
    // is in force along the staff instead of looking back along it.
    void convert(CMeasure* mp, short m, short p, ColumnsDone* done);

    // The measure of column m, staff p: from the export's table where it has one.
    CMeasure* measure_at(short m, short p)
    {
        bool held = false;
        CMeasure* x = columns_done ? columns_done->measure(m, p, &held) : nullptr;
        return held ? x : measure_in_score(m, p);
    }
    CMeasure* measure_in_score(short m, short p);
    // The measures of column m, [p] from 1, into `into`.
    void take_column(std::vector<CMeasure*>& into, short m, short staves);

    short mode = 0;  // the `midi_file` of the call under way
    std::vector<CMeasure*> column_, next_column_;  // the measures of a call's column and the next
    Piste* track = nullptr;
    TempoCurve tempo_curve;
    const Document* starts_of_ = nullptr;  // the document `column_starts_` describes
    std::vector<int32_t> column_starts_;  // [c]: the column lengths before c; [0] unused
};
