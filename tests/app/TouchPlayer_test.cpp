// The play-along player on a virtual clock: the windows it plays as the clock passes their ends
// (loops, play once, queued windows, page turns) and the tempo each starts at, and what `jeu`
// sends for the tracks (a MIDI log): the soloist following the finger back and forth, the
// transposition, the button mode, the metronome keys and the accompaniment's volume.
#include "app/TouchPlayer.h"

#include "score/Piste.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include "support/OwnedTrack.h"

namespace touch_player {

namespace {

struct Sent {
    short port;
    unsigned char b0, b1, b2;
    bool operator==(const Sent& o) const { return port == o.port && b0 == o.b0 && b1 == o.b1 && b2 == o.b2; }
};
std::ostream& operator<<(std::ostream& os, const Sent& s)
{
    return os << "{" << s.port << ", " << std::hex << (int)s.b0 << std::dec << ", " << (int)s.b1 << ", " << (int)s.b2
              << "}";
}

class FakeIo : public PlayerIo {
public:
    int32_t clock() override { return tick; }
    void set_clock(int32_t t) override
    {
        tick = t;
        clock_sets++;
    }
    int32_t now_ms() override { return ms; }
    void midi_out(short port, const unsigned char* b, short tot) override
    {
        out.push_back({port, b[0], b[1], tot > 2 ? b[2] : (unsigned char)0});
    }
    void send(int32_t when, const unsigned char* b, short tot) override
    {
        queued.push_back({when, {b[0], b[1], b[2], tot > 3 ? b[3] : (unsigned char)0}});
    }
    void highlight(bool on, short id, short) override { highlights.push_back(on ? id : -id); }
    void controls() override { control_passes++; }
    bool playback_running() override { return playing; }
    void assistant_play() override { assistant_plays++; }

    int32_t tick = 0, ms = 0;
    int clock_sets = 0;
    bool playing = false;
    std::vector<Sent> out;
    std::vector<MidiEvent> queued;
    std::vector<short> highlights;
    int control_passes = 0, assistant_plays = 0;
};

// A track of events; `first_event` of each column is filled from the times.
TrackPtr track(const std::vector<MidiEvent>& events)
{
    TrackPtr t(creer_piste(200));
    for (size_t k = 0; k < events.size(); k++) t->event[k + 1] = events[k];
    t->tot = (short)events.size();
    return t;
}
MidiEvent on(int32_t time, unsigned char pitch, unsigned char velocity = 90, unsigned char channel = 1)
{
    return {time, {(unsigned char)(0x90 + channel - 1), pitch, velocity, 0xFF}};
}
MidiEvent off(int32_t time, unsigned char pitch, unsigned char channel = 1)
{
    return {time, {(unsigned char)(0x80 + channel - 1), pitch, 0, 0xFF}};
}
MidiEvent control(int32_t time, unsigned char number, unsigned char value, unsigned char channel)
{
    return {time, {(unsigned char)(0xB0 + channel - 1), number, value, 0xFF}};
}

class Player : public ::testing::Test {
protected:
    // Columns of these lengths, in order; every column plays in mode `mode` unless set after.
    void columns(const std::vector<int32_t>& lengths, short mode = kModeDefault)
    {
        score.columns.assign(lengths.size() + 1, PlayerColumn{});
        int32_t start = 0;
        for (size_t c = 1; c <= lengths.size(); c++) {
            score.columns[c].start_time = start;
            score.columns[c].length = lengths[c - 1];
            score.columns[c].bcot_mode = mode;
            start += lengths[c - 1];
        }
    }
    // Adds a track and links its events to the columns.
    short add(TrackPtr t, short channel, bool soloist)
    {
        if (score.tracks.empty()) score.tracks.resize(1);
        PlayerTrack pt;
        pt.piste = t.get();
        pt.channel = channel;
        pt.soloist = soloist;
        score.tracks.push_back(pt);
        const short i = (short)(score.tracks.size() - 1);
        for (size_t c = 1; c < score.columns.size(); c++) {
            PlayerColumn& col = score.columns[c];
            col.first_event.resize(score.tracks.size(), 0);
            for (short k = 1; k <= t->tot; k++)
                if (t->event[k].time >= col.start_time && t->event[k].time < col.start_time + col.length) {
                    col.first_event[(size_t)i] = k;
                    break;
                }
        }
        tracks.push_back(std::move(t));
        return i;
    }
    // What a touch on column c queues (its whole window).
    void queue(short c)
    {
        shared.next_macc = c;
        shared.next_start_acc = score.columns[(size_t)c].start_time;
        shared.next_stop_acc = score.columns[(size_t)c].start_time + score.columns[(size_t)c].length;
    }
    // A finger on the score (the touch down) at column c, `offset` ticks into it.
    void touch(short c, int32_t offset, short staff = 1)
    {
        shared.touch = 1;
        shared.psol = staff;
        shared.msol = c;
        shared.trsol = offset;
        shared.tsol = score.columns[(size_t)c].start_time + std::max(0, offset);
    }
    // Runs periods of `step` ticks until `ticks` have passed; the column of each window taken,
    // in order.
    std::vector<short> run(int32_t ticks, int32_t step = 60)
    {
        std::vector<short> windows;
        for (int32_t passed = 0; passed < ticks; passed += step) {
            const int sets = io.clock_sets;
            player.work();
            if (io.clock_sets != sets) {
                if (shared.macc) windows.push_back(shared.macc);
                EXPECT_EQ(io.tick, shared.start_acc.load()) << "the clock starts at the window's start";
            }
            io.tick += step;
            io.ms += 5;
        }
        return windows;
    }
    void SetUp() override
    {
        shared.jeu_bcot_actif = 1;
        shared.accomp_actif = 1;
        player.set_score(&score);
    }

