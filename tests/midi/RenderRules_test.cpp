// What changes the notes while a score renders: effect progressions, the symbol play rules
// (tempo, effects), velocity modes, ornaments, the metronome and the sync clock, synthesizer
// messages; and that an export leaves the live tempo alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "MidiFixture.h"
#include "RenderFixture.h"
#include "midi/EffectProgression.h"
#include "midi/MidiExport.h"
#include "midi/ScoreRender.h"
#include "midi/SymbolRules.h"
#include "midi/TrackTransfer.h"
#include "platform/TempFolder.h"
#include "support/FileBytes.h"
#include "score/MusicSettings.h"
#include "score/Synthe.h"
#include "score/SymbolDefinitions.h"
#include "score/ToolsManager.h"
#include "score/ToolNumbers.h"
#include "score/DocumentServices.h"
#include "score/ScoreItems.h"

using render_test::events;
using render_test::export_staff;
using render_test::only;
using Lines = std::vector<std::string>;

namespace {

// A symbol definition with one play rule: its parameters and its table (entries 1 to n).
struct Rule {
    Rule(short id, std::initializer_list<std::pair<short, short>> params, std::vector<short> table = {})
    {
        def.id = id;
        def.jeu = &jeu;
        def.options = 0x2000;
        for (auto [n, v] : params) set(n, v);
        tab.push_back(0);
        tab.insert(tab.end(), table.begin(), table.end());
        jeu.tot = (short)table.size();
        jeu.tab = tab.data();
        pal->add_definition(&def);
    }
    // Parameter n as the definition and its rule hold it; the table's parameters (25 and up)
    // become values of every symbol of this definition placed afterwards.
    void set(short n, short v)
    {
        short* fields[] = {nullptr, &def.dx, &def.dy, &def.dw, &def.dh, &def.dec_x, &def.dec_y};
        auto option = [&](short bit, bool on) { jeu.options = (short)(on ? jeu.options | bit : jeu.options & ~bit); };
        if (n >= 1 && n <= 6)
            *fields[n] = v;
        else if (n == 14)
            jeu.type = v;
        else if (n == 15)
            option(0x0002, v == 2), option(0x0004, v == 3);
        else if (n == 16)
            option(0x0008, v == 2);
        else if (n == 17)
            jeu.tot_mes = v;
        else if (n == 18)
            jeu.tot_temps = v;
        else if (n == 19)
            jeu.tot_fract = v;
        else if (n == 20)
            option(0x0001, v != 1);
        else if (n == 21)
            jeu.param1 = v;
        else if (n == 22)
            jeu.param2 = v;
        else if (n == 23)
            option(0x0020, v != 0);
        else if (n == 24)
            option(0x0010, v != 0);
        else
            overrides()[def.id].push_back({n, v});
    }
    static std::map<short, std::vector<std::pair<short, short>>>& overrides()
    {
        static std::map<short, std::vector<std::pair<short, short>>> table;
        return table;
    }
    ~Rule() { overrides().erase(def.id); }
    Definition def;
    Jeu jeu;
    std::vector<short> tab;
};

// A treble staff with symbol rules on, score following off, and tool palettes for the rules.
struct Score : ScoreBuilder {
    explicit Score(short columns = 2) : ScoreBuilder(1, columns)
    {
        clef(1, 1, 1);
        working_mode = 2;
        follow_flags = 0;
        d->tempo = 120;
        if (!pal) pal = own_pal = new CToolsManager;
    }
    ~Score()
    {
        follow_flags = saved_follow;
        if (own_pal) {
            delete own_pal;
            pal = nullptr;
        }
    }
    CSymbol* symbol(short column, short tool, short note_id = 0)
    {
        CSymbol* s = new CSymbol;
        s->tool_id = tool;
        s->note_id = note_id;
        for (auto [n, v] : Rule::overrides()[tool]) s->set_local_param(n, v);
        measure(column, 1)->add(s);
        return s;
    }
    short saved_follow = follow_flags;
    CToolsManager* own_pal = nullptr;
};

}  // namespace

// Curves in the progressions: a crescendo of a controller at tempo 120 has a point every 120
// ticks, sent one tick early; a pitch bend every 32 ticks; a local step returns to the old
// value one tick after its end; channel pressure goes at its own tick. Rendered points are
// folded away.
TEST(RenderRules, EffectProgressionsGiveTheirPoints)
{
    Score s(1);
    CScoreRender r;
    r.reset_effets();
    r.ajouter_progression(111, 1, 1, 1, 0, 1920, 40, 100, 0, 0);
    EXPECT_EQ(r.get_valeur(111, 1, 0, 0, 480), 55);
    EXPECT_EQ(r.get_valeur(2, 1, 0, 0, 480), s.d->ins[1].velocity);  // no progression: the instrument's
    Lines got = export_staff(1, 1, 1, false, &r);
    EXPECT_EQ(
        got,
        (Lines{"0: B0 0B 28", "119: B0 0B 2B", "239: B0 0B 2F", "359: B0 0B 33", "479: B0 0B 37", "599: B0 0B 3A",
               "719: B0 0B 3E", "839: B0 0B 42", "959: B0 0B 46", "1079: B0 0B 49", "1199: B0 0B 4D", "1319: B0 0B 51",
               "1439: B0 0B 55", "1559: B0 0B 58", "1679: B0 0B 5C", "1799: B0 0B 60", "1919: B0 0B 64"}));
    auto* e = (CEffectProgression*)r.prog.get(1);
    EXPECT_EQ(e->unit.size(), 1u);
    EXPECT_EQ(e->value[0], 100);

    CScoreRender b;
    b.reset_effets();
    b.ajouter_progression(7, 1, 1, 1, 0, 1920, 0, 4096, 0, 0);
    b.ajouter_progression(164, 1, 1, 1, 960, 1440, 127, 127, 0, 1);
    b.ajouter_progression(6, 1, 1, 1, 480, 480, 90, 90, 0, 0);
    got = export_staff(1, 1, 1, false, &b);
    Lines bends = only(got, "E0");
    EXPECT_EQ(bends.size(), 61u);
    EXPECT_EQ(bends[1], "32: E0 44 40");
    EXPECT_EQ(bends.back(), "1920: E0 00 60");
    EXPECT_EQ(only(got, "B0"), (Lines{"959: B0 40 7F", "1439: B0 40 7F", "1440: B0 40 00"}));
    EXPECT_EQ(only(got, "D0"), (Lines{"480: D0 5A"}));
}

