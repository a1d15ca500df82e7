// Playing and recording on the virtual clock: the transport keys, the count-in, every Note On
// at its millisecond, repeats, loops, the end of the range, the score-following highlight and
// a recorded take merged into the staff's track.
#include "PlayFixture.h"
#include "RenderFixture.h"

#include "../layout/DrawingScore.h"
#include "midi/MidiComposition.h"
#include "platform/MidiSynth.h"

#include "score/ScoreItems.h"
#include "score/ToolNumbers.h"
#include "framework/CUndoManager.h"
#include "support/RedrawOracle.h"
#include "../editor/ScorePages.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

using Play = PlayFixture;
using Ons = std::vector<std::vector<int>>;

namespace {

// The first staff records; the take is merged as it came (no transcription).
void record_on_first_staff(Document* d, short erase)
{
    d->rec_piste = 1;
    d->sub_doc[d->cur_sub_doc].rec_piste = 1;
    d->auto_transcrire = 0;
    d->auto_erase = erase;
}

// One whole note per column, each a step higher: E, F, G, A, B... (64, 65, 67, 69, 71).
void whole_notes(ScoreBuilder& s, short columns)
{
    const short ys[] = {26, 23, 20, 17, 14, 11, 8};
    for (short c = 1; c <= columns; c++) s.note(c, 1, ys[(c - 1) % 7], 1);
}

// Whole notes in the first `columns` columns, which a take on the first staff replaces: the
// take is transcribed into them.
void take_transcribed_over_whole_notes(Document* d, ScoreBuilder& s, short columns)
{
    whole_notes(s, columns);
    record_on_first_staff(d, 1);
    d->auto_transcrire = 1;
}

}  // namespace

// Three measures of four quarters played from the space key: the count-in of one measure (the
// first beat on note 33 at 80, the others on 34 at 64), then every note at its millisecond
// (one tick a millisecond), and the play ends once the clock has passed the last column.
TEST_F(Play, ThreeMeasuresFromTheSpaceKeyWithCountIn)
{
    Document* d = score_of(3);
    const short ys[] = {26, 23, 20, 17};
    for (short c = 1; c <= 3; c++)
        for (short y : ys) score->note(c, 1, y);
    mpr->compter = 1;
    EXPECT_EQ(type_key(0x20), 1);
    EXPECT_EQ(mpr->get_play_but(), 1);
    EXPECT_EQ(mpr->get_cur_play_mes(), 1);
    EXPECT_EQ(d->joue, 1);
    run_to(7681);
    EXPECT_EQ(mpr->get_play_but(), 1) << "the last column still sounds";
    Ons expected = {{1, 0x99, 33}, {481, 0x99, 34}, {961, 0x99, 34}, {1441, 0x99, 34}};
    const int pitches[] = {64, 65, 67, 69};
    for (int k = 0; k < 12; k++) expected.push_back({1921 + 480 * k, 0x90, pitches[k % 4]});
    EXPECT_EQ(note_ons(), expected);
    // The first click's bytes.
    for (const auto& m : out->log()) {
        if (m.ms == 1 && m.bytes[0] == 0x99) {
            EXPECT_EQ(m.bytes, (std::vector<unsigned char>{0x99, 0x21, 0x50}));
        }
    }
    run_to(7700);
    EXPECT_EQ(mpr->get_play_but(), 0) << "the play ends after the last column";
    EXPECT_EQ(mpr->joue, 0);
    EXPECT_EQ(d->joue, 0);
    EXPECT_EQ(mpr->get_cur_play_mes(), 0);
    EXPECT_EQ(application->timer.get_timer_resolution(), 250) << "nothing else runs on the timer";
    for (short c = 1; c <= 3; c++) EXPECT_EQ(score->measure(c, 1)->start_time, 1920 * (c - 1));
}

