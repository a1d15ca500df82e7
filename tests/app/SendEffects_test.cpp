// Live controller output: the pressure window, the values each source gives, the dead band of
// the pending values and the bytes of every message, clamped to what MIDI carries.
#include "app/Parametres.h"
#include "app/SendEffects.h"
#include "score/CMeasure.h"
#include "score/Document.h"
#include "score/Piste.h"
#include "score/ScoreBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Instruments {
    // Instrument 1 a soloist on channel 1, 2 and 3 accompaniment on channels 2 and 10, 4 a
    // second soloist on channel 4.
    Ins ins[5];
    mutable LiveInstrument live[5];  // what the targets give of them
    Instruments()
    {
        std::memset(ins, 0, sizeof ins);
        const short channels[5] = {0, 1, 2, 10, 4};
        for (short i = 1; i <= 4; i++) {
            ins[i].canal = channels[i];
            ins[i].port = 1;
            std::memset(ins[i].effet, 255, sizeof ins[i].effet);
        }
        ins[1].in_roll = 1;
        ins[4].in_roll = 1;
    }
    LiveTargets targets(short psol = 0, short pressure_drives = 1, short height_drives = 2) const
    {
        for (short i = 0; i <= 4; i++) live[i] = live_instrument(ins[i]);
        LiveTargets t;
        t.ins = live;
        t.count = 4;
        t.psol = psol;
        t.pressure_drives = pressure_drives;
        t.height_drives = height_drives;
        return t;
    }
};

LiveMessage cc(unsigned char status, unsigned char controller, unsigned char value)
{
    return LiveMessage{1, 3, {status, controller, value}};
}

