/*
 * Plays the open score and records into one of its tracks, a measure at a time. A transport key or
 * a stamped MIDI request reaches play(), which toggles on joue between start() and end(). start()
 * queues the first measure; the pump then calls play_temps_reel(), which queues the next one when
 * the clock reaches calcul_jeu. mes_jeu, calcul_jeu and fin_jeu carry the position between turns,
 * and sta and sto bound it. Incoming events gather in piste_record, and stop_play() merges them
 * into the track, so rec_but must stay set until play(0) has returned.
 */
#include "midi/PlayRecordManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "editor/Editeur.h"
#include "editor/EventsThatFit.h"
#include "editor/NoteRestMenus.h"
#include "framework/CApplication.h"
#include "framework/CRect.h"
#include "framework/CUndoManager.h"
#include "framework/CUserPanel.h"
#include "framework/CWindow.h"
#include "framework/Event.h"
#include "framework/UserFiles.h"
#include "framework/UserInput.h"
#include "framework/WindowLookup.h"
#include "layout/Justification.h"
#include "layout/ScoreDrawing.h"
#include "layout/StructureEditing.h"
#include "layout/UtilitairesPartition.h"
#include "midi/BlockCommands.h"
#include "midi/CMidi.h"
#include "midi/ClickPlayback.h"
#include "midi/RepeatPasses.h"
#include "midi/Transcription.h"
#include "platform/FileSystem.h"
#include "platform/MidiClock.h"
#include "score/CMeasure.h"
#include "score/CNote.h"
#include "score/Document.h"
#include "score/DocumentServices.h"
#include "score/Extracts.h"
#include "score/MidiAutoConfig.h"
#include "score/MusicClasses.h"
#include "score/MusicGlobals.h"
#include "score/MusicSettings.h"
#include "score/ScoreItems.h"

// Tick at which a start was asked for, 0 when none is waiting. midi_special_treatment() writes it
// and start() takes it as the time of the first measure, so the play is aligned on the request and
// not on the turn of the pump that noticed it.
std::atomic<int32_t> pending_start{0};

// Empty functions rather than null ones, so the hooks can be called without a test before anything
// is installed.
TrackPlayerHooks default_track_player_hooks()
{
    return {[] {}, [] {}, [](short) {}, [] {}, [] {}, [] {}};
}
TrackPlayerHooks track_player_hooks = default_track_player_hooks();
// Same convention as pending_start, but only zero or non-zero counts here: the stop happens on the
// pump's next turn, whatever the tick.
std::atomic<int32_t> pending_stop{0};

namespace {

constexpr short kRecordOperation = 0x58;
constexpr short kUndoTrack = 6;
constexpr short kPlayPeriod = 5;  // ms of the timer while a play runs
constexpr short kIdlePeriod = 250;  // ms once it has ended, unless a task needs it faster

CMidi* port_layer()
{
    return application ? application->midi : nullptr;
}

// Reads 0 without a MIDI layer, so callers can compute times without testing for one.
int32_t clock_now()
{
    CMidi* midi = port_layer();
    return midi ? midi->time_unit.load() : 0;
}

// The played document: one document is open at a time, whatever its number.
Document* played_document(short)
{
    return doc;
}

// Gives 0 unless the master system has a staff, which makes the loops over columns run empty and
// the range tests fail instead of reading a missing staff.
short column_count()
{
    return doc && doc->sys && doc->sys[1] && doc->sys[1]->tot_por ? nombre_colonnes() : 0;
}

CMeasure* first_staff_measure(short column)
{
    return column >= 1 && column <= column_count() ? mesure_maitre(doc, column, 1) : nullptr;
}

// The page `p` of the current extract when it holds a system, else null.
Page* page_with_system(Document* d, short p)
{
    if (!d->pag || p < 0 || p > d->max_pag || !d->pag[p] || d->pag[p]->tot_sys < 1) return nullptr;
    return d->pag[p];
}

// The first staff of system s. Systems keep the slots they were given, free ones between them,
// so a slot may lie above the count of systems: the slots go up to `max_sys`.
Portee* first_staff_of(Document* d, short s)
{
    Systeme* sys = s >= 1 && d->sys && s <= d->max_sys ? d->sys[s] : nullptr;
    return sys && sys->tot_por >= 1 ? d->por[sys->por[1]] : nullptr;
}

// The column of the page's first measure and the number of columns on the page.
bool page_columns(Document* d, Page* page, short* first, short* count)
{
    Portee* staff = first_staff_of(d, page->sys[1]);
    if (!staff || staff->tot_mes < 1) return false;
    short ma = 1, pa = 1;
    localiser_mesure(staff->mes[1], &ma, &pa);
    *first = ma;
    short n = 0;
    for (short k = 1; k <= page->tot_sys; k++)
        if (Portee* s = first_staff_of(d, page->sys[k])) n = (short)(n + s->tot_mes);
    *count = n;
    return true;
}

// The views of document `id` and extract `sub_id` of type `type` (1: every view that shows the
// score, the play-along view too), in slot order.
template <class F> void for_views(Document* d, short id, short sub_id, short type, F f)
{
    for (short i = 1; i <= 10; i++) {
        View* v = d->vue[i];
        if (v && v->id == id && v->sub_id == sub_id && (v->typ == type || (type == 1 && v->shows_score()))) f(v);
    }
}

// The play indicator of the views that show the played score. It follows the play at the
// screen's pace: while an export drives the clock faster than the wall clock, the program's
// periodic turn draws it once a turn, instead of every turn of the pump drawing it again for
// a screen that shows none of them.
void follow_play_in_views(Document* d, short id, short sub_id)
{
    if (platform::midi_clock()->driven()) return;
    // The cast requires that every view picked by type 1 or by shows_score() really is an Editeur;
    // a new kind of score view must keep to that.
    for_views(d, id, sub_id, 1, [](View* v) { static_cast<Editeur*>(v)->do_indic(); });
}

// The period the timer's tasks need once a play has ended: the scheduler alone is content with
// a slow timer; any other task (the play-along view, the styles) keeps what it had.
short period_after_play(short before)
{
    if (!application) return kIdlePeriod;
    const CTimer& timer = application->timer;
    // One foreign task is enough to keep the old period. With a previous period of 20, the
    // scheduler alone gives 250, while another running task gives 20 again, or 5 if no previous
    // period was known.
    for (short i = 1; i <= timer.total_timer.load() && i <= CTimer::kMaxTasks; i++)
        if (timer.timer_task[i].load() != run_midi) return before > 0 ? before : kPlayPeriod;
    return std::max<short>(before, kIdlePeriod);
}

CPlayRecordManager* make_manager()
{
    return new CPlayRecordManager;
}
void delete_manager(CPlayRecordManager* m)
{
    delete m;
}
void pump()
{
    if (mpr) mpr->play_temps_reel();
}

}  // namespace