// A repeat at the end of column 4 back to column 1 on the first pass: 1-4, 1-4, 5. A loop of
// two from column 3 plays 3, 4, 3, 4 until stopped. A measure marked to play three times plays
// three times.
TEST_F(Play, RepeatsLoopsAndRepeatedMeasures)
{
    struct Case {
        const char* name;
        short boucler, from, columns;
        int32_t until;
        std::vector<int> expected;
    } cases[] = {
        {"repeat", 0, 1, 5, 9 * 1920 + 100, {64, 65, 67, 69, 64, 65, 67, 69, 71}},
        {"loop", 1, 3, 5, 4 * 1920 - 100, {67, 69, 67, 69}},
        {"three times", 0, 5, 6, 4 * 1920 - 100, {71, 71, 71, 72}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document* d = score_of(c.columns);
        whole_notes(*score, c.columns);
        CRepeat* r = nullptr;
        if (c.columns == 5) {
            r = new CRepeat;
            r->next[1] = 1;
            score->measure(4, 1)->add(r);
        } else {
            score->measure(5, 1)->meas = 0x2003;
        }
        mpr->compter = 0;
        mpr->boucler = c.boucler;
        mpr->largeur_boucle = 2;
        mpr->mes_jeu = 0;
        d->cur_mes = c.from;
        out->clear();
        ASSERT_EQ(type_key(0x20), 1);
        run_to(clock.now_ms() + c.until);
        EXPECT_EQ(pitches(), c.expected);
        if (mpr->get_play_but()) type_key(0x20);
        EXPECT_EQ(mpr->get_play_but(), 0);
        if (c.columns == 5 && !c.boucler) {
            EXPECT_EQ(r->cur, 0) << "a stop sets the passes back";
        }
        editor->destroy(1);
        editor = nullptr;
        vue[1] = nullptr;
        d->vue[1] = nullptr;
    }
}

// A repeat whose ten passes all send the play back to the first column plays the passage eleven
// times, as the MIDI export writes it, and then goes on to the end: the tenth entry was taken
// again at every later pass, and the play went round until it was stopped.
TEST_F(Play, ARepeatSendsThePlayBackOnItsFirstTenPassesAlone)
{
    constexpr short kColumns = 3;
    Document* d = score_of(kColumns);
    whole_notes(*score, kColumns);
    CRepeat* r = new CRepeat;
    for (short pass = 1; pass <= 10; pass++) r->next[pass] = 1;
    score->measure(2, 1)->add(r);
    mpr->compter = 0;
    mpr->boucler = 0;
    mpr->mes_jeu = 0;
    d->cur_mes = 1;
    out->clear();
    ASSERT_EQ(type_key(0x20), 1);
    // Eleven times the first two columns, then the third: 23 whole notes.
    run_to(clock.now_ms() + 23 * 1920 + 100);
    std::vector<int> expected;
    for (int k = 0; k < 11; k++) expected.insert(expected.end(), {64, 65});
    expected.push_back(67);
    EXPECT_EQ(pitches(), expected);
    EXPECT_EQ(mpr->get_play_but(), 0) << "the play ends after the last column";
    if (mpr->get_play_but()) type_key(0x20);
}

// A tempo change in the staff's own track at the start of column 5 (125 to 250: from there a
// whole note lasts 960 ms instead of 1920). Wherever the play starts or jumps back to, its
// columns go at the tempo that playing through the columns before them would give: from
// column 7 at 250, from column 3 at 125 until column 5, and after a repeat from column 6
// back to column 3 at 125 again.
TEST_F(Play, EveryColumnPlaysAtTheTempoTheTracksSetBeforeIt)
{
    struct Case {
        const char* name;
        short from, columns;
        bool repeat;
        std::vector<int> gaps;  // ms between the Note Ons of successive columns
    } cases[] = {
        {"after the change", 7, 8, false, {960}},
        {"at the change", 5, 8, false, {960, 960, 960}},
        {"before the change", 3, 8, false, {1920, 1920, 960, 960, 960}},
        {"back before the change", 1, 8, true, {1920, 1920, 1920, 1920, 960, 960, 1920, 1920, 960, 960, 960}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document* d = score_of(c.columns);
        whole_notes(*score, c.columns);
        char faster[4] = {1, 0, (char)250, 0};
        d->piste[1] = inserer_dans_piste(4 * 1920, 4, faster, d->piste[1]);
        maj_rel_piste_mesures(1);
        if (c.repeat) {
            CRepeat* r = new CRepeat;
            r->next[1] = 3;
            score->measure(6, 1)->add(r);
        }
        mpr->compter = 0;
        mpr->boucler = 0;
        mpr->mes_jeu = 0;
        d->cur_mes = c.from;
        out->clear();
        ASSERT_EQ(type_key(0x20), 1);
        int32_t longest = 0;
        for (int gap : c.gaps) longest += gap;
        run_to(clock.now_ms() + longest + 2500);
        std::vector<int> gaps;
        const Ons ons = note_ons();
        for (size_t k = 1; k < ons.size(); k++) gaps.push_back(ons[k][0] - ons[k - 1][0]);
        EXPECT_EQ(gaps, c.gaps);
        if (mpr->get_play_but()) type_key(0x20);
        editor->destroy(1);
        editor = nullptr;
        vue[1] = nullptr;
        d->vue[1] = nullptr;
    }
}

// A loop started near the end of the score plays what fits, and keeps the loop width setting.
TEST_F(Play, LoopNearTheEndKeepsItsWidthSetting)
{
    score_of(4);
    whole_notes(*score, 4);
    score->d->cur_mes = 4;
    mpr->compter = 0;
    mpr->boucler = 1;
    mpr->largeur_boucle = 3;
    mpr->mes_jeu = 0;
    type_key(0x20);
    run_to(3 * 1920 - 100);
    EXPECT_EQ(pitches(), (std::vector<int>{69, 69, 69}));
    type_key(0x20);
    EXPECT_EQ(mpr->largeur_boucle, 3);
}

// Score following: a note is highlighted from its start marker to its end marker, the markers
// reaching the editor's idle task through its queue; a stop takes the highlight off.
TEST_F(Play, MarkersToggleTheNoteHighlight)
{
    const auto [first, second, start] = follow_two_halves();
    run_to(start + 2);
    EXPECT_TRUE(first->flags & 0x100);
    EXPECT_FALSE(second->flags & 0x100);
    run_to(start + 962);
    EXPECT_FALSE(first->flags & 0x100);
    EXPECT_TRUE(second->flags & 0x100);
    type_key(0x20);
    editor->work();
    EXPECT_FALSE(second->flags & 0x100) << "the stop hands over the end marker";
}

// The end marker names its note by the note's place in its measure: a note erased before the one
// sounding moved that one up the list, and its end marker then named a place past the last item.
// A stop leaves no note lit, however the measure changed while it played.
TEST_F(Play, AStopLeavesNoNoteLitAfterTheMeasureChanged)
{
    const auto [first, second, start] = follow_two_halves();
    run_to(start + 962);
    ASSERT_TRUE(second->flags & 0x100);
    CMeasure* m = mesure_maitre(score->d, 1, 1);
    short place = 0;
    for (short i = 1; i <= m->total() && !place; i++)
        if (m->get_note_item(i) == first) place = i;
    ASSERT_GT(place, 0);
    m->remove(place);  // the eraser takes the first note out while the second sounds
    type_key(0x20);
    editor->work();
    EXPECT_FALSE(second->flags & 0x100) << "no note stays lit once the play has stopped";
    m->insert(first, place);
}

// Score following on a page, the play indicator a line down through the system: while it
// moves over the heads that light up and go dark under it, the screen stays what a fresh paint
// draws. A head drawn while the inverted line stood on it kept a column of the inverted colour
// (white in a black head, cyan in a red one) once the line had moved on.
TEST_F(Play, TheHighlightUnderThePlayIndicatorLeavesWhatAFreshPaintDraws)
{
    Document* d = make_score(1, 2);
    score->clef(1, 1, 1);
    d->tempo = d->sub_doc[d->cur_sub_doc].tempo = 125;
    std::vector<CNote*> notes;
    for (short c = 1; c <= 2; c++)
        for (short y : {20, 17, 14, 23}) notes.push_back(score->note(c, 1, y));
    build_pages(d, 2, 1);
    d->cur_pag = 1;
    open();
    editor->id = 1;
    follow_flags = 0x08 | 0x10;  // the line through the system, the heads lit
    ASSERT_EQ(check_redraw(*wm, "redraw/following_start").differing, 0u);
    mpr->compter = 0;
    mpr->mes_jeu = 0;
    type_key(0x20);
    const int32_t start = mpr->offset_time_unit;
    int lit = 0;
    // Each head lights up at its beat and goes dark at the next, the indicator moving on every
    // 15 ms: the screen is looked at just after each beat and as the indicator leaves the head.
    for (int32_t beat = 0; beat < 8; beat++)
        for (int32_t after : {0, 15, 30, 45, 60, 120, 240, 360}) {
            const int32_t t = start + 480 * beat + after;
            run_to(t);
            for (CNote* n : notes) lit += (n->flags & 0x100) != 0;
            const RedrawCheck check = check_redraw(*wm, "redraw/following");
            ASSERT_EQ(check.differing, 0u) << "at " << t - start << " ms: " << check.describe();
        }
    EXPECT_GT(lit, 0) << "heads were lit";
    type_key(0x20);
}

// A play ended by the pump while the score panel paints (the layout turns the pump as it goes,
// so that the music keeps going through a long paint) leaves what a fresh paint draws: the
// paint draws into its own picture of the panel, so the indicator taken away by inverting it
// again there was put on the screen instead. Ended by the clock past the last column and by a
// stop asked from the MIDI side; and, for comparison, by the clock between two paints.
TEST_F(Play, APlayEndingWhileTheScorePaintsLeavesNoIndicator)
{
    struct Case {
        const char* name;
        bool stop_asked;  // else the clock passes the end of the piece
        bool in_a_paint;
    } cases[] = {
        {"end_in_a_paint", false, true},
        {"stop_asked_in_a_paint", true, true},
        {"end_between_paints", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        score_of(2);
        whole_notes(*score, 2);
        mpr->compter = 0;
        mpr->mes_jeu = 0;
        ASSERT_EQ(check_redraw(*wm).differing, 0u);
        ASSERT_EQ(type_key(0x20), 1);
        const int32_t start = mpr->offset_time_unit;
        run_to(start + 2 * 1920 - 40);
        ASSERT_EQ(mpr->get_play_but(), 1);
        ASSERT_EQ(editor->indic_edit, 1) << "the indicator stands in the last column";
        handle_waiting_messages(*wm);
        if (c.stop_asked) {
            pending_stop = 1;
        } else {
            clock.set(start + 2 * 1920 + 10);
            midi->run();  // the scheduler reads the clock
        }
        if (c.in_a_paint) {
            editor->up->dirty();
            wm->update_window(editor->up->hwnd);  // the paint's layout turns the pump
        } else {
            mpr->play_temps_reel();
        }
        EXPECT_EQ(mpr->get_play_but(), 0) << "the play ended";
        EXPECT_EQ(editor->indic_edit, 0);
        const RedrawCheck check = check_redraw(*wm, std::string("redraw/") + c.name);
        EXPECT_EQ(check.differing, 0u) << check.describe();
        editor->destroy(1);
        editor = nullptr;
        vue[1] = nullptr;
        score->d->vue[1] = nullptr;
    }
}

// The pump moves the play indicator while the clock follows the wall clock. While an export
// drives the clock many times faster than the screen is shown, it leaves the indicator to the
// program's periodic turn, which draws it once a turn.
TEST_F(Play, ThePumpMovesThePlayIndicatorOnlyWhileTheClockFollowsTheWallClock)
{
    struct ExportClock : platform::MidiVirtualClock {
        bool driven() const override { return offline; }
        bool offline = false;
    } export_clock;
    platform::set_midi_clock(&export_clock);
    Document* d = score_of(2);
    for (short c = 1; c <= 2; c++)
        for (short y : {26, 23, 20, 17}) score->note(c, 1, y);
    ASSERT_NE(d, nullptr);
    mpr->compter = 0;
    type_key(0x20);
    ASSERT_EQ(mpr->get_play_but(), 1);
    const auto pump_to = [&](int32_t ms) {
        for (int32_t t = export_clock.now_ms() + 1; t <= ms; t++) {
            export_clock.set(t);
            midi->run();
            if (mpr->get_cur_play_mes()) mpr->play_temps_reel();
        }
    };
    const int32_t start = mpr->offset_time_unit;
    pump_to(start + 100);
    EXPECT_EQ(editor->indic_edit, 1) << "the pump draws the indicator";
    editor->effacer_indic(true);
    export_clock.offline = true;
    pump_to(start + 600);
    EXPECT_EQ(editor->indic_edit, 0) << "driven, the pump leaves it";
    editor->do_indic();
    EXPECT_EQ(editor->indic_edit, 1) << "the periodic turn draws it";
    type_key(0x20);
    platform::set_midi_clock(&clock);
}

// Waits at the start of a play keep the user's keys: a space typed while the instruments are
// set up is still waiting for the message loop once the play has started, where it reaches the
// editor and stops the play.
TEST_F(Play, ASpaceDuringTheStartWaitIsKept)
{
    score_of(2);
    whole_notes(*score, 2);
    mpr->compter = 1;
    wm->inject_key(platform::KeySpace, true, ' ');
    wm->inject_key(platform::KeySpace, false, ' ');
    type_key(0x20);
    EXPECT_EQ(mpr->get_play_but(), 1);
    int keys = 0;
    for (platform::Message m; wm->peek_message(m, true);) {
        if (m.kind == platform::MessageKind::KeyDown && m.key == platform::KeySpace) {
            keys++;
            type_key(0x20);  // as the editor's window takes it
        }
    }
    EXPECT_EQ(keys, 1);
    EXPECT_EQ(mpr->get_play_but(), 0);
}

// Recording from column 3 (after two measures of 1920 ticks) with the count-in: keys injected
// at chosen milliseconds land in the staff's track at the tick of that moment in the score;
// the input of the count-in lands at the start of column 3; clocks are not recorded; the take
// is one undo level.
TEST_F(Play, RecordedKeysLandAtTheirTicks)
{
    Document* d = score_of(4);
    record_on_first_staff(d, 1);
    undo_active = 1;
    mpr->compter = 2;
    mpr->start_recording(3);
    ASSERT_EQ(mpr->get_rec_but(), 1);
    EXPECT_EQ(mpr->sta, 3);
    const int32_t origin = mpr->offset_time_unit;  // where column 3 begins to sound
    EXPECT_EQ(origin, 1921);
    run_to(1000);
    in->inject(0x403E90);  // during the count-in
    in->inject(0xF8);
    run_to(origin + 100);
    in->inject(0x643C90);
    run_to(origin + 600);
    in->inject(0x003C80);
    run_to(origin + 2500);
    type_key(0x20);
    EXPECT_EQ(mpr->get_rec_but(), 0);
    EXPECT_EQ(d->modif, 1);
    std::vector<std::string> got;
    Piste* t = d->piste[1];
    ASSERT_NE(t, nullptr);
    for (short i = 1; i <= t->tot; i++) {
        char line[40];
        std::snprintf(line, sizeof line, "%d: %02X %02X %02X %02X", t->event[i].time, t->event[i].buf[0],
                      t->event[i].buf[1], t->event[i].buf[2], t->event[i].buf[3]);
        got.push_back(line);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"3840: 90 3E 40 FF", "3940: 90 3C 64 FF", "4440: 80 3C 00 FF"}));
    EXPECT_EQ(mpr->total_record, 2) << "stopped in the second recorded column";
    CUndoManager* undo = d->sub_doc[d->cur_sub_doc].undo;
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->total(), 1);
    undo_active = 0;
}

