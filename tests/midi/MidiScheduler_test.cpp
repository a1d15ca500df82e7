// The tick clock, the scheduler pass and the tempo progressions, on the virtual clock.
#include "MidiFixture.h"
#include "support/WaitUntil.h"

#include <array>
#include <chrono>

using Scheduler = MidiFixture;

TEST_F(Scheduler, Tempo120Gives960TicksPerSecondWhateverThePeriod)
{
    write_prefs();
    for (int period : {1, 5, 7, 20, 100, 1000}) {
        clock.set(0);
        make_midi();
        midi->tempo = 120;
        run_until(1000, period);
        if (clock.now_ms() != 1000) {
            clock.set(1000);
            midi->run();
        }
        EXPECT_EQ(midi->time_unit, 960) << "period " << period;
    }
}

TEST_F(Scheduler, Tempo90StepCarriesRemainder)
{
    write_prefs();
    make_midi();
    midi->tempo = 90;
    clock.set(5);
    midi->run();
    EXPECT_EQ(midi->time_unit, 3);
    EXPECT_EQ(midi->var_tempo.load(), 1500) << "3.6 ticks: 3 and 1500 of 2500";
    clock.set(9);
    midi->run();
    EXPECT_EQ(midi->time_unit, 3) << "4 ms count in the next pass";
    clock.set(10);
    midi->run();
    EXPECT_EQ(midi->time_unit, 7);
}

TEST_F(Scheduler, CMajorScaleComesOutAtItsMilliseconds)
{
    write_prefs();
    make_midi();
    midi->tempo = 120;  // a quarter note of 480 ticks lasts 500 ms
    const int scale[8] = {60, 62, 64, 65, 67, 69, 71, 72};
    for (int i = 0; i < 8; i++) {
        send3(1, i * 480, 0x90, scale[i], 100);
        send3(1, i * 480 + 240, 0x80, scale[i], 0);
    }
    midi->run();  // the pass at 0 ms
    run_until(5000);
    auto log = out[0]->log();
    ASSERT_EQ(log.size(), 16u);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(log[2 * i].ms, i * 500) << "note on " << i;
        EXPECT_EQ(log[2 * i].bytes, (std::vector<unsigned char>{0x90, static_cast<unsigned char>(scale[i]), 100}));
        EXPECT_EQ(log[2 * i + 1].ms, i * 500 + 250) << "note off " << i;
    }
}

// A tempo event between whole beats (a MIDI file's 127.66 quarter notes a minute) runs the
// clock at its own speed: each quarter note lasts 470 ms, not the 469 ms of the whole 128; a
// later whole tempo, or a tempo set by hand, drops the hundredths.
TEST_F(Scheduler, AFineTempoPlaysAtItsOwnSpeed)
{
    write_prefs();
    make_midi();
    midi->tempo = 100;
    char fine[4] = {1, 0, static_cast<char>(128), 17};  // 128 less 34 hundredths
    midi->send(1, 0, 4, fine, 0);
    for (int i = 0; i < 9; i++) {
        send3(1, i * 480, 0x90, 60 + i, 100);
        send3(1, i * 480 + 240, 0x80, 60 + i, 0);
    }
    midi->run();  // the pass at 0 ms
    EXPECT_EQ(midi->tempo, 128);
    EXPECT_EQ(midi->tempo_hundredths(), 12766);
    run_until(5000);
    auto log = out[0]->log();
    ASSERT_EQ(log.size(), 18u);
    for (int i = 0; i < 9; i++) {
        const double quarter_ms = 60000.0 / 127.66;
        EXPECT_NEAR(log[2 * i].ms, i * quarter_ms, 1.0) << "note on " << i;
        EXPECT_NEAR(log[2 * i + 1].ms, (i + 0.5) * quarter_ms, 1.0) << "note off " << i;
    }
    EXPECT_EQ(log[16].ms, 3760) << "eight quarter notes at 127.66, where 128 gives 3750 ms";

    char whole[4] = {1, 0, static_cast<char>(128), 0};
    midi->send(1, midi->time_unit, 4, whole, 0);
    midi->run();
    EXPECT_EQ(midi->tempo_hundredths(), 12800) << "a whole tempo event drops the hundredths";
    midi->send(1, midi->time_unit, 4, fine, 0);
    midi->run();
    midi->tempo = 90;
    EXPECT_EQ(midi->tempo_hundredths(), 9000) << "a tempo set by hand drops them too";
}