// ---- Object and settings -------------------------------------------------------------------

CPlayRecordManager::CPlayRecordManager()
{
    uid = 503;
    metro_port = 1;
    metro_midi = 10;
    metro_pitch_mes = 33;
    metro_pitch_bat = 34;
    metro_velo_mes = 80;
    metro_velo_bat = 64;
    metronome = 0;
    sync_output = 0;
    if (CMidi* midi = port_layer()) {
        midi->tempo = 60;
        midi->midi_special_treatment = ::midi_special_treatment;
    }
    old_tempo = 60;
    read_prefs();
    // Valid ports are 1 to 4, and 0 means no sync; anything else in the file falls back to 0.
    if (sync_output < 0 || sync_output > 4) sync_output = 0;
    if (sync_input < 0 || sync_input > 4) sync_input = 0;
    if (CMidi* midi = port_layer()) midi->external_sync = sync_input;
}

CPlayRecordManager::~CPlayRecordManager()
{
    if (CMidi* midi = port_layer()) {
        // Only its own receiver, which another may have replaced.
        auto own = &::midi_special_treatment;
        // The exchange needs a variable for the expected value because it writes the current
        // receiver back into it on failure.
        midi->midi_special_treatment.compare_exchange_strong(own, nullptr);
    }
    write_prefs();
}

namespace {

constexpr char kPrefsFile[] = "MPR.PFR";

std::string prefs_file()
{
    return user_system_file(kPrefsFile);
}

// Sets the tick clock going; the scheduler looks at once for what is due first rather than at
// its next period.
void clock_on(CMidi* midi)
{
    if (!midi) return;
    midi->time_unit_status = 1;
    if (application) application->timer.wake_in_us(0);
}

}  // namespace

void CPlayRecordManager::read_prefs()
{
    const std::string path = prefs_file();
    FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (!f) return;
    // Filled with the current values, so a file holding fewer numbers changes only the ones it
    // has: with 15 numbers, sync_output, reset_type and sync_input keep their values. This array,
    // the field table below and write_prefs() must keep the same order.
    short v[18] = {start_mode,      stop_mode,      largeur_boucle, metro_port,  metro_midi, metro_pitch_mes,
                   metro_pitch_bat, metro_velo_mes, metro_velo_bat, retour_auto, metronome,  compter,
                   boucler,         pos_x,          pos_y,          sync_output, reset_type, sync_input};
    if (std::fscanf(f, "mpr(%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd", &v[0], &v[1],
                    &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12], &v[13], &v[14],
                    &v[15], &v[16], &v[17]) > 0) {
        short* fields[18] = {&start_mode,      &stop_mode,       &largeur_boucle, &metro_port,     &metro_midi,
                             &metro_pitch_mes, &metro_pitch_bat, &metro_velo_mes, &metro_velo_bat, &retour_auto,
                             &metronome,       &compter,         &boucler,        &pos_x,          &pos_y,
                             &sync_output,     &reset_type,      &sync_input};
        for (int i = 0; i < 18; i++) *fields[i] = v[i];
    }
    std::fclose(f);
}

void CPlayRecordManager::write_prefs()
{
    // Whole or not at all: a full disk leaves the settings written before.
    platform::write_file_whole(user_file(kPrefsFile), [this](FILE* f) {
        // Same eighteen values in the same order as read_prefs(). A new setting belongs at the
        // end, or files already written would be read into the wrong fields.
        return std::fprintf(f, "mpr(%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd,%hd)\n",
                            start_mode, stop_mode, largeur_boucle, metro_port, metro_midi, metro_pitch_mes,
                            metro_pitch_bat, metro_velo_mes, metro_velo_bat, retour_auto, metronome, compter, boucler,
                            pos_x, pos_y, sync_output, reset_type, sync_input) > 0;
    });
}

// ---- Transport -----------------------------------------------------------------------------

short CPlayRecordManager::dispatch(Event* e)
{
    // Done before the test on id, because this is what chooses the document to play. While a play
    // runs, the choice stays fixed.
    if (!joue) maj_doc_jeu();
    if (!e || e->type != EvKey || !id) return 0;
    if (get_cur_te()) return 0;
    // The space key both starts and stops. Requests from the program and from MIDI come through
    // here as the same key, so they meet the same conditions as the user's.
    if (e->value == 0x20) {
        if (!play_but && !rec_but)
            command_play();
        else
            command_stop();
        return 1;
    }
    // Return only starts a recording. During a play it gives 0, leaving the key to others;
    // otherwise it counts as used even if command_record() declines.
    if (e->value == 0x0D) {
        if (joue) return 0;
        command_record();
        return 1;
    }
    return 0;
}

