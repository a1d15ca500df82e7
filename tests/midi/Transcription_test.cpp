// Transcription of played tracks into notation: the working list collected from the track, its
// grid, chords and rests, triplets and writable values, and the notes, rests, ties, tuplets,
// accidentals, clef and lyrics written into the measure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "layout/MidiConversion.h"
#include "midi/TrackTransfer.h"
#include "midi/Transcription.h"
#include "midi/TranscriptionList.h"
#include "score/MusicGlobals.h"
#include "score/MusicSettings.h"
#include "TranscriptionFixture.h"

namespace {

using Lines = std::vector<std::string>;

// The note written again that takes a syllable the old notation sang: the note of its time and
// pitch, else the first of its time, never one that sings already.
TEST(Transcription, ASyllableGoesToTheNoteWrittenAgainAtItsTime)
{
    const std::vector<WrittenNote> notes = {
        {0, 60, false}, {480, 64, false}, {480, 67, false}, {960, 62, true}, {960, 65, false},
    };
    const struct {
        int32_t start;
        short pitch;
        int singer;
    } rows[] = {
        {0, 60, 0},  // its own note
        {0, 72, 0},  // another pitch at its time
        {480, 67, 2},  // the chord's note of its pitch
        {480, 71, 1},  // the chord's first note
        {960, 62, 4},  // its note sings already: the other of its time
        {1440, 60, -1},  // nothing written at its time
    };
    for (const auto& r : rows)
        EXPECT_EQ(singer_of_syllable(notes, r.start, r.pitch), r.singer) << r.start << " " << r.pitch;
}

TEST(Transcription, QuantisedValuesRoundToTheNearestGridPoint)
{
    struct Case {
        short s, qu, qut, tri, expected;
    } cases[] = {
        {-10, 240, 160, 0, 0},   {359, 240, 160, 0, 240}, {361, 240, 160, 0, 480}, {120, 240, 160, 0, 0},
        {121, 240, 160, 0, 240}, {300, 240, 160, 1, 320}, {80, 240, 160, 1, 0},    {81, 240, 160, 1, 160},
        {200, 240, 160, 1, 160}, {201, 240, 160, 1, 240}, {441, 240, 160, 1, 480}, {1000, 480, 320, 0, 960},
        {-300, 240, 160, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quantifier_valeur(c.s, c.qu, c.qut, c.tri), c.expected)
            << c.s << " on " << c.qu << (c.tri ? " with triplets" : "");
}

// The list of one pass, for the checks of the collection.
struct Collected {
    short s, d, divers;
    bool tied_in;
};

std::vector<Collected> collect(short m, short p, short target = 0, short pass = 2)
{
    ListeTranscription l;
    CMeasure* M = mesure_maitre(doc, m, p);
    l.L = (short)M->length;
    l.beat = M->length_beat;
    collecter_notes(l, m, p, target ? target : p, pass);
    std::vector<Collected> out;
    for (const EntreeTranscription& e : l.e) out.push_back({e.s, e.d, e.divers, e.i < 0});
    return out;
}

TEST(Transcription, NotesNearTheBarLineGoToTheMeasureTheyWereMeantFor)
{
    PlayedScore score(1, 3);
    score.d->min_quantification = 5;  // tolerance 120: half of it on either side of a bar
    score.play(1, 1920 - 50, 2400, 64);  // early by 50: the first beat of measure 2
    score.play(1, 1920 - 70, 1920 + 30, 67);  // early by 70: stays in measure 1
    score.play(1, 3840 - 40, 4320, 72);  // early by 40 on the next bar
    score.relate();
    std::vector<Collected> first = collect(1, 1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].s, 1850);
    EXPECT_EQ(first[0].d, 100);  // it ends within half the tolerance past the bar: no tie
    EXPECT_EQ(first[0].divers, 0);
    std::vector<Collected> second = collect(2, 1);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].s, -50);
    EXPECT_EQ(second[0].d, 530);
    EXPECT_EQ(collect(3, 1).size(), 1u);
}

TEST(Transcription, HeldNotesTieOverTheBarAndOverMeasuresWithoutEvents)
{
    PlayedScore score(1, 4);
    score.play(1, 960, 1920 + 480, 60);  // into measure 2
    score.play(1, 1920 + 960, 5760 + 960, 62);  // from measure 2 over the silent measure 3
    score.relate();
    for (short m = 1; m <= 4; m++) transcrire_une_mesure(m, 1, 1.0f, 1.0f, nullptr);
    EXPECT_EQ(score.items(1, 1), (Lines{"R h 0+960", "N60 h 960+960 ~>"}));
    EXPECT_EQ(score.items(2, 1), (Lines{"N60 q 0+480 <~", "R q 480+480", "N62 h 960+960 ~>"}));
    EXPECT_EQ(score.items(3, 1), (Lines{"N62 w 0+1920 ~> <~"}));
    EXPECT_EQ(score.items(4, 1), (Lines{"N62 h 0+960 <~", "R h 960+960"}));
}

TEST(Transcription, NoteOffsPairWithTheirNoteOnOnTheSameChannel)
{
    PlayedScore score(1, 1);
    // Two voices on two channels play the same key; the first Note Off belongs to channel 2.
    char on1[3] = {(char)0x90, 60, 90}, on2[3] = {(char)0x91, 60, 70};
    char off2[3] = {(char)0x81, 60, 0}, off1[3] = {(char)0x80, 60, 0};
    score.d->piste[1] = inserer_dans_piste(0, 3, on1, score.d->piste[1]);
    score.d->piste[1] = inserer_dans_piste(480, 3, on2, score.d->piste[1]);
    score.d->piste[1] = inserer_dans_piste(960, 3, off2, score.d->piste[1]);
    score.d->piste[1] = inserer_dans_piste(1920, 3, off1, score.d->piste[1]);
    score.relate();
    std::vector<Collected> l = collect(1, 1);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].d, 1920);
    EXPECT_EQ(l[1].d, 480);
}

