// The assistant's dictations in the play-along view of a library score: the volume dictation's
// button, offered with the touch-play tool, the touches' heights taken as volumes over the span
// a press and a slide touch, their events written into the melody track and its notes'
// velocities on the release, the repeated volumes removed when the button switches it off; the
// program's watch over the touch-play tool; and the rhythm dictation's quantisation kept among
// the program's parameters, saved and shown again by the next assistant.
#include "TuneInPlayAlong.h"

#include "app/Application.h"
#include "app/AssistantCommands.h"
#include "app/OpenDocument.h"
#include "app/Parametres.h"
#include "app/ViewBrindlecot.h"
#include "chords/CComposer.h"
#include "framework/CButton.h"
#include "framework/CList.h"
#include "framework/ControlHandlers.h"
#include "framework/CUserPanel.h"
#include "platform/Control.h"
#include "framework/NativeControl.h"
#include "midi/PlayRecordManager.h"
#include "score/CMeasure.h"
#include "score/CNote.h"
#include "score/Piste.h"
#include "score/Document.h"
#include "score/ToolNumbers.h"
#include "score/ToolsManager.h"
#include "app/FloatingPanels.h"
#include "framework/CSlider.h"
#include "midi/CMidi.h"
#include "midi/CStyleFile.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Volume {
    int32_t time;
    short value;
    bool operator==(const Volume& o) const { return time == o.time && value == o.value; }
};
std::ostream& operator<<(std::ostream& o, const Volume& v)
{
    return o << "{" << v.time << " " << v.value << "}";
}

class AssistantDictation : public TuneInPlayAlong {
protected:
    void SetUp() override
    {
        TuneInPlayAlong::SetUp();
        if (HasFatalFailure()) return;
        v->activer_jeu_bcot(1);
        assistant_command(false);
        ASSERT_TRUE(compo_active);
        ASSERT_NE(composer, nullptr);
        // The touches that feed the volume dictation are the touch-play tool's; the program's
        // periodic turn sees the tool taken and offers the dictation.
        ASSERT_NE(pal, nullptr);
        tool_before = pal->get_tool();
        pal->set_tool(tool::TouchPlay, 0);
        assistant_periodic();
    }
    void TearDown() override
    {
        if (pal) pal->set_tool(tool_before, 0);
        close_assistant();
        TuneInPlayAlong::TearDown();
    }
    void control(short item)
    {
        Event e;
        e.type = EvControl;
        e.item = item;
        composer->handle(&e);
    }
    // A mouse event on column c of staff 1, `part` of the way through its notes, `below` units
    // under the staff's top line.
    short mouse(short type, short c, double part, short below)
    {
        CMeasure* m = mesure_maitre(doc, c, 1);
        EXPECT_NE(m, nullptr);
        Event e;
        e.type = type;
        e.flags = EvfLeft;
        const double x = m->x + m->front + 1 + part * (m->width - m->front - 2);
        e.x = (short)(x * v->scalex - v->ox);
        e.y = (short)((m->y + below) * v->scaley - v->oy);
        return bcot_proc(v->up, &e);
    }
    // The melody track's volume events (channel 1).
    static std::vector<Volume> volumes()
    {
        std::vector<Volume> out;
        Piste* t = doc->piste[1];
        for (short k = 1; t && k <= t->tot; k++)
            if (t->event[k].buf[0] == 0xB0 && t->event[k].buf[1] == 7)
                out.push_back({t->event[k].time, t->event[k].buf[2]});
        return out;
    }
    static std::string title(CButton* b)
    {
        platform::ButtonControl* c = b ? button_control(b) : nullptr;
        return c ? c->text() : std::string();
    }
    short tool_before = tool::None;
};