// Sends a one-byte start or stop message to the sync port, 5 ticks ahead of the clock. Nothing
// goes out when sync_output is 0.
void CPlayRecordManager::queue_sync(unsigned char status)
{
    CMidi* midi = port_layer();
    if (!sync_output || !midi) return;
    char b[4] = {(char)status, 0, 0, 0};
    midi->send(sync_output, midi->time_unit + 5, 1, b, 1);
}

// Change play_but through here only: the MIDI layer keeps its own copy in player_playing, which
// would otherwise fall out of step.
void CPlayRecordManager::set_play_but(short on)
{
    play_but = on;
    if (CMidi* midi = port_layer()) midi->player_playing = on != 0;
}

void CPlayRecordManager::command_play()
{
    if (play_but) return;
    set_play_but(1);
    play(0);
    queue_sync(0xFA);
}

void CPlayRecordManager::command_record()
{
    // Recording needs an extract that names a staff to record into, so a rec_piste of 0 refuses it
    // before any state changes.
    if (play_but || !doc || sub_id < 1 || sub_id > doc->tot_sub_doc || doc->sub_doc[sub_id].rec_piste == 0) return;
    set_play_but(1);
    // Must precede play(0): start() reads rec_but to open the take and to decide on the count-in.
    rec_but = 1;
    play(0);
    queue_sync(0xFA);
}

void CPlayRecordManager::command_stop()
{
    if (!play_but) return;
    set_play_but(0);
    play(0);
    queue_sync(0xFC);
    // Cleared after play(0) and not before, because stop_play() drains the record input and merges
    // the take only while rec_but is set.
    if (rec_but) {
        rec_but = 0;
        if (doc) doc->flag_maj |= 0x6 | (doc->auto_transcrire ? 0x1 : 0);
    }
}

// Acts as the space key, so dispatch() first picks the document, and the request comes to nothing
// when there is none. The test above the event keeps the same key from stopping a play already
// running.
void CPlayRecordManager::start_playing(short)
{
    if (play_but || rec_but) return;
    Event e{};
    e.type = EvKey;
    e.value = 0x20;
    dispatch(&e);
}

void CPlayRecordManager::stop_playing()
{
    if (!play_but && !rec_but) return;
    Event e{};
    e.type = EvKey;
    e.value = 0x20;
    dispatch(&e);
}

void CPlayRecordManager::start_recording(short m, bool as_written)
{
    if (play_but || rec_but) return;
    if (doc) doc->cur_mes = m;
    Event e{};
    e.type = EvKey;
    e.value = 0x0D;
    dispatch(&e);
    // Set only if the recording really began, so a refused start leaves no flag behind for the
    // next take. stop_play() clears it.
    if (rec_but) take_as_written = as_written;
}

// Names the extract maj_doc_jeu() falls back on when its search finds no view; 0 takes the
// fallback away.
void CPlayRecordManager::follow_unshown_document(short sub)
{
    unshown_sub = sub;
}

void CPlayRecordManager::maj_doc_jeu()
{
    // The played document must not change under a running play. If it has gone, the ids are
    // cleared before play(0), so that end() stops the sound but skips the work on the score.
    if (joue) {
        if (!played_document(id)) {
            id = sub_id = 0;
            if (play_but) {
                set_play_but(0);
                play(0);
            }
            rec_but = 0;
        }
        return;
    }
    View* v = find_view(0, 0, 0, 0, 4);
    if (doc && v) {
        id = v->id;
        sub_id = v->sub_id;
    } else if (doc && unshown_sub) {
        id = 1;  // the open document
        sub_id = unshown_sub;
    } else {
        id = sub_id = 0;
        return;
    }
    if (sub_id >= 1 && sub_id <= doc->tot_sub_doc) {
        // The tempo is taken from the extract again each time the manager is idle, so a play does
        // not begin at the tempo the last one ended on.
        old_tempo = doc->sub_doc[sub_id].tempo;
        if (CMidi* midi = port_layer()) {
            midi->tempo = old_tempo;
            midi->fine_tempo = 0;  // a file's fine tempo comes again with its tempo event
            track_player_hooks.tempo_taken(old_tempo);
        }
    }
}

void CPlayRecordManager::afficher_mesure_jeu()
{
    if (!doc) return;
    // Updated even when in_visu forbids drawing, since the views and the MIDI receiver read the
    // position from here.
    cur_play_mes = mes_jeu;
    if (in_visu) return;
    follow_play_in_views(doc, id, sub_id);
}

// Gives every staff of a column the same start, the sum of the lengths before it as read from the
// first staff. Lengths of 240, 240 and 180 give starts of 0, 240 and 480. A staff with fewer
// measures is skipped for the columns it lacks.
void calculer_mesures_start(Document* d)
{
    if (!d || !d->sys || !d->sys[1] || d->sys[1]->tot_por < 1) return;
    Systeme* master = d->sys[1];
    Portee* first = d->por[master->por[1]];
    int32_t t = 0;
    for (short c = 1; first && c <= first->tot_mes; c++) {
        for (short p = 1; p <= master->tot_por; p++) {
            Portee* staff = d->por[master->por[p]];
            if (!staff || c > staff->tot_mes) continue;
            if (CMeasure* m = d->mes[staff->mes[c]]) m->start_time = m->start = t;
        }
        if (CMeasure* m = d->mes[first->mes[c]]) t += m->length;
    }
}

// ---- Starting and ending a play ------------------------------------------------------------

void CPlayRecordManager::play(short)
{
    if (joue == 0)
        start();
    else
        end();
}

// The fallback range, used when no view decides. It resumes at mes_jeu if that is still a column;
// after a play to the very end mes_jeu is one past the last, so cur_mes serves instead. The count
// comes from page 0 if it holds a system, else it runs to the last column: cur_mes 5 of 20 gives
// 16. The caller must have checked doc.
void CPlayRecordManager::default_range(short* s, short* n)
{
    Document* d = doc;
    const short columns = column_count();
    *s = d->cur_mes;
    if (mes_jeu >= 1 && mes_jeu <= columns) *s = mes_jeu;
    Page* linear = page_with_system(d, 0);
    Portee* staff = linear ? first_staff_of(d, linear->sys[1]) : nullptr;
    *n = staff ? staff->tot_mes : (short)(columns - d->cur_mes + 1);
}