// A Note Off ends the earliest sounding note of its pitch: a note struck again while it sounds,
// legato repeats whose release comes just after the next strike, and two identical notes at
// once each keep their own length.
TEST(Transcription, RepeatedNotesEachEndAtTheirOwnRelease)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, int32_t>> played;  // on, off of pitch 60
        std::vector<std::pair<short, short>> collected;  // start, length
    } cases[] = {
        {"struck again while it sounds", {{0, 480}, {240, 720}}, {{0, 480}, {240, 480}}},
        {"legato sixteenths", {{0, 125}, {120, 245}, {240, 365}}, {{0, 125}, {120, 125}, {240, 125}}},
        {"two at once", {{0, 480}, {0, 960}}, {{0, 480}, {0, 960}}},
    };
    for (const Case& c : cases) {
        PlayedScore score(1, 1);
        for (auto [on, off] : c.played) {
            char b_on[3] = {(char)0x90, 60, 90};
            score.d->piste[1] = inserer_dans_piste(on, 3, b_on, score.d->piste[1]);
        }
        for (auto [on, off] : c.played) {
            char b_off[3] = {(char)0x80, 60, 0};
            score.d->piste[1] = inserer_dans_piste(off, 3, b_off, score.d->piste[1]);
        }
        score.relate();
        std::vector<Collected> l = collect(1, 1);
        std::vector<std::pair<short, short>> got;
        for (const Collected& x : l) got.emplace_back(x.s, x.d);
        EXPECT_EQ(got, c.collected) << c.what;
    }
}

TEST(Transcription, SplitPassesSendHighAndLowNotesToTheNeighbourStaves)
{
    PlayedScore score(3, 1);
    score.d->split_sup = score.d->split_inf = 1;
    score.d->split_freq_sup = 72;
    score.d->split_freq_inf = 55;
    score.play(2, 0, 960, 76);
    score.play(2, 0, 960, 48);
    score.play(2, 960, 1920, 64);
    score.relate();
    transcrire_une_mesure(1, 2, 1.0f, 1.0f, nullptr);
    EXPECT_EQ(score.items(1, 1), (Lines{"N76 h 0+960", "R h 960+960"}));
    EXPECT_EQ(score.items(1, 2), (Lines{"R h 0+960", "N64 h 960+960"}));
    EXPECT_EQ(score.items(1, 3), (Lines{"N48 h 0+960", "R h 960+960"}));

    // Without the splits only the staff's own measure is written.
    PlayedScore plain(3, 1);
    plain.play(2, 0, 960, 76);
    plain.play(2, 0, 960, 48);
    plain.relate();
    transcrire_une_mesure(1, 2, 1.0f, 1.0f, nullptr);
    EXPECT_TRUE(plain.items(1, 1).empty());
    EXPECT_EQ(plain.items(1, 2), (Lines{"N76 h 0+960 c", "N48 h 0+960 c", "R h 960+960"}));
    EXPECT_TRUE(plain.items(1, 3).empty());
}

TEST(Transcription, APercussionStaffWritesTheFirstPitchItsMapPlaysAsTheKey)
{
    PlayedScore score(1, 1);
    Ins& ins = score.d->ins[1];
    ins.percu = 1;
    for (short i = 0; i < 128; i++) ins.map[i] = (unsigned char)i;
    ins.map[40] = 38;  // written 40 and 38 both play 38; 40 is not the first
    ins.map[38] = 38;
    ins.map[35] = 36;  // written 35 plays 36
    score.play(1, 0, 480, 36);
    score.play(1, 480, 960, 38);
    score.play(1, 960, 1920, 50);  // nothing maps to 50 but 50 itself
    score.relate();
    EXPECT_EQ(get_map_inverse(36, 1), 35);
    EXPECT_EQ(get_map_inverse(38, 1), 38);
    empecher_carte_percu = 1;
    EXPECT_EQ(get_map_inverse(36, 1), 36);
    empecher_carte_percu = 0;
    transcrire_une_mesure(1, 1, 1.0f, 1.0f, nullptr);
    EXPECT_EQ(score.items(1, 1), (Lines{"N35 q 0+480", "N38 q 480+480", "N50 h 960+960"}));
}

// The grid level that the automatic search chooses for notes played from each start to each end.
short grid_for(const std::vector<std::pair<short, short>>& notes, short finest)
{
    PlayedScore score(1, 1);
    score.d->auto_quantification = 1;
    score.d->min_quantification = finest;
    ListeTranscription l;
    for (const auto& [start, end] : notes) {
        EntreeTranscription e;
        e.s = start;
        e.d = (short)(end - start);
        e.i = 1;
        l.inserer(l.e.size(), e);
    }
    quantifier_liste(l);
    return l.G;
}

TEST(Transcription, TheGridSearchStopsWhereAFinerGridGainsLittle)
{
    struct Row {
        const char* what;
        std::vector<std::pair<short, short>> notes;
        short finest, level;
    };
    const std::vector<Row> rows = {
        {"exact eighths need the eighth grid",
         {{0, 240}, {240, 480}, {480, 720}, {720, 960}, {960, 1200}, {1200, 1440}},
         5,
         4},
        {"quarters off by a little gain nothing from finer grids",
         {{10, 480}, {470, 940}, {965, 1435}, {1450, 1920}},
         5,
         3},
        {"a whole note gets no grid coarser than the beat", {{0, 1920}}, 5, 3},
        {"the finest level bounds the search", {{0, 120}, {120, 240}, {240, 360}, {360, 480}}, 4, 4},
        {"a chord on a beat's second sixteenth, which eighths miss as far as quarters do, needs sixteenths",
         {{0, 1522}, {0, 1534}, {1560, 1838}, {1560, 1817}},
         6,
         5},
    };
    for (const Row& r : rows) EXPECT_EQ(grid_for(r.notes, r.finest), r.level) << r.what;
    // Without the automatic search the document's level is the grid.
    PlayedScore fixed(1, 1);
    fixed.d->auto_quantification = 0;
    fixed.d->min_quantification = 2;
    ListeTranscription l;
    quantifier_liste(l);
    EXPECT_EQ(l.G, 2);
    EXPECT_EQ(l.g, 960);
    EXPECT_EQ(l.t, 640);
}