TEST(SendEffects, PressureWindowTurnsThousandthsIntoPercent)
{
    struct Case {
        short pres, min, max, percent;
    } cases[] = {
        {400, 50, 100, 0},   {750, 50, 100, 50}, {1000, 50, 100, 100}, {500, 50, 100, 0},    {0, 0, 100, 0},
        {1000, 0, 100, 100}, {600, 60, 60, 0},   {900, 80, 20, 0},     {1200, 50, 100, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(echelle_pression(c.pres, c.min, c.max), c.percent) << c.pres << " " << c.min << ".." << c.max;
    init_param();
    EXPECT_EQ(echelle_pression(750), 50);
}

TEST(SendEffects, EachSourceGivesItsValueWithinItsCeiling)
{
    using drives::AccompanimentLevel, drives::Nothing, drives::Portamento, drives::SoloistVolume, drives::Transposition,
        drives::Vibrato;
    struct Case {
        short (*value)(const LiveSource&);
        short slider, pressure, height, pressure_drives, height_drives;
        bool automatic;
        short expected;
    } cases[] = {
        // Soloist volume: slider alone, pressure from the slider's floor, height scaled, and
        // automatic play ignoring both.
        {soloist_volume_value, 100, 0, 0, Nothing, Nothing, false, 127},
        {soloist_volume_value, 50, 100, 0, SoloistVolume, Nothing, false, 127},
        {soloist_volume_value, 50, 0, 0, SoloistVolume, Nothing, false, 63},
        {soloist_volume_value, 100, 0, 50, Nothing, SoloistVolume, false, 63},
        {soloist_volume_value, 40, 100, 50, SoloistVolume, SoloistVolume, true, 50},
        // Pressure wins over height when both name the same target.
        {soloist_volume_value, 0, 50, 100, SoloistVolume, SoloistVolume, false, 63},
        {accompaniment_level_value, 40, 50, 0, AccompanimentLevel, Nothing, false, 70},
        {accompaniment_level_value, 40, 0, 80, Nothing, AccompanimentLevel, false, 80},
        {accompaniment_level_value, 250, 0, 0, Nothing, Nothing, false, 100},
        {vibrato_value, 100, 0, 0, Nothing, Nothing, false, 127},
        {vibrato_value, 0, 0, 100, Nothing, Vibrato, false, 127},
        {portamento_value, 100, 0, 0, Nothing, Nothing, false, 64},
        {portamento_value, 0, 100, 0, Portamento, Nothing, false, 64},
        {portamento_value, 0, 0, 50, Nothing, Portamento, false, 32},
        // Transposition, in octaves: height steps, pressure never above +2, no floor.
        {transposition_value, 0, 0, 97, Nothing, Transposition, false, 2},
        {transposition_value, 0, 0, 70, Nothing, Transposition, false, 1},
        {transposition_value, 0, 0, 30, Nothing, Transposition, false, 0},
        {transposition_value, 0, 0, 2, Nothing, Transposition, false, -1},
        {transposition_value, 0, 0, 1, Nothing, Transposition, false, -2},
        {transposition_value, 2, 100, 0, Transposition, Nothing, false, 2},
        {transposition_value, -3, 0, 0, Nothing, Nothing, false, -3},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case& c = cases[i];
        LiveSource s;
        s.slider = c.slider;
        s.pressure = c.pressure;
        s.height = c.height;
        s.pressure_drives = c.pressure_drives;
        s.height_drives = c.height_drives;
        s.automatic = c.automatic;
        EXPECT_EQ(c.value(s), c.expected) << "case " << i;
    }
    EXPECT_EQ(reverb_value(100), 127);
    EXPECT_EQ(chorus_value(50), 63);
}

TEST(SendEffects, PendingValuesInsideTheDeadBandAreDroppedNotAccumulated)
{
    std::atomic<short> next{60}, cur{-1};
    short v = 0;
    ASSERT_TRUE(take_pending(next, cur, &v));  // the first value always goes
    EXPECT_EQ(v, 60);
    EXPECT_EQ(next, -1);
    next = 62;
    EXPECT_FALSE(take_pending(next, cur, &v));
    EXPECT_EQ(next, -1);
    EXPECT_EQ(cur, 60);
    next = 63;
    EXPECT_FALSE(take_pending(next, cur, &v));
    next = 64;
    ASSERT_TRUE(take_pending(next, cur, &v));
    EXPECT_EQ(v, 64);
    next = 60;
    ASSERT_TRUE(take_pending(next, cur, &v));
    EXPECT_FALSE(take_pending(next, cur, &v));  // nothing pending
}

TEST(SendEffects, PitchBendWordsAndBytes)
{
    struct Case {
        short percent;
        unsigned char low, high;
    } cases[] = {{0, 0x00, 0x40}, {50, 0x7F, 0x5F}, {-50, 0x01, 0x20}, {300, 0x7F, 0x7F}, {-300, 0x00, 0x00}};
    Instruments in;
    for (const Case& c : cases) {
        std::vector<LiveMessage> out;
        pitchbend_messages(in.targets(), c.percent, &out);
        ASSERT_EQ(out.size(), 2u) << c.percent;  // both soloists
        EXPECT_EQ(out[0], cc(0xE0, c.low, c.high)) << c.percent;
        EXPECT_EQ(out[1], cc(0xE3, c.low, c.high)) << c.percent;
    }
}

TEST(SendEffects, MessagesGoToTheSoloistsOrToTheTouchedStaffAlone)
{
    Instruments in;
    std::vector<LiveMessage> out;
    vibrato_messages(in.targets(), 127, &out);
    EXPECT_EQ(out, (std::vector<LiveMessage>{cc(0xB0, 1, 88), cc(0xB3, 1, 88)}));
    out.clear();
    // Height drives the vibrato and staff 4 is touched: only its instrument.
    vibrato_messages(in.targets(4, drives::Nothing, drives::Vibrato), 100, &out);
    EXPECT_EQ(out, (std::vector<LiveMessage>{cc(0xB3, 1, 70)}));
    out.clear();
    portamento_messages(in.targets(), 0, &out);
    EXPECT_EQ(out, (std::vector<LiveMessage>{cc(0xB0, 65, 0), cc(0xB0, 5, 0), cc(0xB3, 65, 0), cc(0xB3, 5, 0)}));
    out.clear();
    portamento_messages(in.targets(1, drives::Portamento), 40, &out);
    EXPECT_EQ(out, (std::vector<LiveMessage>{cc(0xB0, 65, 127), cc(0xB0, 5, 40)}));
    out.clear();
    // Pressure drives the soloist volume but no staff is touched yet: every soloist.
    soloist_volume_messages(in.targets(0, drives::SoloistVolume), 200, &out);
    EXPECT_EQ(out, (std::vector<LiveMessage>{cc(0xB0, 7, 127), cc(0xB3, 7, 127)}));
    out.clear();
    reverb_messages(in.targets(), 30, &out);
    chorus_messages(in.targets(), 31, &out);
    EXPECT_EQ(out, (std::vector<LiveMessage>{cc(0xB0, 91, 30), cc(0xB3, 91, 30), cc(0xB0, 93, 31), cc(0xB3, 93, 31)}));
}

TEST(SendEffects, AccompanimentLevelScalesEachInstrumentAndKeepsTheMetronomeFloor)
{
    Instruments in;
    in.ins[2].effet[7] = 80;
    in.ins[3].effet[7] = 40;
    struct Case {
        short level, metronome, floor;
        unsigned char second, third;
    } cases[] = {
        {50, 0, 0, 80, 40},  {0, 0, 0, 0, 0},     {100, 0, 0, 127, 127}, {25, 0, 0, 40, 20},
        {75, 0, 0, 103, 83}, {0, 3, 100, 0, 100}, {50, 3, 30, 80, 40},
    };
    for (const Case& c : cases) {
        LiveTargets t = in.targets();
        t.portee_metronome = c.metronome;
        t.metro_velo = c.floor;
        std::vector<LiveMessage> out;
        accompaniment_level_messages(t, c.level, &out);
        EXPECT_EQ(out, (std::vector<LiveMessage>{cc(0xB1, 7, c.second), cc(0xB9, 7, c.third)})) << c.level;
    }
    // A volume never set counts as the device's own 100; a stored value above 127 never goes out.
    in.ins[2].effet[7] = 255;
    in.ins[3].effet[7] = 200;
    std::vector<LiveMessage> out;
    accompaniment_level_messages(in.targets(), 50, &out);
    EXPECT_EQ(out, (std::vector<LiveMessage>{cc(0xB1, 7, 100), cc(0xB9, 7, 127)}));
}

// While the band plays along, an instrument whose band track gave its channel a volume takes
// the accompaniment level on that volume, as the player replays the track's next volume: at 50
// the track's own, not the instrument's setting; the others keep theirs.
TEST(SendEffects, AccompanimentLevelStartsFromTheVolumeTheBandsTrackGave)
{
    Instruments in;
    in.ins[2].effet[7] = 80;
    in.ins[3].effet[7] = 40;
    BandVolumes band;
    band.raw[1] = 104;  // channel 2; channel 10 has had none
    struct Case {
        short level;
        unsigned char second, third;
    } cases[] = {{50, 104, 40}, {16, 33, 12}, {25, 52, 20}, {75, 127, 83}, {100, 127, 127}, {0, 0, 0}};
    for (const Case& c : cases) {
        LiveTargets t = in.targets();
        t.band = &band;
        std::vector<LiveMessage> out;
        accompaniment_level_messages(t, c.level, &out);
        EXPECT_EQ(out, (std::vector<LiveMessage>{cc(0xB1, 7, c.second), cc(0xB9, 7, c.third)})) << c.level;
        EXPECT_EQ(c.second, c.level == 50 ? 104 : band_volume_at_level(104, c.level));
    }
    // On another port the channel is another device's.
    in.ins[2].port = 2;
    LiveTargets t = in.targets();
    t.band = &band;
    std::vector<LiveMessage> out;
    accompaniment_level_messages(t, 50, &out);
    EXPECT_EQ(out, (std::vector<LiveMessage>{LiveMessage{2, 3, {0xB1, 7, 80}}, cc(0xB9, 7, 40)}));
}

MidiEvent replayed_message(unsigned char status, unsigned char data1, unsigned char data2)
{
    return MidiEvent{0, {status, data1, data2, 0xFF}};
}

// The volume a track's replay leaves its channel at: its last volume controller up to the event
// asked, on whatever channel the track was recorded, else the instrument's own; the program's
// internal events and the other controllers leave it.
// A mixer's slider moved while the play-along plays a column of the measures it sets is heard at
// once: a volume at the accompaniment level as the player replays the band's (50 keeps it, 100
// doubles it, none sent yet keeps it), any other controller as set; outside those measures, or
// with no column played, nothing is sent.
TEST(SendEffects, AMixerMovedIsHeardAtOnceInTheMeasuresItSets)
{
    constexpr short kPan = 10;
    struct Case {
        MixerChange change;
        bool heard;
        int value;
    } cases[] = {
        {{3, 1, 8, kMixerVolume, 90, 50}, true, 90}, {{3, 1, 8, kMixerVolume, 90, 100}, true, 127},
        {{3, 1, 8, kMixerVolume, 90, 25}, true, 45}, {{3, 1, 8, kMixerVolume, 90, -1}, true, 90},
        {{3, 3, 3, kPan, 20, 100}, true, 20},        {{2, 3, 8, kMixerVolume, 90, 50}, false, 0},
        {{9, 3, 8, kMixerVolume, 90, 50}, false, 0}, {{0, 1, 8, kMixerVolume, 90, 50}, false, 0},
    };
    for (const Case& c : cases) {
        unsigned char heard = 0;
        EXPECT_EQ(mixer_value_heard(c.change, &heard), c.heard)
            << "column " << c.change.macc << " of " << c.change.first << ".." << c.change.last;
        if (c.heard) {
            EXPECT_EQ(heard, c.value) << "controller " << c.change.controller << " level " << c.change.level;
        }
    }
}

TEST(SendEffects, AReplayedTrackLeavesItsChannelAtItsLastVolume)
{
    const MidiEvent events[] = {
        {},  // entry 0 unused
        replayed_message(0xB3, 7, 92),  // 1
        replayed_message(0x93, 60, 100),  // 2
        replayed_message(0xB3, 10, 40),  // 3: pan
        replayed_message(0xB5, 7, 60),  // 4: another channel's volume in the recording
        MidiEvent{0, {1, 7, 60, 0}},  // 5: a tempo event of the program
        replayed_message(0x83, 60, 0),  // 6
    };
    struct Case {
        int32_t last;
        unsigned char own, expected;
    } cases[] = {
        {0, 255, 255}, {1, 255, 92}, {3, 80, 92}, {4, 255, 60}, {5, 80, 60}, {6, 255, 60},
    };
    for (const Case& c : cases) EXPECT_EQ(volume_in_force(events, c.last, c.own), c.expected) << c.last;
    EXPECT_EQ(volume_in_force(nullptr, 3, 70), 70);
}

// While a column plays, the band's own volumes there are what the accompaniment level scales: a
// band that sets a quiet bass at 60 is lowered from 60, not from the device's 100 (which made the
// bass louder when the level went down); the soloist keeps its own, and with no column in play
// every instrument too.
TEST(SendEffects, TheAccompanimentLevelScalesTheVolumesTheBandPlaysAtTheColumnInPlay)
{
    ScoreBuilder score(3, 4);
    Document* d = score.d;
    d->ins[1].in_roll = 1;
    d->ins[1].canal = 1;
    d->ins[1].effet[7] = 100;
    d->ins[2].in_roll = 0;
    d->ins[2].canal = 3;
    d->ins[2].effet[7] = 100;
    d->ins[3].in_roll = 0;
    d->ins[3].canal = 4;
    d->ins[3].effet[7] = 70;
    // Staff 2: the bass at 60 from column 1, at 90 from column 3; staff 3 sets none.
    for (short staff : {1, 2, 3})
        if (!d->piste[staff]) d->piste[staff] = creer_piste(20);
    const struct {
        int32_t time;
        unsigned char status, data1, data2;
    } band[] = {{0, 0xB2, 7, 60},    {0, 0x92, 40, 90},    {1800, 0x82, 40, 0},
                {3840, 0xB2, 7, 90}, {3840, 0x92, 43, 90}, {5600, 0x82, 43, 0}};
    for (const auto& e : band) {
        char bytes[3] = {(char)e.status, (char)e.data1, (char)e.data2};
        d->piste[2] = inserer_dans_piste(e.time, 3, bytes, d->piste[2]);
    }
    char note[3] = {(char)0x93, 50, 80};
    d->piste[3] = inserer_dans_piste(0, 3, note, d->piste[3]);
    for (short staff : {1, 2, 3}) maj_rel_piste_mesures(staff);

    struct Case {
        short column;
        unsigned char bass, other;
    } cases[] = {
        {0, 100, 70}, {1, 60, 70}, {2, 60, 70}, {3, 90, 70}, {4, 90, 70}, {9, 90, 70},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(band_volume(d, 2, c.column), c.bass) << c.column;
        EXPECT_EQ(band_volume(d, 3, c.column), c.other) << c.column;
        const LiveSnapshot s = live_snapshot(d, 0, c.column);
        ASSERT_EQ(s.ins.size(), 4u);
        EXPECT_EQ(s.ins[1].volume, 100) << c.column;
        EXPECT_EQ(s.ins[2].volume, c.bass) << c.column;
        EXPECT_EQ(s.ins[3].volume, c.other) << c.column;
    }
    // Level 45 at column 2: the bass goes down from 60 to 54, as the band's next pattern plays it.
    const LiveSnapshot s = live_snapshot(d, 0, 2);
    std::vector<LiveMessage> out;
    accompaniment_level_messages(live_targets(s, 0), 45, &out);
    EXPECT_EQ(out, (std::vector<LiveMessage>{cc(0xB2, 7, 54), cc(0xB3, 7, 63)}));
}

TEST(SendEffects, OnePassSendsWhatMovedInOrderAndTheCentredBendFirst)
{
    Instruments in;
    LiveControls c;
    // A new view: only the centred pitch bend goes out.
    auto out = live_controller_messages(c, in.targets(), nullptr);
    EXPECT_EQ(out, (std::vector<LiveMessage>{cc(0xE0, 0, 0x40), cc(0xE3, 0, 0x40)}));
    EXPECT_TRUE(live_controller_messages(c, in.targets(), nullptr).empty());
    c.next_volsol = 60;
    c.next_porta = 10;
    out = live_controller_messages(c, in.targets(), nullptr);
    EXPECT_EQ(out,
              (std::vector<LiveMessage>{cc(0xB0, 7, 60), cc(0xB3, 7, 60), cc(0xB0, 65, 127), cc(0xB0, 5, 10),
                                        cc(0xB3, 65, 127), cc(0xB3, 5, 10)}));
    c.next_volsol = 62;
    EXPECT_TRUE(live_controller_messages(c, in.targets(), nullptr).empty());
    // The assistant's style takes the accompaniment level when it plays.
    static short restyled;
    restyled = -1;
    c.next_volacc = 40;
    out = live_controller_messages(c, in.targets(), [](short percent) {
        restyled = percent;
        return true;
    });
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(restyled, 80);
}

// A play of the score set the outputs up anew: the next pass sends again what had been sent
// (or the newer value waiting in its place), inside the dead band too; what was never sent stays
// unsent, and the pass after sends nothing more.
TEST(SendEffects, AfterThePlayOfTheScoreEveryValueSentGoesOutAgain)
{
    Instruments in;
    LiveControls c;
    c.next_volsol = 99;
    c.next_vibrato = 100;
    c.next_chorus = 59;
    c.next_pitchbend = 20;
    live_controller_messages(c, in.targets(), nullptr);
    c.next_vibrato = 102;  // moved inside the dead band, not yet taken
    send_all_again(c);
    const std::vector<LiveMessage> out = live_controller_messages(c, in.targets(), nullptr);
    const short bend = pitchbend_word(20);
    const auto lsb = (unsigned char)(bend & 0x7F), msb = (unsigned char)(bend >> 7);
    EXPECT_EQ(out,
              (std::vector<LiveMessage>{cc(0xB0, 7, 99), cc(0xB3, 7, 99), cc(0xB0, 1, 71), cc(0xB3, 1, 71),
                                        cc(0xB0, 93, 59), cc(0xB3, 93, 59), cc(0xE0, lsb, msb), cc(0xE3, lsb, msb)}));
    EXPECT_TRUE(live_controller_messages(c, in.targets(), nullptr).empty());
    // Sent again, the values stay the ones the dead band is measured from.
    c.next_chorus = 61;
    EXPECT_TRUE(live_controller_messages(c, in.targets(), nullptr).empty());
}

// The touch height and the pen pressure shape the soloist volume heard, not the one the score
// keeps: a score played low on the staff was saved, exported and reopened quieter each time.
TEST(SendEffects, TheSoloistKeepsTheLevelSetWhateverTheTouchHeight)
{
    using drives::Nothing, drives::SoloistVolume;
    ScoreBuilder score(2, 1);
    Document* d = score.d;
    const short height_before = hpor, pressure_drives_before = param[parameter::PressureDrives],
                height_drives_before = param[parameter::HeightDrives];
    struct Case {
        short slider, height, height_drives;
        bool automatic;
        short heard, kept;
    } cases[] = {
        {78, 50, SoloistVolume, false, 49, 99},   {78, 100, SoloistVolume, false, 99, 99},
        {100, 60, SoloistVolume, false, 76, 127}, {40, 75, SoloistVolume, false, 38, 50},
        {78, 50, SoloistVolume, true, 99, 99},    {78, 50, Nothing, false, 99, 99},
        {0, 100, SoloistVolume, false, 0, 0},
    };
    for (const Case& c : cases) {
        LiveControls controls;
        d->ins[1].effet[7] = 100;
        hpor = c.height;
        param[parameter::PressureDrives] = Nothing;
        param[parameter::HeightDrives] = c.height_drives;
        maj_volume_soliste(&controls, c.slider, c.automatic);
        EXPECT_EQ(controls.next_volsol, c.heard) << c.slider << " at " << c.height;
        EXPECT_EQ((int)d->ins[1].effet[7], c.kept) << c.slider << " at " << c.height;
        EXPECT_EQ(kept_soloist_volume(c.slider), c.kept) << c.slider;
    }
    hpor = height_before;
    param[parameter::PressureDrives] = pressure_drives_before;
    param[parameter::HeightDrives] = height_drives_before;
}

}  // namespace