// Searches the windows from front to back, and the first one showing the played extract decides:
// by its selection, then by a range of its own, then by the current page. Measures 3 to 6 selected
// give a start of 3 and a count of 4. With no such window it returns null and leaves both values
// alone, so fill them with default_range() beforehand.
CWindow* CPlayRecordManager::view_range(short* s, short* n, bool with_selection)
{
    Document* d = doc;
    for (CWindow* w = get_front_window(); w; w = get_next_window(w)) {
        for (short i = 1; i <= 10; i++) {
            View* v = d->vue[i];
            if (!v || v->win != w || v->id != id || v->sub_id != sub_id || !v->shows_score()) continue;
            // render_next_normal() passes false, so that selecting measures while a play runs does
            // not shift its range.
            if (with_selection && v->sel_first_m) {
                *s = v->sel_first_m;
                *n = (short)(v->sel_last_m - v->sel_first_m + 1);
                return w;
            }
            short first = 0, last = 0;
            if (v->own_play_range(&first, &last)) {
                *s = first;
                *n = (short)(last - first + 1);
                return w;
            }
            Page* page = d->cur_pag != 0 ? page_with_system(d, d->cur_pag) : nullptr;
            // Without a usable page only the start is replaced; the count stays the one from
            // default_range().
            if (!page || !page_columns(d, page, s, n)) *s = d->cur_mes;
            if (d->curseur && d->curseur_ma >= *s && d->curseur_ma <= *s + *n - 1) *s = d->curseur_ma;
            return w;
        }
    }
    return nullptr;
}

// At least one measure, and cut at the end of the score: with 10 columns, a start at 8 and a width
// of 4, the loop would reach 11, so the width becomes 3 and it covers 8 to 10.
short CPlayRecordManager::loop_width()
{
    const short columns = column_count();
    short width = std::max<short>(largeur_boucle, 1);
    if (sta + width - 1 > columns) width = (short)std::max(1, columns + 1 - sta);
    return width;
}

void CPlayRecordManager::start()
{
    if (!id || !doc || !set_cur_doc(id, sub_id)) return;
    Document* d = doc;
    CMidi* midi = port_layer();
    midi_auto_config();
    if (midi) midi->follow_percussion(d);
    joue = 1;
    d->joue = 1;
    if (application) {
        // Kept for end(), which works out the period to go back to from this value.
        period_before_play = application->timer.get_timer_resolution();
        application->timer.set_timer_resolution(kPlayPeriod);
    }
    saut_de_mesure = 0;
    const short columns = column_count();
    // Drawing during the waits below turns the pump, which has nothing to do before the first
    // measure is rendered.
    starting = true;
    short s = 1, n = 1;
    default_range(&s, &n);
    CWindow* shown = view_range(&s, &n, true);
    // With mode 1 the play runs from the first column or to the last, whatever the view says.
    // Otherwise a start of 5 and a count of 8 give 5 to 12.
    sta = start_mode == 1 ? 1 : s;
    sto = stop_mode == 1 ? columns : (short)(s + n - 1);
    // Opened before anything is sent. start_record is the measure merge_take() will count from,
    // and recording_take is what lets do_record_piste() keep events.
    if (rec_but && d->rec_piste) {
        piste_record.clear();
        recording_take = true;
        take_dropped = 0;
        start_record = sta;
        total_record = 0;
    }
    // The instruments' set-up goes out while the clock runs; the user's keys wait their turn.
    clock_on(midi);
    jouer_mesures(1, 1, clock_now(), 1, 0, nullptr, 0);
    wait_for_set_up(500);
    // The clock stands still while the count-in and the first measure are queued, so their times
    // cannot slip into the past however long the rendering takes. The last line of this method
    // starts it again.
    if (midi) midi->time_unit_status = 0;
    {
        // The guard covers just this block, so next is reset on all tracks before the pause ends.
        TrackPlayerPause pause;
        for (short t = 1; t <= d->tot_piste; t++)
            if (d->piste[t]) d->piste[t]->next = 1;
    }
    int32_t count_in = 0;
    const int32_t origin = clock_now() + 1;
    CMeasure* first = first_staff_measure(sta);
    // 1 counts in before every play, 2 only before a recording.
    if (first && midi && (compter == 1 || (compter == 2 && rec_but))) {
        count_in = first->length;
        const char ch = (char)(std::clamp<short>(metro_midi, 1, 16) - 1);
        // One click per beat, the first with its own pitch and velocity. With the clock at 1000
        // and four beats of 60 ticks, the clicks fall at 1001, 1061, 1121 and 1181, and the first
        // measure starts at 1000 + 240 + 1 = 1241, just where a fifth click would come.
        for (int32_t k = 0; k < std::max<short>(first->tot_beat, 1); k++) {
            const short pitch = k == 0 ? metro_pitch_mes : metro_pitch_bat;
            const short velo = k == 0 ? metro_velo_mes : metro_velo_bat;
            const int32_t at = origin + k * first->length_beat;
            char on[4] = {(char)(0x90 + ch), (char)(pitch & 0x7F), (char)(velo & 0x7F), 0};
            char off[4] = {(char)(0x80 + ch), (char)(pitch & 0x7F), 0, 0};
            midi->send(metro_port, at, 3, on, 1);
            midi->send(metro_port, at + 60, 3, off, 1);
        }
    }
    // Read and cleared in one step, so the same request cannot start a second play. A start asked
    // for by MIDI begins at its own tick instead of after the count-in.
    const int32_t sync_start = pending_start.exchange(0);
    calcul_jeu = sync_start ? sync_start : clock_now() + count_in + 1;
    // offset_time_unit is the zero of the take: recorded times are counted from the start of the
    // first measure.
    fin_jeu = offset_time_unit = calcul_jeu;
    saut_de_mesure = sta != 1;
    jouer_mesures(sta, sta, calcul_jeu, 0, 0, nullptr, 0);
    if (shown)
        for (short i = 1; i <= 10; i++) {
            View* v = d->vue[i];
            if (!v || v->win != shown || v->sub_id != sub_id || !v->shows_score()) continue;
            static_cast<Editeur*>(v)->indic_edit_next_time = clock_now() + count_in + 1;
        }
    // Counts the measures rendered since the start; merge_take() uses it as a first estimate of
    // the take's length.
    total_record++;
    mes_jeu = sta;
    afficher_mesure_jeu();
    cur_play_mes = sta;
    // Lowered before the clock runs, so the pump is free to queue the second measure as soon as
    // the first one sounds.
    starting = false;
    clock_on(midi);
}