TEST(Transcription, TheGridLevelIsTheCoarsestThatNoFinerOneBettersByMuch)
{
    struct Row {
        const char* what;
        std::vector<int32_t> errors;  // from level 3 on, a beat of 480
        short level;
    };
    const std::vector<Row> rows = {
        {"each level betters the one before, the last is the finest", {600, 300, 200}, 5},
        {"a level that fits exactly", {600, 0}, 4},
        {"the next level gains less than 8 % of a beat", {600, 300, 270}, 4},
        {"no finer level gains much", {500, 480, 470, 465}, 3},
        {"the next level gains nothing, the one after much", {521, 601, 41, 35}, 5},
        {"the next level gains nothing, the one after fits exactly", {521, 601, 0}, 5},
    };
    for (const Row& r : rows) EXPECT_EQ(grid_level(3, r.errors, 480), r.level) << r.what;
}

// A measure played as the given notes (start, end, pitch) and transcribed on a fixed grid.
Lines transcribed(std::vector<std::vector<short>> notes, short level = 4, short triplets = 0)
{
    PlayedScore score(1, 1);
    score.d->auto_quantification = 0;
    score.d->min_quantification = level;
    score.d->detect_triolet = triplets;
    for (const std::vector<short>& n : notes) score.play(1, n[0], n[1], n[2]);
    score.relate();
    transcrire_une_mesure(1, 1, 1.0f, 1.0f, nullptr);
    return score.items(1, 1);
}

TEST(Transcription, ChordsGapsAndRests)
{
    struct Case {
        const char* what;
        std::vector<std::vector<short>> notes;
        Lines expected;
        short level = 4;
    } cases[] = {
        {"notes played within a quarter of the grid make a chord on the first one's start, ended by the next note",
         {{0, 470, 60}, {50, 900, 64}, {480, 1920, 67}},
         {"N60 q 0+480 c", "N64 q 0+480 c", "N67 h. 480+1440"}},
        {"a gap shorter than half a beat lengthens the note before it (a sixteenth grid)",
         {{0, 840, 60}, {960, 1920, 62}},
         {"N60 h 0+960", "N62 h 960+960"},
         5},
        {"a gap of half a beat or more is a rest",
         {{0, 480, 60}, {960, 1920, 62}},
         {"N60 q 0+480", "R q 480+480", "N62 h 960+960"}},
        {"a late first note leaves a rest before it, a short last one a rest after it",
         {{480, 960, 60}},
         {"R q 0+480", "N60 q 480+480", "R h 960+960"}},
        {"overlapping notes are cut at the next start",
         {{0, 1400, 60}, {480, 1920, 62}},
         {"N60 q 0+480", "N62 h. 480+1440"}},
        {"an empty measure is one whole rest, centred", {}, {"R w 0+1920"}},
    };
    for (const Case& c : cases) EXPECT_EQ(transcribed(c.notes, c.level), c.expected) << c.what;
}

// Notes played close together make one chord that lasts as long as its longest note, and a
// note too short for the grid is written with the neighbour whose value is nearest to its own
// length: on the sixteenth grid with triplets, as an opened MIDI file is transcribed.
TEST(Transcription, AChordLastsAsItsLongestNoteAndAShortNoteKeepsAShortValue)
{
    struct Case {
        const char* what;
        std::vector<std::vector<short>> notes;
        Lines expected;
    } cases[] = {
        {"a grace note struck just before a half note",
         {{0, 30, 71}, {30, 960, 72}, {960, 990, 74}, {990, 1920, 76}},
         {"N71 h 0+960 c", "N72 h 0+960 c", "N74 h 960+960 c", "N76 h 960+960 c"}},
        {"a rolled chord, its notes each a little after the one before",
         {{0, 1880, 43}, {15, 1880, 47}, {30, 1880, 50}, {45, 1880, 53}},
         {"N43 w 0+1920 c", "N47 w 0+1920 c", "N50 w 0+1920 c", "N53 w 0+1920 c"}},
        {"a mordent's thirty-second notes before a long note",
         {{0, 60, 72}, {60, 120, 74}, {120, 1920, 72}},
         {"N72 s 0+120 c", "N74 s 0+120 c", "N72 s 120+120 ~>", "N72 e 240+240 ~> <~", "N72 q 480+480 ~> <~",
          "N72 h 960+960 <~"}},
    };
    for (const Case& c : cases) EXPECT_EQ(transcribed(c.notes, 5, 1), c.expected) << c.what;
}

TEST(Transcription, WritableValuesAreDottedOnTheBeatAndTiedOffIt)
{
    EXPECT_EQ(transcribed({{480, 1200, 60}}), (Lines{"R q 0+480", "N60 q. 480+720", "R e 1200+240", "R q 1440+480"}))
        << "a dotted quarter on the beat";
    EXPECT_EQ(transcribed({{720, 1440, 60}}),
              (Lines{"R q. 0+720", "N60 e 720+240 ~>", "N60 q 960+480 <~", "R q 1440+480"}))
        << "the same note half a beat later";
}

TEST(Transcription, ThreeNotesInABeatCellBecomeATripletUnlessAFourthStartsInIt)
{
    Lines triplet = transcribed({{0, 330, 60}, {310, 650, 62}, {645, 960, 64}}, 3, 1);
    EXPECT_EQ(triplet, (Lines{"T", "N60 q 0+320 3", "N62 q 320+320 3", "N64 q 640+320 3", "R h 960+960"}));
    Lines four = transcribed({{0, 330, 60}, {310, 490, 62}, {490, 650, 64}, {645, 960, 65}}, 3, 1);
    // On a quarter grid without the triplet the three later starts fall together into a chord.
    EXPECT_EQ(four, (Lines{"N60 q 0+480", "N62 q 480+480 c", "N64 q 480+480 c", "N65 q 480+480 c", "R h 960+960"}));
}

