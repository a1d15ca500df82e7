#pragma once
// The play-along view: the one window in which an open score is shown and played. It is the
// score editor view (editor/Editeur.h) without its editing strip, filled to the window and
// shown page by page at the zoom the pages are made for (type 8). The tool palettes still edit the score in it.
//
// `transfert` prepares the open document for touch play: the soloist tracks regenerated from
// the notation, each measure's staff and column, start tick and x-to-tick table, the play mode
// of each column, the metronome staff, the chord groups of group-trigger tracks and the
// page-jump table. `auto_zoom_position` fits the page to the window and a graphics tablet to the
// page. The arranging members rebuild a composition's accompaniment tracks from the chords and
// styles written on its first staff (rules in app/StyleArrangement.h).
//
// Threads: everything here runs on the program's thread. The play-along task on the timer
// thread reads the tracks and the touch fields; the fields it shares are atomics, and the
// members that rewrite tracks (`transfert` for the soloist tracks, `arrange`) clear
// `ok_interrupt` for their run so that the task skips its work meanwhile. The task finds the
// view through the shell's `view`, which changes only while no play-along task is on the timer:
// a view registers its task once it is the shell's view (`start_player`) and takes it off before
// it goes (`stop_player`), and the shell forgets the view only after that.

#include "app/PlayAlongTransfer.h"
#include "app/SendEffects.h"
#include "app/TouchLocator.h"
#include "app/TouchPlayer.h"
#include "editor/Editeur.h"

#include <atomic>
#include <functional>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

class CStyleFile;
class CPanel;
struct Event;

// The play-along task may read the tracks (false while they are rebuilt).
extern std::atomic<bool> ok_interrupt;
// Keeps the play-along task off the tracks for its life: `ok_interrupt` is cleared, the task
// taken off the timer (waiting for a period that runs) and the notes the player holds sounding
// ended; at its end the player's copy of the score is rebuilt and the task goes back. Pauses
// nest.
void pause_player();
void resume_player();
// Keeps the play-along task off the tracks while values of them change in place: the task is
// taken off the timer, and goes back with the player's place and held notes as they were
// (unless a pause came meanwhile). Holds and pauses nest.
void hold_player();
void release_player();
// The same for the life of the object.
class PlayerPause {
public:
    PlayerPause();
    ~PlayerPause();
    PlayerPause(const PlayerPause&) = delete;
    PlayerPause& operator=(const PlayerPause&) = delete;
};
// The timer task of the play-along view, and its question to the timer: true while the player
// has nothing to play (TouchPlayer::at_rest), so that the timer may rest.
void brindle_cot_task();
bool brindle_cot_idle();
// The panels' event handler of the play-along view.
short bcot_proc(CPanel* panel, Event* event);
// The tablet is a screen tablet.
extern short screen_tablet;

// The view type of the play-along view.
constexpr short kPlayAlongViewType = 8;
// The help page of the play-along view (page 100, its first section: the view itself).
constexpr int32_t kPlayAlongHelpReference = 100 * 65536 + 1;

// A tablet's range and the page area it maps onto.
struct TabletRange {
    int32_t low_x, high_x, low_y, high_y;
};
// The range of a tablet by its name: 900..9160 by 1340..9250 for a name without "WACOM",
// 0..10000 on both axes with it.
TabletRange tablet_range(const std::string& name);
// The page point of tablet point (tx, ty) is (offsetx + tx x factx, offsety + ty x facty).
struct TabletMapping {
    int32_t offsetx = 0, offsety = 0;
    float factx = 0.1f, facty = 0.1f;
};
// The mapping that takes the range onto the page area x1..x2 by y1..y2.
TabletMapping tablet_mapping(const TabletRange& range, short x1, short y1, short x2, short y2);

// The scroll bars the play-along view shows beside and under its page.
struct PlayAlongBars {
    bool vertical = false;
    bool horizontal = false;
};

// The room, in pixels, the view's window gives its page.
struct PlayAlongRoom {
    short width = 0, height = 0;
};
// Whether the page, last fitted to a window of room `fitted`, is fitted again to the window's
// room `now`: when the room changed (the window resized, the assistant opened above the score
// or closed again), unless the window has no room left to show a page in.
bool play_along_refit(PlayAlongRoom fitted, PlayAlongRoom now);

