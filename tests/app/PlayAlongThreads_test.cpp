// The play-along's player on the real timer while the program's thread changes what the player
// and its controller pass depend on: the current document, the instruments' set-up for play, the
// metronome's level, a play of the score starting over the tracks. Every round leaves pending
// controller values and makes the change again and again until the timer has sent them, so
// that the changes and the passes overlap. Run under the thread sanitizer by the test script, which halts on the first race.
#include "TuneInPlayAlong.h"
#include "support/WaitUntil.h"

#include "app/FloatingPanels.h"
#include "app/Parametres.h"
#include "app/ViewBrindlecot.h"
#include "chords/CComposer.h"
#include "framework/Event.h"
#include "midi/PlayRecordManager.h"
#include "platform/Clock.h"
#include "score/CMeasure.h"
#include "score/Document.h"
#include "score/MidiAutoConfig.h"

#include <memory>
#include <string>

namespace {

class PlayAlongThreads;

struct Change {
    const char* name;  // the test's name
    const char* what;
    void (*run)(PlayAlongThreads& t);
};

class PlayAlongThreads : public TuneInPlayAlong, public ::testing::WithParamInterface<Change> {
protected:
    void SetUp() override
    {
        TuneInPlayAlong::SetUp();
        if (HasFatalFailure()) return;
        // The program's play and record manager, made before the player runs (as at start-up),
        // counting no measure in.
        manager = std::make_unique<CPlayRecordManager>();
        mpr = manager.get();
        mpr->compter = 0;
        v->start_player();
        v->activer_jeu_bcot(1);
    }
    void TearDown() override
    {
        if (v) v->stop_player();
        mpr = nullptr;
        manager.reset();
        TuneInPlayAlong::TearDown();
    }
    // A press in column c of staff 1: the player takes its window and plays the tracks.
    void touch(short type, short c)
    {
        CMeasure* m = mesure_maitre(doc, c, 1);
        ASSERT_NE(m, nullptr);
        Event e;
        e.type = type;
        e.flags = EvfLeft;
        e.x = (short)((m->x + m->front + 4) * v->scalex - v->ox);
        e.y = (short)((m->y + 2) * v->scaley - v->oy);
        bcot_proc(v->up, &e);
    }
    std::unique_ptr<CPlayRecordManager> manager;
};

void bring_document_forward(PlayAlongThreads&)
{
    // What activating another document's window and then this one's again does (written
    // through a volatile pointer, as another module would, not optimised away).
    Document* volatile* current = &doc;
    Document* shown = *current;
    *current = nullptr;
    *current = shown;
}

void set_up_instruments(PlayAlongThreads&)
{
    // The accompaniment's channel not set yet: the set-up gives it one.
    doc->ins[2].canal = 0;
    midi_auto_config();
}

void move_metronome_slider(PlayAlongThreads&)
{
    Event e;
    e.type = EvControl;
    e.item = effects_item::Metronome;
    paneffect_dispatch(paneffect, &e);
}

void dictate_rhythm(PlayAlongThreads&)
{
    composer_hooks.start_rhythm_dictation(false, 2);
    composer_hooks.stop_rhythm_dictation();
}

TEST_P(PlayAlongThreads, TheTimersPassesAndTheProgramsChangeShareNothingUnguarded)
{
    const Change& change = GetParam();
    touch(EvPress, 1);
    ASSERT_TRUE(wait_until([&] { return v->play.macc.load() == 1; })) << "the player takes the touched window";
    for (short round = 0; round < 4; round++) {
        // Far apart from one round to the next, so that each goes out past the dead band.
        const short level = round % 2 ? 20 : 80;
        v->controls.next_volacc = level;
        v->controls.next_volsol = (short)(level + 10);
        // The controller pass's period on the program's (virtual) clock; then the change, made
        // again and followed by the program's periodic turn, until the timer's pass has taken
        // the pending values.
        platform::sleep_ms(kControlPeriodMs + 1);
        ASSERT_TRUE(wait_until([&] {
            change.run(*this);
            v->take_player_requests();
            return v->controls.next_volacc.load() == -1 && v->controls.next_volsol.load() == -1;
        })) << change.what
            << ": the timer's pass takes the pending values";
        EXPECT_EQ(v->controls.cur_volacc.load(), level) << change.what;
    }
    touch(EvRelease, 1);
}

void PrintTo(const Change& c, std::ostream* out)
{
    *out << c.what;
}

const Change kChanges[] = {
    {"DocumentBroughtForward", "the document brought forward again", bring_document_forward},
    {"InstrumentsSetUpForPlay", "the instruments set up for play", set_up_instruments},
    {"MetronomeLevelMoved", "the metronome's level moved", move_metronome_slider},
    {"RhythmDictationOverTheTracks", "a rhythm dictation started and stopped over the tracks", dictate_rhythm},
};
INSTANTIATE_TEST_SUITE_P(Changes, PlayAlongThreads, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

}  // namespace