// Played pitches, one eighth each, transcribed in the key of `sharps` (of mode `mode` when it is
// given: a key then stands even without sharps or flats); the pitches that the written notes
// give back when the notation is converted to MIDI again are in `again`.
Lines spelled(std::vector<short> pitches, short sharps, std::vector<short>* again = nullptr, short prefs = 0x4339,
              short mode = 0)
{
    PlayedScore score(1, 1);
    score.d->auto_quantification = 0;
    score.d->min_quantification = 5;
    score.d->contexte_alt_acc = prefs;
    if (sharps || mode) score.key(1, 1, sharps)->mode = mode ? mode : kMajorKeyMode;
    for (size_t k = 0; k < pitches.size(); k++) score.play(1, (int32_t)(240 * k), (int32_t)(240 * k + 240), pitches[k]);
    score.relate();
    transcrire_une_mesure(1, 1, 1.0f, 1.0f, nullptr);
    if (again) {
        CMeasure* m = score.measure(1, 1);
        for (short i = 1; i <= m->total(); i++)
            if (CNote* n = m->get_note_item(i)) n->pitch = 0;
        m->change_mes_flags(0, 0x03);
        conversion_graphique_midi(1, 1, 0);
        for (short i = 1; i <= m->total(); i++)
            if (CNote* n = m->get_note_item(i)) again->push_back(n->pitch);
    }
    Lines out;
    for (const std::string& line : score.items(1, 1))
        if (line[0] == 'N') {
            // "N61 e 0+240 b" gives "61 b".
            size_t pitch_end = line.find(' '), third = line.find(' ', line.find(' ', pitch_end + 1) + 1);
            out.push_back(line.substr(1, pitch_end - 1) + (third == std::string::npos ? "" : line.substr(third)));
        }
    return out;
}

TEST(Transcription, NotesAreSpelledFromTheKeyThePreferencesAndTheEarlierNotes)
{
    std::vector<short> again;
    // No key: D flat and A flat and B flat by the preference bits, D sharp and F sharp not; the
    // second D flat needs no new sign; an F after an F sharp shows its natural; a D flat after
    // the D sharp on its line shows its flat again.
    const std::vector<short> played = {61, 61, 63, 66, 65, 68, 70, 61};
    EXPECT_EQ(spelled(played, 0, &again), (Lines{"61 b", "61", "63 #", "66 #", "65 n", "68 b", "70 b", "61 b"}));
    EXPECT_EQ(again, played);
    // The other choice for every black key.
    again.clear();
    EXPECT_EQ(spelled({61, 63, 66, 68, 70}, 0, &again, 0x0006), (Lines{"61 #", "63 b", "66 b", "68 #", "70 #"}));
    EXPECT_EQ(again, (std::vector<short>{61, 63, 66, 68, 70}));
    // G major: F sharp follows the key; F needs a natural; the next F sharp shows its sharp again.
    again.clear();
    EXPECT_EQ(spelled({66, 65, 66, 67}, 1, &again), (Lines{"66", "65 n", "66 #", "67"}));
    EXPECT_EQ(again, (std::vector<short>{66, 65, 66, 67}));
    // B flat major counts from its tonic: E flat and B flat from the key, E natural, A flat.
    again.clear();
    EXPECT_EQ(spelled({63, 70, 64, 68}, -2, &again), (Lines{"63", "70", "64 n", "68 b"}));
    EXPECT_EQ(again, (std::vector<short>{63, 70, 64, 68}));
}

// The spelling follows the mode of a key without sharps or flats: the minor preferences of A
// minor write its leading note G sharp where C major and no key write A flat.
TEST(Transcription, AKeyWithoutSharpsOrFlatsSpellsByItsMode)
{
    const std::vector<short> played = {69, 68, 69, 70};
    struct Case {
        const char* what;
        short mode;
        Lines expected;
    } cases[] = {
        {"no key", 0, {"69", "68 b", "69 n", "70 b"}},
        {"C major", kMajorKeyMode, {"69", "68 b", "69 n", "70 b"}},
        {"A minor", kMinorKeyMode, {"69", "68 #", "69", "70 b"}},
    };
    for (const Case& c : cases) {
        std::vector<short> again;
        EXPECT_EQ(spelled(played, 0, &again, 0x4339, c.mode), c.expected) << c.what;
        EXPECT_EQ(again, played) << c.what;
    }
}

// A spelled pitch named by its line's letter and its accidentals: "Db", "A#", "Ebb".
std::string spelling_name(short pitch, short sharps, NoteSpelling sp)
{
    const short line = spelled_line(pitch, sharps, sp);
    const short letter = (short)(((line % 7) + 7) % 7);
    const int natural = 12 * ((line - letter) / 7) + tab_gamme_midi[letter];
    std::string name(1, "CDEFGAB"[letter]);
    for (int a = natural; a < pitch; a++) name += "#";
    for (int a = natural; a > pitch; a--) name += "b";
    return name;
}

// A degree the preferences would write with a double sign, on a line the key already raises or
// lowers, goes to the neighbouring line with one sign or none; other spellings stay.
TEST(Transcription, NoNoteIsWrittenWithADoubleSignWhereOneWillDo)
{
    const struct {
        const char* what;
        short pitch, sharps, preferences;
        const char* name;
    } cases[] = {
        {"E major, the lowered third", 67, 4, 0x4210, "G"},
        {"E major, the raised tonic", 65, 4, 0x4210, "E#"},
        {"F sharp major, the raised tonic", 67, 6, 0x4210, "G"},
        {"C flat major, the lowered seventh", 69, -7, 0x4339, "A"},
        {"C major, the raised second", 63, 0, 0x4210, "D#"},
        {"B flat major, the lowered sixth", 66, -2, 0x4339, "Gb"},
    };
    for (const auto& c : cases) {
        const NoteSpelling sp = spell_pitch(c.pitch, c.sharps, orthographe_pour(c.preferences, 1), 0xFF);
        EXPECT_EQ(spelling_name(c.pitch, c.sharps, sp), c.name) << c.what;
        EXPECT_LE(std::abs(written_alteration(c.pitch, c.sharps, sp)), 1) << c.what;
    }
}

