#include "score/NoteCodes.h"

#include <gtest/gtest.h>

#include "NoteNames.h"
#include "framework/Arrays.h"
#include "framework/CString.h"
#include "score/CChordLibrary.h"

namespace {

const short MIDDLE_C = 35 * 256 + 60;

TEST(NoteCodes, MakeNoteKeepsSevenBitsOfEach)
{
    EXPECT_EQ(make_note(35, 60), MIDDLE_C);
    EXPECT_EQ(make_note(35 + 128, 60 + 128), MIDDLE_C);
    EXPECT_EQ(make_note(0, 0), 0);
}

TEST(NoteCodes, SpelledNotesTable)
{
    struct Case {
        short index, step, pitch;
    } cases[] = {{0, 7, 11}, {1, 0, 0},  {2, 0, 1},  {3, 1, 1},   {6, 2, 3},   {8, 2, 5},
                 {9, 3, 4},  {12, 4, 6}, {15, 5, 8}, {18, 6, 10}, {19, 6, 11}, {20, 6, 12}};
    for (const Case& c : cases) EXPECT_EQ(note_from_define(c.index), make_note(c.step, c.pitch)) << c.index;
    EXPECT_EQ(note_from_define(21), 0);
    EXPECT_EQ(note_from_define(-1), 0);
}

TEST(NoteCodes, ApplyNoteRange)
{
    struct Case {
        short code, low, high, expected;
    } cases[] = {
        {MIDDLE_C, 72, 83, (short)(MIDDLE_C + 1804)},  // up one octave
        {MIDDLE_C, 48, 59, (short)(MIDDLE_C - 1804)},  // down one octave
        {MIDDLE_C, 60, 60, MIDDLE_C},  // already inside
        {MIDDLE_C, 24, 35, (short)(MIDDLE_C - 3 * 1804)},
        {MIDDLE_C, 61, 70, -1},  // narrower than an octave, no C inside
        {MIDDLE_C, 70, 61, -1},  // high below low
        {MIDDLE_C, 60 + 128, 71 + 128, MIDDLE_C},  // the bounds keep 7 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(apply_note_range(c.code, c.low, c.high), c.expected) << c.low << ".." << c.high;
}

// Octave steps that would leave 0..127 end the search instead of running on.
TEST(NoteCodes, ApplyNoteRangeStopsAtTheEndsOfTheMidiRange)
{
    short low_c = make_note(0, 0), low_f = make_note(3, 5), high_g = make_note(74, 127);
    EXPECT_EQ(apply_note_range(low_f, 0, 3), -1);  // F0 would go below pitch 0
    EXPECT_EQ(apply_note_range(high_g, 124, 126), -1);  // G9 has no octave in 124..126
    EXPECT_EQ(apply_note_range(make_note(70, 120), 125, 127), -1);
    EXPECT_EQ(apply_note_range(low_c, 0, 0), low_c);
    EXPECT_EQ(apply_note_range(low_c, 120, 127), (short)(low_c + 10 * 1804));
}

class NoteNameTest : public ::testing::Test {
protected:
    NoteNames names;
    CString out;
};

TEST_F(NoteNameTest, Spelling)
{
    struct Case {
        short step, pitch;
        const char* name;
        short result;
    } cases[] = {
        {35, 60, "C", 1}, {6, 12, "B#", 1}, {7, 11, "Cb", 1},  {0, 3, "C?", 0},
        {1, 0, "Dbb", 1}, {3, 7, "F##", 1}, {41, 70, "Bb", 1}, {0, 0, "C", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(note_name(make_note(c.step, c.pitch), &out), c.result) << c.name;
        EXPECT_STREQ(out.get(), c.name);
    }
}

TEST_F(NoteNameTest, ChordNamesFromIntervals)
{
    struct Case {
        std::vector<short> intervals;  // after the root
        const char* name;
    } cases[] = {
        {{2 << 8 | 4, 4 << 8 | 7}, "C  "},  // major triad: two blanks
        {{2 << 8 | 3, 4 << 8 | 7, 6 << 8 | 10}, "C m 7"},  // minor seventh
        {{2 << 8 | 4, 4 << 8 | 7, 6 << 8 | 11}, "C   Maj7"},
        {{3 << 8 | 5, 4 << 8 | 7}, "C sus"},
        {{2 << 8 | 3, 4 << 8 | 6}, "C m b5"},
        {{2 << 8 | 4, 4 << 8 | 7, 6 << 8 | 10, 8 << 8 | 14}, "C   7 9"},
        {{7 << 8 | 12}, "C "},  // an unnamed degree adds nothing
    };
    for (const Case& c : cases) {
        CArrayInt intervals;
        intervals.add(make_note(35, 60));
        for (short i : c.intervals) intervals.add(i);
        EXPECT_EQ(chord_to_name(&intervals, make_note(35, 60), -1, &out, 0), 1);
        EXPECT_STREQ(out.get(), c.name);
    }
}

TEST_F(NoteNameTest, ChordNameWithBassAndDictionaryName)
{
    CChordLibrary library;
    library.add_chord(12, "dim7");
    chord_library = &library;
    CArrayInt intervals;
    intervals.add(0);
    intervals.add(2 << 8 | 3);
    short a = make_note(40, 69), e = make_note(37, 64);
    chord_to_name(&intervals, a, e, &out, 12);
    EXPECT_STREQ(out.get(), "A dim7/E");
    chord_to_name(&intervals, a, -1, &out, 13);  // not in the dictionary: built from the intervals
    EXPECT_STREQ(out.get(), "A m");
    chord_library = nullptr;
}

// Moving by degrees of a key: a note spelled as the key spells it takes the key's alteration
// at its new letter; one altered against the key keeps its own alteration.
TEST(NoteCodes, DegreesOfAKey)
{
    const KeyLetters c_major{}, g_major{{0, 0, 0, 1, 0, 0, 0}}, f_major{{0, 0, 0, 0, 0, 0, -1}},
        d_major{{1, 0, 0, 1, 0, 0, 0}}, e_flat_major{{0, 0, -1, 0, 0, -1, -1}};
    struct Row {
        const char* what;
        KeyLetters key;
        short note, steps, semitones;
    };
    for (const Row& r : {Row{"C major: C up to D", c_major, make_note(0, 0), 1, 2},
                         Row{"C major: E up to F", c_major, make_note(2, 4), 1, 1},
                         Row{"G major: E up to F sharp", g_major, make_note(2, 4), 1, 2},
                         Row{"G major: F sharp up to G", g_major, make_note(3, 6), 1, 1},
                         Row{"G major: F natural keeps its natural, up to G", g_major, make_note(3, 5), 1, 2},
                         Row{"C major: B flat keeps its flat, up to C flat", c_major, make_note(6, 10), 1, 1},
                         Row{"F major: B flat up to C", f_major, make_note(6, 10), 1, 2},
                         Row{"F major: B natural keeps its natural, up to C", f_major, make_note(6, 11), 1, 1},
                         Row{"D major: C sharp down to B", d_major, make_note(0, 1), -1, -2},
                         Row{"E flat major: E flat down a third to C", e_flat_major, make_note(2, 3), -2, -3},
                         Row{"E flat major: A flat up a fourth to D", e_flat_major, make_note(5, 8), 3, 6},
                         Row{"C major: F sharp keeps its sharp, up a third to A sharp", c_major, make_note(3, 6), 2, 4},
                         Row{"C major: C down an octave and a second to B", c_major, make_note(0, 0), -8, -13},
                         Row{"C major: C flat (step 7) up to D flat", c_major, make_note(7, 11), 1, 2}})
        EXPECT_EQ(degree_semitones(r.note, r.steps, r.key), r.semitones) << r.what;
}

// A MIDI pitch moved by degrees of a key, as a track's note moves when the notation is
// transposed by degrees: the key spells it (a note outside the scale as the letter below raised)
// and the written note's rule moves it.
TEST(NoteCodes, PitchesMovedByDegreesOfAKey)
{
    const KeyLetters c_major{}, f_major{{0, 0, 0, 0, 0, 0, -1}}, d_major{{1, 0, 0, 1, 0, 0, 0}},
        e_flat_major{{0, 0, -1, 0, 0, -1, -1}}, c_sharp_major{{1, 1, 1, 1, 1, 1, 1}};
    struct Row {
        const char* what;
        KeyLetters key;
        short pitch, steps, moved;
    };
    for (const Row& r :
         {Row{"C major: E up to F", c_major, 64, 1, 65}, Row{"C major: B up to C", c_major, 71, 1, 72},
          Row{"C major: G up a third to B", c_major, 67, 2, 71},
          Row{"C major: F sharp keeps its sharp, up to G sharp", c_major, 66, 1, 68},
          Row{"F major: B flat up to C", f_major, 70, 1, 72}, Row{"F major: A up to B flat", f_major, 69, 1, 70},
          Row{"F major: B natural keeps its natural, up to C", f_major, 71, 1, 72},
          Row{"D major: C sharp down to B", d_major, 73, -1, 71},
          Row{"E flat major: E flat down a third to C", e_flat_major, 63, -2, 60},
          Row{"C major: C down an octave and a second to B", c_major, 60, -8, 47},
          Row{"C major: the highest G up to A is held to 127", c_major, 127, 1, 127},
          Row{"C sharp major: the lowest C is a B sharp the codes cannot hold: it stays", c_sharp_major, 0, 1, 0}})
        EXPECT_EQ(pitch_by_key_degrees(r.pitch, r.steps, r.key), r.moved) << r.what;
}

}  // namespace
