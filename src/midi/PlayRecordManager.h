#pragma once
// The play and record manager `mpr`: the one object that plays the score and records from a
// MIDI keyboard. Space plays or stops, Enter records (through `dispatch`); a play renders its
// first measure one measure ahead of the MIDI clock after a count-in, and the pump
// `play_temps_reel`, polled on the GUI thread, renders each next measure when the clock reaches
// the start of the one before (repeats, self-repeating measures and the loop decide which one),
// collects the recorded input, ends the play after the last column and moves the editors' play
// indicators. A recording is merged into the record staff's track as one undo level and, when
// the document asks, transcribed and justified.
//
// Score following: the renderer queues a start and an end marker with each note. They come due
// on the MIDI timer thread (or are handed over when the queues are flushed at a stop); they are
// only queued there, carried to the editors' coloured-note queues by the pump on the GUI thread,
// and drawn by the editor's idle task there. MIDI Start and Stop from the sync input become
// requests (`pending_start`, `pending_stop`) that the pump carries out.
//
// The settings live in "MISC/MPR.PFR" of the program directory: one line
// "mpr(v1,...,v18)", read at construction and written at destruction.
//
// Threads: the manager runs on the program's thread, and its fields are that thread's but
// where said otherwise: the receiver of the markers (`midi_special_treatment`, on the timer
// thread) reads the play switch and the column played (atomics) and pushes to `markers` (a queue
// under its own lock). The document's tracks are also played by the play-along's player on the
// timer thread, which owns their play positions (`next`, `tab`, `mesi`, `noti`) while it runs:
// the manager changes them only between `pause` and `resume` of `track_player_hooks`, which keep
// that player off the timer (`start` does so itself).

#include <atomic>
#include <cstdint>
#include <vector>

#include "editor/EditorServices.h"
#include "midi/ScoreRender.h"
#include "score/Piste.h"

struct Document;
struct Event;
class CWindow;

// The other player of the document's tracks: `pause` takes it off the timer (waiting for a
// period under way), `resume` puts it back with the tracks as they now stand; the pairs nest.
// `tempo_taken` tells it the tempo the clock took from the extract to be played, which its
// tempo control then shows. `play_ended` tells it that a play has ended: the play's set-up and
// the silencing at its end left the outputs with the score's own instruments and controllers,
// which the other player may set again as its own. Filled by the shell; do nothing until then.
struct TrackPlayerHooks {
    void (*pause)();
    void (*resume)();
    void (*tempo_taken)(short tempo);
    void (*play_ended)();
    // `hold` keeps it off the timer while values of the tracks change in place (no event comes,
    // goes or moves): it keeps its place and the notes it holds, and `release` puts it back as
    // it was. Holds and pauses nest with each other.
    void (*hold)();
    void (*release)();
};
TrackPlayerHooks default_track_player_hooks();
extern TrackPlayerHooks track_player_hooks;
// Pauses the other player of the tracks for its life.
class TrackPlayerPause {
public:
    TrackPlayerPause() { track_player_hooks.pause(); }
    ~TrackPlayerPause() { track_player_hooks.resume(); }
    TrackPlayerPause(const TrackPlayerPause&) = delete;
    TrackPlayerPause& operator=(const TrackPlayerPause&) = delete;
};
// Holds the other player of the tracks for its life.
class TrackPlayerHold {
public:
    TrackPlayerHold() { track_player_hooks.hold(); }
    ~TrackPlayerHold() { track_player_hooks.release(); }
    TrackPlayerHold(const TrackPlayerHold&) = delete;
    TrackPlayerHold& operator=(const TrackPlayerHold&) = delete;
};

// Ticks at which a MIDI Start or Stop of the sync input asked the transport to start or stop;
// 0 = no request. Written by the MIDI threads, read and cleared by the pump.
extern std::atomic<int32_t> pending_start;
extern std::atomic<int32_t> pending_stop;

// The recorded take holds at most this many events: its counters and the tracks' are 16-bit.
constexpr int32_t RECORD_TAKE_MAX_EVENTS = 32000;

class CPlayRecordManager : public CScoreRender {
public:
    CPlayRecordManager();
    ~CPlayRecordManager() override;