// ---- The two-staff test score through the built-in synthesizer ---------------------------

namespace {

// The samples of a 16-bit PCM WAV file, channels mixed; its rate in `rate`.
std::vector<double> wav_samples(const std::string& path, int* rate)
{
    std::ifstream f(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<double> out;
    auto u16 = [&](size_t at) { return (int)(unsigned char)bytes[at] | (int)(unsigned char)bytes[at + 1] << 8; };
    auto u32 = [&](size_t at) { return (uint32_t)u16(at) | (uint32_t)u16(at + 2) << 16; };
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0) return out;
    int channels = 1, bits = 16;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const uint32_t size = u32(at + 4);
        if (id == "fmt ") {
            channels = u16(at + 10);
            *rate = (int)u32(at + 12);
            bits = u16(at + 22);
        } else if (id == "data" && bits == 16) {
            const size_t end = std::min(bytes.size(), at + 8 + size);
            for (size_t s = at + 8; s + 2 * channels <= end; s += 2 * channels) {
                double v = 0;
                for (int c = 0; c < channels; c++) v += (int16_t)u16(s + 2 * c);
                out.push_back(v / channels / 32768.0);
            }
        }
        at += 8 + size + (size & 1);
    }
    return out;
}

// The MIDI note whose fundamental carries the most energy between from_ms and to_ms.
int strongest_note(const std::vector<double>& s, int rate, double from_ms, double to_ms)
{
    const size_t a = (size_t)(from_ms * rate / 1000), b = std::min(s.size(), (size_t)(to_ms * rate / 1000));
    int best = -1;
    double best_power = 0;
    for (int note = 36; note <= 96; note++) {
        const double w = 2 * M_PI * 440.0 * std::pow(2.0, (note - 69) / 12.0) / rate;
        double q1 = 0, q2 = 0;
        for (size_t i = a; i < b; i++) {
            const double q0 = 2 * std::cos(w) * q1 - q2 + s[i];
            q2 = q1;
            q1 = q0;
        }
        const double power = q1 * q1 + q2 * q2 - 2 * std::cos(w) * q1 * q2;
        if (power > best_power) best_power = power, best = note;
    }
    return best;
}

}  // namespace