class Brindlecot : public Editeur {
public:
    // The player's timer task is taken off before the player goes, however the view is
    // destroyed (also as a plain editor when its document is discarded).
    ~Brindlecot() override { stop_player(); }
    // Sets the view up on the open document: the editor view without its strip, maximised,
    // in pages (a score laid out in a line is laid out in pages). 1, or 0 with nothing built.
    short create();
    // Frees the page-jump table and destroys the view (`keep` as Editeur::destroy).
    void destroy(short keep);
    // Prepares the document for touch play (after loading and after any change of its
    // structure or tracks).
    void transfert();
    // While edits made since the view last played wait for `transfert` (`to_be_transfered`), the
    // soloist tracks that play notes play the notation as it stood then: each is made again from
    // the notation as it stands, before a command reads it (a transcription would bring the old
    // notes back beside the new) or the score is saved.
    void tracks_follow_edits();
    // Fits the page to the window and the tablet to the page; nothing without a current page.
    void auto_zoom_position();
    // The view's window changed size: when its room changed (play_along_refit), the page is
    // placed in it as when the score opened, its scroll bars chosen again and the tablet fitted.
    void window_resized();
    short get_first_mes() const { return fir_mes; }
    short get_last_mes() const { return las_mes; }
    // While automatic play runs, the transport plays `fir_mes` to `las_mes`.
    bool own_play_range(short* first, short* last) const override;

    // ---- Arranging (app/ViewArrangement.cpp) ----
    // Rebuilds the accompaniment of measures first..last after a change of the annotations of
    // measures first..`changed` (0: `first` alone), up to before the first measure after them
    // by which both a later chord and a later style appear. Every channel is chosen before
    // anything is erased: 1 when done; 0 when a style track found no channel (nothing changed,
    // the user is told). With `styles_before` (the styles in force by measure before the
    // change), the measures whose styles stay keep the mixer's levels.
    short arrange(short first, short last, short changed = 0, const std::vector<std::string>* styles_before = nullptr);
    // Writes chord `name` at `measure` (its block and its place in the chord progression) and
    // re-arranges from there. 0 when the name is not a chord (nothing written, the user is
    // told), else arrange's result.
    short drop_chord(short measure, const char* name);
    // The chord progression changed from column `from` on (by the chord-symbol tool): every
    // chord block from there that no longer names the chord in force at its measure is rewritten,
    // and the accompaniment arranged again from the first one. 1 when nothing needed arranging
    // or the arrangement was made.
    short follow_chord_symbols(short from);
    // The chord blocks from column `from` on made to name the chord the progression holds in
    // force at their measure (a block only repeating the chord before it, for a chord that
    // begins in an earlier column, taken away), without arranging: the last column changed, 0
    // none; `first_changed` (when given) the first.
    short chord_blocks_follow_progression(short from, short* first_changed);
    // A change of key transposed the music of columns first..last, the chord progression with
    // it: the chord blocks follow the progression and, in a score arranged from styles, the
    // accompaniment is arranged again over those columns (and as far as a block changed), so that
    // the band plays the chords the page shows, its drums as the style has them. 1 when nothing
    // needed arranging or the arrangement was made.
    short follow_transposed_music(short first, short last);
    // A chord block of `column` was erased: unless another one remains there, the chord the
    // progression holds at the column's start goes too, so that the chord symbols show the chord
    // the accompaniment now plays there (the one before), and the accompaniment is arranged
    // again from there. Arrange's result.
    short chord_block_erased(short column);
    // The same for the chord blocks of columns first..last erased at once, the accompaniment
    // arranged again from `first`.
    short chord_blocks_erased(short first, short last);
    // Writes style `style` with its variations `variations` (names, in order; none clears the
    // style there) at `measure`, `layer` adding them to those already there (Ctrl held), and
    // re-arranges from there; the first variation's tempo becomes the score's unless
    // `keep_tempo` ("Tempo fixe" checked). 0 when refused: fewer than 16 instruments, or not
    // enough channels (the user is told); else arrange's result.
    short drop_style(short measure, CStyleFile* style, const std::vector<short>& variations, bool layer,
                     bool keep_tempo = false);
    // Copies measure `var_measure` of variation `variation` of `style` into the document at
    // `measure` through the channel map (entries 1..style tracks). 1 when done (also for no
    // style); 0 when it stopped at 16 instruments (the user is told).
    short transferer_style(short measure, CStyleFile* style, short variation, short var_measure,
                           const std::vector<short>& channel_map);
    // Chord blocks or style labels were written from column `from` on: the pages from the one
    // holding it are laid out again, so that the labels rise clear of the chord symbols and notes
    // under them and the systems make room for them; the play data follow at the next play.
    void give_labels_room(short from);
    // A composition shown from its page's top scrolls up so that the texts above its first
    // system show whole (scroll_top_for_labels).
    void keep_top_labels_in_sight();