// The clock's tempo in hundredths, from the whole tempo and the hundredths a tempo event gave.
TEST(ClockTempo, CountsTheHundredthsOnlyWithTheirWholeTempo)
{
    const struct {
        short tempo;
        int32_t fine;
        int32_t hundredths;
    } cases[] = {
        {120, 0, 12000},  // no hundredths
        {128, 128 * 256 + 17, 12766},  // 127.66
        {100, 100 * 256 + 100, 10049},  // the most above
        {100, 100 * 256 + 1, 9950},  // the most below
        {129, 128 * 256 + 17, 12900},  // the tempo has changed since
        {128, 128 * 256 + 0, 12800},  // no fine byte
        {128, 128 * 256 + 101, 12800},  // a fine byte out of its range
        {1, 1 * 256 + 1, 50},  // half a beat a minute
    };
    for (const auto& c : cases) EXPECT_EQ(clock_hundredths(c.tempo, c.fine), c.hundredths) << c.tempo << " " << c.fine;
}

TEST_F(Scheduler, InternalMessagesTempoAndMarkers)
{
    write_prefs();
    make_midi();
    midi->midi_special_treatment = record_special;
    char tempo[4] = {1, 0, static_cast<char>(200), 0};
    char marker1[4] = {2, 0, 1, 1};
    char marker3[4] = {3, 0, 1, 1};
    midi->send(1, 0, 4, tempo, 0);
    midi->send(1, 0, 4, marker1, 0);
    midi->send(3, 0, 4, marker3, 0);
    midi->run();
    EXPECT_EQ(midi->tempo, 200);
    char stop[4] = {1, 0, 0, 0};
    char wrapped[4] = {1, static_cast<char>(0x80), 0, 0};
    midi->send(1, 0, 4, stop, 0);
    midi->send(1, 0, 4, wrapped, 0);
    midi->run();
    EXPECT_EQ(midi->tempo, 200) << "a tempo of 0 or past 16 bits is ignored";
    EXPECT_EQ(special_kinds, (std::vector<int>{2})) << "a marker on port 3 is dropped";
    EXPECT_EQ(midi->midi_node[3].tot_msg, 0);
    EXPECT_EQ(out[0]->count() + out[1]->count(), 0u) << "internal messages never reach a port";
}

TEST_F(Scheduler, FiftyMessagesPerPortPerPassAndRefusalKeepsOrder)
{
    write_prefs();
    make_midi();
    for (int i = 0; i < 51; i++) send3(1, 0, 0x90, i, 1);
    midi->run();
    EXPECT_EQ(out[0]->count(), 50u);
    out[0]->refuse_next(1);
    send3(1, 0, 0x90, 99, 1);
    midi->run();
    EXPECT_EQ(out[0]->count(), 50u) << "the refused message ends the port's turn";
    midi->run();
    auto log = out[0]->log();
    ASSERT_EQ(log.size(), 52u);
    EXPECT_EQ(log[50].bytes[1], 50);
    EXPECT_EQ(log[51].bytes[1], 99);
}

using Tempo = MidiFixture;

TEST_F(Tempo, RampFrom60To120RisesEvenlyAndLandsExactly)
{
    write_prefs();
    make_midi();
    midi->tempo = 60;
    midi->time_unit = 60;
    midi->last_time_unit = 60;
    midi->ajouter_progression_tempo(60, 60 + 1920, 60, 120);
    EXPECT_EQ(midi->tempo_step, 32);
    EXPECT_EQ(midi->tempo_type, 1);
    std::vector<short> tempos;
    int32_t last_step = midi->last_time_unit;
    for (int t = 5; midi->tempo_type && t < 60000; t += 5) {
        clock.set(t);
        midi->run();
        for (; last_step < midi->last_time_unit; last_step += 60) tempos.push_back(midi->tempo);
    }
    ASSERT_GE(tempos.size(), 32u);
    EXPECT_EQ(tempos[15], 90) << "30 more after 16 steps";
    EXPECT_EQ(tempos[31], 120);
    EXPECT_EQ(midi->tempo, 120);
    EXPECT_EQ(midi->tempo_type, 0);
}

TEST_F(Tempo, CurveValuesTable)
{
    write_prefs();
    make_midi();
    midi->tempo = 60;
    midi->ajouter_progression_tempo(1, 960, 60, 120);  // the single breakpoint (960, 120)
    ASSERT_EQ(midi->tab_tot, 1);
    struct Case {
        int32_t tick;
        short tempo;
    } cases[] = {{0, 60}, {480, 90}, {240, 75}, {960, 120}, {2000, 120}};
    for (auto& c : cases) EXPECT_EQ(midi->get_valeur_tempo(c.tick), c.tempo) << "tick " << c.tick;
    midi->time_unit = 100;
    EXPECT_EQ(midi->get_valeur_tempo(50), 60) << "a time already passed gives the current tempo";
}