void CPlayRecordManager::end()
{
    if (id) set_cur_doc(id, sub_id);
    joue = 0;
    if (doc) doc->joue = 0;
    // Merges a take too, so the played extract had to be made current above.
    stop_play();
    fin_jeu = 0;
    if (application) {
        // Back to what the running tasks need rather than a fixed slow period.
        application->timer.set_timer_resolution(kPlayPeriod);
        application->timer.set_timer_resolution(period_after_play(period_before_play));
    }
    track_player_hooks.play_ended();
    if (!id || !doc) return;
    Document* d = doc;
    // With automatic return, the next play begins again at the first column, the cursor or the
    // page's first measure. Without it, mes_jeu stays where the play stopped and default_range()
    // offers that measure next time.
    if (retour_auto) {
        short s = d->cur_mes, n = 0;
        Page* page = d->cur_pag != 0 ? page_with_system(d, d->cur_pag) : nullptr;
        if (start_mode == 1)
            s = 1;
        else if (page && page_columns(d, page, &s, &n)) {
            if (d->curseur) s = d->curseur_ma;
        } else {
            s = d->cur_mes;
        }
        sta = s;
        mes_jeu = sta;
    }
    afficher_mesure_jeu();
    // The end marker names its note by the note's place in its measure, which an edit made while
    // the note sounded may have given to another: nothing plays now, so no note stays lit.
    const bool lit = take_highlights_away(d) > 0;
    for (short i = 1; i <= 10; i++) {
        View* v = d->vue[i];
        if (!v || v->id != id || !v->shows_score()) continue;
        Editeur* e = static_cast<Editeur*>(v);
        e->retirer_indic();
        if (lit && e->up) e->up->dirty();
    }
    calculer_mesures_start(d);
}

// ---- The pump ------------------------------------------------------------------------------

void CPlayRecordManager::forward_markers()
{
    // Taking the markers empties the queue, so they are lost if there is no document or no view
    // with a buffer. The first view that has one gets them all, and none is handed out twice.
    std::vector<int32_t> due = markers.take_all();
    if (due.empty() || !doc) return;
    bool taken = false;
    for_views(doc, id, sub_id, 1, [&](View* v) {
        Editeur* e = static_cast<Editeur*>(v);
        if (!e->color_note_buffer || taken) return;
        for (int32_t m : due) e->color_note_buffer->push(m);
        taken = true;
    });
}

void CPlayRecordManager::play_temps_reel()
{
    CMidi* midi = port_layer();
    if (!midi || starting) return;
    // The request becomes a space key, and start() consumes the stamp. During a play it is simply
    // dropped, since the same key would stop the play.
    if (pending_start.load()) {
        if (!joue) {
            Event e{};
            e.type = EvKey;
            e.value = 0x20;
            dispatch(&e);
        } else {
            pending_start = 0;
        }
    }
    if (pending_stop.load()) {
        if (joue) {
            Event e{};
            e.type = EvKey;
            e.value = 0x20;
            dispatch(&e);
        }
        pending_stop = 0;
    }
    midi->flush_midi_node(7, 0);
    midi->flush_midi_node(8, 0);
    forward_markers();
    Document* d = doc;
    // The pump may come while the user works in another extract. The played one is made current
    // for this turn, and each way out below must put the remembered one back, or the user's
    // extract would change under them.
    short remembered = d ? d->cur_sub_doc : 0;
    if (d && !set_cur_doc(id ? id : 1, sub_id ? sub_id : remembered)) {
        permuter_contexte(d, remembered);
        return;
    }
    midi->flush_midi_node(5, 0);
    if (!joue || !d || !played_document(id)) {
        if (d && d->cur_sub_doc != remembered) permuter_contexte(d, remembered);
        return;
    }
    // calcul_jeu is the start of the measure rendered last, so the next one is queued as soon as
    // that one begins to sound, about a measure ahead. A recording ignores looping.
    if (clock_now() >= calcul_jeu) {
        if (boucler && !rec_but)
            render_next_loop();
        else
            render_next_normal();
    }
    if (rec_but && d->rec_piste) do_record_piste();
    // The natural end: once render_next_normal() has nothing left to queue, fin_jeu stops moving
    // and the clock passes it. As in command_stop(), rec_but is cleared only after play(0) so that
    // the take is merged.
    if (clock_now() > fin_jeu && joue && play_but) {
        set_play_but(0);
        play(0);
        if (rec_but) {
            rec_but = 0;
            d->flag_maj |= 0x2;
        }
    }
    follow_play_in_views(d, id, sub_id);
    forward_markers();
    if (d->cur_sub_doc != remembered) permuter_contexte(d, remembered);
}