// A symbol's crescendo table drives the velocities of the notes under it.
TEST(RenderRules, ACrescendoSymbolRaisesTheVelocities)
{
    Score s(1);
    s.d->ins[1].mode_velo = 2;
    for (short k = 0; k < 4; k++) s.note(1, 1, 14);
    Rule cresc(3001, {{14, 2}, {15, 3}, {17, 1}, {20, 0}, {25, 40}, {26, 100}}, {0, 40, 100, 100});
    s.symbol(1, 3001);
    EXPECT_EQ(only(export_staff(1), "9"), (Lines{"0: 90 47 28", "480: 90 47 37", "960: 90 47 46", "1440: 90 47 55"}));
}

// A dynamic of no level (0 or less typed among all its parameters, or a relative softening past
// the dynamic in force) plays its notes at velocity 1, the softest its dialog offers: they went
// out at velocity 0, which the synthesizer and every reader of the MIDI file take for notes let
// go, and the melody was lost. A dynamic past the loudest plays the loudest; a note's own
// velocity (mode 1, or a recorded note in mode 3) is its own.
TEST(RenderRules, ADynamicOfNoLevelStillSoundsItsNotes)
{
    struct Case {
        short mode, rec_vel, dynamic;
        const char* on;
    } cases[] = {{2, -1, 0, "0: 90 47 01"},  {2, -1, -40, "0: 90 47 01"},   {2, -1, -32768, "0: 90 47 01"},
                 {3, -1, 0, "0: 90 47 01"},  {4, -1, -200, "0: 90 47 32"},  {2, -1, 1, "0: 90 47 01"},
                 {2, -1, 60, "0: 90 47 3C"}, {2, -1, 32767, "0: 90 47 7F"}, {4, -1, 300, "0: 90 47 71"},
                 {1, -1, 0, "0: 90 47 64"},  {3, 100, 0, "0: 90 47 64"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", dynamic " << c.dynamic);
        Score s(1);
        s.d->ins[1].velocity = 100;
        s.d->ins[1].mode_velo = c.mode;
        s.note(1, 1, 14)->rec_vel = c.rec_vel;
        CScoreRender r;
        r.reset_effets();
        r.ajouter_progression(2, 1, 1, 1, 0, 0, c.dynamic, c.dynamic, 0, 0);
        EXPECT_EQ(only(export_staff(1, 1, 1, false, &r), "9"), Lines{c.on});
    }
}