    // The transport keys: space plays or stops, Enter records while stopped. 1 when taken.
    short dispatch(Event* e);
    // Whether play is on; any thread (the receiver of the markers asks on the timer thread).
    short get_play_but() const { return play_but.load(); }
    short get_rec_but() { return rec_but; }
    // The column being played while playing, else 0.
    short get_cur_play_mes() { return play_but ? cur_play_mes.load() : short(0); }
    void start_playing(short);
    void stop_playing();
    // Records from column m of the current document. A take `as_written` (keys tapped in time,
    // whose lengths tell nothing) is transcribed into notes that play as they are written;
    // another keeps the timing played, which its notes then play.
    void start_recording(short m, bool as_written = false);
    // Follows the front view's document while stopped; ends the play when its document is gone.
    void maj_doc_jeu();
    // Lets a play follow the open document while no view shows it yet (a MIDI file listened to
    // from the dialog that opens it), extract `sub`; 0 when a view must show what plays.
    void follow_unshown_document(short sub);
    // Publishes the column rendered last and moves the editors' play indicators.
    void afficher_mesure_jeu();

    // Starts a play when none runs (joue 0), else ends it.
    void play(short);
    // The pump: harmless at any moment, stopped or playing.
    void play_temps_reel();
    // Takes up to 50 due messages of the record input into the take.
    void do_record_piste();
    // Silences the outputs and completes a recording.
    void stop_play();

    // The settings file of the program directory.
    void read_prefs();
    void write_prefs();

    // The play switch, the only way to turn play on or off: it tells the port layer's scheduler,
    // whose timer keeps its pace while play is on. Program's thread.
    void set_play_but(short on);
    short pause_but = 0;
    short old_tempo = 60;
    int32_t offset_time_unit = 0;
    int32_t time_stop_record = 0;
    int32_t calcul_jeu = 0;
    short joue = 0;
    short sta = 1, sto = 2;
    short in_visu = 0;
    short start_mode = 2, stop_mode = 1;
    short largeur_boucle = 2;
    short retour_auto = 1;
    std::atomic<short> cur_play_mes{1};  // also read by the receiver of the markers
    short compter = 2;
    short boucler = 0;
    short wait_clavier = 0;
    short sync_input = 0;
    short reset_type = 0;
    short pos_x = 50, pos_y = 50;
    short start_record = 1;
    short total_record = 0;
    short mes_jeu = 1;
    short measure_count = 0;

    // The take being recorded: times counted from `offset_time_unit`.
    std::vector<MidiEvent> piste_record;
    bool recording_take = false;
    bool take_as_written = false;  // see start_recording
    int32_t take_dropped = 0;  // events that found the take full

    // Markers that came due: pushed on the timer thread, taken by the pump on the GUI thread.
    ColorNoteQueue markers{4000};

private:
    short unshown_sub = 0;  // see follow_unshown_document
    void start();
    void end();
    void command_play();
    void command_record();
    void command_stop();
    void queue_sync(unsigned char status);
    // The range that the view the user looks at gives (start column, count); the window of
    // the view that gave it, null when none did.
    CWindow* view_range(short* s, short* n, bool with_selection);
    void default_range(short* s, short* n);
    // The loop width that fits in the score from `sta` (the setting itself is kept).
    short loop_width();
    void render_next_loop();
    void render_next_normal();
    void merge_take();
    // Hands the markers that came due to the played document's editors.
    void forward_markers();
    short period_before_play = 0;
    bool starting = false;  // a play is being started
    // Play on: written by set_play_but alone, on the program's thread; read on any thread.
    // rec_but is the renderer's.
    std::atomic<short> play_but{0};
};

// The start tick of every measure: each column starts where the first staff's previous one ends.
void calculer_mesures_start(Document* d);

// Whether a recorded take holds a played note (a Note On of some velocity): a take without one
// changes nothing in the staff it was recorded on.
bool take_holds_notes(const std::vector<MidiEvent>& take);

// A take of rhythm alone holds one stroke of a pitch at one tick: keys tapped during the
// count-in all land on the first beat, where they are one note. The later strokes leave the
// take together with the Note Off that ends each.
void one_stroke_a_tick(std::vector<MidiEvent>& take);

// The manager's receiver of internal messages (markers, sync notices), for any thread.
void midi_special_treatment(char* msg, short mode);
// Draws a score-following marker at once on the played extract's editor (GUI thread).
void dessiner_marqueur(char* msg, short mode);

// Makes the program create its play and record manager at start-up and reach it from the
// score, the layout and the editor (pump, play state, the MIDI clock, transport keys, markers,
// the notes' play-parameters dialog). Part of the program's wiring.
void install_play_record_manager();