TEST_F(AssistantDictation, TouchHeightsBecomeTheMelodysVolumesOverTheSpanTouched)
{
    CButton* button = composer->button(CComposer::kVolumeButton);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->enabled()) << "the touch-play tool offers the volume dictation";

    // Switched off, a touch only plays.
    mouse(EvPress, 2, 0.1, 2);
    mouse(EvRelease, 2, 0.1, 2);
    EXPECT_TRUE(composer->volume_samples().unit.empty());
    const std::vector<Volume> before = volumes();

    control(CComposer::kVolumeButton);
    ASSERT_TRUE(composer->dictating_volume());
    EXPECT_EQ(title(button), "STOP");
    // A press high on measure 2, a slide down to the staff's foot in measure 3: the heights
    // 2 and 24 units under the top line are 95 % and 50 % of the staff, volumes 120 and 63.
    mouse(EvPress, 2, 0.1, 2);
    mouse(EvMove, 2, 0.6, 2);
    mouse(EvMove, 3, 0.1, 24);
    mouse(EvMove, 3, 0.8, 24);
    const VolumeSamples taken = composer->volume_samples();
    ASSERT_EQ(taken.vol, (std::vector<short>{120, 120, 63, 63}));
    for (size_t j = 1; j < taken.unit.size(); j++) EXPECT_GT(taken.unit[j], taken.unit[j - 1]) << j;
    const int32_t t1 = taken.unit.front(), t2 = taken.unit.back();
    CMeasure* m2 = mesure_maitre(doc, 2, 1);
    CMeasure* m3 = mesure_maitre(doc, 3, 1);
    EXPECT_GE(t1, m2->start_time);
    EXPECT_LT(t2, m3->start_time + m3->length);
    mouse(EvRelease, 3, 0.8, 24);

    // The release: one event a change at the samples' times, the events outside kept, the
    // samples emptied and the view drawn afresh.
    EXPECT_TRUE(composer->volume_samples().unit.empty());
    std::vector<Volume> expected;
    for (const Volume& e : before)
        if (e.time < t1) expected.push_back(e);
    expected.push_back({t1, 120});
    expected.push_back({taken.unit[2], 63});
    for (const Volume& e : before)
        if (e.time > t2) expected.push_back(e);
    EXPECT_EQ(volumes(), expected);
    EXPECT_EQ(v->indic_wait_next_redraw, 1);
    // The notes of the span take the first sample at or after them: 120 up to the second
    // sample, 63 after it.
    short notes = 0;
    for (CMeasure* m : {m2, m3})
        for (short i = 1; i <= m->total(); i++)
            if (CNote* n = m->get_note_item(i)) {
                const int32_t at = (n->rec_start == 32000 ? n->start : n->rec_start) + m->start_time;
                if (at < t1 || at > t2) continue;
                EXPECT_EQ(n->velocity, at <= taken.unit[1] ? 120 : 63) << at;
                notes++;
            }
    EXPECT_GT(notes, 1);
    EXPECT_EQ(doc->modif, 1);

    // Switched off: the repeated volumes of a track shown as a piano roll go.
    doc->ins[1].in_roll |= 1;
    char bytes[4] = {(char)0xB0, 7, 63, (char)0xFF};
    doc->piste[1] = inserer_dans_piste(t2 + 10, 3, bytes, doc->piste[1]);
    control(CComposer::kVolumeButton);
    EXPECT_FALSE(composer->dictating_volume());
    EXPECT_EQ(title(button),
              "Dict\xe9"
              "e de volume...");
    const std::vector<Volume> kept = volumes();
    for (size_t j = 1; j < kept.size(); j++) EXPECT_NE(kept[j].value, kept[j - 1].value) << j;
    for (const Volume& e : kept) EXPECT_NE(e.time, t2 + 10) << "the repeated 63 went";
    EXPECT_NE(std::find(kept.begin(), kept.end(), Volume{taken.unit[2], 63}), kept.end());
}

TEST_F(AssistantDictation, ASingleTouchKeepsItsSampleAndChangesNothing)
{
    control(CComposer::kVolumeButton);
    const std::vector<Volume> before = volumes();
    mouse(EvPress, 2, 0.3, 10);
    mouse(EvRelease, 2, 0.3, 10);
    EXPECT_EQ(composer->volume_samples().unit.size(), 1u) << "kept until the next press";
    EXPECT_EQ(volumes(), before);
    mouse(EvPress, 3, 0.3, 10);
    EXPECT_EQ(composer->volume_samples().unit.size(), 1u) << "the press emptied them first";
    mouse(EvRelease, 3, 0.3, 10);
    // Closed, the assistant takes no more samples.
    close_assistant();
    mouse(EvPress, 2, 0.3, 10);
    mouse(EvMove, 3, 0.3, 10);
    EXPECT_EQ(composer->volume_samples().unit.size(), 1u);
    mouse(EvRelease, 3, 0.3, 10);
    EXPECT_EQ(volumes(), before);
}