TEST(Transcription, TheNotesOfAChordThatSoundDifferentlyStandOnLinesOfTheirOwn)
{
    struct Row {
        const char* what;
        std::vector<short> pitches;
        short sharps;
        std::vector<bool> kept;
        Lines spelled;
    };
    const std::vector<Row> rows = {
        {"a unison shares its line", {60, 64, 60}, 0, {false, false, false}, {"C", "E", "C"}},
        {"D flat and D sharp: the sharp goes up", {61, 63}, 0, {false, false}, {"Db", "Eb"}},
        {"the D sharp tied from before keeps its line", {61, 63}, 0, {false, true}, {"C#", "D#"}},
        {"B flat and B: the natural stays", {58, 59}, 0, {false, false}, {"A#", "B"}},
        {"B flat and B in F major", {58, 59}, -1, {false, false}, {"A#", "B"}},
        {"F and F sharp in A major: G flat on a line the key sharpens", {65, 66}, 3, {false, false}, {"F", "Gb"}},
        {"C, D flat and D: a double flat where single accidentals leave no line",
         {60, 61, 62},
         0,
         {false, false, false},
         {"C", "Db", "Ebb"}},
        {"a chord without shared lines stays as spelled", {61, 65, 68}, 0, {false, false, false}, {"Db", "F", "Ab"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const Orthographe table = orthographe_pour(0x4339, 1);
        std::vector<NoteSpelling> spellings;
        for (short pitch : r.pitches) spellings.push_back(spell_pitch(pitch, r.sharps, table, 0xFF));
        keep_chord_lines_apart(r.pitches, r.sharps, spellings, r.kept);
        ASSERT_EQ(spellings.size(), r.pitches.size());
        Lines names;
        for (size_t k = 0; k < spellings.size(); k++)
            names.push_back(spelling_name(r.pitches[k], r.sharps, spellings[k]));
        EXPECT_EQ(names, r.spelled);
    }
}

TEST(Transcription, TheSharedSpellingTablesStayAsTheyWere)
{
    short deg[12], acc[12];
    std::memcpy(deg, tab_deg, sizeof deg);
    std::memcpy(acc, tab_acc, sizeof acc);
    spelled({61, 63, 66, 68, 70}, 0, nullptr, 0x0006);
    spelled({61, 63, 66, 68, 70}, 3, nullptr, 0x001F);
    EXPECT_EQ(std::memcmp(deg, tab_deg, sizeof deg), 0);
    EXPECT_EQ(std::memcmp(acc, tab_acc, sizeof acc), 0);
    // The spelling of a transcription in a minor mode reads the preference bits above bit 5.
    Orthographe minor = orthographe_pour(0x1F << 5, 2), major = orthographe_pour(0x1F << 5, 1);
    EXPECT_EQ(minor.deg[1], 1);
    EXPECT_EQ(minor.acc[1], -1);
    EXPECT_EQ(major.deg[1], 0);
    EXPECT_EQ(major.acc[1], 1);
}

TEST(Transcription, ASpellingHintBelowTheKeyBaseIsNotUsed)
{
    PlayedScore score(1, 1);
    score.d->auto_quantification = 0;
    score.key(1, 1, 3);  // A major: hints count from step 12
    score.play(1, 0, 480, 61, 80, 0, 36);  // hint D: written D flat
    score.play(1, 480, 960, 61, 80, 0, 5);  // a hint below the key's base: the table's C sharp
    score.relate();
    transcrire_une_mesure(1, 1, 1.0f, 1.0f, nullptr);
    CMeasure* m = score.measure(1, 1);
    std::vector<CNote*> notes;
    for (short i = 1; i <= m->total(); i++)
        if (CNote* n = m->get_note_item(i)) notes.push_back(n);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0]->alt, 2);  // D flat: the key leaves D as it is
    EXPECT_EQ(notes[1]->alt, 0);  // C sharp is in the key
    EXPECT_EQ(notes[0]->y - notes[1]->y, -3);
}

TEST(Transcription, TheClefFollowsTheMeanPitchAndAWholeRestIsCentred)
{
    PlayedScore low(1, 2);
    low.d->auto_clef = 1;
    low.play(1, 0, 960, 43);
    low.play(1, 960, 1920, 48);
    low.relate();
    transcrire_une_mesure(1, 1, 1.0f, 1.0f, nullptr);
    transcrire_une_mesure(2, 1, 1.0f, 1.0f, nullptr);
    EXPECT_EQ(low.items(1, 1), (Lines{"C2", "N43 h 0+960", "N48 h 960+960"}));
    // In the bass clef G2 sits on the bottom line, C3 in the second space.
    EXPECT_EQ(low.measure(1, 1)->get_note_item(2)->y, 26);
    EXPECT_EQ(low.measure(1, 1)->get_note_item(3)->y, 17);
    // The empty measure: one whole rest in the middle, no clef added for it.
    CMeasure* second = low.measure(2, 1);
    EXPECT_EQ(low.items(2, 1), (Lines{"R w 0+1920"}));
    CRest* r = second->get_rest_item(1);
    EXPECT_EQ(r->x, (second->width - second->front) / 2 + second->front + 3);
    EXPECT_EQ(r->y, 13);

    PlayedScore high(1, 1);
    high.d->auto_clef = 1;
    high.play(1, 0, 1920, 72);
    high.relate();
    transcrire_une_mesure(1, 1, 1.0f, 1.0f, nullptr);
    EXPECT_EQ(high.items(1, 1), (Lines{"N72 w 0+1920"})) << "the treble clef in force stays";
}

// The score's notes are not quantified, and its lyrics table holds "Ma-" (1) and "rie" (2).
void unquantified_with_two_syllables(Document* d)
{
    d->auto_quantification = 0;
    std::free(d->tab_lyric);
    d->tab_lyric = (char*)std::calloc(12 * 10, 1);
    std::strcpy(d->tab_lyric + 12 * 1, "Ma-");
    std::strcpy(d->tab_lyric + 12 * 2, "rie");
    d->tot_lyric = 2;
}

TEST(Transcription, SyllablesFollowTheirNotesWithoutTheirHyphen)
{
    PlayedScore score(1, 1);
    unquantified_with_two_syllables(score.d);
    for (short k = 0; k < 2; k++) {
        score.play(1, 960 * k, 960 * k + 960, (short)(64 + k));
        // A lyric event goes in after the events of its tick: just after its Note On.
        char lyric[4] = {2, (char)(k + 1), 0, 0};
        score.d->piste[1] = inserer_dans_piste(960 * k, 4, lyric, score.d->piste[1]);
    }
    score.relate();
    transcrire_une_mesure(1, 1, 1.0f, 1.0f, nullptr);
    Lines items = score.items(1, 1);
    EXPECT_EQ(items, (Lines{"L:Ma-", "N64 h 0+960", "L:rie", "N65 h 960+960"}));
}