// Chooses the next measure inside the loop, then queues it at fin_jeu, where the previous one
// ends.
void CPlayRecordManager::render_next_loop()
{
    const short width = loop_width();
    afficher_mesure_jeu();
    if (CMeasure* m = first_staff_measure(mes_jeu)) {
        // A measure with this bit is played as many times as its low ten bits say. For 3, start()
        // or the previous turn queued it once, counts 1 and 2 step back to cancel the increment
        // below, and count 3 moves on: three times in all.
        if (m->meas & 0x2000) {
            const short n = std::max<short>(m->meas & 0x3FF, 1);
            if (n < 2) {
                measure_count = 0;
            } else if (++measure_count < n) {
                mes_jeu--;
            } else {
                measure_count = 0;
            }
        } else {
            measure_count = 0;
        }
    }
    mes_jeu++;
    if (mes_jeu > sta + width - 1) {
        mes_jeu = sta;
        saut_de_mesure = 1;
        measure_count = 0;
    }
    calcul_jeu = fin_jeu;
    jouer_mesures(mes_jeu, mes_jeu, fin_jeu, 0, 0, nullptr, 0);
    total_record++;
}

// The range is worked out anew at each measure, so turning the page or moving the cursor during
// the play can change where it ends. Only the count of default_range() is kept; its start is
// replaced by cur_mes.
void CPlayRecordManager::render_next_normal()
{
    Document* d = doc;
    short s = d->cur_mes, n = 1;
    default_range(&s, &n);
    s = d->cur_mes;
    view_range(&s, &n, false);
    sta = start_mode == 1 ? 1 : s;
    sto = stop_mode == 1 ? column_count() : (short)(s + n - 1);
    // Past the end nothing is queued and the times stay as they are, which is how
    // play_temps_reel() comes to see that the play is over.
    if (mes_jeu > sto) return;
    afficher_mesure_jeu();
    CMeasure* m = first_staff_measure(mes_jeu);
    CRepeat* repeat = nullptr;
    for (short i = 1; m && i <= m->total() && !repeat; i++) repeat = m->get_repeat_item(i);
    bool again = false;
    // A measure's own repetitions are finished before any repeat sign in it is looked at. A
    // recording passes over both, so that each column is played once and the time of an event
    // gives its place in the score.
    if (m && (m->meas & 0x2000) && !rec_but) {
        const short times = std::max<short>(m->meas & 0x3FF, 1);
        if (times >= 2 && ++measure_count < times) again = true;
    }
    if (!again) {
        if (!repeat || rec_but) {
            mes_jeu++;
        } else {
            // The repeat item keeps its count of passes in cur between visits. A target outside 1
            // to sto is ignored and the play goes on to the next measure.
            const RepeatPass pass = pass_through_repeat(repeat->cur, repeat->next);
            repeat->cur = pass.passes;
            const short target = pass.column;
            if (target < 1 || target > sto) {
                mes_jeu++;
            } else {
                mes_jeu = target;
                saut_de_mesure = 1;
            }
        }
        measure_count = 0;
    }
    if (mes_jeu <= sto) {
        calcul_jeu = fin_jeu;
        jouer_mesures(mes_jeu, mes_jeu, fin_jeu, 0, 0, nullptr, 0);
        total_record++;
    }
}

// ---- Recording and the end of a play ------------------------------------------------------

void CPlayRecordManager::do_record_piste()
{
    CMidi* midi = port_layer();
    if (!midi || !recording_take) return;
    // At most 50 messages a turn, so a flood of input cannot hold up the pump; the rest waits for
    // the next turn.
    for (int k = 0; k < 50; k++) {
        int32_t when = midi->time_unit;
        short tot = 0;
        char b[4] = {0, 0, 0, 0};
        midi->receive(6, &when, &tot, b);
        if (tot == 0) return;
        const unsigned char status = (unsigned char)b[0];
        // Active sensing and clock bytes arrive continuously and would fill the take without
        // carrying music.
        if (tot == 1 && (status == 0xFE || status == 0xF8)) continue;
        if ((int32_t)piste_record.size() >= RECORD_TAKE_MAX_EVENTS) {
            take_dropped++;
            continue;
        }
        MidiEvent e{};
        // Notes struck during the count-in would have negative times; they are put on the first
        // tick of the take.
        e.time = std::max<int32_t>(when - offset_time_unit, 0);
        // Bytes the message did not have become 0xFF, which is why the note tests below refuse a
        // velocity of 0xFF.
        for (int i = 0; i < 4; i++) e.buf[i] = i < tot ? (unsigned char)b[i] : 0xFF;
        piste_record.push_back(e);
    }
}

void CPlayRecordManager::stop_play()
{
    CMidi* midi = port_layer();
    if (!doc) return;
    Document* d = doc;
    // Taken before the queues are emptied, since merge_take() uses it to find the measure in which
    // the recording stopped.
    time_stop_record = clock_now() - offset_time_unit;
    if (midi) {
        for (short node = 1; node <= 4; node++) midi->flush_midi_node(node, 0);
        // What the record input still holds joins the take before the input is emptied.
        if (rec_but && recording_take)
            for (int turn = 0; turn < 1000 && midi->midi_node[6].tot_msg > 0; turn++) do_record_piste();
        midi->flush_midi_node(6, 0);
        midi->flush_midi_node(7, 0);
    }
    if (midi)
        for (short port = 1; port <= 4; port++) {
            const char* synth = midi->midi_prefs.synthe[port];
            if (synth[0] && std::strcmp(synth, "---") != 0) midi->reset_midi_out(port, 1);
        }
    if (midi) midi->ajouter_progression_tempo(0, 0, 60, 60);
    reset_effets();
    last_unit_effet = 0;
    last_tempo_effet = d->tempo;
    if (id) set_cur_doc(id, sub_id);
    // Repeats left halfway by a stopped play must count their passes from the beginning next time.
    if (id)
        for (short c = 1; c <= column_count(); c++)
            if (CMeasure* m = first_staff_measure(c))
                for (short i = 1; i <= m->total(); i++)
                    if (CRepeat* r = m->get_repeat_item(i)) r->cur = 0;
    measure_count = 0;
    afficher_mesure_jeu();
    forward_markers();
    if (id && rec_but && recording_take) merge_take();
    recording_take = false;
    take_as_written = false;
}