// The two-staff test score played on the virtual clock into the built-in synthesizer, which
// renders into a WAV file: the sound is not silent, the strongest note while the opening chord
// sounds is one of its notes, and while the first note that sounds alone (the first eighth of
// the second measure) sounds, it is that note.
TEST_F(Play, TheTwoStaffScoreSoundsThroughTheBuiltInSynthesizer)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "FluidSynth loads its SoundFont with an OpenMP runtime that ThreadSanitizer cannot see into";
#endif
    ASSERT_FALSE(platform::midi_soundfont_path().empty()) << "a General MIDI SoundFont is installed";
    const std::string wav = dir + "/two-staves.wav";
    delete mpr;
    application->midi = nullptr;
    midi.reset();
    platform::MidiDeviceList list;
    list.outputs.push_back(std::make_unique<platform::MidiSynthDevice>(wav));
    platform::set_midi_devices(std::move(list));
    midi = std::make_unique<CMidi>();
    application->timer.remove_timer_task(run_midi);
    application->midi = midi.get();
    mpr = new CPlayRecordManager;
    follow_flags = 0;
    DrawingScore score(nullptr);
    score.d->tempo = 120;
    midi->tempo = 120;
    mpr->id = mpr->sub_id = 1;
    mpr->compter = 0;
    mpr->set_play_but(1);
    mpr->play(0);
    const int32_t origin = mpr->offset_time_unit;
    std::vector<int> chord;
    for (short i = 1; i <= score.measure(1, 1)->total(); i++)
        if (CNote* n = score.measure(1, 1)->get_note_item(i)) chord.push_back(n->pitch);
    const int alone = score.first_note(score.measure(2, 1))->pitch;
    for (int32_t t = 1; t <= 9000 && mpr->get_play_but(); t++) {
        clock.set(t);
        midi->run();
        mpr->play_temps_reel();
    }
    EXPECT_EQ(mpr->get_play_but(), 0) << "the score ends by itself";
    application->midi = nullptr;
    midi.reset();  // closing the port renders up to the clock's time
    int rate = 0;
    std::vector<double> samples = wav_samples(wav, &rate);
    ASSERT_EQ(rate, 44100);
    ASSERT_GT(samples.size(), (size_t)rate * 8);
    double peak = 0;
    for (double v : samples) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.01) << "not silent";
    const double ms_per_tick = 1000.0 / (120 * 8);
    const double chord_at = origin * ms_per_tick, alone_at = (origin + 1920) * ms_per_tick;
    const int in_chord = strongest_note(samples, rate, chord_at + 100, chord_at + 900);
    EXPECT_NE(std::find(chord.begin(), chord.end(), in_chord), chord.end()) << "strongest " << in_chord;
    EXPECT_EQ(strongest_note(samples, rate, alone_at + 30, alone_at + 240), alone);
    // A picture of the sound for a person to look at.
    const std::string png = dir + "/two-staves-spectrogram.png";
    std::system(
        ("sox '" + wav + "' -n remix 1 rate 4k spectrogram -y 300 -x 800 -o '" + png + "' 2>/dev/null").c_str());
}