    // ---- Touch play (app/PlayAlongTouch.cpp) ----
    // Every event of the view's score panel in the play-along: touch mode (no tool palette, or
    // the touch-play tool) turns presses, moves and releases of the mouse, the pen and the
    // joystick into touches; editing mode hands them to the score editor and offers the
    // assistant's measure commands. Non-zero when consumed.
    short dispatch(Event* e);
    // A style (drag kind 2: the assistant's style with its chosen variations, or none when the
    // drag's data is null) or a chord name (kind 3) dropped on a measure of the page (panel
    // point), or asked whether it may be (EvDropQuery). Non-zero when a measure takes it.
    short drop(const Event* e);
    // The pen's move (or its tip going down) with the absolute tablet: the touch at the pen's
    // place on the page, the pointer put there; with the relative tablet (while the pen is
    // near): the pointer moved by the pen's move and on from the end of a staff line to the next
    // (turning the page), the touch where the pointer is.
    void absolute_pen(const Event* e);
    void relative_pen(const Event* e);
    // A joystick button stepping the live value that parameter 17 names (`direction` -1 or +1).
    void joystick_step(short target, short direction);
    // The pointer's place on the page shown.
    void pointer_on_page(int32_t* x, int32_t* y) const;
    // Locates page point (x, y) and writes the touch and the queued window for the player.
    void localiser(int32_t x, int32_t y);
    // A touch, a press or a release was written: the player's period runs at once rather than
    // up to a period later.
    void play_touch_now();
    // A finger put down on the score while the score plays itself (Space, or a recording) takes
    // the clock at once: that playback ends, so that the touch plays now and no touch waits for
    // the playback's end to sound. Automatic play ignores touches and goes on.
    void touch_ends_score_playback();
    // The score was edited in the view (`to_be_transfered`): once the view plays again (the
    // palettes closed, the touch-play tool or the pointer taken) its play data are rebuilt. The
    // periodic task calls it every turn.
    void transfer_edits();
    // Shift held as a sustain pedal in the button mode (the periodic task, every turn).
    void verifier_pedale();
    // Stops touch play: a touch off the page, the indicator taken away, the window ended.
    void cancel_play();
    void activer_jeu_bcot(short on);
    // Sets the score's instruments up with the clock running, registers the play-along task on
    // the timer (5 ms) and enables touch play; `stop_player` takes the task off again (once it
    // returns, no period runs).
    void start_player();
    void stop_player();
    // What the player asked of the screen, done on the program's thread: the indicator, the
    // redraw, the page turn, the system a loop moved to, the end of automatic play, the chord
    // for the assistant. The periodic task calls it every turn.
    void take_player_requests();
    // The column whose band the accompaniment level scales: the one the score's play is at, else
    // the one touch play plays, 0 when nothing plays.
    short band_column() const;
    // The view's say in the frame timer's pace: its player has something to play, or has asked
    // for something (the indicator, a redraw, the end of automatic play...) not yet taken.
    bool player_moving() const;
    // The timer task's body: one period of the player (the editor's own `work`, its idle task,
    // stays what `Editeur::work` is).
    void work();
    void jeu();
    // The player's copy of the document's columns and tracks, rebuilt while the player is
    // paused.
    void prepare_player();
    // The page shown as the touch locator reads it (columns from the prepared touch data).
    TouchScore touch_page() const;
    // The systems of the page shown with the columns of their first staff.
    std::vector<PageSystemColumns> page_system_columns() const;
    // The page point under a point of the score panel.
    int32_t page_x(short x) const;
    int32_t page_y(short y) const;

