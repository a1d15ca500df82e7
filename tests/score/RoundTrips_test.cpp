// What a score document holds comes back exactly after a save and a load: the chord names of
// its progression (typed ones, and those the program makes from the chord dictionary for every
// root and bass), the names of a chord's analysis whatever characters they hold, and a beam
// group that has lost its segments. Each fixture is saved, loaded
// and saved again; both files must be the same bytes and hold what was put in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocumentFileSupport.h"
#include "support/TestPaths.h"
#include "score/CBeams.h"
#include "score/CChord.h"
#include "score/CChordLibrary.h"
#include "score/CChordProgression.h"
#include "score/CMeasure.h"
#include "score/MusicGlobals.h"
#include "support/RestoredChordNoteNames.h"

namespace {

// The chord names of the progression of the first extract, "|" between.
std::string chord_names(Document* d)
{
    std::string s;
    CChordProgression* p = d->sub_doc[1].chprog;
    for (short i = 1; i <= p->total(); i++) s += std::string(i > 1 ? "|" : "") + p->get_chord(i)->chord_name.get();
    return s;
}

// The item kinds of a measure, by tag, and the beam groups' ids as "g<id>".
std::string beam_items(CMeasure* m)
{
    std::string s;
    for (short i = 1; i <= m->total(); i++)
        if (CBeams* b = m->get_beams_item(i)) s += "g" + std::to_string(b->x1.total()) + " ";
    return s;
}

// Saves `d`, loads the file and saves what was loaded: both files, and the loaded document (to
// be freed by the caller; null when it could not be read).
struct RoundTrip {
    std::string first, second;
    Document* back = nullptr;
};

RoundTrip round_trip(Document* d, const std::string& name)
{
    RoundTrip r;
    const std::string a = scratch_path(name + "-first.mus"), b = scratch_path(name + "-second.mus");
    if (save_to(d, a) != 1) return r;
    r.first = file_bytes(a);
    r.back = load_from(a);
    if (r.back && save_to(r.back, b) == 1) r.second = file_bytes(b);
    return r;
}

// A dictionary read from the program's folder, for the time of a test.
class ShippedDictionary : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(library.load(), 1);
        chord_library = &library;
        for (const char* n : {"C", "D", "E", "F", "G", "A", "B"}) {
            letters.add();
            letters.get(letters.total())->set(n);
        }
        note_names = &letters;
        // The names read are matched against the note names the program ships (a test before
        // may have taken them away).
        const std::string misc = std::string(build_data_dir()) + "/misc";
        lists[0].load_strings(misc.c_str(), "MUSIC.RES", 76);
        lists[1].load_strings(misc.c_str(), "MUSIC.RES", 77);
        set_chord_note_lists(&lists[0], &lists[1]);
    }
    void TearDown() override
    {
        chord_library = nullptr;
        note_names = nullptr;
    }
    CChordLibrary library;
    CArrayString letters;  // the note names shown
    CArrayString lists[2];  // the note names read
    RestoredChordNoteNames restored;  // the lists it found, back before these go
};

TEST_F(ShippedDictionary, TypedChordNamesComeBackByteForByte)
{
    const char* typed[] = {
        "C",      "Cm",    "C7",    "F#m/A",  "Bb7/Ab", "Cb",    "sol7", "R\xE9m7", "C Maj7", "G7(b9)",
        "Cm(b5)", "C / E", "Csus4", "EbMaj7", "C/X",    "Dm7/F", "A6",   "Cdim7",   "Sol#m",  "La",
    };
    for (size_t start = 0; start < std::size(typed); start += 4) {
        ScoreBuilder score(1, 4);
        CChordProgression* p = score.d->sub_doc[1].chprog;
        std::string expected;
        for (size_t k = start; k < std::size(typed) && k < start + 4; k++) {
            std::string text = typed[k];
            CChord c;
            ASSERT_TRUE(c.set_chord_name(&text[0])) << typed[k];
            p->set_chord((short)(k - start + 1), 0, &c);
            expected += std::string(expected.empty() ? "" : "|") + c.chord_name.get();
        }
        SCOPED_TRACE(expected);
        RoundTrip r = round_trip(score.d, "typed");
        ASSERT_NE(r.back, nullptr);
        EXPECT_EQ(chord_names(r.back), expected);
        EXPECT_FALSE(r.first.empty());
        EXPECT_EQ(r.second, r.first);
        free_loaded(r.back);
    }
}