// After a play the timer goes back to what its tasks need: slow with the scheduler alone, the
// period it had while another task (the play-along view, the styles) runs on it.
TEST_F(Play, TheTimerPeriodFollowsItsTasksAfterAPlay)
{
    score_of(1);
    whole_notes(*score, 1);
    mpr->compter = 0;
    struct Case {
        bool other_task;
        short before, after;
    } cases[] = {{false, 100, 250}, {true, 5, 5}, {true, 20, 20}};
    static int other_turns;
    const TimerTask other = [] { other_turns++; };
    for (const Case& c : cases) {
        if (c.other_task) application->timer.add_timer_task(other);
        application->timer.set_timer_resolution(c.before);
        type_key(0x20);
        EXPECT_EQ(application->timer.get_timer_resolution(), 5) << "5 ms while it plays";
        type_key(0x20);
        EXPECT_EQ(application->timer.get_timer_resolution(), c.after) << c.before;
        if (c.other_task) application->timer.remove_timer_task(other);
    }
}

// Play goes on and off only through the play switch, and the port layer's scheduler learns
// each change from it: while play is on, its timer does not rest even with nothing queued.
TEST_F(Play, TheSchedulerLearnsEachPlayAndStopFromThePlaySwitch)
{
    Document* d = score_of(4);
    record_on_first_staff(d, 1);
    mpr->compter = 0;
    struct Step {
        const char* what;
        void (*act)(CPlayRecordManager& manager);
        bool playing;
    };
    const Step steps[] = {
        {"space plays", [](CPlayRecordManager& m) { m.start_playing(1); }, true},
        {"space stops", [](CPlayRecordManager& m) { m.stop_playing(); }, false},
        {"enter records", [](CPlayRecordManager& m) { m.start_recording(1); }, true},
        {"space ends the recording", [](CPlayRecordManager& m) { m.stop_playing(); }, false},
        {"the switch itself", [](CPlayRecordManager& m) { m.set_play_but(1); }, true},
        {"the switch off", [](CPlayRecordManager& m) { m.set_play_but(0); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(*mpr);
        EXPECT_EQ(mpr->get_play_but() != 0, step.playing);
        EXPECT_EQ(midi->player_playing.load(), step.playing);
        midi->idle_after_pass = true;  // as after a pass that found nothing queued
        EXPECT_EQ(midi_idle(), !step.playing);
    }
}

// A take too large for the staff's track: what the track cannot hold is told to the user, and
// the take itself stops growing below the 16-bit counters.
TEST_F(Play, ATakeTooLargeForTheTrackIsTold)
{
    Document* d = score_of(4);
    record_on_first_staff(d, 0);
    mpr->compter = 0;
    mpr->start_recording(1);
    ASSERT_EQ(mpr->get_rec_but(), 1);
    run_to(100);
    const int warnings = application->shown.warnings;
    MidiEvent e{0, {0x90, 60, 100, 0xFF}};
    for (int i = 0; i < RECORD_TAKE_MAX_EVENTS; i++) mpr->piste_record.push_back(e);
    for (int i = 0; i < 10; i++) in->inject(0x643C90);  // beyond the take's ceiling
    run_to(200);
    EXPECT_EQ((int32_t)mpr->piste_record.size(), RECORD_TAKE_MAX_EVENTS);
    type_key(0x20);
    ASSERT_NE(d->piste[1], nullptr);
    EXPECT_EQ(d->piste[1]->tot, PISTE_MAX_EVENTS);
    EXPECT_EQ(application->shown.warnings, warnings + 1);
    EXPECT_NE(std::string(application->shown.last_warning.get()).find("pleine"), std::string::npos);
}

// A take recorded into a track that has room for only a few more events: the chord played fills
// it, and what the track takes of the chord is released when the keys are, instead of sounding
// on to the end of the score. The user is told what did not go in.
TEST_F(Play, ATrackThatFillsDuringATakeKeepsTheEndOfEveryNoteItTakes)
{
    const struct {
        const char* what;
        short room;  // events the track has room for
        int taken;  // notes of the chord the track takes
    } cases[] = {
        {"room for one note and the start of a second", 3, 1},
        {"room for two notes and the start of a third", 5, 2},
        {"room for no more than a start", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Document* d = score_of(4);
        record_on_first_staff(d, 0);
        char volume[3] = {(char)0xB0, 7, 100};
        while (d->piste[1]->tot < PISTE_MAX_EVENTS - c.room)
            d->piste[1] = inserer_dans_piste(3 * 1920, 3, volume, d->piste[1]);
        mpr->compter = 0;
        mpr->start_recording(1);
        ASSERT_EQ(mpr->get_rec_but(), 1);
        const int32_t origin = mpr->offset_time_unit;
        const int warnings = application->shown.warnings;
        run_to(origin + 100);
        for (int32_t on : {0x643C90, 0x644090, 0x644390}) in->inject(on);  // C, E and G struck
        run_to(origin + 600);
        for (int32_t off : {0x003C80, 0x004080, 0x004380}) in->inject(off);
        run_to(origin + 1000);
        type_key(0x20);
        ASSERT_EQ(mpr->get_rec_but(), 0);
        Piste* t = d->piste[1];
        int ons = 0, offs = 0;
        for (short i = 1; i <= t->tot; i++) {
            const int kind = t->event[i].buf[0] & 0xF0;
            ons += kind == 0x90 && t->event[i].buf[2] != 0;
            offs += kind == 0x80 || (kind == 0x90 && t->event[i].buf[2] == 0);
        }
        EXPECT_EQ(ons, c.taken);
        EXPECT_EQ(offs, c.taken) << "every note the track took is released";
        EXPECT_EQ(application->shown.warnings, warnings + 1);
        editor->destroy(1);
        editor = nullptr;
        vue[1] = nullptr;
        d->vue[1] = nullptr;
    }
}

// A recording over written notes replaces the recorded measures only when a note was played:
// Enter pressed by mistake and the take stopped unplayed (or with the pedal alone) leaves the
// notes of the staff and its track as they were, transcription and erasing on.
TEST_F(Play, ATakeWithoutAPlayedNoteLeavesTheWrittenNotes)
{
    struct Case {
        const char* name;
        std::vector<int32_t> input;  // messages injected 100 ms apart from the recording's start
        std::vector<short> heads;  // the note heads left in columns 1 to 3 (-1: some)
    } cases[] = {
        {"nothing played", {}, {1, 1, 1}},
        {"the sustain pedal alone", {0x7F40B0, 0x0040B0}, {1, 1, 1}},
        {"a note off alone", {0x003C80}, {1, 1, 1}},
        {"middle C played in the first measure", {0x643C90, 0x003C80}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document* d = score_of(3);
        take_transcribed_over_whole_notes(d, *score, 3);
        mpr->compter = 0;
        mpr->start_recording(1);
        ASSERT_EQ(mpr->get_rec_but(), 1);
        const int32_t origin = mpr->offset_time_unit;
        int32_t at = origin + 100;
        for (int32_t message : c.input) {
            run_to(at);
            in->inject(message);
            at += 100;
        }
        run_to(origin + 3 * 1920 - 100);
        type_key(0x20);
        ASSERT_EQ(mpr->get_rec_but(), 0);
        for (short column = 1; column <= 3; column++) {
            CMeasure* m = mesure_maitre(d, column, 1);
            ASSERT_NE(m, nullptr);
            short heads = 0;
            for (short i = 1; i <= m->total(); i++) heads += m->get_note_item(i) != nullptr;
            const short expected = c.heads[(size_t)column - 1];
            if (expected < 0)
                EXPECT_GT(heads, 0) << "column " << column;
            else
                EXPECT_EQ(heads, expected) << "column " << column;
        }
        editor->destroy(1);
        editor = nullptr;
        vue[1] = nullptr;
        d->vue[1] = nullptr;
    }
}

// Strokes of one key at one tick are one stroke in a take of rhythm alone, its Note Off going
// with each stroke taken out; other keys and other ticks keep theirs.
TEST(RhythmTake, HoldsOneStrokeOfAKeyAtATick)
{
    struct Case {
        const char* name;
        std::vector<MidiEvent> take, kept;
    };
    const MidiEvent on0{0, {0x90, 64, 100, 0xFF}}, off0{0, {0x80, 64, 0, 0xFF}}, quiet0{0, {0x90, 64, 0, 0xFF}},
        g_on0{0, {0x90, 67, 100, 0xFF}}, on2_0{0, {0x91, 64, 100, 0xFF}}, on187{187, {0x90, 64, 100, 0xFF}},
        off193{193, {0x80, 64, 0, 0xFF}}, off300{300, {0x80, 64, 0, 0xFF}}, volume{0, {0xB0, 7, 90, 0xFF}};
    const Case cases[] = {
        {"three strokes at one tick", {on0, off0, on0, quiet0, on0, off0}, {on0, off0}},
        {"two strokes held together", {on0, on0, off0, off300}, {on0, off300}},
        {"strokes at two ticks", {on0, off0, on187, off193}, {on0, off0, on187, off193}},
        {"a chord", {on0, g_on0, off0}, {on0, g_on0, off0}},
        {"the same key on another channel", {on0, on2_0}, {on0, on2_0}},
        {"a controller between", {on0, volume, off0, on0, off0}, {on0, volume, off0}},
    };
    auto text = [](const std::vector<MidiEvent>& events) {
        std::vector<std::string> out;
        for (const MidiEvent& e : events) out.push_back(render_test::line(e.time, e.buf, 3, false));
        return out;
    };
    for (const Case& c : cases) {
        std::vector<MidiEvent> take = c.take;
        one_stroke_a_tick(take);
        EXPECT_EQ(text(take), text(c.kept)) << c.name;
    }
}

// E struck three times during the count-in and once more, briefly, 187 ticks into the first
// measure, with eighths as the finest value and the staff's whole notes erased. A take of rhythm
// alone (the assistant's dictation) is written and plays as the score shows it: one eighth on the
// beat for the strokes that all land there, one on the half beat. A take played on a keyboard
// keeps every stroke and the timing played, which its notes play.
TEST_F(Play, ADictatedRhythmPlaysAsTheScoreWritesIt)
{
    struct Case {
        const char* name;
        bool as_written;
        std::vector<std::vector<short>> notes;  // column 1: start, length, pitch, recorded start and length
        std::vector<std::string> played;  // the notes that staff 1 plays
    } cases[] = {
        {"dictated",
         true,
         {{0, 240, 64, 32000, 32000}, {240, 240, 64, 32000, 32000}},
         {"0: 90 40 64", "240: 80 40 00", "240: 90 40 64", "480: 80 40 00", "1920: 90 41 40", "3840: 80 41 00"}},
        {"played on a keyboard",
         false,
         {{0, 240, 64, 0, 0}, {0, 240, 64, 0, 0}, {0, 240, 64, 0, 0}, {240, 240, 64, 187, 6}},
         {"0: 90 40 64", "0: 80 40 00", "0: 90 40 64", "0: 80 40 00", "0: 90 40 64", "0: 80 40 00", "187: 90 40 64",
          "193: 80 40 00", "1920: 90 41 40", "3840: 80 41 00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document* d = score_of(2);
        take_transcribed_over_whole_notes(d, *score, 2);
        d->min_quantification = 4;
        d->detect_triolet = 0;
        mpr->compter = 2;
        mpr->start_recording(1, c.as_written);
        ASSERT_EQ(mpr->get_rec_but(), 1);
        const int32_t origin = mpr->offset_time_unit;
        ASSERT_GT(origin, 1500) << "a count-in of one measure";
        for (int32_t at : {500, 900, 1300, origin + 187}) {
            run_to(at);
            in->inject(0x644090);
            run_to(at + 6);
            in->inject(0x004090);
        }
        run_to(origin + 1000);
        type_key(0x20);
        ASSERT_EQ(mpr->get_rec_but(), 0);
        CMeasure* m = mesure_maitre(d, 1, 1);
        ASSERT_NE(m, nullptr);
        std::vector<std::vector<short>> notes;
        for (short i = 1; i <= m->total(); i++)
            if (CNote* n = m->get_note_item(i))
                notes.push_back({n->start, n->length, n->pitch, n->rec_start, n->rec_length});
        EXPECT_EQ(notes, c.notes);
        std::vector<std::string> played;
        for (const std::string& e : render_test::export_staff(1, 1, 2))
            if (e.find(": 90") != std::string::npos || e.find(": 80") != std::string::npos) played.push_back(e);
        EXPECT_EQ(played, c.played);
        editor->destroy(1);
        editor = nullptr;
        vue[1] = nullptr;
        d->vue[1] = nullptr;
    }
}

// Space and Enter typed in a tool palette's window drive the player as in the score: space
// starts and stops playing, Enter starts a recording; other keys stay tool shortcuts.
TEST_F(Play, SpaceAndEnterInAPaletteWindowPlayAndRecord)
{
    Document* d = score_of(3);
    whole_notes(*score, 3);
    record_on_first_staff(d, 0);
    mpr->compter = 0;
    ASSERT_NE(pal, nullptr);
    Palette_outil* p = create_palette(1, nullptr);
    p->id = 9, p->w = p->h = 20;
    p->outil[1] = new Outil;
    p->outil[1]->id = tool::Eraser;
    p->outil[1]->rc1 = 'e';
    p->outil[1]->mode = 2;
    pal->add_palette(p);
    ASSERT_EQ(pal->ouvrir_palette(9), 1);
    CWindow* window = pal->win[1];
    auto key = [&](short value) {
        Event e{};
        e.type = EvKey;
        e.value = value;
        return window->event_handler(window, &e);
    };
    EXPECT_EQ(key(0x20), 1);
    EXPECT_EQ(mpr->get_play_but(), 1) << "space plays";
    run_to(100);
    EXPECT_FALSE(pitches().empty());
    EXPECT_EQ(key(0x20), 1);
    EXPECT_EQ(mpr->get_play_but(), 0) << "space again stops";
    EXPECT_EQ(key(0x0D), 1);
    EXPECT_EQ(mpr->get_rec_but(), 1) << "Enter records";
    mpr->stop_playing();
    EXPECT_EQ(pal->get_tool(), tool::Pointer);
    EXPECT_EQ(key('e'), 1);
    EXPECT_EQ(pal->get_tool(), tool::Eraser) << "a shortcut chooses its tool";
    pal->fermer_palette(9);
}

// A MIDI file being opened is heard from its dialog before any view shows it: the dialog's play
// hook lets the manager play the open document; once stopped, a play needs a view again.
TEST_F(Play, TheFileBeingOpenedPlaysFromItsDialogBeforeAnyViewShowsIt)
{
    Document* d = score_of(2);
    whole_notes(*score, 2);
    mpr->compter = 0;
    editor->destroy(1);
    editor = nullptr;
    vue[1] = nullptr;
    d->vue[1] = nullptr;
    const MidiCompositionHooks saved = midi_composition_hooks;
    midi_composition_hooks = default_midi_composition_hooks();
    mpr->start_playing(1);
    EXPECT_EQ(mpr->joue, 0) << "no view, and no file being opened";

    midi_composition_hooks.start_playing();
    EXPECT_EQ(midi_composition_hooks.playing(), 1);
    const auto run = [&](int32_t ms) {
        for (int32_t t = clock.now_ms() + 1; t <= ms; t++) {
            clock.set(t);
            midi->run();
            if (mpr->get_cur_play_mes()) mpr->play_temps_reel();
        }
    };
    run(3000);
    EXPECT_EQ(pitches(), (std::vector<int>{64, 65}));
    midi_composition_hooks.stop_playing();
    EXPECT_EQ(midi_composition_hooks.playing(), 0);
    EXPECT_EQ(mpr->joue, 0);

    mpr->start_playing(1);
    EXPECT_EQ(mpr->joue, 0) << "the dialog is gone: nothing plays without a view";
    midi_composition_hooks = saved;
}

// Space with the second page shown plays from that page's first column. A layout made again
// after measures were added or taken away leaves its systems in whatever slots were free, so a
// page's systems may stand in slots numbered above the count of systems: the play began at the
// document's current measure (the first) instead, though the window showed the later page.
TEST_F(Play, SpacePlaysFromThePageShownWhicheverSlotsItsSystemsHold)
{
    struct Case {
        const char* name;
        bool slot_freed_below;  // a system slot under the pages' systems is freed after the layout
    } cases[] = {
        {"systems_packed", false},
        {"a_freed_slot_below_the_pages", true},
    };
    constexpr short kColumns = 4, kPerSystem = 2, kSecondPageFirstColumn = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document* d = score_of(kColumns);
        whole_notes(*score, kColumns);
        const short spare = c.slot_freed_below ? nouveau_systeme(d, 1) : 0;
        build_pages(d, kPerSystem, 1);
        if (spare) {
            std::free(d->sys[spare]);
            d->sys[spare] = nullptr;
            d->tot_sys--;
            ASSERT_GT(d->pag[2]->sys[1], d->tot_sys) << "the second page's system lies above the count";
        }
        d->cur_pag = 2;
        d->cur_mes = 1;
        mpr->compter = 0;
        mpr->mes_jeu = 0;
        ASSERT_EQ(type_key(0x20), 1);
        EXPECT_EQ(mpr->sta, kSecondPageFirstColumn);
        EXPECT_EQ(mpr->mes_jeu, kSecondPageFirstColumn);
        type_key(0x20);
        // The next case opens a score and an editor of its own.
        editor->destroy(1);
        editor = nullptr;
    }
}