// A Note On with velocity 0 is a release, so only one with a real velocity shows that something
// was played.
bool take_holds_notes(const std::vector<MidiEvent>& take)
{
    for (const MidiEvent& e : take)
        if ((e.buf[0] & 0xF0) == 0x90 && e.buf[2] != 0 && e.buf[2] != 0xFF) return true;
    return false;
}

// Keeps one stroke per key and tick, and takes out one Note Off for each stroke removed so that
// the pairs still match. Two strokes at tick 100 with releases at 150 and 160 leave one note from
// 100 to 160: the first release is the one dropped.
void one_stroke_a_tick(std::vector<MidiEvent>& take)
{
    constexpr size_t kKeys = 16 * 128;  // channel and pitch
    // -1 can never match, as the times of a take are 0 or more.
    std::vector<int32_t> struck(kKeys, -1);  // the tick of each key's last stroke kept
    std::vector<short> owed(kKeys, 0);  // Note Offs of the strokes taken out
    std::vector<MidiEvent> kept;
    kept.reserve(take.size());
    for (const MidiEvent& e : take) {
        const unsigned char status = e.buf[0] & 0xF0;
        const bool on = status == 0x90 && e.buf[2] != 0 && e.buf[2] != 0xFF;
        const bool off = status == 0x80 || (status == 0x90 && e.buf[2] == 0);
        const size_t key = (size_t)(e.buf[0] & 0x0F) * 128 + (e.buf[1] & 0x7F);
        if (on && struck[key] == e.time) {
            owed[key]++;
            continue;
        }
        if (off && owed[key] > 0) {
            owed[key]--;
            continue;
        }
        if (on) struck[key] = e.time;
        kept.push_back(e);
    }
    take.swap(kept);
}

void CPlayRecordManager::merge_take()
{
    Document* d = doc;
    const short staff = d->rec_piste;
    const short columns = column_count();
    // A take in which no note was played (a recording started by mistake, stopped unplayed)
    // leaves the staff as it was: replacing its measures would erase what the user wrote there.
    if (staff < 1 || staff > d->tot_piste || !take_holds_notes(piste_record)) {
        piste_record.clear();
        return;
    }
    // Event times count from the first recorded measure, track times from the first of the score.
    // With measures of 240 and a recording from measure 3, the origin is 480 and an event at 30
    // goes to 510.
    int32_t origin = 0;
    for (short c = 1; c < start_record; c++)
        if (CMeasure* m = first_staff_measure(c)) origin += m->length;
    total_record = std::min<short>(total_record, (short)(columns + 1 - start_record));
    int32_t end = 0;
    // Finds the measure that was sounding at the stop, since the pump renders ahead and may have
    // counted one more. Starting at 3 with measures of 240 and stopping at 500, the ends are 240,
    // 480 and 720, so measure 5 is the last and the take covers 3.
    for (short c = start_record; c <= columns; c++) {
        CMeasure* m = first_staff_measure(c);
        end += m ? m->length : 0;
        if (end > time_stop_record) {
            total_record = (short)(c + 1 - start_record);
            break;
        }
    }
    total_record = std::max<short>(total_record, 1);
    CUndoManager* undo =
        d->cur_sub_doc >= 1 && d->cur_sub_doc <= d->tot_sub_doc ? d->sub_doc[d->cur_sub_doc].undo : nullptr;
    // The track is given to the undo level before the erasing and the insertions below, so that
    // undoing brings back what was there.
    if (undo) {
        undo->new_level(kRecordOperation, 3);
        undo->add_obj((void**)&d->piste[staff], kUndoTrack, 0, 0);
    }
    const short last = (short)(start_record + total_record - 1);
    // Without auto_erase the take is added to the notes already in these measures.
    if (d->auto_erase) effacer_piste_entre(staff, start_record, last, 1, 1);
    if (!d->piste[staff]) d->piste[staff] = creer_piste(PISTE_NEW_ROOM);
    if (take_as_written) one_stroke_a_tick(piste_record);
    // A track that fills up takes no more notes of the take, but keeps the end of every note it
    // took.
    const FittingEvents fitting =
        events_that_fit(piste_record, std::numeric_limits<int32_t>::max(), PISTE_MAX_EVENTS - d->piste[staff]->tot);
    // Adds up three losses for the warning: events beyond the limit of the take, those that do not
    // fit in the track, and, in the loop, those whose insertion left the count unchanged.
    int32_t refused = take_dropped + static_cast<int32_t>(piste_record.size() - fitting.events.size());
    for (MidiEvent e : fitting.events) {
        Piste* t = d->piste[staff];
        // Read before the call, because the insertion returns the track to use from then on and
        // the old pointer must not be relied on afterwards.
        const short before = t->tot;
        d->piste[staff] = inserer_dans_piste(origin + e.time, 4, (char*)e.buf, t);
        if (d->piste[staff]->tot == before) refused++;
    }
    piste_record.clear();
    piste_record.shrink_to_fit();
    maj_rel_piste_mesures(staff);
    if (refused > 0 && application) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "La piste %d est pleine : %d \xE9v\xE9nements de l'enregistrement n'y sont pas entr\xE9s.", staff,
                      (int)refused);
        application->warning(text);
    }
    if (d->auto_transcrire)
        transcrire_enregistrement(staff, start_record, std::min(last, columns), undo, take_as_written);
    d->modif = 1;
}

// ---- Score following and sync notices ------------------------------------------------------