// Every type of the dictionary over roots and basses of every spelling, named as the chord
// dialog names them.
TEST_F(ShippedDictionary, DictionaryChordNamesComeBackByteForByte)
{
    const short roots[] = {0, 257, 516, 774, 1031, 1289, 1546, 1803};  // C Db E F# G A Bb Cb
    const short basses[] = {-1, 516, 1288};  // none, E, Ab
    ASSERT_GT(library.total(), 10);
    int tried = 0;
    for (short t = 1; t <= library.total(); t++) {
        ScoreBuilder score(1, 4);
        CChordProgression* p = score.d->sub_doc[1].chprog;
        std::vector<std::string> names;
        short column = 1, offset = 0;
        for (short root : roots)
            for (short bass : basses) {
                CChord c;
                c.set_base_note(root);
                c.set_alt_bass(bass);
                c.set_chord_id(library.get_id(t));
                c.ana_id = 0;
                if (!c.chord_name.length()) continue;
                p->set_chord(column, offset, &c);
                names.push_back(c.chord_name.get());
                offset = (short)(offset + 240);
                if (offset == 1920) offset = 0, column++;
                tried++;
            }
        std::string expected;
        for (const std::string& n : names) expected += (expected.empty() ? "" : "|") + n;
        SCOPED_TRACE(library.get_name_index(t));
        RoundTrip r = round_trip(score.d, "dictionary");
        ASSERT_NE(r.back, nullptr);
        EXPECT_EQ(chord_names(r.back), expected);
        EXPECT_EQ(r.second, r.first);
        free_loaded(r.back);
    }
    EXPECT_GT(tried, 300);
}

// A beam group without segments, beside a group with one, stays in its measure.
TEST(RoundTrips, AnEmptyBeamGroupIsKept)
{
    ScoreBuilder score(1, 3);
    CMeasure* m = score.measure(2, 1);
    CBeams* full = new CBeams;
    full->gid = 1;
    full->x1.add(10), full->y1.add(20), full->x2.add(40), full->y2.add(22), full->h.add(-3);
    m->add(full);
    score.note(2, 1, 17, 4)->gid = 1;
    CBeams* empty = new CBeams;
    empty->gid = 2;
    m->add(empty);
    score.note(2, 1, 20, 4)->gid = 2;
    const std::string before = beam_items(m);
    ASSERT_EQ(before, "g1 g0 ");
    RoundTrip r = round_trip(score.d, "beams");
    ASSERT_NE(r.back, nullptr);
    Portee* staff = r.back->por[r.back->sys[1]->por[1]];
    EXPECT_EQ(beam_items(r.back->mes[staff->mes[2]]), before);
    EXPECT_FALSE(r.first.empty());
    EXPECT_EQ(r.second, r.first);
    free_loaded(r.back);
}

// The names of a chord's analysis are written between quotes: a name holding quotes, commas,
// brackets or backslashes comes back as it was, and so do the names, factors and keys after it.
TEST(RoundTrips, AnalysisChordNamesComeBackWhateverTheyHold)
{
    const char* names[] = {"F",   "",      "\"",   "Fa \"bis\"", "\"\"",          "x\"",       "\"x",
                           "C\\", "C\\\"", "a,b)", "(Sol)",      "R\xE9m7,\"9\"", "\\\"\",\"", ",\"\"),"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ScoreBuilder score(1, 2);
        CChord chord;
        char text[] = "F";
        ASSERT_TRUE(chord.set_chord_name(text));
        chord.ana_id = 4;
        for (const char* n : {name, "G7"}) {
            chord.ana_chord_names.add();
            chord.ana_chord_names.get(chord.ana_chord_names.total())->set(n);
        }
        chord.ana_chord_fact.add(3);
        chord.ana_chord_fact.add(-2);
        chord.ana_local_tonic.add(5);
        chord.ana_local_type.add(1);
        chord.ana_global_tonic.add(7);
        chord.ana_global_type.add(2);
        score.d->sub_doc[1].chprog->set_chord(1, 0, &chord);
        RoundTrip r = round_trip(score.d, "analysis");
        ASSERT_NE(r.back, nullptr);
        CChordProgression* p = r.back->sub_doc[1].chprog;
        ASSERT_EQ(p->total(), 1);
        CChord* back = p->get_chord(1);
        ASSERT_EQ(back->ana_chord_names.total(), 2);
        EXPECT_EQ(std::string(back->ana_chord_names.get(1)->get()), name);
        EXPECT_EQ(std::string(back->ana_chord_names.get(2)->get()), "G7");
        EXPECT_EQ(back->ana_chord_fact.get(1), 3);
        EXPECT_EQ(back->ana_chord_fact.get(2), -2);
        ASSERT_EQ(back->ana_local_tonic.total(), 1);
        EXPECT_EQ(back->ana_local_type.get(1), 1);
        ASSERT_EQ(back->ana_global_tonic.total(), 1);
        EXPECT_EQ(back->ana_global_tonic.get(1), 7);
        EXPECT_EQ(r.second, r.first);
        free_loaded(r.back);
    }
}

}  // namespace