// A file often places a syllable just before its note: it is sung on that note all the same.
TEST(Transcription, ASyllableJustBeforeItsNoteIsSungOnIt)
{
    PlayedScore score(1, 1);
    unquantified_with_two_syllables(score.d);
    for (short k = 0; k < 2; k++) {
        char lyric[4] = {2, (char)(k + 1), 0, 0};
        score.d->piste[1] = inserer_dans_piste(960 * k - 5 * k, 4, lyric, score.d->piste[1]);
        score.play(1, 960 * k, 960 * k + 960, (short)(64 + k));
    }
    score.relate();
    transcrire_une_mesure(1, 1, 1.0f, 1.0f, nullptr);
    EXPECT_EQ(score.items(1, 1), (Lines{"L:Ma-", "N64 h 0+960", "L:rie", "N65 h 960+960"}));
}

// A syllable placed just before the note that opens a measure lies in the measure before: it
// is sung on that note all the same, unless the last note of the measure before sings it.
TEST(Transcription, ASyllableJustBeforeTheBarLineIsSungOnTheNoteAfterIt)
{
    struct Case {
        const char* name;
        int32_t last_off;  // end of the first measure's last note (struck at 1440)
        int32_t second_at;  // tick of the second syllable
        Lines first, second;  // the two measures written
    };
    const Case cases[] = {
        {"40 ticks before, after a rest",
         1840,
         1880,
         {"L:Ma-", "N64 h 0+960", "N65 q 960+480", "N66 q 1440+480 #"},
         {"L:rie", "N67 w 0+1920"}},
        {"40 ticks before, the note before held to the bar line",
         1920,
         1880,
         {"L:Ma-", "N64 h 0+960", "N65 q 960+480", "N66 q 1440+480 #"},
         {"L:rie", "N67 w 0+1920"}},
        {"just after the last note of the measure, which sings it",
         1920,
         1440,
         {"L:Ma-", "N64 h 0+960", "N65 q 960+480", "L:rie", "N66 q 1440+480 #"},
         {"N67 w 0+1920"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayedScore score(1, 2);
        unquantified_with_two_syllables(score.d);
        char first[4] = {2, 1, 0, 0}, second[4] = {2, 2, 0, 0};
        score.d->piste[1] = inserer_dans_piste(0, 4, first, score.d->piste[1]);
        score.play(1, 0, 960, 64);
        score.play(1, 960, 1440, 65);
        score.play(1, 1440, c.last_off, 66);
        score.d->piste[1] = inserer_dans_piste(c.second_at, 4, second, score.d->piste[1]);
        score.play(1, 1920, 3840, 67);
        score.relate();
        transcrire_une_mesure(1, 1, 1.0f, 1.0f, nullptr);
        transcrire_une_mesure(2, 1, 1.0f, 1.0f, nullptr);
        EXPECT_EQ(score.items(1, 1), c.first);
        EXPECT_EQ(score.items(2, 1), c.second);
    }
}

TEST(Transcription, NewNotesGoAboveTheVoicesAlreadyThereWhenNothingIsErased)
{
    PlayedScore score(1, 1);
    score.d->auto_erase = 0;
    score.note(1, 1, 14, 1, 1);
    score.note(1, 1, 20, 1, 2);
    score.play(1, 0, 1920, 72);
    score.relate();
    transcrire_une_mesure(1, 1, 1.0f, 1.0f, nullptr);
    Lines items = score.items(1, 1);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2], "N72 w 0+1920 v3");
    for (short v = 1; v <= 8; v++) score.note(1, 1, 8, 1, v);
    transcrire_une_mesure(1, 1, 1.0f, 1.0f, nullptr);
    EXPECT_EQ(score.items(1, 1).back(), "N72 w 0+1920 v8") << "never above voice 8";
}

}  // namespace

// The F clef of kind 3 puts F3 on its middle line, and the notes around it on their steps.
TEST(Transcription, TheMiddleLineFClefWritesF3OnItsMiddleLine)
{
    PlayedScore s(1, 1);
    s.clef(1, 1, 3);
    s.play(1, 0, 480, 53);
    s.play(1, 480, 960, 60);
    s.play(1, 960, 1920, 57);
    s.relate();
    transcrire_une_mesure(1, 1, 1.0f, 1.0f, nullptr);
    std::vector<short> ys;
    CMeasure* m = s.measure(1, 1);
    for (short i = 1; i <= m->total(); i++)
        if (CNote* n = m->get_note_item(i)) ys.push_back(n->y);
    EXPECT_EQ(ys, (std::vector<short>{14, 2, 8}));
}