TEST_F(Tempo, ChangeInsideRampReturnsToOldCourse)
{
    write_prefs();
    make_midi();
    midi->tempo = 100;
    midi->ajouter_progression_tempo(1000, 5000, 100, 140);  // 100 at 1000, 140 at 5000
    ASSERT_EQ(midi->tab_tot, 3);
    EXPECT_EQ(midi->get_valeur_tempo(3000), 120);
    midi->ajouter_progression_tempo(2000, 3000, 60, 70);
    EXPECT_EQ(midi->get_valeur_tempo(1500), 105) << "the old curve up to the new start";
    EXPECT_EQ(midi->get_valeur_tempo(2000), 60) << "jumps to the new start tempo";
    EXPECT_EQ(midi->get_valeur_tempo(2500), 65);
    EXPECT_EQ(midi->get_valeur_tempo(3000), 120) << "jumps back to the old course at its end";
    EXPECT_EQ(midi->get_valeur_tempo(4000), 130);
    EXPECT_EQ(midi->get_valeur_tempo(6000), 140);
}

TEST_F(Tempo, RefusalsAndClearing)
{
    write_prefs();
    make_midi();
    midi->tempo = 100;
    midi->ajouter_progression_tempo(1000, 900, 100, 120);
    EXPECT_EQ(midi->tab_tot, 0) << "an end before the start is refused";
    midi->ajouter_progression_tempo(1000, 2000, 100, 120);
    short before = midi->tab_tot;
    for (int i = 0; i < 10; i++) midi->ajouter_progression_tempo(3000 + 1000 * i, 3500 + 1000 * i, 80, 90);
    EXPECT_LE(midi->tab_tot, 10);
    EXPECT_GT(midi->tab_tot, before);
    EXPECT_EQ(midi->tempo_type, 1) << "a refused change never stops a running progression";
    midi->reset_progression_tempo(2500);
    EXPECT_LE(midi->tab_unit[1], 2500);
    EXPECT_GT(midi->tab_unit[2], 2500);
    midi->reset_progression_tempo(0);
    EXPECT_EQ(midi->tab_tot, 0);
    EXPECT_EQ(midi->tempo_type, 0) << "an emptied list ends the running progression";
    short t = midi->tempo;
    run_until(2000);
    EXPECT_EQ(midi->tempo, t);
}

// A play of 10 s at 100 (8,000 ticks), then the play-along puts the clock back (to 0 once a play
// has ended, to a window's start while it plays along) or leaves it; a change to 132 a bar
// later, as a tempo mark of the next play asks, comes at its tick.
TEST_F(Tempo, AChangeComesAtItsTickWhereverTheClockWasPut)
{
    constexpr int32_t kPlayedTicks = 8000, kBar = 1920, kStep = 60;
    for (int32_t put_at : {-1, 0, 3840}) {
        write_prefs();
        clock.set(0);
        make_midi();
        midi->tempo = 100;
        run_until(10000);
        ASSERT_EQ(midi->time_unit, kPlayedTicks);
        if (put_at >= 0) midi->time_unit = put_at;
        const int32_t from = midi->time_unit, change = from + kBar;
        midi->ajouter_progression_tempo(change, change, 132, 132);
        for (int32_t t = clock.now_ms() + 5; midi->time_unit < change + 2 * kStep; t += 5) {
            clock.set(t);
            midi->run();
            // The progression moves in steps of 60 ticks.
            if (midi->time_unit < change - kStep) {
                EXPECT_EQ(midi->tempo, 100) << "put at " << put_at;
            }
        }
        EXPECT_EQ(midi->tempo, 132) << "put at " << put_at;
        EXPECT_EQ(midi->tempo_type, 0) << "put at " << put_at;
    }
}