// A length rule that leaves a note no length (0 or less typed among all its parameters, or a
// relative shortening past the length in force) plays the note for the shortest share its dialog
// offers, 5 %: its end came before its start, and the note, let go before it was struck, went on
// sounding. A length the dialog offers plays as written.
TEST(RenderRules, ANoteLeftNoLengthStillEndsAfterItBegins)
{
    struct Case {
        const char* name;
        std::initializer_list<std::pair<short, short>> params;
        Lines notes;
    } cases[] = {
        {"a length of -50 %", {{21, -50}}, {"0: 90 47 40", "24: 80 47 00"}},
        {"a length of 0 %", {{21, 0}}, {"0: 90 47 40", "24: 80 47 00"}},
        {"a length of -32768 %", {{21, -32768}}, {"0: 90 47 40", "24: 80 47 00"}},
        {"a relative shortening of 150 %", {{17, 1}, {21, -150}, {23, 1}, {24, 1}}, {"0: 90 47 40", "24: 80 47 00"}},
        {"a length of 5 %", {{21, 5}}, {"0: 90 47 40", "24: 80 47 00"}},
        {"a length of 50 %", {{21, 50}}, {"0: 90 47 40", "240: 80 47 00"}},
        {"a relative shortening of 50 %", {{17, 1}, {21, -50}, {23, 1}, {24, 1}}, {"0: 90 47 40", "240: 80 47 00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Score s(1);
        s.d->ins[1].duree = 100;
        s.note(1, 1, 14);
        Rule length(3007, {{14, 9}, {15, 3}, {20, 1}});
        for (auto [n, v] : c.params) length.set(n, v);
        s.symbol(1, 3007);
        Lines got = export_staff(1);
        Lines notes = only(got, "9");
        for (const std::string& off : only(got, "8")) notes.push_back(off);
        EXPECT_EQ(notes, c.notes);
    }
}

// The velocity modes with a dynamic of 60 in force and a note of velocity 100.
TEST(RenderRules, VelocityModes)
{
    struct Case {
        short mode, rec_vel;
        const char* on;
    } cases[] = {{2, -1, "0: 90 47 3C"},
                 {3, -1, "0: 90 47 3C"},
                 {3, 100, "0: 90 47 64"},
                 {4, -1, "0: 90 47 50"},
                 {1, -1, "0: 90 47 64"}};
    for (const Case& c : cases) {
        Score s(1);
        s.d->ins[1].velocity = 100;
        s.d->ins[1].mode_velo = c.mode;
        s.note(1, 1, 14)->rec_vel = c.rec_vel;
        CScoreRender r;
        r.reset_effets();
        r.ajouter_progression(2, 1, 1, 1, 0, 0, 60, 60, 0, 0);
        EXPECT_EQ(only(export_staff(1, 1, 1, false, &r), "9"), Lines{c.on}) << c.mode << " " << c.rec_vel;
    }
}

// Tempo rules write tempo changes into an exported track, on the track's tempo walk (one step
// per tempo value in ticks): a local 90 on a note at tick 240 takes effect at 290 and comes back
// a measure later; a relative 20 at tempo 100 gives 120.
TEST(RenderRules, TempoRulesIntoATrack)
{
    {
        Score s(2);
        s.note(1, 1, 14, 4);
        s.note(1, 1, 14, 4)->sid = 7;
        Rule local(3002, {{14, 1}, {15, 2}, {17, 1}, {20, 1}, {21, 90}, {23, 1}});
        s.symbol(1, 3002, 7);
        EXPECT_EQ(only(export_staff(1), "*01"), (Lines{"360: *01 00 5A FE", "2280: *01 00 78 FE"}));
    }
    {
        Score s(1);
        s.d->tempo = 100;
        Rule relative(3003, {{14, 1}, {15, 3}, {20, 1}, {21, 20}, {24, 1}});
        s.symbol(1, 3003);
        EXPECT_EQ(only(export_staff(1), "*01"), (Lines{"100: *01 00 78 FE"}));
    }
}

// A soloist's track made again from its notation, as the play-along does before every play,
// holds the tempo its marks give once, however often it is made, and none of a mark taken away;
// the tempo change the track holds of its own (a file's tempo map, 90 at tick 960) stays.
TEST(RenderRules, ATrackMadeAgainFromItsNotationHoldsTheTemposOfItsMarksAsTheyStand)
{
    struct Case {
        const char* what;
        int times_made;
        bool mark_removed;
        Lines tempos;
    } cases[] = {
        {"made once", 1, false, {"100: *01 00 78 FE", "960: *01 00 5A 00"}},
        {"made three times", 3, false, {"100: *01 00 78 FE", "960: *01 00 5A 00"}},
        {"the mark taken away", 2, true, {"960: *01 00 5A 00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Score s(1);
        s.d->tempo = 100;
        Rule relative(3003, {{14, 1}, {15, 3}, {20, 1}, {21, 20}, {24, 1}});
        CSymbol* mark = s.symbol(1, 3003);
        s.note(1, 1, 14, 3);
        s.d->ins[1].in_roll = 1;
        char own[4] = {1, 0, 90, 0};
        s.d->piste[1] = inserer_dans_piste(960, 4, own, s.d->piste[1] ? s.d->piste[1] : creer_piste(100));
        for (int i = 0; i < c.times_made; i++) {
            if (c.mark_removed && i == c.times_made - 1) {
                CMeasure* m = s.measure(1, 1);
                for (short k = 1; k <= m->total(); k++)
                    if (m->get_item(k) == mark) {
                        m->remove(k);
                        delete mark;
                        break;
                    }
            }
            track_from_notation(1, 1);
        }
        EXPECT_EQ(only(events(s.d->piste[1]), "*01"), c.tempos);
    }
}

// The tempo track of a file of one track a staff holds what a tempo rule changes after the
// column of its symbol too: a local 90 for two measures from the second column goes back to 120
// in the fourth, whose measure holds nothing, and the tempo stays so over the columns after it.
// A later export of the score, whose columns are made by then, writes the same bytes.
TEST(RenderRules, ATempoChangeLastsPastItsSymbolsColumnInTheTempoTrack)
{
    Score s(8);
    for (short c = 1; c <= 8; c += 2) s.note(c, 1, 14, 2);
    Rule local(3004, {{14, 1}, {17, 2}, {20, 1}, {21, 90}, {23, 1}});
    s.symbol(2, 3004);
    TempFolder folder;
    std::vector<std::vector<unsigned char>> files;
    for (const char* name : {"first.mid", "later.mid"}) {
        const char* why = nullptr;
        ASSERT_EQ(exporter_midi_document(s.d, (folder / name).c_str(), 3, &why), 1) << (why ? why : "");
        files.push_back(read_all(folder / name));
    }
    EXPECT_EQ(files[0], files[1]);
    // The tempos of the file (FF 51 03, three bytes of microseconds a quarter note), in order.
    std::vector<uint32_t> tempos;
    const std::vector<unsigned char>& b = files[1];
    for (size_t i = 0; i + 6 <= b.size(); i++)
        if (b[i] == 0xFF && b[i + 1] == 0x51 && b[i + 2] == 0x03)
            tempos.push_back((uint32_t)b[i + 3] << 16 | (uint32_t)b[i + 4] << 8 | b[i + 5]);
    EXPECT_EQ(tempos, (std::vector<uint32_t>{500000, 666666, 500000}));
}

// A trill: the group of two notes repeats as often as it fits the note, pitches relative to the
// note's; the note itself is not played.
TEST(RenderRules, ATrillReplacesItsNote)
{
    Score s(1);
    s.note(1, 1, 14)->sid = 3;
    s.note(1, 1, 17);
    Rule trill(3004, {{14, 11}, {15, 2}, {31, 0}, {32, 2}, {35, 100}}, {0, 3, 0, 2, 0, 0, 60, 60, 2, 0, 60, 60});
    s.symbol(1, 3004, 3);
    Lines on = only(export_staff(1), "9");
    EXPECT_EQ(on,
              (Lines{"0: 90 47 40", "60: 90 49 40", "120: 90 47 40", "180: 90 49 40", "240: 90 47 40", "300: 90 49 40",
                     "360: 90 47 40", "420: 90 49 40", "480: 90 45 40"}));
}

// A chord ornament staggers the chord's notes from the bottom: 0, 30 and 60 ticks late.
TEST(RenderRules, AChordOrnamentStaggersItsNotes)
{
    Score s(1);
    std::vector<CNote*> chord = s.chord(1, 1, {20, 17, 14});
    chord[0]->sid = 4;
    Rule stagger(3005, {{14, 11}, {15, 2}, {35, 100}, {36, 1}}, {0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 30, 0, 0, 0, 60, 0});
    s.symbol(1, 3005, 4);
    EXPECT_EQ(only(export_staff(1), "9"), (Lines{"0: 90 43 40", "30: 90 45 40", "60: 90 47 40"}));
}

// An ornament whose table is too short to hold one note leaves its note as written.
TEST(RenderRules, AnOrnamentOfSevenValuesPlaysThePlainNote)
{
    Score s(1);
    s.note(1, 1, 14)->sid = 5;
    Rule short_table(3006, {{14, 11}, {15, 2}}, {0, 0, 0, 1, 0, 0, 60});
    s.symbol(1, 3006, 5);
    EXPECT_EQ(only(export_staff(1), "9"), (Lines{"0: 90 47 40"}));
}

// Positions to times: past the last measure the lengths add up; a measure without room after
// its front places at its start.
TEST(RenderRules, ReferenceTimesOfPositions)
{
    Score s(2);
    EXPECT_EQ(trouver_reference_temps(1, 1, 500), 3840);
    EXPECT_EQ(trouver_reference_temps(1, 1, 80), 70 * 1920 / 140);
    s.measure(1, 1)->width = s.measure(1, 1)->front;
    EXPECT_EQ(trouver_reference_temps(1, 1, 5), 0);
    s.note(2, 1, 14);
    EXPECT_EQ(trouver_reference_temps(1, 1, 10 + 80), 1920);
}

// Synthesizer message templates: parameters into nibbles and bits, the channel, and the
// checksum of the bytes from the sixth on.
TEST(RenderRules, MessageTemplates)
{
    struct Case {
        std::vector<unsigned char> tmpl;
        std::vector<unsigned char> out;
    } cases[] = {
        {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x8D, 0xF7},
         {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}},
        {{0xF0, 0x10, 0x80, 0x20, 0x81, 0x82, 0x00, 0x8B, 0x8C, 0x8E, 0xF7}, {0xF0, 0x13, 0x70, 0x7F, 0x55, 0xF7}},
        {{0x00, 0x83, 0x84, 0x85, 0x86, 0x87}, {0x1F}},  // a fifth parameter takes the fourth
    };
    Msg_use use = {"x", {3, 7, 0x7F, 1}};
    for (const Case& c : cases) {
        Message msg = {};
        msg.tot = (short)c.tmpl.size();
        std::copy(c.tmpl.begin(), c.tmpl.end(), msg.data);
        char out[24];
        short n = developper_message(msg, use, 6, out);
        EXPECT_EQ(std::vector<unsigned char>(out, out + n), c.out);
    }
}

// Live play: the metronome clicks each beat of a 3/4 measure on its port and the sync port
// gets 72 clocks 20 ticks apart; an export meanwhile changes nothing of the live tempo.
class LiveRender : public MidiFixture {};

TEST_F(LiveRender, MetronomeAndClocks)
{
    write_prefs();
    make_midi();
    Score s(1);
    s.time(1, 1, 3, 4);
    CScoreRender r;
    r.metronome = 1;
    r.metro_port = 1;
    r.metro_midi = 10;
    r.sync_output = 2;
    r.jouer_mesures(1, 1, 0, 0, 0, nullptr, 0);
    EXPECT_EQ(r.fin_jeu, 1440);
    EXPECT_EQ(drain(1),
              (std::vector<std::vector<int>>{{0, 0x99, 76, 3},
                                             {60, 0x89, 76, 3},
                                             {480, 0x99, 77, 3},
                                             {540, 0x89, 77, 3},
                                             {960, 0x99, 77, 3},
                                             {1020, 0x89, 77, 3}}));
    std::vector<std::vector<int>> clocks = drain(2);
    ASSERT_EQ(clocks.size(), 72u);
    EXPECT_EQ(clocks[1], (std::vector<int>{20, 0xF8, 0, 1}));
    EXPECT_EQ(clocks.back()[0], 1420);

    midi->ajouter_progression_tempo(960, 1920, 100, 140);
    short before = midi->tab_tot;
    Rule tempo(3007, {{14, 1}, {15, 3}, {20, 1}, {21, 60}});
    s.symbol(1, 3007);
    s.note(1, 1, 14);
    s.measure(1, 1)->flags = 0;
    EXPECT_FALSE(export_staff(1).empty());
    EXPECT_EQ(midi->tab_tot, before);
    EXPECT_EQ(midi->get_valeur_tempo(1440), 120);
    EXPECT_TRUE(drain(1).empty());
}

// A band's volume that live play queued goes out at the accompaniment level in force when it
// falls due, a level changed after the measure was queued too (a band's 100 at level 100 is 127,
// at 25 is 50); with no level told since, at the level it was queued at. A soloist's volume and
// a volume queued while no level applies go out as the track gives them.
TEST_F(LiveRender, AQueuedBandVolumeGoesOutAtTheLevelInForceWhenItFallsDue)
{
    constexpr short kNoLevel = -1;
    struct Case {
        short queued_at, level_now, in_roll;
        int heard;
    } cases[] = {
        {50, 100, 0, 127},     {50, 25, 0, 50},   {100, 50, 0, 100},      {50, 0, 0, 0},
        {25, kNoLevel, 0, 50}, {25, 100, 1, 100}, {kNoLevel, 25, 0, 100},
    };
    write_prefs();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "queued at " << c.queued_at << ", level " << c.level_now
                                        << (c.in_roll ? ", soloist" : ""));
        clock.set(0);
        midi.reset();  // its ports closed before the next one opens them
        make_midi();
        out[0]->clear();
        midi->tempo = 120;
        Score s(1);
        s.d->ins[1].canal = 5;
        s.d->ins[1].in_roll = c.in_roll;
        char volume[4] = {(char)0xB0, 7, 100, (char)0xFF};
        s.d->piste[1] = inserer_dans_piste(10, 3, volume, s.d->piste[1]);
        s.measure(1, 1)->first_event = 1;
        s.measure(1, 1)->tot_event = 1;
        static short hook_volume;
        hook_volume = c.queued_at;
        render_hooks.accompaniment_volume = [] { return hook_volume; };
        CScoreRender r;
        r.reset_effets();
        r.jouer_mesures(1, 1, 0, 0, 0, nullptr, 0);
        render_hooks = default_render_hooks();

        midi->band_level = c.level_now;
        midi->run();
        run_until(200);
        std::vector<std::vector<unsigned char>> volumes;
        for (const platform::MidiLoggedMessage& m : out[0]->log())
            if (m.bytes.size() == 3 && m.bytes[0] == 0xB4 && m.bytes[1] == 7) volumes.push_back(m.bytes);
        EXPECT_EQ(volumes, (std::vector<std::vector<unsigned char>>{{0xB4, 7, (unsigned char)c.heard}}));
    }
}

// A tempo mark holds from where it stands until the next change, whatever came before it: a
// mark at the start of the second measure gives its tempo after a fermata-like hold on the
// last beat of the first (40 slower from 50 ticks after its note, for a beat), and after a
// ritardando written over both measures; in play and in the exported tempo track.
TEST_F(LiveRender, ATempoMarkHoldsAfterTheChangesBeforeIt)
{
    write_prefs();
    make_midi();
    constexpr int32_t kStart = 1000;  // where the live play of the first measure starts
    constexpr short kHold = 3020, kRitardando = 3021, kMark132 = 3022;
    struct Mark {
        short tool, column, beat;  // a mark on that beat's note (from 0) of the column
    };
    struct Probe {
        int32_t tick;  // from the start of the first measure
        short tempo;
    };
    struct Case {
        const char* name;
        std::vector<Mark> marks;
        std::vector<Probe> probes;
        std::string last_tempo;  // the tempo track's last change
    };
    const Case cases[] = {
        {"a hold on the last beat",
         {{kHold, 1, 3}, {kMark132, 2, 0}},
         {{1000, 120}, {1600, 80}, {2100, 132}, {3400, 132}},
         "1920: *01 00 84 FE"},
        {"a ritardando over both measures",
         {{kRitardando, 1, 0}, {kMark132, 2, 0}},
         {{960, 113}, {2100, 132}, {3400, 132}},
         "1920: *01 00 84 FE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Score s(2);
        std::vector<std::vector<CNote*>> notes(3);
        short sid = 0;
        for (short col = 1; col <= 2; col++)
            for (short k = 0; k < 4; k++) {
                notes[col].push_back(s.note(col, 1, 14));
                notes[col].back()->sid = ++sid;
            }
        Rule hold(kHold, {{14, 1}, {15, 2}, {18, 1}, {20, 1}, {21, -40}, {23, 1}, {24, 1}});
        Rule ritardando(kRitardando, {{14, 1}, {15, 1}, {17, 2}, {20, 2}, {24, 1}}, {0, 0, 100, -30});
        Rule mark(kMark132, {{14, 1}, {15, 1}, {20, 1}, {21, 132}});
        for (const Mark& m : c.marks) s.symbol(m.column, m.tool, notes[m.column][m.beat]->sid);
        const Lines tempo = only(export_staff(1), "*01");
        ASSERT_FALSE(tempo.empty());
        EXPECT_EQ(tempo.back(), c.last_tempo);

        midi->ajouter_progression_tempo(0, 0, 0, 0);
        midi->tempo = 120;
        CScoreRender r;
        r.reset_effets();
        r.jouer_mesures(1, 1, kStart, 0, 0, nullptr, 0);
        r.jouer_mesures(2, 2, kStart + 1920, 0, 0, nullptr, 0);
        for (const Probe& p : c.probes)
            EXPECT_EQ(midi->get_valeur_tempo(kStart + p.tick), p.tempo) << "tick " << p.tick;
        for (short port = 1; port <= 4; port++) drain(port);
    }
}

// A tempo mark set to no tempo at all (0 or less typed among all its parameters), or a
// relative slowing past the tempo in force, plays at the slowest tempo its dialog offers, in play
// and in the export: the clock stood still on it, holding its note for ever, and the export wrote
// a change of tempo at every tick, hurrying the rest of the piece through in a flash. One faster
// than the dialog offers plays at the fastest it offers: the play, outrun, stopped half-way. A
// tempo the dialog offers plays as written.
TEST_F(LiveRender, ATempoMarkBeyondWhatItsDialogOffersPlaysTheNearestItOffers)
{
    write_prefs();
    make_midi();
    constexpr int32_t kStart = 1000;
    constexpr short kMark = 3030, kRitardando = 3031;
    struct Case {
        const char* name;
        short tool;
        std::initializer_list<std::pair<short, short>> params;
        std::vector<short> table;
        short tempo;  // in force on the second measure
    };
    const Case cases[] = {
        {"a mark of 0", kMark, {{14, 1}, {15, 1}, {20, 1}, {21, 0}}, {}, 10},
        {"a mark of -5", kMark, {{14, 1}, {15, 1}, {20, 1}, {21, -5}}, {}, 10},
        {"a relative slowing of 140 at 120", kMark, {{14, 1}, {15, 1}, {20, 1}, {21, -140}, {24, 1}}, {}, 10},
        {"a ritardando down to 130 slower",
         kRitardando,
         {{14, 1}, {15, 1}, {17, 1}, {20, 2}, {24, 1}},
         {0, 0, 100, -130},
         10},
        {"a mark of 10", kMark, {{14, 1}, {15, 1}, {20, 1}, {21, 10}}, {}, 10},
        {"a mark of 40", kMark, {{14, 1}, {15, 1}, {20, 1}, {21, 40}}, {}, 40},
        {"a mark of 480", kMark, {{14, 1}, {15, 1}, {20, 1}, {21, 480}}, {}, 480},
        {"a mark of 32767", kMark, {{14, 1}, {15, 1}, {20, 1}, {21, 32767}}, {}, 480},
        {"a relative quickening of 400 at 120", kMark, {{14, 1}, {15, 1}, {20, 1}, {21, 400}, {24, 1}}, {}, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Score s(2);
        for (short col = 1; col <= 2; col++)
            for (short k = 0; k < 4; k++) s.note(col, 1, 14);
        Rule rule(c.tool, c.params, c.table);
        s.symbol(1, c.tool);
        // Every tempo the export's track changes to (the two bytes of a whole tempo after *01),
        // none below the slowest, and the last the one in force.
        std::vector<unsigned> tempos;
        for (const std::string& line : only(export_staff(1), "*01")) {
            unsigned tick = 0, high = 0, low = 0;
            if (std::sscanf(line.c_str(), "%u: *01 %x %x", &tick, &high, &low) == 3) tempos.push_back(high * 256 + low);
        }
        ASSERT_FALSE(tempos.empty());
        EXPECT_GE(*std::min_element(tempos.begin(), tempos.end()), 10u);
        EXPECT_LE(*std::max_element(tempos.begin(), tempos.end()), 480u);
        EXPECT_EQ(tempos.back(), (unsigned)c.tempo);

        midi->ajouter_progression_tempo(0, 0, 0, 0);
        midi->tempo = 120;
        CScoreRender r;
        r.reset_effets();
        r.jouer_mesures(1, 1, kStart, 0, 0, nullptr, 0);
        r.jouer_mesures(2, 2, kStart + 1920, 0, 0, nullptr, 0);
        EXPECT_EQ(midi->get_valeur_tempo(kStart + 1920 + 480), c.tempo);
        for (short port = 1; port <= 4; port++) drain(port);
    }
}

// The tempo "a tempo" brings back, from the tempo rules met before it in the score.
TEST(RenderRules, TheTempoATempoBringsBack)
{
    struct Case {
        const char* name;
        std::vector<TempoRuleMet> before;
        short expected;
    };
    const Case cases[] = {
        {"nothing before: the piece's tempo", {}, 100},
        {"a ritardando only: the piece's tempo", {{false, 0}}, 100},
        {"a mark, then a ritardando: the mark's", {{true, 132}, {false, 0}}, 132},
        {"two marks and a hold: the last mark's", {{true, 132}, {true, 66}, {false, -40}}, 66},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tempo_brought_back(c.before, 100), c.expected);
    }
}

// "a tempo", which has no play rule of its own, brings back the tempo last set outright before
// it (a tempo word or a metronome mark, else the piece's own), whatever ritardando,
// accelerando or hold came between; in play and in the exported tempo track.
TEST_F(LiveRender, ATempoBringsBackTheTempoSetBeforeTheChanges)
{
    write_prefs();
    make_midi();
    constexpr int32_t kStart = 1000;  // where the live play of the first measure starts
    constexpr int32_t kThirdColumn = 3840;
    constexpr short kRitardando = 3031, kAccelerando = 3032, kMark132 = 3033, kHold = 3034;
    struct Mark {
        short tool, column, beat;  // a mark on that beat's note (from 0) of the column
    };
    struct Case {
        const char* name;
        std::vector<Mark> marks;
        short tempo;  // from a little after the start of the third column
        std::string last_tempo;  // the tempo track's last change, within the third column's first beat
    };
    const Case cases[] = {
        {"after a ritardando, the piece's tempo", {{kRitardando, 1, 0}, {tool::ATempo, 3, 0}}, 120, "*01 00 78 FE"},
        {"after an accelerando, the piece's tempo", {{kAccelerando, 1, 0}, {tool::ATempo, 3, 0}}, 120, "*01 00 78 FE"},
        {"after a mark and a ritardando, the mark's tempo",
         {{kMark132, 1, 0}, {kRitardando, 2, 0}, {tool::ATempo, 3, 0}},
         132,
         "*01 00 84 FE"},
        {"after a ritardando and a hold, the piece's tempo",
         {{kRitardando, 1, 0}, {kHold, 2, 3}, {tool::ATempo, 3, 0}},
         120,
         "*01 00 78 FE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Score s(4);
        std::vector<std::vector<CNote*>> notes(5);
        short sid = 0;
        for (short col = 1; col <= 4; col++)
            for (short k = 0; k < 4; k++) {
                notes[col].push_back(s.note(col, 1, 14));
                notes[col].back()->sid = ++sid;
            }
        Rule ritardando(kRitardando, {{14, 1}, {15, 1}, {17, 1}, {20, 2}, {24, 1}}, {0, 0, 100, -30});
        Rule accelerando(kAccelerando, {{14, 1}, {15, 1}, {17, 1}, {20, 2}, {24, 1}}, {0, 0, 100, 30});
        Rule mark(kMark132, {{14, 1}, {15, 1}, {20, 1}, {21, 132}});
        Rule hold(kHold, {{14, 1}, {15, 2}, {18, 1}, {20, 1}, {21, -40}, {23, 1}, {24, 1}});
        Rule a_tempo(tool::ATempo, {});
        for (const Mark& m : c.marks) s.symbol(m.column, m.tool, notes[m.column][m.beat]->sid);
        const Lines tempo = only(export_staff(1), "*01");
        ASSERT_FALSE(tempo.empty());
        const std::string& last = tempo.back();
        const size_t colon = last.find(": ");
        ASSERT_NE(colon, std::string::npos);
        EXPECT_EQ(last.substr(colon + 2), c.last_tempo);
        const int32_t at = std::stoi(last.substr(0, colon));
        EXPECT_GE(at, kThirdColumn);
        EXPECT_LT(at, kThirdColumn + 480);

        midi->ajouter_progression_tempo(0, 0, 0, 0);
        midi->tempo = 120;
        CScoreRender r;
        r.reset_effets();
        for (short col = 1; col <= 4; col++) r.jouer_mesures(col, col, kStart + 1920 * (col - 1), 0, 0, nullptr, 0);
        for (int32_t tick : {kThirdColumn + 100, kThirdColumn + 1900, kThirdColumn + 2500})
            EXPECT_EQ(midi->get_valeur_tempo(kStart + tick), c.tempo) << "tick " << tick;
        for (short port = 1; port <= 4; port++) drain(port);
    }
}

// The tempo is the whole score's: the tempo marks of a staff that does not sound (the melody
// left to the finger while Start plays the band, a staff played without its solo) still give it,
// in play; the staff's other rules, on its own channel, stay silent with it.
TEST_F(LiveRender, TheTempoMarksOfAStaffThatDoesNotSoundStillSetTheTempo)
{
    write_prefs();
    make_midi();
    constexpr int32_t kStart = 1000;
    constexpr int32_t kSecondColumn = 1920;
    constexpr short kMark132 = 3041, kRitardando = 3042, kForte = 3043;
    struct Case {
        const char* name;
        short play;  // the staff's instrument's
        std::vector<std::pair<int32_t, short>> probes;  // (tick from the first column, tempo)
    };
    const Case cases[] = {
        {"a staff that sounds", 1, {{kSecondColumn + 100, 132}, {kSecondColumn + 2100, 102}}},
        {"a staff that does not play", 0, {{kSecondColumn + 100, 132}, {kSecondColumn + 2100, 102}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Score s(2);
        Rule mark(kMark132, {{14, 1}, {15, 3}, {20, 1}, {21, 132}});
        Rule ritardando(kRitardando, {{14, 1}, {15, 3}, {17, 1}, {20, 2}, {24, 1}}, {0, 0, 100, -30});
        Rule forte(kForte, {{14, 2}, {15, 3}, {20, 1}, {21, 96}});
        s.symbol(2, kMark132);
        s.symbol(2, kRitardando);
        s.symbol(2, kForte);
        s.d->ins[1].play = c.play;

        midi->ajouter_progression_tempo(0, 0, 0, 0);
        midi->tempo = 120;
        CScoreRender r;
        r.reset_effets();
        r.jouer_mesures(1, 1, kStart, 0, 0, nullptr, 0);
        r.jouer_mesures(2, 2, kStart + kSecondColumn, 0, 0, nullptr, 0);
        for (auto [tick, tempo] : c.probes) EXPECT_EQ(midi->get_valeur_tempo(kStart + tick), tempo) << "tick " << tick;
        EXPECT_EQ(r.get_valeur(2, 1, s.d->ins[1].canal, s.d->ins[1].port, kStart + kSecondColumn + 1000),
                  c.play ? 96 : s.d->ins[1].velocity);
        for (short port = 1; port <= 4; port++) drain(port);
    }
}

// The staff's own track events of the measure replay at their time in the column (rendered
// alone from tick 0 here), on the staff's channel: a volume controller scaled by the accompaniment volume (25 halves 100), a
// recorded click at the clicks' velocity (none when it is 0), a tempo change as it is. A
// soloist staff replays only its volume controllers, unscaled.
TEST(RenderRules, TrackEventsReplayWithTheirMeasure)
{
    struct Case {
        short volume, clicks, in_roll;
        Lines want;
    } cases[] = {
        {25, 90, 0, {"80: B9 07 32", "90: 99 43 5A", "110: 89 43 00", "120: *01 00 50 00"}},
        {-1, 0, 0, {"80: B9 07 64", "120: *01 00 50 00"}},
        {25, 90, 1, {"80: B9 07 64", "120: *01 00 50 00"}},
    };
    for (const Case& c : cases) {
        Score s(2);
        s.d->ins[1].canal = 10;
        s.d->ins[1].in_roll = c.in_roll;
        auto put = [&](int32_t time, std::vector<int> bytes) {
            char b[4] = {(char)0xFF, (char)0xFF, (char)0xFF, (char)0xFF};
            for (size_t k = 0; k < bytes.size(); k++) b[k] = (char)bytes[k];
            s.d->piste[1] = inserer_dans_piste(time, (short)bytes.size(), b, s.d->piste[1]);
        };
        put(100, {0xB0, 7, 100});  // in measure 1: not replayed with measure 2
        put(2000, {0xB5, 7, 100});
        put(2010, {0x95, 67, 100});
        put(2030, {0x85, 67, 0});
        put(2040, {1, 0, 80, 0});
        s.measure(2, 1)->first_event = 2;
        s.measure(2, 1)->tot_event = 4;
        static short hook_volume, hook_clicks;
        hook_volume = c.volume;
        hook_clicks = c.clicks;
        render_hooks.accompaniment_volume = [] { return hook_volume; };
        render_hooks.metro_velo = [] { return hook_clicks; };
        Lines got = export_staff(1, 2, 2);
        render_hooks = default_render_hooks();
        EXPECT_EQ(got, c.want) << c.volume;
    }
}

namespace {

// The tempo changes of every track of a file as mido reads them: "tick tempo" in beats a minute.
Lines file_tempos_read(const std::string& dir, const std::string& file)
{
    const std::string script = dir + "/tempos.py", out = dir + "/tempos.txt";
    std::ofstream(script) << "import sys, mido\n"
                             "for t in mido.MidiFile(sys.argv[1]).tracks:\n"
                             "    now = 0\n"
                             "    for m in t:\n"
                             "        now += m.time\n"
                             "        if m.type == 'set_tempo': print(now, round(mido.tempo2bpm(m.tempo)))\n";
    EXPECT_EQ(std::system(("/usr/bin/python3 '" + script + "' '" + file + "' > '" + out + "'").c_str()), 0);
    Lines lines;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

constexpr short kMark60 = 3030;  // a metronome mark: 60 from where it stands on
constexpr int32_t kWhole = 1920;  // a 4/4 measure
constexpr int32_t kMarkAt = 1010;  // the mark on column 3's third quarter takes effect 50 ticks after it

// Columns of four quarters, a mark of 60 on column 3's third. A file's tempo track takes it
// on its tempo walk, at the step of 120 ticks that holds it.
void quarters_and_mark(Score& s, short columns)
{
    short sid = 0;
    for (short column = 1; column <= columns; column++)
        for (short k = 0; k < 4; k++) s.note(column, 1, 14)->sid = ++sid;
    s.symbol(3, kMark60, (short)(2 * 4 + 3));
}

}  // namespace

// A repeat sends the music back to a column: it begins again in the tempo it began with the
// first time, in the file as in a play. A score at 120 with a mark of 60 on column 3's third
// beat: back to column 1 or 2, before the mark, at 120 again; back to the mark's column, at 120
// until the mark; back to column 4, after it, still at 60.
TEST(RenderRules, AColumnARepeatComesBackToBeginsInTheTempoItBeganWith)
{
    struct Case {
        const char* what;
        short from, to;  // the repeat sign's column and where its first pass goes on
        Lines tempos;  // the file's, in the single track and in the tempo map
    };
    const Case cases[] = {
        {"back to the start", 4, 1, {"0 120", "4920 60", "7680 120", "12600 60"}},
        {"back to the second column", 4, 2, {"0 120", "4920 60", "7680 120", "10680 60"}},
        {"back to the mark's column", 4, 3, {"0 120", "4920 60", "7680 120", "8700 60"}},
        {"back past the mark", 5, 4, {"0 120", "4920 60"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Score s(6);
        Rule mark(kMark60, {{14, 1}, {15, 2}, {20, 1}, {21, 60}});
        quarters_and_mark(s, 6);
        CRepeat* r = new CRepeat;
        r->next[1] = c.to;
        s.measure(c.from, 1)->add(r);
        TempFolder folder;
        for (short kind : {1, 3}) {
            SCOPED_TRACE(kind);
            const std::string out = folder / ("repeat" + std::to_string(kind) + ".mid");
            const char* why = nullptr;
            ASSERT_EQ(exporter_midi_document(s.d, out.c_str(), kind, &why), 1) << (why ? why : "");
            EXPECT_EQ(file_tempos_read(folder.path(), out), c.tempos);
        }
    }
}

// The same in a live play: the column the repeat goes back to begins in the tempo it began with
// the first time, the mark's own column until its mark.
TEST_F(LiveRender, AColumnARepeatComesBackToBeginsInTheTempoItBeganWith)
{
    write_prefs();
    make_midi();
    constexpr int32_t kStart = 1000;  // where the live play of the first column starts
    struct Case {
        const char* what;
        short to;  // the column the play goes back to after column 4
        short at_its_start, later;  // the tempo at its start and 100 ticks after the mark's time
    };
    const Case cases[] = {
        {"back to the start", 1, 120, 120},
        {"back to the mark's column", 3, 120, 60},
        {"back past the mark", 4, 60, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Score s(4);
        Rule mark(kMark60, {{14, 1}, {15, 2}, {20, 1}, {21, 60}});
        quarters_and_mark(s, 4);
        midi->ajouter_progression_tempo(0, 0, 0, 0);
        midi->tempo = 120;
        CScoreRender r;
        r.reset_effets();
        for (short column = 1; column <= 4; column++)
            r.jouer_mesures(column, column, kStart + (column - 1) * kWhole, 0, 0, nullptr, 0);
        const int32_t back = kStart + 4 * kWhole;
        saut_de_mesure = 1;
        r.jouer_mesures(c.to, c.to, back, 0, 0, nullptr, 0);
        EXPECT_EQ(saut_de_mesure, 0);
        EXPECT_EQ(midi->get_valeur_tempo(back + 1), c.at_its_start);
        EXPECT_EQ(midi->get_valeur_tempo(back + kMarkAt + 100), c.later);
        for (short port = 1; port <= 4; port++) drain(port);
    }
}

// A live play that jumps into the score (a start after the first measure, the way back of a
// repeat) gives each staff's channel the program and controllers its own track holds in force
// there, as though it had gone through the music before: a MIDI file's organ from measure 2
// sounds from measure 3 on, and the piano of its set-up comes back on the way back to measure 1.
// A staff played from its notation takes only the controllers it replays (the pedal).
TEST_F(LiveRender, AJumpGivesTheChannelTheProgramAndControllersInForceThere)
{
    write_prefs();
    make_midi();
    constexpr int32_t kStart = 1000;
    constexpr unsigned char kOrgan = 19, kPiano = 4;  // programs from 0
    struct Case {
        const char* what;
        std::vector<short> before;  // columns played before the jump
        short to;  // the column jumped to
        short in_roll;
        std::vector<std::vector<int>> heard;  // (status, data 1) of the settings at the jump
    };
    const Case cases[] = {
        {"a start at column 3", {}, 3, 0, {{0xB1, 64}, {0xC1, kOrgan}}},
        {"back to column 1 after column 3", {1, 2, 3}, 1, 0, {{0xB1, 64}, {0xC1, kPiano}}},
        {"a start at column 2, where the program changes", {}, 2, 0, {{0xB1, 64}, {0xC1, kPiano}}},
        {"a staff played from its notation", {}, 3, 1, {{0xB1, 64}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Score s(3);
        s.d->ins[1].canal = 2;
        s.d->ins[1].patch = kPiano + 1;
        s.d->ins[1].in_roll = c.in_roll;
        char organ[4] = {(char)0xC1, (char)kOrgan, (char)0xFF, (char)0xFF};
        char pedal[4] = {(char)0xB1, 64, 127, (char)0xFF};
        s.d->piste[1] = inserer_dans_piste(kWhole, 2, organ, s.d->piste[1] ? s.d->piste[1] : creer_piste(100));
        s.d->piste[1] = inserer_dans_piste(kWhole / 2, 3, pedal, s.d->piste[1]);
        midi->tempo = 120;
        CScoreRender r;
        r.reset_effets();
        saut_de_mesure = 0;
        int32_t when = kStart;
        for (short column : c.before) {
            r.jouer_mesures(column, column, when, 0, 0, nullptr, 0);
            when += kWhole;
        }
        for (short port = 1; port <= 4; port++) drain(port);
        saut_de_mesure = 1;
        r.jouer_mesures(c.to, c.to, when, 0, 0, nullptr, 0);
        std::vector<std::vector<int>> heard;
        for (const std::vector<int>& m : drain(1))
            if (m[0] == when && (m[1] == 0xC1 || m[1] == 0xB1)) heard.push_back({m[1], m[2]});
        EXPECT_EQ(heard, c.heard);
        for (short port = 2; port <= 4; port++) drain(port);
    }
}