namespace {

// The notation of every column and staff of a played score, transcribed column by column with
// or without a run carrying what is in force.
std::vector<Lines> transcribed(bool with_run, bool split, short key_column)
{
    const short columns = 6;
    PlayedScore score(3, columns);
    score.d->auto_clef = 1;
    if (split) {
        score.d->split_inf = 1;
        score.d->split_freq_inf = 55;
    }
    if (key_column) {
        score.key(key_column, 2, -3);
        score.key(key_column, 3, -3);
    }
    // Low columns (bass clef), high ones (back to treble), sharps and flats, a note held over
    // a bar line and one played just before it.
    const short pitches[columns] = {43, 45, 70, 73, 41, 75};
    for (short c = 0; c < columns; c++) {
        int32_t t = 1920 * c;
        score.play(2, t, t + 960, pitches[c]);
        score.play(2, t + 960, t + 1440, (short)(pitches[c] + 1));
        score.play(2, t + 1440, t + 1920 + 480, (short)(pitches[c] + 3));
        score.play(2, t + 1910, t + 1920 + 960, 50);
    }
    score.relate();
    TranscriptionRun run;
    for (short c = 1; c <= columns; c++) transcrire_une_mesure(c, 2, 1.0f, 1.0f, nullptr, with_run ? &run : nullptr);
    std::vector<Lines> out;
    for (short p = 1; p <= 3; p++)
        for (short c = 1; c <= columns; c++) out.push_back(score.items(c, p));
    return out;
}

// The entries of a finished list as text: start + length, then "R" for a rest and "3" in a
// triplet; the grid after them.
Lines list_lines(const ListeTranscription& l)
{
    Lines out;
    for (const EntreeTranscription& x : l.e)
        out.push_back(std::to_string(x.sq) + "+" + std::to_string(x.dq) + ((x.divers & TR_REST) ? " R" : "") +
                      ((x.divers & TR_TRIPLET) ? " 3" : ""));
    out.push_back("grid " + std::to_string(l.G) + " " + std::to_string(l.g) + " " + std::to_string(l.t) + " triplets " +
                  std::to_string(l.triolets.size()));
    return out;
}

TEST(Transcription, AMeasureWithNothingPlayedGetsInARunTheRestsItGetsAlone)
{
    const struct Row {
        const char* what;
        short length, beat;
        bool triplets;
        short finest;
    } rows[] = {
        {"4/4", 1920, 480, true, 5},
        {"3/4", 1440, 480, true, 5},
        {"5/4, cut into values", 2400, 480, true, 5},
        {"6/8", 1440, 720, false, 4},
        {"7/8, cut into values", 1680, 240, true, 6},
        {"2/2 on a coarse grid", 1920, 960, false, 2},
    };
    for (const Row& r : rows) {
        PlayedScore score(1, 1);
        score.d->detect_triolet = r.triplets ? 1 : 0;
        score.d->min_quantification = r.finest;
        auto empty = [&](short length) {
            ListeTranscription l;
            l.L = length;
            l.beat = r.beat;
            return l;
        };
        ListeTranscription alone = empty(r.length);
        quantifier_liste(alone);
        triolets_et_durees(alone);
        // Made the first time, taken again after a measure of another length, and again.
        TranscriptionRun run;
        for (short length : {r.length, (short)960, r.length, r.length}) {
            ListeTranscription in_run = empty(length);
            ASSERT_TRUE(run.silent_measure(in_run)) << r.what;
            if (length != r.length) continue;
            EXPECT_EQ(list_lines(in_run), list_lines(alone)) << r.what;
        }
        // A measure with a note is the caller's to quantify: its list stays as it is.
        ListeTranscription played = empty(r.length);
        EntreeTranscription note;
        note.s = 10;
        note.d = 470;
        note.i = 1;
        played.inserer(0, note);
        const Lines before = list_lines(played);
        EXPECT_FALSE(run.silent_measure(played)) << r.what;
        EXPECT_EQ(list_lines(played), before) << r.what;
    }
}

TEST(Transcription, ColumnsInARunAreWrittenAsEachAloneIs)
{
    struct Case {
        const char* what;
        bool split;
        short key_column;
    } cases[] = {
        {"one staff, no key", false, 0},
        {"one staff, a key from column 3", false, 3},
        {"low notes split to the staff below, a key from column 4", true, 4},
    };
    for (const Case& c : cases) {
        std::vector<Lines> alone = transcribed(false, c.split, c.key_column);
        std::vector<Lines> in_run = transcribed(true, c.split, c.key_column);
        ASSERT_EQ(alone.size(), in_run.size());
        for (size_t i = 0; i < alone.size(); i++) EXPECT_EQ(in_run[i], alone[i]) << c.what << ", measure " << i;
        // Notes were written, and a clef change.
        size_t clefs = 0, notes = 0;
        for (const Lines& l : alone)
            for (const std::string& s : l) {
                clefs += s[0] == 'C';
                notes += s[0] == 'N';
            }
        EXPECT_GE(clefs, 1u) << c.what;
        EXPECT_GE(notes, 24u) << c.what;
    }
}

// A run of silent columns ends at the last column asked, before a column that plays or after
// one, and does not begin where a note is tied in.
TEST(Transcription, ASilentRunEndsWhereTheTrackPlays)
{
    const struct Row {
        const char* what;
        std::vector<short> events;  // [c] the events of column c
        short from, last;
        bool tied_in;
        short end;
    } rows[] = {
        {"nothing played: up to the last column asked", {0, 0, 0, 0, 0}, 1, 4, false, 4},
        {"up to the column before one that plays", {0, 0, 0, 2, 0}, 1, 4, false, 2},
        {"the first column plays", {0, 3, 0, 0}, 1, 3, false, 0},
        {"just after a column that plays", {0, 0, 2, 0, 0}, 3, 4, false, 2},
        {"a column after that", {0, 0, 2, 0, 0}, 4, 4, false, 4},
        {"a note tied into the first", {0, 0, 0, 0}, 2, 3, true, 1},
        {"the last column asked before the score's end", {0, 0, 0, 0, 0, 0}, 2, 3, false, 3},
        {"the last column asked beyond the columns counted", {0, 0, 0}, 1, 9, false, 2},
        {"from beyond the columns counted", {0, 0}, 3, 3, false, 2},
    };
    for (const Row& r : rows) EXPECT_EQ(silent_run_end(r.events, r.from, r.last, r.tied_in), r.end) << r.what;
}

namespace {

// Every measure of the score: its width and flags, its items as the fixture writes them, and
// where each note and rest stands.
Lines whole_score(PlayedScore& score, short staves, short columns)
{
    Lines out;
    for (short p = 1; p <= staves; p++)
        for (short c = 1; c <= columns; c++) {
            CMeasure* m = score.measure(c, p);
            out.push_back(std::to_string(c) + "/" + std::to_string(p) + " width " + std::to_string(m->width) +
                          " flags " + std::to_string(m->flags));
            for (const std::string& item : score.items(c, p)) out.push_back(item);
            for (short i = 1; i <= m->total(); i++) {
                if (CRest* r = m->get_rest_item(i))
                    out.push_back("at " + std::to_string(r->x) + "," + std::to_string(r->y));
                if (CNote* n = m->get_note_item(i))
                    out.push_back("at " + std::to_string(n->x) + "," + std::to_string(n->y));
            }
        }
    return out;
}

}  // namespace

// Silent columns written as a run hold what each gets transcribed alone: the rests of their
// metre, old notation erased or kept under a new voice, a column too narrow for its rests
// widened; a hand split leaves the run to the columns one by one.
TEST(Transcription, ASilentRunGetsWhatEachColumnGetsAlone)
{
    const struct Row {
        const char* what;
        short upper, lower;  // the metre
        bool erase, split, narrow;
        bool run;  // the columns go as a run
    } rows[] = {
        {"4/4", 4, 4, true, false, false, true},
        {"3/4", 3, 4, true, false, false, true},
        {"5/4", 5, 4, true, false, false, true},
        {"7/8", 7, 8, true, false, false, true},
        {"old notation kept, a new voice", 4, 4, false, false, false, true},
        {"a narrow column widened", 5, 4, true, false, true, true},
        {"a hand split", 4, 4, true, true, false, false},
    };
    const short staves = 3, columns = 4, staff = 2;
    for (const Row& r : rows) {
        auto prepared = [&](PlayedScore& score) {
            score.time(1, staff, r.upper, r.lower);
            score.d->auto_erase = r.erase ? 1 : 0;
            score.note(2, staff, 14, 2);
            score.rest(3, staff, 1);
            if (r.split) {
                score.d->split_inf = 1;
                score.d->split_freq_inf = 55;
            }
            if (r.narrow) {
                score.d->auto_justi = 1;
                score.d->larg_just_fct = 1;
                for (short p = 1; p <= staves; p++) score.measure(3, p)->width = 20;
            }
            score.relate();
        };
        Lines alone, untouched, in_run;
        {
            PlayedScore score(staves, columns);
            prepared(score);
            TranscriptionRun run;
            for (short c = 1; c <= columns; c++) transcrire_une_mesure(c, staff, 1.0f, 1.0f, nullptr, &run);
            alone = whole_score(score, staves, columns);
        }
        {
            PlayedScore score(staves, columns);
            prepared(score);
            untouched = whole_score(score, staves, columns);
            TranscriptionRun run;
            EXPECT_EQ(transcrire_mesures_muettes(1, columns, staff, nullptr, run), r.run) << r.what;
            in_run = whole_score(score, staves, columns);
        }
        if (!r.run) {
            EXPECT_EQ(in_run, untouched) << r.what;
            continue;
        }
        EXPECT_EQ(in_run, alone) << r.what;
        EXPECT_NE(in_run, untouched) << r.what;
    }
}

// Before a transcription, a measure of fixed length without items is not transferred to the
// track: it gives it nothing.
TEST(Transcription, AnEmptyMeasureOfFixedLengthHasNothingToTransfer)
{
    const struct Row {
        const char* what;
        void (*fill)(PlayedScore& score);
        bool nothing;
    } rows[] = {
        {"empty", [](PlayedScore&) {}, true},
        {"a rest", [](PlayedScore& score) { score.rest(1, 1, 1); }, false},
        {"a note", [](PlayedScore& score) { score.note(1, 1, 14); }, false},
        {"a clef alone", [](PlayedScore& score) { score.clef(1, 1, 2); }, false},
        {"empty, of free length", [](PlayedScore& score) { score.measure(1, 1)->meas |= 0x1000; }, false},
    };
    for (const Row& r : rows) {
        PlayedScore score(1, 2);
        r.fill(score);
        EXPECT_EQ(nothing_to_transfer(score.measure(1, 1)), r.nothing) << r.what;
    }
    EXPECT_FALSE(nothing_to_transfer(nullptr));
}

}  // namespace