// The program's play and record manager, on the score, counting no measure in, for the life of
// the object.
struct ProgramManager {
    std::unique_ptr<CPlayRecordManager> manager = std::make_unique<CPlayRecordManager>();
    ProgramManager()
    {
        mpr = manager.get();
        mpr->compter = 0;
    }
    ~ProgramManager() { mpr = nullptr; }
    ProgramManager(const ProgramManager&) = delete;
    ProgramManager& operator=(const ProgramManager&) = delete;
};

// Rhythm dictation records the melody's staff from the measure of the score's cursor: the
// view's range and the recording start there, not at the view's first measure nor at the
// page's; stopped, the melody's staff records no more.
TEST_F(AssistantDictation, RhythmDictationRecordsTheTakeFromTheCursorMeasure)
{
    const ProgramManager manager;
    CPopup* destination = composer->popup(CComposer::kDestinationPopup);
    ASSERT_NE(destination, nullptr);
    destination->set_cur(CComposer::kToScore);
    control(CComposer::kDestinationPopup);
    ASSERT_EQ(doc->curseur, 1) << "the score's cursor shows";
    doc->curseur_ma = 3;
    doc->curseur_pa = 1;
    v->fir_mes = 1;
    control(CComposer::kRhythmButton);
    ASSERT_TRUE(composer->dictating());
    EXPECT_EQ(v->get_first_mes(), 3);
    EXPECT_EQ(mpr->get_rec_but(), 1) << "the score records";
    EXPECT_EQ(mpr->sta, 3);
    EXPECT_EQ(mpr->start_record, 3) << "the take goes from the cursor's measure";
    control(CComposer::kRhythmButton);
    EXPECT_FALSE(composer->dictating());
    EXPECT_EQ(mpr->get_rec_but(), 0);
    EXPECT_EQ(doc->rec_piste, 0);
    EXPECT_EQ(doc->sub_doc[1].rec_piste, 0);
}