// A lasting tempo takes over from its tick whatever the curve was to do after it: the tempo a
// held change was to give back, or the rest of a ramp, which still runs up to that tick; the
// clock then stays at the new tempo.
TEST_F(Tempo, ALastingTempoTakesOverWhatTheCurveDidAfterIt)
{
    struct Case {
        const char* name;
        short tempo_before;
        std::vector<std::array<int32_t, 4>> before;  // start, end, tempo at start, at end
        int32_t from;
        short tempo;
        int32_t probe;  // a tick before `from`, and the tempo the clock has there
        short at_probe;
    };
    const Case cases[] = {
        {"a held change", 100, {{960, 2020, 60, 60}, {2020, 2020, 100, 100}}, 1920, 132, 1500, 60},
        {"a ramp", 60, {{60, 3900, 60, 120}}, 1980, 150, 1500, 82},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_prefs();
        clock.set(0);
        make_midi();
        midi->tempo = c.tempo_before;
        for (const auto& b : c.before) midi->ajouter_progression_tempo(b[0], b[1], (short)b[2], (short)b[3]);
        midi->set_tempo_from(c.from, c.tempo);
        short at_probe = -1;
        for (int32_t t = 5; (midi->tempo_type || midi->time_unit <= c.from) && t < 60000; t += 5) {
            clock.set(t);
            midi->run();
            if (at_probe < 0 && midi->last_time_unit >= c.probe) at_probe = midi->tempo;
        }
        EXPECT_NEAR(at_probe, c.at_probe, 2);
        EXPECT_EQ(midi->tempo, c.tempo);
        EXPECT_EQ(midi->tempo_type, 0);
        EXPECT_EQ(midi->get_valeur_tempo(midi->time_unit + 4000), c.tempo);
    }
}

TEST_F(Scheduler, ClockGoingBackStartsCountingAgain)
{
    write_prefs();
    clock.set(10000);
    make_midi();
    midi->tempo = 120;
    clock.set(10500);
    midi->run();
    EXPECT_EQ(midi->time_unit, 480);
    clock.set(200);
    midi->run();
    EXPECT_EQ(midi->time_unit, 480) << "no time runs backwards";
    clock.set(700);
    midi->run();
    EXPECT_EQ(midi->time_unit, 960);
}

TEST_F(Scheduler, MillisecondCounterWraps)
{
    write_prefs();
    clock.set(INT32_MAX - 2);
    make_midi();
    midi->tempo = 120;
    clock.set(INT32_MIN + 497);  // 500 ms later
    midi->run();
    EXPECT_EQ(midi->time_unit, 480);
}

TEST_F(Tempo, RampShorterThanOneStepLandsOnItsTempo)
{
    write_prefs();
    make_midi();
    midi->tempo = 100;
    midi->time_unit = 1000;
    midi->last_time_unit = 1000;
    midi->ajouter_progression_tempo(1000, 1030, 100, 130);  // no whole 60-tick step to spread over
    EXPECT_EQ(midi->tempo_step, 0);
    EXPECT_EQ(midi->tempo_limite, 1);
    EXPECT_EQ(midi->get_valeur_tempo(1015), 115);
    EXPECT_EQ(midi->get_valeur_tempo(1030), 130);
    for (int t = 5; midi->tempo_type && t < 5000; t += 5) {
        clock.set(t);
        midi->run();
    }
    EXPECT_EQ(midi->tempo_type, 0);
    EXPECT_EQ(midi->tempo, 130);
}

// On the program's timer and the system's clock: with nothing queued the timer rests (no pass
// until someone needs one), and notes queued while it rests, from the clock's current tick on,
// each go out at their moment: the first is neither lost nor late, as the first notes of a play
// or of the settings' test scale are.
TEST_F(Scheduler, TheTimerRestsWithNothingQueuedAndQueuedNotesStillComeOnTime)
{
    write_prefs();
    make_midi();
    platform::set_midi_clock(nullptr);  // the system's clock, as in the program
    midi->restart_steps();  // the steps count from this clock
    application->timer.set_timer_resolution(5);
    application->timer.add_timer_task(run_midi, midi_idle);
    ASSERT_TRUE(wait_until([] { return application->timer.resting(); }, std::chrono::milliseconds(1)))
        << "the timer rests with nothing queued";
    midi->tempo = 125;  // one tick a millisecond
    // Each note is sent from a resting timer, due `lead` ticks from the clock's tick now.
    struct Case {
        const char* what;
        int32_t lead;
    } cases[] = {{"due at once", 0}, {"due in 30 ms", 30}, {"due in 120 ms", 120}, {"due in 400 ms", 400}};
    constexpr int32_t kLateMs = 40;  // well within the rest of a slow timer (250 ms)
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(wait_until([] { return application->timer.resting(); }, std::chrono::milliseconds(1)));
        out[0]->clear();
        const int32_t sent_ms = platform::midi_clock()->now_ms();
        send3(1, midi->current_tick() + c.lead, 0x90, 60, 100);
        ASSERT_TRUE(wait_until([&] { return out[0]->count() == 1; }, std::chrono::milliseconds(1))) << "lost";
        const int32_t at = out[0]->log()[0].ms;
        EXPECT_GE(at - sent_ms, c.lead - 1) << "early";
        EXPECT_LE(at - sent_ms, c.lead + kLateMs) << "late";
    }
    application->timer.remove_timer_task(run_midi);
}