    TouchShared shared;
    FakeIo io;
    PlayerScore score;
    std::vector<TrackPtr> tracks;
    TouchPlayer player{shared, io};
};

TEST_F(Player, ALoopOfFourColumnsGoesForwardThenBackToItsStart)
{
    // Mixed lengths: each step goes to the column's own start and length.
    std::vector<int32_t> lengths(14, 1920);
    lengths[10] = 960;  // column 11, 2/4
    lengths[11] = 40000;  // column 12, a window above 32,767 ticks
    columns(lengths);
    shared.bouclage = 4;
    touch(10, 0);
    queue(10);
    const int32_t total = 1920 + 960 + 40000 + 1920 + 600;
    EXPECT_EQ(run(total), (std::vector<short>{10, 11, 12, 13, 10}));
    EXPECT_EQ(shared.start_acc, score.columns[10].start_time);
}

TEST_F(Player, ALoopThatRunsOutOfColumnsRepeatsItsColumn)
{
    columns(std::vector<int32_t>(10, 1920));
    shared.bouclage = 4;
    touch(10, 0);
    queue(10);
    EXPECT_EQ(run(3 * 1920 + 100), (std::vector<short>{10, 10, 10, 10}));
}

TEST_F(Player, WithoutALoopTheTouchedMeasureRepeatsUntilAnotherIsQueued)
{
    columns({1920, 1920, 1920});
    touch(1, 0);
    queue(1);
    EXPECT_EQ(run(2 * 1920 + 100), (std::vector<short>{1, 1, 1}));
    // Queued in the middle of the window: taken only at its end.
    io.tick = 900;
    shared.macc = 1;
    shared.start_acc = 0;
    shared.stop_acc = 1920;
    queue(2);
    player.work();
    EXPECT_EQ(shared.macc, 1);
    EXPECT_EQ(io.tick, 900);
    io.tick = 1919;
    player.work();
    EXPECT_EQ(shared.macc, 1);
    io.tick = 1925;  // the overshoot is dropped
    player.work();
    EXPECT_EQ(shared.macc, 2);
    EXPECT_EQ(io.tick, 1920);
    EXPECT_EQ(shared.start_acc, 1920);
    EXPECT_EQ(shared.stop_acc, 3840);
    EXPECT_EQ(shared.next_start_acc, 0);
    EXPECT_EQ(shared.next_stop_acc, 0);
    EXPECT_EQ(shared.next_macc, 2) << "the last queued column is kept";
}

TEST_F(Player, AColumnOfModePlayOncePlaysOnceAndResets)
{
    columns({1920, 1920, 1920});
    score.columns[2].bcot_mode = kModePlayOnce;
    touch(2, 0);
    queue(2);
    shared.syscur = 1;
    EXPECT_EQ(run(1920 + 600), (std::vector<short>{2}));
    EXPECT_EQ(shared.macc, 0);
    EXPECT_EQ(shared.msol, 0);
    EXPECT_EQ(shared.stop_acc, 0);
    EXPECT_EQ(shared.next_macc, 0);
    EXPECT_TRUE(shared.indic_erase);
    EXPECT_EQ(shared.touch, 0);
}

TEST_F(Player, AQueuedJumpToTheNextPageTurnsThePageWhenItStarts)
{
    columns({1920, 1920});
    touch(1, 1800);
    shared.touch = 1;
    shared.macc = 1;
    shared.stop_acc = 1920;
    shared.syscur = 3;
    queue(2);
    shared.nextsyscur = 4;
    shared.next_saut_page = 1;
    io.tick = 1000;
    player.work();
    EXPECT_FALSE(shared.page_turn) << "not before the window's end";
    EXPECT_EQ(shared.syscur, 3);
    io.tick = 1920;
    player.work();
    EXPECT_TRUE(shared.page_turn);
    EXPECT_EQ(shared.syscur, 4);
    EXPECT_EQ(shared.nextsyscur, 0);
    EXPECT_EQ(shared.next_saut_page, 0);
    EXPECT_EQ(shared.touch, 0);
    EXPECT_EQ(shared.macc, 2);
}

TEST_F(Player, TheControllersGoOutEveryHundredMillisecondsAndNothingRunsWhenOff)
{
    columns({1920});
    for (int i = 0; i < 43; i++) {
        io.ms = i * 5 + 1;
        player.work();
    }
    EXPECT_EQ(io.control_passes, 3);  // at 1, 106 and 211 ms
    shared.jeu_bcot_actif = 0;
    io.ms = 1000;
    player.work();
    EXPECT_EQ(io.control_passes, 3);
}

// Also while the composition assistant plays its own previews (a palette tool other than touch
// play chosen beside it): its turns do not hide the end of the score's playback.
TEST_F(Player, AutomaticPlayEndsWithItsPlaybackButNotWhileItStarts)
{
    columns({1920});
    for (const bool assistant_preview : {false, true}) {
        SCOPED_TRACE(assistant_preview ? "the assistant previews" : "no assistant");
        shared.assistant_preview = assistant_preview;
        shared.automatic_ended = false;
        shared.jeu_auto = 1;
        shared.automatic_starting = true;  // the score playback is not started yet
        player.work();
        EXPECT_EQ(shared.jeu_auto, 1);
        shared.automatic_starting = false;
        io.playing = true;
        player.work();
        EXPECT_EQ(shared.jeu_auto, 1) << "the playback runs";
        EXPECT_FALSE(shared.automatic_ended.load());
        io.playing = false;
        player.work();
        EXPECT_EQ(shared.jeu_auto, 0) << "the playback came to its end";
        EXPECT_TRUE(shared.automatic_ended.load());
    }
}

// The view keeps its frame timer while the player plays and after it has come to rest until
// the program's thread has taken what the player last asked of it: the end of automatic play,
// the indicator's erasing and a redraw after a column played once.
struct RestCase {
    const char* what;
    void (*prepare)(TouchShared& s, FakeIo& io, PlayerScore& score);
    bool at_rest;  // after the play
    bool asks;  // something asked of the program's thread
};
std::ostream& operator<<(std::ostream& os, const RestCase& c)
{
    return os << c.what;
}

class PlayerRest : public Player, public ::testing::WithParamInterface<RestCase> {};

TEST_P(PlayerRest, ThePlayerMovesUntilItsLastRequestsAreTaken)
{
    const RestCase& c = GetParam();
    columns({1920, 1920, 1920});
    c.prepare(shared, io, score);
    if (shared.next_macc) queue(shared.next_macc);
    const uint32_t seen = shared.indic_seq;
    run(1920 + 600);
    EXPECT_EQ(player.at_rest(), c.at_rest);
    EXPECT_EQ(requests_waiting(shared, seen), c.asks);
    EXPECT_TRUE(player_moving(player, shared, seen) == (!c.at_rest || c.asks));
    // The program's thread takes what was asked.
    shared.automatic_ended = false;
    shared.indic_erase = false;
    shared.redraw = false;
    shared.page_turn = false;
    shared.syscur_column = 0;
    EXPECT_EQ(player_moving(player, shared, shared.indic_seq), !c.at_rest) << "the requests taken";
}

const RestCase kRestCases[] = {
    {"nothing touched, nothing queued", [](TouchShared&, FakeIo&, PlayerScore&) {}, true, false},
    {"automatic play whose playback ended",
     [](TouchShared& s, FakeIo& io, PlayerScore&) {
         s.jeu_auto = 1;
         io.playing = false;
     },
     true, true},
    {"a column played once",
     [](TouchShared& s, FakeIo&, PlayerScore& score) {
         score.columns[2].bcot_mode = kModePlayOnce;
         s.msol = 2;
         s.next_macc = 2;
         s.syscur = 1;
     },
     true, true},
    {"a touched window that repeats",
     [](TouchShared& s, FakeIo&, PlayerScore&) {
         s.msol = 1;
         s.touch = 1;
         s.next_macc = 1;
     },
     false, true},  // the queued window's start asks for a redraw
};
INSTANTIATE_TEST_SUITE_P(Cases, PlayerRest, ::testing::ValuesIn(kRestCases));

// ---- The tempo of a window ----

// Three columns at the score's 110 to the quarter (the effects panel's tempo); with changes, a track slows to 100 at the
// start of column 2. `playing` is the window whose end the clock has reached (0: none plays),
// `queued` the column touched meanwhile (0: none, the window repeats).
struct WindowTempoCase {
    const char* what;
    short playing, queued;
    bool changes;
    int tempo;  // the tempo the clock is given, 0 none
};
std::ostream& operator<<(std::ostream& os, const WindowTempoCase& c)
{
    return os << c.what;
}
class WindowTempo : public Player, public ::testing::WithParamInterface<WindowTempoCase> {};

TEST_P(WindowTempo, AWindowThatDoesNotFollowOnStartsAtTheTempoInForceThere)
{
    const WindowTempoCase& c = GetParam();
    columns({1920, 1920, 1920});
    shared.score_tempo = 110;
    if (c.changes) score.tempos = {TrackTempo{1920, 2, {1, 0, 100, 0}}};
    if (c.playing) {
        shared.macc = c.playing;
        shared.start_acc = score.columns[(size_t)c.playing].start_time;
        shared.stop_acc = shared.start_acc + score.columns[(size_t)c.playing].length;
        io.tick = shared.stop_acc;
    }
    if (c.queued) queue(c.queued);
    player.work();
    std::vector<int> given;
    for (const MidiEvent& e : io.queued)
        if (e.buf[0] == 1 && e.buf[3] != 0xFF) given.push_back(e.buf[1] * 256 + e.buf[2]);
    EXPECT_EQ(given, c.tempo ? std::vector<int>{c.tempo} : std::vector<int>{});
    EXPECT_EQ(shared.macc, c.queued ? c.queued : c.playing) << "the window taken";
}
const WindowTempoCase kWindowTempoCases[] = {
    {"back before the change: the score's tempo", 3, 1, true, 110},
    {"back onto the column that changes it", 3, 2, true, 100},
    {"the column after the change repeated", 3, 0, true, 100},
    {"a first window, nothing playing", 0, 1, true, 110},
    {"a first window after the change", 0, 3, true, 100},
    {"the next column follows on: its track passes the change", 1, 2, true, 0},
    {"a score that changes no tempo keeps the clock's", 3, 1, false, 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, WindowTempo, ::testing::ValuesIn(kWindowTempoCases));

// ---- jeu against a MIDI log ----

class Jeu : public Player {
protected:
    void SetUp() override
    {
        Player::SetUp();
        columns({1920, 1920});
        // The melody of column 1: 60 on 0-480, 62 on 480-960, 64 on 960-1920.
        soloist = add(track({on(0, 60), off(480, 60), on(480, 62), off(960, 62), on(960, 64), off(1920, 64)}), 1, true);
    }
    std::vector<Sent> play_at(short c, int32_t offset)
    {
        io.out.clear();
        touch(c, offset);
        player.jeu();
        return io.out;
    }
    short soloist = 0;
};

TEST_F(Jeu, TheSoloistFollowsTheFingerForwardAndBack)
{
    EXPECT_EQ(play_at(1, 1000), (std::vector<Sent>{{1, 0x90, 64, 90}})) << "chased from the start";
    EXPECT_EQ(play_at(1, 1100), (std::vector<Sent>{})) << "nothing new";
    // Back: the note held there sounds again, the later one stops.
    EXPECT_EQ(play_at(1, 500), (std::vector<Sent>{{1, 0x90, 62, 90}, {1, 0x80, 64, 0}}));
    EXPECT_EQ(play_at(1, 10), (std::vector<Sent>{{1, 0x90, 60, 90}, {1, 0x80, 62, 0}}));
    EXPECT_EQ(play_at(1, 1500), (std::vector<Sent>{{1, 0x80, 60, 0}, {1, 0x90, 64, 90}}));
    // A touch that leaves the score silences it.
    EXPECT_EQ(play_at(2, 10), (std::vector<Sent>{{1, 0x80, 64, 0}}));
}

TEST_F(Jeu, ATranspositionMovesTheSoundingNotesByOctaves)
{
    play_at(1, 1000);
    io.out.clear();
    shared.transpo = 1;
    player.jeu();
    EXPECT_EQ(io.out, (std::vector<Sent>{{1, 0x80, 64, 0}, {1, 0x90, 76, 90}}));
    // Further on, the notes come transposed.
    EXPECT_EQ(play_at(1, 100), (std::vector<Sent>{{1, 0x90, 72, 90}, {1, 0x80, 76, 0}}));
}

TEST_F(Jeu, PitchesThatTheTranspositionMovesOutOfRangeAreSkipped)
{
    Piste* t = tracks[0].get();
    t->event[1].buf[1] = 120;
    t->event[2].buf[1] = 120;
    shared.transpo = 1;  // 120 + 12 is no MIDI pitch
    EXPECT_EQ(play_at(1, 100), (std::vector<Sent>{}));
    EXPECT_EQ(play_at(1, 1000), (std::vector<Sent>{{1, 0x90, 76, 90}}));
    // A held note that a new transposition would push out stays where it is.
    t->event[5].buf[1] = 118;
    t->event[6].buf[1] = 118;
    shared.transpo = 0;
    player.jeu();
    io.out.clear();
    player.reset_tracks();
    play_at(1, 1000);  // 118 sounds
    io.out.clear();
    shared.transpo = 1;
    player.jeu();
    EXPECT_EQ(io.out, (std::vector<Sent>{})) << "118 cannot move to 130";
}

TEST_F(Jeu, TheButtonModeReleasesAndPressesTheSoloist)
{
    play_at(1, 1000);
    io.out.clear();
    shared.relever = 1;
    player.jeu();
    EXPECT_EQ(io.out, (std::vector<Sent>{{1, 0x80, 64, 0}}));
    EXPECT_EQ(shared.soliste_actif, 0);
    io.out.clear();
    shared.cur_volsol = 40;
    shared.appuyer = 1;
    player.jeu();
    EXPECT_EQ(io.out, (std::vector<Sent>{{1, 0x90, 64, 40}}));
    EXPECT_EQ(shared.soliste_actif, 1);
}

TEST_F(Jeu, TheLastVolumeReplacesTheSoloistsVelocityButOne)
{
    shared.param19 = 1;
    shared.cur_volsol = 33;
    tracks[0]->event[1].buf[2] = 1;
    EXPECT_EQ(play_at(1, 100), (std::vector<Sent>{{1, 0x90, 60, 1}}));
    EXPECT_EQ(play_at(1, 1000), (std::vector<Sent>{{1, 0x80, 60, 0}, {1, 0x90, 64, 33}}));
}

TEST_F(Jeu, TheMetronomeStaffPlaysTheChosenKeysAndTheAccompanimentVolumeIsScaled)
{
    const short metro =
        add(track({on(0, 67, 100, 10), off(240, 67, 10), on(480, 81, 100, 10), off(720, 81, 10)}), 10, false);
    const short accomp =
        add(track({control(0, 7, 100, 3), control(0, 10, 64, 3), on(0, 48, 70, 3), off(1900, 48, 3)}), 3, false);
    score.portee_metronome = metro;
    shared.param21 = 37;
    shared.param22 = 56;
    shared.metro_velo = 77;
    shared.cur_volacc = 25;
    shared.macc = 1;
    shared.start_acc = 0;
    shared.stop_acc = 1920;
    auto accompaniment_at = [&](int32_t tick) {
        io.out.clear();
        touch(1, tick);
        shared.tacc = tick;
        shared.tracc = tick;
        player.jeu();
        std::vector<Sent> log;
        for (const Sent& s : io.out)
            if ((s.b0 & 0x0F) != 0) log.push_back(s);  // not the soloist's channel 1
        return log;
    };
    EXPECT_EQ(accompaniment_at(100),
              (std::vector<Sent>{{1, 0x99, 37, 77}, {1, 0xB2, 7, 50}, {1, 0xB2, 10, 64}, {1, 0x92, 48, 70}}));
    EXPECT_EQ(accompaniment_at(600), (std::vector<Sent>{{1, 0x89, 37, 0}, {1, 0x99, 56, 77}}));
    // A composition maps no metronome.
    score.composition = true;
    EXPECT_EQ(accompaniment_at(800), (std::vector<Sent>{{1, 0x89, 81, 0}}));
    // Silent metronome velocity.
    score.composition = false;
    shared.metro_velo = 0;
    EXPECT_EQ(accompaniment_at(500), (std::vector<Sent>{{1, 0x99, 56, 0}}));
    (void)accomp;
}

// The player keeps the volume each band track gives its channel as the track holds it, for the
// accompaniment level to start from; the soloist's track gives none. A new score forgets them.
TEST_F(Jeu, TheBandsTrackVolumesAreKeptAsTheTracksHoldThem)
{
    tracks[0]->event[1] = control(0, 7, 90, 1);
    add(track({control(0, 7, 70, 3), on(0, 48, 70, 3), off(1900, 48, 3)}), 3, false);
    shared.cur_volacc = 25;
    shared.macc = 1;
    shared.start_acc = 0;
    shared.stop_acc = 1920;
    io.out.clear();
    touch(1, 100);
    shared.tacc = 100;
    shared.tracc = 100;
    player.jeu();
    bool scaled = false;
    for (const Sent& s : io.out) scaled = scaled || s == Sent{1, 0xB2, 7, 35};
    EXPECT_TRUE(scaled) << "the band's volume plays at the level";
    EXPECT_EQ(shared.band.raw[2].load(), 70);
    EXPECT_EQ(shared.band.raw[0].load(), -1) << "the soloist's channel";
    player.set_score(&score);
    EXPECT_EQ(shared.band.raw[2].load(), -1);
}

// What the tracks hold sounding ends when they are about to change: the touched soloist's note
// and the band's, each on its own channel, the soloist's highlight taken off; a note held silent
// sends nothing. The tables forget them, so that the player strikes again what its place holds
// once the tracks are reset.
struct HeldCase {
    const char* what;
    short finger_staff;  // the staff the finger is on
    std::vector<Sent> ended;
    size_t highlights_off;
};
const HeldCase kHeldCases[] = {
    {"the soloist touched", 1, {{1, 0x80, 64, 0}, {1, 0x81, 48, 0}}, 1},
    {"the soloist held silent", 2, {{1, 0x81, 48, 0}}, 0},
};

class HeldNotes : public Jeu, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(HeldNotes, EndAndAreForgotten)
{
    const HeldCase& c = GetParam();
    // The band: 48 over both columns on channel 2, played on the clock at column 1, tick 1000.
    const short band = add(track({on(0, 48, 80, 2), off(3839, 48, 2)}), 2, false);
    shared.macc = 1;
    shared.tacc = 1000;
    shared.tracc = 1000;
    play_at(1, 1000);
    touch(1, 1000, c.finger_staff);
    player.jeu();
    ASSERT_FALSE(sounding_pitches(tracks[(size_t)band - 1]->tab).empty()) << c.what << ": the band sounds";

    io.out.clear();
    io.highlights.clear();
    player.end_held_notes();
    EXPECT_EQ(io.out, c.ended) << c.what;
    EXPECT_EQ(io.highlights.size(), c.highlights_off) << c.what;
    for (short i : {soloist, band})
        EXPECT_TRUE(sounding_pitches(tracks[(size_t)i - 1]->tab).empty()) << c.what << ": track " << i;

    // Reset, the player strikes again what the band holds there.
    player.reset_tracks();
    io.out.clear();
    player.jeu();
    EXPECT_NE(std::find(io.out.begin(), io.out.end(), Sent{1, 0x91, 48, 80}), io.out.end()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldNotes, ::testing::ValuesIn(kHeldCases));

// The tracks reset after they changed under a finger that has left the score (a volume dictated
// by a slide, taken in on the release): the soloist strikes nothing again and sends none of the
// controllers it had passed, until the finger comes back and chases its new place.
struct LiftedCase {
    const char* what;
    bool finger_down;  // at the pass after the reset
    std::vector<Sent> after_reset;
    std::vector<Sent> back_on;  // the finger then on the same note, further on
};
const LiftedCase kLiftedCases[] = {
    {"the finger lifted", false, {}, {{1, 0xB0, 7, 100}, {1, 0x90, 64, 90}}},
    {"the finger still down", true, {{1, 0xB0, 7, 100}, {1, 0x90, 64, 90}}, {}},
};

class LiftedFinger : public Jeu, public ::testing::WithParamInterface<LiftedCase> {};

TEST_P(LiftedFinger, TheSoloistStrikesAgainOnlyUnderTheFinger)
{
    const LiftedCase& c = GetParam();
    Piste* t = tracks[0].get();
    // A volume at tick 500, between 62's start and its end.
    for (short k = t->tot; k >= 3; k--) t->event[k + 1] = t->event[k];
    t->event[3] = control(500, 7, 100, 1);
    t->tot++;
    ASSERT_EQ(play_at(1, 1000), (std::vector<Sent>{{1, 0xB0, 7, 100}, {1, 0x90, 64, 90}})) << c.what;
    shared.touch = 0;  // the release
    io.out.clear();
    player.jeu();
    EXPECT_EQ(io.out, (std::vector<Sent>{})) << c.what << ": the note rings on after the release";

    player.end_held_notes();
    player.reset_tracks();
    shared.touch = c.finger_down ? 1 : 0;
    io.out.clear();
    player.jeu();
    player.jeu();
    EXPECT_EQ(io.out, c.after_reset) << c.what;

    // The finger back on the score chases its place afresh.
    EXPECT_EQ(play_at(1, 1500), c.back_on) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, LiftedFinger, ::testing::ValuesIn(kLiftedCases));

struct PitchesCase {
    std::vector<std::pair<short, unsigned char>> held;  // pitch, table entry
    std::vector<short> sounding;
};
const PitchesCase kPitchesCases[] = {
    {{}, {}},
    {{{60, 90}}, {60}},
    {{{60, 0x80 | 90}}, {}},  // held silent
    {{{127, 127}, {0, 1}, {64, 0x85}}, {0, 127}},
};

TEST(SoundingPitches, AreThoseHeldWithAVelocityAndNotSilent)
{
    for (const PitchesCase& c : kPitchesCases) {
        unsigned char tab[128] = {0};
        for (const auto& [p, v] : c.held) tab[p] = v;
        EXPECT_EQ(sounding_pitches(tab), c.sounding);
    }
}

TEST_F(Jeu, TheVolumeOfTheFirstTrackIsNotScaled)
{
    tracks[0]->event[1] = control(0, 7, 100, 1);
    shared.cur_volacc = 25;
    const std::vector<Sent> sent = play_at(1, 1000);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), (Sent{1, 0xB0, 7, 100}));
}

}  // namespace

// A track played by groups (a strum): the first time the finger enters a group going forward,
// the whole group is queued at once from now, each note kept at its distance from the group's
// first; staying in it, going back into a group or leaving it sends nothing, and a group is
// entered again once the finger has left it.
TEST_F(Jeu, AGroupTrackQueuesAGroupWholeWhenTheFingerEntersIt)
{
    // Group 1: 52 and 55 from 0, 60 ticks apart; group 2: 57 and 60 from 960, 30 apart.
    TrackPtr strum = track(
        {on(0, 52), on(60, 55), off(400, 52), off(400, 55), on(960, 57), on(990, 60), off(1400, 57), off(1400, 60)});
    strum->arp_start.add(1);
    strum->arp_stop.add(4);
    strum->arp_start.add(5);
    strum->arp_stop.add(8);
    const short i = add(std::move(strum), 2, false);
    score.tracks[(size_t)i].group_trigger = true;
    io.tick = 5000;

    struct Step {
        int32_t offset;
        std::vector<MidiEvent> queued;
    };
    const MidiEvent on57{5000, {0x91, 57, 90, 0}}, on60{5030, {0x91, 60, 90, 0}}, off57{5440, {0x91, 57, 0, 0}},
        off60{5440, {0x91, 60, 0, 0}};
    const Step steps[] = {
        {970, {on57, on60, off57, off60}},  // into group 2: queued from now, at its own distances
        {1000, {}},  // still in it
        {1500, {}},  // past it: the track is free again
        {100, {}},  // back into group 1: nothing is struck going back
        {1500, {}},
        {980, {}},  // into group 2 again, but from later on: going back strikes nothing
        {1500, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.offset);
        io.queued.clear();
        play_at(1, s.offset);
        ASSERT_EQ(io.queued.size(), s.queued.size());
        for (size_t k = 0; k < s.queued.size(); k++) {
            EXPECT_EQ(io.queued[k].time, s.queued[k].time) << k;
            EXPECT_EQ(io.queued[k].buf[0], s.queued[k].buf[0]) << k;
            EXPECT_EQ(io.queued[k].buf[1], s.queued[k].buf[1]) << k;
            EXPECT_EQ(io.queued[k].buf[2], s.queued[k].buf[2]) << k;
        }
    }
}

// A finger at or before a measure's first note plays that measure: its first note where one
// starts on the beat, nothing where the measure starts with a rest, never the last note of the
// measure before, which lasts up to the bar line. The band plays on the clock, so that only the
// finger's place is read (touch() gives a negative offset the measure's start tick).
TEST_F(Player, AFingerShortOfAMeasuresFirstNotePlaysThatMeasure)
{
    columns({960, 960, 960});
    // 60 and 62 in column 1, 64 and 65 in column 2 (each to the next note or the bar line), a
    // rest then 67 in column 3.
    add(track({on(0, 60), off(480, 60), on(480, 62), off(960, 62), on(960, 64), off(1440, 64), on(1440, 65),
               off(1920, 65), on(2400, 67), off(2880, 67)}),
        1, true);
    struct Place {
        short column;
        int32_t offset;
    };
    struct Case {
        const char* what;
        std::vector<Place> places;  // touched in order; what the last one sends is checked
        std::vector<Sent> sent;
    };
    const Case cases[] = {
        {"on the head of column 2", {{2, -1}}, {{1, 0x90, 64, 90}}},
        {"at column 2's first beat", {{2, 0}}, {{1, 0x90, 64, 90}}},
        {"on into column 2", {{2, 10}}, {{1, 0x90, 64, 90}}},
        {"on the head of column 3, which starts with a rest", {{3, -1}}, {}},
        {"from column 1's last note to column 2's head", {{1, 700}, {2, -1}}, {{1, 0x80, 62, 0}, {1, 0x90, 64, 90}}},
        {"from column 2's last note to column 3's head", {{2, 700}, {3, -1}}, {{1, 0x80, 65, 0}}},
        {"back from column 2 to its head", {{2, 700}, {2, -1}}, {{1, 0x90, 64, 90}, {1, 0x80, 65, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player.reset_tracks();
        for (const Place& at : c.places) {
            io.out.clear();
            touch(at.column, at.offset);
            player.jeu();
        }
        EXPECT_EQ(io.out, c.sent);
    }
}

// A band's track going back to an earlier measure gives its channel the program, controllers and
// bend in force there: those of a later measure passed over before sound no longer in the music
// before them. The track's own earlier messages come first, then the instrument's set-up.
TEST_F(Player, GoingBackGivesTheChannelTheSettingsInForceThere)
{
    columns({1920, 1920, 1920});
    const auto message = [](int32_t time, unsigned char status, unsigned char d1, unsigned char d2) {
        return MidiEvent{time, {status, d1, d2, 0xFF}};
    };
    struct Case {
        const char* what;
        std::vector<MidiEvent> settings;  // besides a note in each column
        std::vector<Sent> opening;  // the instrument's set-up
        short from, to;  // columns touched in order (at 600 ticks into each)
        std::vector<Sent> sent;  // at the second touch, notes left out
    };
    const Case cases[] = {
        {"a program of column 2, the set-up's before it",
         {message(1920, 0xC1, 19, 0)},
         {{1, 0xC1, 4, 0}},
         2,
         1,
         {{1, 0xC1, 4, 0}}},
        {"a pan of column 2, the track's own before it",
         {message(0, 0xB1, 10, 100), message(1920, 0xB1, 10, 20)},
         {{1, 0xB1, 10, 64}},
         2,
         1,
         {{1, 0xB1, 10, 100}}},
        {"a bank and program of column 3, back to column 1",
         {message(3840, 0xB1, 0, 8), message(3840, 0xC1, 19, 0)},
         {{1, 0xB1, 0, 0}, {1, 0xC1, 4, 0}},
         3,
         1,
         {{1, 0xB1, 0, 0}, {1, 0xC1, 4, 0}}},
        {"a bend of column 2", {message(1920, 0xE1, 0, 96)}, {{1, 0xE1, 0, 64}}, 2, 1, {{1, 0xE1, 0, 64}}},
        {"a setting neither the set-up nor the track gave before", {message(1920, 0xB1, 91, 90)}, {}, 2, 1, {}},
        {"forward, nothing given back", {message(1920, 0xC1, 19, 0)}, {{1, 0xC1, 4, 0}}, 1, 2, {{1, 0xC1, 19, 0}}},
        {"back within column 2, past no setting", {message(1920, 0xC1, 19, 0)}, {{1, 0xC1, 4, 0}}, 2, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<MidiEvent> events = {on(0, 48, 70, 2), off(1800, 48, 2),    on(1920, 50, 70, 2),
                                         off(3700, 50, 2), on(3840, 52, 70, 2), off(5700, 52, 2)};
        events.insert(events.end(), c.settings.begin(), c.settings.end());
        std::stable_sort(events.begin(), events.end(),
                         [](const MidiEvent& a, const MidiEvent& b) { return a.time < b.time; });
        score.tracks.clear();
        tracks.clear();
        const short band = add(track(events), 2, false);
        for (const Sent& o : c.opening) {
            const size_t kind = (size_t)setting_kind(message(0, o.b0, o.b1, o.b2));
            score.tracks[(size_t)band].opening.message[kind] = {o.b0, o.b1, o.b2};
            score.tracks[(size_t)band].opening.given[kind] = true;
        }
        shared.accomp_actif = 0;  // the band follows the finger
        player.reset_tracks();
        touch(c.from, 600);
        player.jeu();
        io.out.clear();
        touch(c.to, c.from == c.to ? 300 : 600);
        player.jeu();
        std::vector<Sent> settings;
        for (const Sent& s : io.out)
            if ((s.b0 & 0xE0) != 0x80) settings.push_back(s);  // not a note
        EXPECT_EQ(settings, c.sent);
    }
}

// A band's window that starts (or starts again, at each of its loops) where the note before it
// ends does not strike that note again: only the notes held over its start sound there, its own
// coming with the next period.
TEST_F(Player, AWindowDoesNotStrikeAgainTheNoteThatEndsAtItsStart)
{
    columns({1920, 1920});
    struct Case {
        const char* what;
        int32_t first_end;  // the end of column 1's note 48
        std::vector<int32_t> places;  // the accompaniment's ticks, in order; the last one is checked
        std::vector<Sent> sent;
    };
    const Case cases[] = {
        {"a window that starts where the note ends", 1920, {1920}, {}},
        {"the window's loop back to its start", 1920, {3000, 1920}, {{1, 0x81, 49, 0}}},
        {"a note held over the window's start", 2400, {3000, 1920}, {{1, 0x91, 48, 70}, {1, 0x81, 49, 0}}},
        {"a place inside the measure before, the note held there",
         1920,
         {3000, 960},
         {{1, 0x91, 48, 70}, {1, 0x81, 49, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        score.tracks.clear();
        tracks.clear();
        add(track({on(0, 48, 70, 2), off(c.first_end, 48, 2), on(1920, 49, 70, 2), off(3800, 49, 2)}), 2, false);
        player.reset_tracks();
        for (int32_t tick : c.places) {
            io.out.clear();
            const short column = tick < 1920 ? 1 : 2;
            touch(column, tick - score.columns[(size_t)column].start_time);
            shared.macc = column;
            shared.tacc = tick;
            shared.tracc = tick - score.columns[(size_t)column].start_time;
            player.jeu();
        }
        EXPECT_EQ(io.out, c.sent);
    }
}

}  // namespace touch_player