// Closed while a rhythm dictation runs (its close box, Ctrl+C again, another score), the
// assistant ends the dictation as its STOP does: nothing goes on recording behind it, and the
// click it asked for does not sound in every play after it.
TEST_F(AssistantDictation, ClosedItEndsTheRhythmDictationThatRuns)
{
    const ProgramManager manager;
    const struct {
        const char* name;
        void (*close)();
    } cases[] = {
        {"closed", [] { close_assistant(); }},
        {"its command again", [] { assistant_command(false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!compo_active) assistant_command(false);
        ASSERT_TRUE(compo_active);
        pal->set_tool(tool::Pointer, 0);
        assistant_periodic();
        CPopup* destination = composer->popup(CComposer::kDestinationPopup);
        ASSERT_NE(destination, nullptr);
        destination->set_cur(CComposer::kToScore);
        control(CComposer::kDestinationPopup);
        ASSERT_NE(composer->check(CComposer::kDictationMetronome), nullptr);
        composer->check(CComposer::kDictationMetronome)->set_value(1);
        doc->curseur_ma = 2;
        control(CComposer::kRhythmButton);
        ASSERT_TRUE(composer->dictating());
        ASSERT_EQ(mpr->get_rec_but(), 1);
        ASSERT_EQ(mpr->metronome, 1);

        c.close();
        ASSERT_FALSE(compo_active);
        EXPECT_FALSE(composer && composer->dictating());
        EXPECT_EQ(mpr->get_rec_but(), 0) << "the recording";
        EXPECT_EQ(mpr->get_play_but(), 0) << "the playback";
        EXPECT_EQ(mpr->metronome, 0) << "the click on every beat";
        EXPECT_EQ(doc->rec_piste, 0);
        EXPECT_EQ(doc->sub_doc[1].rec_piste, 0);
    }
}

// Another destination chosen while a rhythm dictation runs leaves its STOP to be pressed: the
// take ends there, and only then is the dictation no longer offered away from the score.
TEST_F(AssistantDictation, ADestinationChosenDuringTheRhythmDictationLeavesItsStop)
{
    const ProgramManager manager;
    pal->set_tool(tool::Pointer, 0);
    assistant_periodic();
    CPopup* destination = composer->popup(CComposer::kDestinationPopup);
    ASSERT_NE(destination, nullptr);
    CButton* rhythm = composer->button(CComposer::kRhythmButton);
    ASSERT_NE(rhythm, nullptr);
    const struct {
        const char* name;
        short chosen;
        bool offered_after;  // the dictation, once stopped
    } cases[] = {
        {"the draft", CComposer::kToDraft, false},
        {"nowhere", CComposer::kPlayOnly, false},
        {"the score again", CComposer::kToScore, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        destination->set_cur(CComposer::kToScore);
        control(CComposer::kDestinationPopup);
        doc->curseur_ma = 1;
        control(CComposer::kRhythmButton);
        ASSERT_TRUE(composer->dictating());
        ASSERT_EQ(title(rhythm), "STOP");

        destination->set_cur(c.chosen);
        control(CComposer::kDestinationPopup);
        EXPECT_TRUE(rhythm->enabled()) << "the STOP of the take that runs";
        EXPECT_TRUE(composer->dictating());

        control(CComposer::kRhythmButton);
        EXPECT_FALSE(composer->dictating());
        EXPECT_EQ(mpr->get_rec_but(), 0) << "the recording";
        EXPECT_NE(title(rhythm), "STOP");
        EXPECT_EQ(rhythm->enabled(), c.offered_after);
    }
}

TEST_F(AssistantDictation, TheQuantisationChosenIsSavedAndShownByTheNextAssistant)
{
    CPopup* q = composer->popup(CComposer::kQuantisationPopup);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->get_cur(), param[parameter::AssistantChoice]);
    EXPECT_EQ(q->get_cur(), 2) << "eighths by default";
    q->set_cur(4);
    control(CComposer::kQuantisationPopup);
    EXPECT_EQ(param[parameter::AssistantChoice], 4);
    // Saved: the file read again gives it back.
    init_param();
    read_parameters();
    EXPECT_EQ(param[parameter::AssistantChoice], 4);
    // The next assistant shows it, and its dictation transcribes to 32nds (value 6).
    close_assistant();
    assistant_command(false);
    ASSERT_NE(composer, nullptr);
    EXPECT_EQ(composer->popup(CComposer::kQuantisationPopup)->get_cur(), 4);
    EXPECT_EQ(composer_hooks.rhythm_quantisation(), 4);
    // A value out of the popup's range in the file is held to its entries.
    param[parameter::AssistantChoice] = 9;
    EXPECT_EQ(composer_hooks.rhythm_quantisation(), 4);
    param[parameter::AssistantChoice] = 0;
    EXPECT_EQ(composer_hooks.rhythm_quantisation(), 1);
}

}  // namespace

namespace {

// The program's watch over the touch-play tool while the assistant is open: taken, the
// assistant's sounds stop, the clock and the effects panel take the document's tempo and the
// volume dictation is offered; left, the touch is taken off the score and the dictation is
// switched off and offered no more.
class AssistantTouchTool : public AssistantDictation {
protected:
    void SetUp() override
    {
        AssistantDictation::SetUp();
        // The MIDI layer without devices: its clock and tempo. The timer already runs the
        // assistant's tasks, which read the layer, so it is put in between two ticks.
        midi = std::make_unique<CMidi>();
        application->timer.between_ticks([this] { application->midi = midi.get(); });
    }
    void TearDown() override
    {
        close_assistant();
        discard_document();
        application->timer.between_ticks([] { application->midi = nullptr; });
        midi.reset();
        AssistantDictation::TearDown();
    }
    std::unique_ptr<CMidi> midi;
};

TEST(TouchToolChange, EachTurnIsTakenHeldLeftOrAway)
{
    const struct {
        short last, now;
        TouchToolTurn turn;
    } cases[] = {
        {tool::None, tool::TouchPlay, TouchToolTurn::Taken},     {tool::Quarter, tool::TouchPlay, TouchToolTurn::Taken},
        {tool::TouchPlay, tool::TouchPlay, TouchToolTurn::Held}, {tool::TouchPlay, tool::Pointer, TouchToolTurn::Left},
        {tool::TouchPlay, tool::None, TouchToolTurn::Left},      {tool::None, tool::Quarter, TouchToolTurn::Away},
        {tool::Pointer, tool::None, TouchToolTurn::Away},
    };
    for (const auto& c : cases) EXPECT_EQ(touch_tool_change(c.last, c.now), c.turn) << c.last << " " << c.now;
}

TEST_F(AssistantTouchTool, TakenItSilencesTheAssistantAndTakesTheDocumentsTempoLeftItStopsTheTouch)
{
    ASSERT_NE(pal, nullptr);
    ASSERT_NE(paneffect, nullptr);
    CSlider* tempo = paneffect->slider(effects_item::Tempo);
    ASSERT_NE(tempo, nullptr);
    CCheck* audition = composer->check(CComposer::kAuditionCheck);
    ASSERT_NE(audition, nullptr);
    CButton* volume = composer->button(CComposer::kVolumeButton);
    ASSERT_NE(volume, nullptr);

    // A first turn with another tool: the watch starts as if the touch-play tool was just left.
    pal->set_tool(tool::Pointer, 0);
    assistant_periodic();
    EXPECT_FALSE(volume->enabled()) << "the volume dictation needs the touch-play tool";
    // The chord auditioned, the clock and the panel at another tempo than the document's.
    audition->set_value(1);
    composer->EcouterAccord("C", 0);
    ASSERT_TRUE(composer->audition().sounding());
    doc->tempo = 96;
    application->midi->tempo = 130;
    tempo->set_value(130);
    composer->set_cur_mes(2);

    pal->set_tool(tool::TouchPlay, 0);
    assistant_periodic();
    EXPECT_FALSE(composer->audition().sounding());
    EXPECT_EQ(audition->get_value(), 0);
    EXPECT_EQ(application->midi->tempo, 96);
    EXPECT_EQ(tempo->get_value(), 96);
    EXPECT_TRUE(volume->enabled());
    EXPECT_EQ(composer->current_measure(), 0);
    EXPECT_EQ(composer->destination(), CComposer::kPlayOnly);
    // Held: the audition stays off whatever asks for it, the tempo stays the document's.
    audition->set_value(1);
    application->midi->tempo = 130;
    assistant_periodic();
    EXPECT_EQ(audition->get_value(), 0);
    EXPECT_EQ(application->midi->tempo, 96);

    // The tool's touches feed the volume dictation.
    control(CComposer::kVolumeButton);
    ASSERT_TRUE(composer->dictating_volume());
    mouse(EvPress, 2, 0.3, 10);
    mouse(EvRelease, 2, 0.3, 10);
    ASSERT_EQ(v->play.msol, 2);

    application->set_cursor_wait();
    pal->set_tool(tool::Pointer, 0);
    assistant_periodic();
    EXPECT_EQ(application->cursor, 0) << "the arrow, every panel's own cursor";
    EXPECT_FALSE(composer->dictating_volume());
    EXPECT_FALSE(volume->enabled());
    EXPECT_EQ(v->play.msol, 0) << "the touch is off the score";
    EXPECT_EQ(v->play.macc, 0);
    EXPECT_EQ(v->play.next_stop_acc, 0);
    // Away: nothing more happens.
    volume->enable();
    assistant_periodic();
    EXPECT_TRUE(volume->enabled());
}

}  // namespace

namespace {

// The messages waiting in the queue of port 1, taken out.
struct Queued {
    int32_t when;
    unsigned char status, data;
    bool operator==(const Queued& o) const { return when == o.when && status == o.status && data == o.data; }
};
std::ostream& operator<<(std::ostream& o, const Queued& q)
{
    return o << "{" << q.when << " " << std::hex << (int)q.status << std::dec << " " << (int)q.data << "}";
}
std::vector<Queued> take_queue(CMidi& midi)
{
    std::vector<Queued> out;
    for (;;) {
        int32_t when = INT32_MAX;
        short tot = 0;
        char buf[4] = {0, 0, 0, 0};
        midi.receive(1, &when, &tot, buf);
        if (tot == 0) break;
        out.push_back({when, (unsigned char)buf[0], (unsigned char)buf[1]});
    }
    return out;
}
// The program changes among them.
std::vector<Queued> program_changes(const std::vector<Queued>& queued)
{
    std::vector<Queued> out;
    for (const Queued& q : queued)
        if ((q.status & 0xF0) == 0xC0) out.push_back(q);
    return out;
}

// Closed, the assistant takes its destination back to "Jouer seulement" with what that brings:
// the score's step cursor it put there goes, so that a note tool writes where it is pressed
// again; opened again, it offers no rhythm dictation.
TEST_F(AssistantDictation, ClosedItTakesTheStepCursorOfItsDestinationAway)
{
    const struct {
        const char* name;
        short chosen;
    } cases[] = {
        {"the score", CComposer::kToScore},
        {"the draft", CComposer::kToDraft},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!compo_active) assistant_command(false);
        ASSERT_TRUE(compo_active);
        pal->set_tool(tool::Pointer, 0);
        assistant_periodic();
        CPopup* destination = composer->popup(CComposer::kDestinationPopup);
        ASSERT_NE(destination, nullptr);
        destination->set_cur(c.chosen);
        control(CComposer::kDestinationPopup);
        ASSERT_EQ(doc->curseur, c.chosen == CComposer::kToScore ? 1 : 0);

        close_assistant();
        ASSERT_FALSE(compo_active);
        EXPECT_EQ(doc->curseur, 0) << "the step cursor";
        assistant_command(false);
        ASSERT_TRUE(compo_active);
        EXPECT_EQ(composer->destination(), CComposer::kPlayOnly);
        EXPECT_EQ(doc->curseur, 0) << "the step cursor, the assistant open again";
        ASSERT_NE(composer->button(CComposer::kRhythmButton), nullptr);
        EXPECT_FALSE(composer->button(CComposer::kRhythmButton)->enabled());
    }
}

// Taken, the tool puts the destination back to "Jouer seulement" with what that choice brings:
// whatever destination was chosen, the rhythm dictation is no longer offered and the score's
// step cursor is off, as the popup shows.
TEST_F(AssistantTouchTool, TakenItLeavesNoRhythmDictationNorStepCursorBehindTheDestination)
{
    CPopup* destination = composer->popup(CComposer::kDestinationPopup);
    ASSERT_NE(destination, nullptr);
    CButton* rhythm = composer->button(CComposer::kRhythmButton);
    ASSERT_NE(rhythm, nullptr);
    const struct {
        const char* name;
        short chosen;
        bool offered;  // the rhythm dictation, once chosen
    } cases[] = {
        {"the score", CComposer::kToScore, true},
        {"the draft", CComposer::kToDraft, false},
        {"nowhere", CComposer::kPlayOnly, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pal->set_tool(tool::Pointer, 0);
        assistant_periodic();
        destination->set_cur(c.chosen);
        control(CComposer::kDestinationPopup);
        ASSERT_EQ(rhythm->enabled(), c.offered);
        ASSERT_EQ(doc->curseur, c.chosen == CComposer::kToScore ? 1 : 0);

        pal->set_tool(tool::TouchPlay, 0);
        assistant_periodic();
        EXPECT_EQ(composer->destination(), CComposer::kPlayOnly);
        EXPECT_FALSE(rhythm->enabled()) << "the dictation writes into the score, which the destination no longer is";
        EXPECT_EQ(doc->curseur, 0) << "the step cursor";
    }
}

// Taken, the tool sets the score's instruments up once, at the clock's time, as the start of a
// play does: every instrument played on port 1 gets its program there. Held, nothing more goes
// out.
TEST_F(AssistantTouchTool, TakenItSetsTheScoresInstrumentsUpOnce)
{
    constexpr short kViolin = 41;
    // The queue is read here, not played: the timer's scheduler passes are taken off until the
    // test ends.
    int passes = 0;
    for (short i = 1; i <= application->timer.total_timer.load(); i++)
        passes += application->timer.timer_task[i].load() == run_midi;
    for (int i = 0; i < passes; i++) application->timer.remove_timer_task(run_midi);
    struct PassesBack {
        int n;
        ~PassesBack()
        {
            for (int i = 0; i < n; i++) application->timer.add_timer_task(run_midi);
        }
    } back{passes};
    pal->set_tool(tool::Pointer, 0);
    assistant_periodic();
    take_queue(*midi);
    // The score's instruments on the general MIDI synthesizer, the melody on a violin.
    std::vector<Queued> expected;
    for (short i = 1; i <= doc->tot_ins; i++) {
        Ins& ins = doc->ins[i];
        std::snprintf(ins.synthe, sizeof ins.synthe, "GM-1");
        if (i == 1) ins.patch = kViolin;
        if (ins.play && ins.port == 1 && ins.patch >= 0)
            expected.push_back({5000, (unsigned char)(0xC0 + ins.canal - 1), (unsigned char)((ins.patch - 1) & 0x7F)});
    }
    ASSERT_FALSE(expected.empty()) << "the score plays instruments on port 1";

    midi->time_unit = 5000;
    pal->set_tool(tool::TouchPlay, 0);
    assistant_periodic();
    EXPECT_EQ(program_changes(take_queue(*midi)), expected);
    assistant_periodic();
    EXPECT_TRUE(take_queue(*midi).empty()) << "held, the tool sets nothing up again";
    pal->set_tool(tool::Pointer, 0);
    assistant_periodic();
    EXPECT_TRUE(program_changes(take_queue(*midi)).empty()) << "left";
}

// The volume dictation is offered only while the touch-play tool is current, from the moment
// the assistant opens, and never by the canvas assistant, which leaves it out.
TEST_F(AssistantTouchTool, TheVolumeDictationIsOfferedOnlyWithTheTouchPlayToolInTheFreeAssistant)
{
    const struct {
        tool::Id tool;
        bool canvas, offered;
    } cases[] = {
        {tool::TouchPlay, false, true}, {tool::Pointer, false, false}, {tool::Quarter, false, false},
        {tool::TouchPlay, true, false}, {tool::Pointer, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tool << (c.canvas ? " canvas" : " free"));
        close_assistant();
        pal->set_tool(c.tool, 0);
        assistant_command(c.canvas);
        ASSERT_TRUE(compo_active);
        CButton* volume = composer->button(CComposer::kVolumeButton);
        ASSERT_NE(volume, nullptr);
        EXPECT_EQ(volume->enabled(), c.offered) << "as it opens";
        assistant_periodic();
        EXPECT_EQ(volume->enabled(), c.offered) << "at the first turn";
        // The tool taken again after another: offered as before.
        pal->set_tool(tool::Pointer, 0);
        assistant_periodic();
        EXPECT_FALSE(volume->enabled());
        pal->set_tool(tool::TouchPlay, 0);
        assistant_periodic();
        EXPECT_EQ(volume->enabled(), !c.canvas) << "the touch-play tool taken";
    }
}

}  // namespace

// The on-screen piano with the destination "Vers la partition" writes its key into the score at
// the step cursor whatever tool is in force: a note tool gives its value, any other tool (the
// pointer the assistant turns an editing tool to, the touch-play tool a press on a measure
// takes, the eraser or another tool chosen on a palette beside it) a quarter note.
TEST_F(AssistantDictation, ThePianoWritesIntoTheScoreWhateverToolIsInForce)
{
    struct Case {
        const char* name;
        short tool;
        short rythm;  // the value code of the note written (3 a quarter, 2 a half)
    } cases[] = {
        {"the pointer", tool::Pointer, 3},      {"the half note", tool::Half, 2},
        {"the quarter note", tool::Quarter, 3}, {"the touch-play tool", tool::TouchPlay, 3},
        {"the eraser", tool::Eraser, 3},        {"the chord symbol tool", tool::ChordSymbol, 3},
        {"a rest", tool::RestQuarter, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The composition model, as a new composition opens it, and the assistant over it.
        close_assistant();
        const std::string model = std::string(std::getenv("BRINDLECOT_DATA")) + "/misc/Compo-1024x768.bcc";
        ASSERT_EQ(load_document(model.c_str(), DocumentShown::PlayAlong), 1);
        assistant_command(false);
        ASSERT_TRUE(compo_active);
        ASSERT_NE(composer, nullptr);
        ASSERT_NE(doc, nullptr);
        CPopup* destination = composer->popup(CComposer::kDestinationPopup);
        ASSERT_NE(destination, nullptr);
        destination->set_cur(CComposer::kToScore);
        control(CComposer::kDestinationPopup);
        ASSERT_EQ(doc->curseur, 1) << "the score's cursor shows";
        doc->curseur_ma = 2;
        doc->curseur_pa = 1;
        pal->set_tool(c.tool, 0);
        CMeasure* m = mesure_maitre(doc, 2, 1);
        ASSERT_NE(m, nullptr);
        composer->scale_note_on(60, 0);
        composer->scale_note_off(60, 0);
        m = mesure_maitre(doc, 2, 1);
        ASSERT_NE(m, nullptr);
        std::vector<CNote*> notes;
        for (short i = 1; i <= m->total(); i++)
            if (CNote* n = m->get_note_item(i)) notes.push_back(n);
        ASSERT_EQ(notes.size(), 1u) << "the key's note in the cursor's measure";
        EXPECT_EQ(notes[0]->pitch, 60);
        EXPECT_EQ(notes[0]->rythm, c.rythm);
        close_assistant();
        // The next case opens the model afresh, with nothing to ask about.
        doc->modif = 0;
        modification = 0;
    }
}

namespace {

std::string library_score(const char* name)
{
    return std::string(std::getenv("BRINDLECOT_DATA")) + "/Biblioth\xE8que d'origine/" + name + ".bcc";
}

// The delays of every track of every style of the assistant, as the band plays them.
std::vector<std::vector<short>> style_delays()
{
    std::vector<std::vector<short>> out;
    for (CStyleFile* s : composer->styles()) {
        std::vector<short> row;
        for (short t = 1; t <= s->total(); t++) row.push_back(s->get_delai(t));
        out.push_back(row);
    }
    return out;
}

}  // namespace

// A score handed over by a second start while the assistant stays open: the band's delays are
// those of the new score's tempo, as the parameters' slider would have them computed again.
TEST_F(AssistantTouchTool, AScoreHandedOverUnderItGivesTheBandTheDelaysOfItsTempo)
{
    const char* const scores[] = {"Amazing Grace", "Jingle Bells", "Au clair de la lune"};
    for (const char* score : scores) {
        SCOPED_TRACE(score);
        const short tempo_before = doc->tempo;
        ASSERT_EQ(open_given_file(library_score(score).c_str()), 1);
        ASSERT_TRUE(compo_active) << "the assistant stays over the score handed over";
        ASSERT_NE(doc->tempo, tempo_before) << "a score of another tempo";
        ASSERT_NE(application->midi, nullptr);
        EXPECT_EQ(application->midi->tempo.load(), doc->tempo);
        const std::vector<std::vector<short>> played = style_delays();
        recompute_style_delays();
        EXPECT_EQ(played, style_delays());
        bool delayed = false;
        for (const std::vector<short>& row : played)
            for (short d : row) delayed = delayed || d != 0;
        EXPECT_TRUE(delayed) << "some style plays a track behind the others";
    }
}

// A score handed over while the volume dictation runs: the dictation, whose touches were on the
// score that closed, ends there as its STOP ends it, and the button offers it again.
TEST_F(AssistantDictation, AScoreHandedOverUnderItEndsTheVolumeDictationThatRuns)
{
    CButton* button = composer->button(CComposer::kVolumeButton);
    ASSERT_NE(button, nullptr);
    control(CComposer::kVolumeButton);
    ASSERT_TRUE(composer->dictating_volume());
    ASSERT_EQ(title(button), "STOP");
    ASSERT_EQ(open_given_file(library_score("Amazing Grace").c_str()), 1);
    ASSERT_TRUE(compo_active);
    EXPECT_FALSE(composer->dictating_volume());
    EXPECT_EQ(title(composer->button(CComposer::kVolumeButton)),
              "Dict\xe9"
              "e de volume...");
}