namespace {

// "Transcrire les pistes" over a measure that has words: each syllable goes on under the note
// written at its place, all its verses whole, and the track's copy of it (cut to fit the
// syllable table) is not added beside it; a syllable at a place no note is written stays in the
// measure, unsung, as before.
TEST(Transcription, TheWordsOfAMeasureWrittenAgainStayWithTheirNotes)
{
    struct Case {
        const char* name;
        std::vector<int32_t> played;  // the starts of the notes played, each 480 long
        bool table;  // the track also carries the syllables in the syllable table
        std::vector<std::string> sung;  // the first verse sung by each note written, in order
    } cases[] = {
        {"the same rhythm", {0, 480, 960, 1440}, false, {"Extraordinairement", "clair", "de", "la"}},
        {"the same rhythm, with a syllable table",
         {0, 480, 960, 1440},
         true,
         {"Extraordinairement", "clair", "de", "la"}},
        {"a note at two of the four places", {0, 960}, false, {"Extraordinairement", "de"}},
    };
    const char* words[] = {"Extraordinairement", "clair", "de", "la"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayedScore score(1, 1);
        score.d->auto_quantification = 0;
        score.d->auto_erase = 1;
        std::vector<CLyrics*> lyrics;
        for (short k = 0; k < 4; k++) {
            CNote* n = score.note(1, 1, 14);
            lyrics.push_back(score.lyric(1, 1, n, words[k]));
            lyrics.back()->text[1].set("second");
        }
        if (c.table) {
            std::free(score.d->tab_lyric);
            score.d->tab_lyric = (char*)std::calloc(12 * 10, 1);
            for (short k = 0; k < 4; k++) std::strncpy(score.d->tab_lyric + 12 * (k + 1), words[k], 11);
            score.d->tot_lyric = 4;
        }
        for (size_t k = 0; k < c.played.size(); k++) {
            score.play(1, c.played[k], c.played[k] + 480, 71);
            if (!c.table) continue;
            char lyric[4] = {2, (char)(c.played[k] / 480 + 1), 0, 0};
            score.d->piste[1] = inserer_dans_piste(c.played[k], 4, lyric, score.d->piste[1]);
        }
        score.relate();
        transcrire_une_mesure(1, 1, 1.0f, 1.0f, nullptr);
        CMeasure* m = score.measure(1, 1);
        std::vector<std::string> sung;
        short lyric_items = 0;
        for (short i = 1; i <= m->total(); i++) {
            if (m->get_lyrics_item(i)) lyric_items++;
            CNote* n = m->get_note_item(i);
            if (!n) continue;
            std::string verse = "(none)";
            for (short j = 1; j <= m->total(); j++)
                if (CLyrics* l = m->get_lyrics_item(j); l && l->lid == n->lid && n->lid != 0) {
                    verse = l->text[0].get();
                    EXPECT_STREQ(l->text[1].get(), "second");
                }
            sung.push_back(verse);
        }
        EXPECT_EQ(sung, c.sung);
        EXPECT_EQ(lyric_items, 4) << "no syllable is added beside the measure's own";
    }
}

}  // namespace