void midi_special_treatment(char* msg, short)
{
    // The low three bits of the first byte give the kind: 4 asks for a start, 5 for a stop, 2 and
    // 3 light and put out a note. Nothing is played or drawn from here; requests are only left for
    // play_temps_reel() to act on.
    if (!mpr || !msg) return;
    const unsigned char first = (unsigned char)msg[0];
    const short kind = first & 0x07;
    const bool playing = mpr->get_play_but() && mpr->cur_play_mes;
    if (kind == 4) {
        // At least 1, because 0 would mean that no request is waiting.
        if (!playing) pending_start = std::max<int32_t>(clock_now(), 1);
        return;
    }
    if (kind == 5) {
        if (playing) pending_stop = std::max<int32_t>(clock_now(), 1);
        return;
    }
    if (kind != 2 && kind != 3) return;
    // Drawn later by the GUI thread: the score may change under this thread.
    int32_t packed = 0;
    // The four bytes are copied into one integer, so the marker does not depend on the message
    // buffer once this returns.
    std::memcpy(&packed, msg, 4);
    mpr->markers.push(packed);
}

void dessiner_marqueur(char* msg, short)
{
    if (!msg) return;
    const short played_extract = mpr ? mpr->sub_id : 0;
    Document* d = played_document(mpr ? mpr->id : 0);
    if (!d) return;
    // Byte 0 holds the kind in its low three bits and the staff above them, bytes 1 and 2 the
    // measure, byte 3 the item. The bytes 0A 01 2C 03 mean kind 2, staff 1, measure 300, item 3.
    const unsigned char* b = (const unsigned char*)msg;
    const short kind = b[0] & 0x07, staff = b[0] >> 3;
    if (kind != 2 && kind != 3) return;
    const short m = (short)(((b[1] & 0x7F) << 8) | b[2]);
    // The score may have been edited since the marker was queued, so the measure and the item are
    // checked against what exists now.
    if (m < 1 || m > d->max_mes || !d->mes || !d->mes[m]) return;
    CMeasure* measure = d->mes[m];
    if (measure->flags & 0x0C) return;
    bool on_page = false;
    Page* page = d->pag && d->cur_pag >= 0 && d->cur_pag <= d->max_pag ? d->pag[d->cur_pag] : nullptr;
    // Only a measure on the current page is repainted. The flag on the note is changed either way,
    // so a later drawing of its page can show the right state.
    for (short k = 1; page && k <= page->tot_sys && !on_page; k++) {
        Systeme* sys = d->sys[page->sys[k]];
        for (short p = 1; sys && p <= sys->tot_por && !on_page; p++) {
            Portee* por = d->por[sys->por[p]];
            for (short c = 1; por && c <= por->tot_mes && !on_page; c++) on_page = por->mes[c] == m;
        }
    }
    const short item = b[3];
    if (item == 0 || item > measure->total()) return;
    CNote* note = measure->get_note_item(item);
    if (!note) return;
    Editeur* editor = nullptr;
    for (short i = 1; i <= 10 && !editor; i++) {
        View* v = d->vue[i];
        if (v && v->shows_score() && (!played_extract || v->sub_id == played_extract))
            editor = static_cast<Editeur*>(v);
    }
    if (!editor) return;
    if (kind == 2)
        note->flags |= kNoteSounding;
    else
        note->flags &= ~kNoteSounding;
    // The head is painted again with what lies under and over it (the staff lines, the stem,
    // the play indicator's inverted line): drawn over the old head, it left the edge of the old
    // one around it and a column of the inverted colour where the indicator stood.
    CUserPanel* panel = editor->up;
    if (on_page && panel) {
        // The staff size is a percentage, so 80 scales the height by 0.8; a staff number without
        // an instrument counts as full size.
        const float size = staff >= 1 && staff <= d->tot_ins ? d->ins[staff].staff_size / 100.0f : 1.0f;
        short pen_x = 0, pen_y = 0;
        panel->get_pc(&pen_x, &pen_y);
        // The head's box is measured with the pen at the measure's origin in panel coordinates.
        // The pen is put back afterwards so that other drawing in this panel does not start from
        // the wrong place.
        panel->go_to((short)(measure->x * editor->scalex - editor->ox),
                     (short)(measure->y * editor->scaley - editor->oy));
        const HeadBox box = note_head_box(note, panel, editor->scalex, editor->scaley * size);
        panel->go_to(pen_x, pen_y);
        CRect area;
        area.init(box.left, box.top, box.right, box.bottom);
        panel->dirty_rect(&area);
    }
}

// ---- Installation --------------------------------------------------------------------------

void install_play_record_manager()
{
    // Connects the manager to the editor, menus and structure editing through hooks. The functions
    // that need the manager test mpr at each call, so they may be installed before it exists and
    // called after it is gone; they then answer 0 or do nothing.
    play_record_hooks.create = make_manager;
    play_record_hooks.destroy = delete_manager;
    play_record_hooks.pump = pump;
    editeur_hooks.get_play_but = []() -> short { return mpr ? mpr->get_play_but() : 0; };
    editeur_hooks.get_rec_but = []() -> short { return mpr ? mpr->get_rec_but() : 0; };
    editeur_hooks.get_cur_play_mes = []() -> short { return mpr ? mpr->get_cur_play_mes() : 0; };
    editeur_hooks.get_play_doc = [](short* id, short* sub_id) {
        *id = mpr ? mpr->id : 0;
        *sub_id = mpr ? mpr->sub_id : 0;
    };
    editeur_hooks.midi_time = []() -> int32_t { return clock_now(); };
    editeur_hooks.midi_special_treatment = dessiner_marqueur;
    editeur_hooks.transport_key = [](Event* e) -> short { return mpr ? mpr->dispatch(e) : 0; };
    structure_editing_hooks.get_play_but = []() -> short { return mpr ? mpr->get_play_but() : 0; };
    note_menu_hooks.edit_play_parameters = edit_play_parameters;
    structure_editing_hooks.stop_play = [] {
        if (mpr) mpr->stop_playing();
    };
}