    TouchShared play;  // the touch and queue fields the player shares
    int32_t posx = -32000, posy = 0, cposx = 0, cposy = 0, proxi = 0;
    int32_t offsetx = 0, offsety = 0;
    float factx = 0.1f, facty = 0.1f;
    std::atomic<short> indic_wait_next_redraw{0};
    short accomp = 0;
    short fir_mes = 1, las_mes = 1;
    LiveControls controls;  // the pending and sent controller values
    // What the controller pass on the timer thread sends to: published by the program's thread
    // whenever the document's instruments, their band's volumes at the column in play,
    // parameters 15 and 16 or the metronome's floor change.
    LiveHandOver live_targets;
    std::atomic<short> portee_metronome{0};
    std::vector<JumpMouse> jump;  // the page-jump table (entries 1..; the last one closes it)
    std::vector<TouchColumn> touch_columns;  // the reference staff's columns, entries 1..
    // The player, its output and its copy of the score: read by the task on the timer thread,
    // made and changed by the program's thread only while the task is off the timer (before
    // `start_player` registers it, or between `pause_player` and `resume_player`).
    PlayerScore player_score;
    std::unique_ptr<PlayerIo> player_io;
    std::unique_ptr<TouchPlayer> player;
    // The program's thread's own.
    bool player_registered = false;
    short timer_period_before = 0;
    uint32_t indicator_seen = 0;
    // The composition's pages keep room for the vertical scroll bar.
    bool composition_document = false;
    // Shows or hides the scroll bars, the drawing panel keeping room for those shown.
    void show_bars(PlayAlongBars bars);
    // The page placed as when the score opened, in the room the window gives it now: the origin,
    // the scroll bars and the tablet's mapping (auto_zoom_position, the zoom being set).
    void place_page();
    // The window's room when the page was last placed, and the origin a score of the libraries
    // was first placed from (a composition's follows its margins).
    PlayAlongRoom fitted_room;
    short start_ox = 0, start_oy = 0;
};

// The play-along view when the open document is shown in one, else null.
Brindlecot* play_along_view();
// The instruments of the view's score take their programs and settings (bank, program,
// controllers, pitch bend) at the clock's present tick, as at the start of a play: queued on
// the first output port. Nothing without a view or a MIDI layer.
void set_up_instruments(const Brindlecot* v);
// One staff of a system as its pages show it: its place in the system (1-based) and its
// measures, left to right. The one reading of the page geometry that the jump table and the
// touch locator are made from.
class CMeasure;
struct Document;
struct StaffLineMeasures {
    short staff = 0;
    std::vector<const CMeasure*> measures;
};
// The staves of system `id` of `d` that hold measures, top to bottom; every index is checked,
// and a system, staff or measure that is not there is left out.
std::vector<StaffLineMeasures> system_staff_lines(const Document* d, short id);
// The last staff of the master system of `d` that its pages show (the staves of the band that
// come after the melody's are left out of the pages); 0 when the pages show none.
short last_staff_on_pages(const Document* d);
// Whether the play-along view sets its pages' zoom to `play_along` percent on a score whose
// extract holds `zoom` percent: a composition always (its pages are made for the screen at that
// zoom), any other score when the editor kept another zoom in it.
bool play_along_zoom_needed(short zoom, short play_along, bool composition);
// Whether the play-along view shows its vertical scroll bar: a composition always; any other
// score when its page, `page_height` units at `scale` pixels a unit, is taller than the drawing
// panel's `panel_height` pixels, so that its lower systems can be scrolled to and touched (a
// score read from a MIDI file lays a long piece out on the paper's page, taller than a window).
bool play_along_vertical_bar(bool composition, short page_height, float scale, short panel_height);
// Whether it shows its horizontal scroll bar: when the page, `page_width` units at `scale`
// pixels a unit, is wider than the panel's `panel_width` pixels (a page of the paper on a small
// screen), so that the right-hand measures of its lines can be scrolled to and touched.
bool play_along_horizontal_bar(short page_width, float scale, short panel_width);
// Both bars for a page of `page_width` by `page_height` units in a panel of `panel_width` by
// `panel_height` pixels when no bar takes room from it: each bar shown takes its width from the
// panel, which the other is then chosen on.
PlayAlongBars play_along_bars(bool composition, short page_width, short page_height, float scale_x, float scale_y,
                              short panel_width, short panel_height);
// The vertical scroll origin (pixels, at `scale` pixels a page unit) a composition opens at:
// the page's outer top margin `margin_top` scrolled away, less a few pixels, unless something
// drawn above the first system (a style label, a chord block, a fermata, an accent, a dynamic or
// a tie over a high note, the note itself) reaches higher: then it shows whole, its top as far
// under the panel's top. `tops` are the page tops of what the first system's staves draw.
short composition_scroll_top(short margin_top, const std::vector<int32_t>& tops, float scale);
// The vertical scroll origin of a composition's view at `oy` once what is drawn above its first
// system reaches `tops` (page units), as after labels written there rose over the chord
// symbols: a view showing the page's top scrolls up as far as composition_scroll_top asks, so
// that nothing is cut by the panel's top; a view scrolled further down, or already showing it
// all, stays.
short scroll_top_for_labels(short oy, short margin_top, const std::vector<int32_t>& tops, float scale);
// The vertical scroll origin of the view under the composition assistant at `oy`, in a panel of
// `panel_height` pixels, for the system of the current measure drawn from `top` to `bottom`
// (page units, what it draws above its first staff included) at `scale` pixels a unit: a system
// in sight whole keeps the view where it is; one cut by the panel's foot (a short screen shows
// the page's title and little else under the assistant) is scrolled to, its top a few pixels
// under the panel's top.
short scroll_top_for_system(short oy, int32_t top, int32_t bottom, float scale, short panel_height);
// What the composition assistant asks of that view; each does nothing (and answers 0) when the
// open document is not shown in one. A style dropped this way replaces the measures' styles;
// an arrangement asked this way follows written chords and keeps the band's mix.
short arrange_play_along(short first, short last, short changed);
short drop_chord_on_play_along(short measure, const char* name);
// The chord-symbol tool changed the chord progression from `column` on: the play-along view's
// chord blocks follow it (nothing without the view).
void follow_chord_symbols_on_play_along(short column);
// A change of key transposed columns first..last: the play-along view's chord blocks and
// accompaniment follow (nothing without the view).
void follow_transposed_music_on_play_along(short first, short last);
// A chord block of `column` was erased: the play-along view's chord progression follows it
// (nothing without the view).
void chord_block_erased_on_play_along(short column);
short drop_style_on_play_along(short measure, CStyleFile* style, const std::vector<short>& variations);
// The view drawn afresh at the next paint, its edit indicator waiting for that paint.
void refresh_play_along_view();
// The number of measures the view loops the accompaniment over.
void set_play_along_loop(short measures);
// A mixer moved controller `controller` of staff `staff` to `value` over measures first..last:
// sent at once when the play-along plays one of them (`mixer_value_heard`).
void play_along_mixer_moved(short staff, short controller, short value, short first, short last);
// The automatic accompaniment's switch ("Avec accompagnement automatique"): whether the open
// play-along view's score has an accompaniment to switch, and the switch, which turns the
// accompaniment's own clock on (it plays on, a measure after another) or off (it follows the
// finger as the melody does), with the menu item's check mark. Nothing without such a score.
bool accompaniment_switchable();
void switch_accompaniment();
// Runs `change` with the play-along task kept off the tracks (see PlayerPause).
void change_tracks_paused(const std::function<void()>& change);
// The style of that name (letter case aside) among those of "Misc/Styles", or null; they are
// read by the first call.
CStyleFile* find_style(const char* name);
// A text block was edited in a composition: its whole accompaniment is arranged again.
void recalculer_la_partition();
// Whether a document of that name is a composition: a composition model of "Misc" or a score
// of "Mes compositions".
bool is_composition_name(const char* name);
