// The draft zone's melody and cursor, the notes a melody staff shows and their row, and the
// value of a note sent into the score from the tool of the moment.
#include "chords/MelodyStaff.h"

#include <gtest/gtest.h>
#include <ostream>

#include <string>
#include <vector>

#include "chords/ScaleStaff.h"
#include "score/ToolNumbers.h"

namespace {

TEST(DraftZone, InsertingPutsTheElementAtTheCursorAndMovesPastIt)
{
    DraftZone d;
    d.insert(60, 3);
    EXPECT_EQ(d.pitches, (std::vector<short>{60}));
    EXPECT_EQ(d.position(), 1);
    d.insert(kDraftRest, 4);
    ASSERT_TRUE(d.left());
    d.insert(64, 103);  // between the two
    EXPECT_EQ(d.pitches, (std::vector<short>{60, 64, kDraftRest}));
    EXPECT_EQ(d.rhythms, (std::vector<short>{3, 103, 4}));
    EXPECT_EQ(d.position(), 2);
}

TEST(DraftZone, The38thInsertionScrolls)
{
    DraftZone d;
    for (short i = 0; i < 37; i++) d.insert((short)(60 + i % 12), 3);
    EXPECT_EQ(d.indicx, 37);
    EXPECT_EQ(d.offset, 0);
    d.insert(72, 3);
    EXPECT_EQ(d.indicx, 37);
    EXPECT_EQ(d.offset, 1);
    EXPECT_EQ(d.size(), 38);
    EXPECT_EQ(d.pitches.back(), 72);
}

TEST(DraftZone, BackspaceRemovesTheElementBeforeTheCursorAndNothingAtTheStart)
{
    DraftZone d;
    EXPECT_FALSE(d.backspace());
    d.insert(60, 3);
    d.insert(62, 3);
    d.insert(64, 3);
    ASSERT_TRUE(d.left());
    ASSERT_TRUE(d.backspace());
    EXPECT_EQ(d.pitches, (std::vector<short>{60, 64}));
    EXPECT_EQ(d.rhythms.size(), 2u);
    EXPECT_EQ(d.position(), 1);
    ASSERT_TRUE(d.backspace());
    EXPECT_EQ(d.position(), 0);
    EXPECT_FALSE(d.backspace()) << "at 0 nothing goes";
    EXPECT_EQ(d.pitches, (std::vector<short>{64}));
}

TEST(DraftZone, BothArrowsReachTheEndsAndScrollPastTheView)
{
    DraftZone d;
    for (short i = 0; i < 40; i++) d.insert(60, 3);
    EXPECT_EQ(d.position(), 40);
    EXPECT_FALSE(d.right()) << "already after the last element";
    short steps = 0;
    while (d.left()) steps++;
    EXPECT_EQ(steps, 40);
    EXPECT_EQ(d.position(), 0);
    EXPECT_EQ(d.offset, 0);
    steps = 0;
    while (d.right()) steps++;
    EXPECT_EQ(steps, 40) << "the right arrow reaches the end of the melody";
    EXPECT_EQ(d.position(), 40);
    EXPECT_EQ(d.indicx, kDraftSlots);
    EXPECT_EQ(d.offset, 3);
}

TEST(DraftZone, TransposingMovesTheNotesByTheIntervalAndKeepsTheRests)
{
    struct Case {
        short valeur, type, sens, octave, semitones;
    };
    const Case cases[] = {
        {3, 3, 1, 0, 3},  // a minor third up
        {5, 2, 2, 0, -6},  // a diminished fifth down
        {4, 6, 1, 1, 18},  // an augmented fourth and an octave up
        {1, 4, 1, 0, 0},  // unison
        {8, 4, 2, 2, -36},  // an octave and two more down
        {7, 2, 1, 0, 9},  // a diminished seventh
    };
    for (const Case& c : cases) {
        short semitones = 99;
        ASSERT_TRUE(draft_interval(c.valeur, c.type, c.sens, c.octave, &semitones)) << c.valeur << "/" << c.type;
        EXPECT_EQ(semitones, c.semitones) << c.valeur << "/" << c.type << "/" << c.sens << "/" << c.octave;
        DraftZone d;
        d.insert(60, 3);
        d.insert(kDraftRest, 4);
        d.insert(72, 103);
        d.transpose(semitones);
        EXPECT_EQ(d.pitches, (std::vector<short>{(short)(60 + c.semitones), kDraftRest, (short)(72 + c.semitones)}));
        EXPECT_EQ(d.rhythms, (std::vector<short>{3, 4, 103}));
    }
    short semitones = 0;
    EXPECT_FALSE(draft_interval(9, 4, 1, 0, &semitones));
    EXPECT_FALSE(draft_interval(3, 7, 1, 0, &semitones));
    DraftZone high;
    high.insert(120, 3);
    high.insert(2, 3);
    high.transpose(12);
    EXPECT_EQ(high.pitches, (std::vector<short>{127, 14}));
    high.transpose(-20);
    EXPECT_EQ(high.pitches, (std::vector<short>{107, 0}));
}

TEST(DraftZone, ThePadPlaysTheElementAfterTheCursorAndScrollsAtSlotThirty)
{
    DraftZone d;
    for (short i = 0; i < 60; i++) d.insert(i % 5 == 4 ? kDraftRest : (short)(48 + i), 3);
    d.offset = 0;
    d.indicx = 0;
    EXPECT_EQ(d.pad_next(), 48);
    EXPECT_EQ(d.position(), 1);
    for (short i = 1; i < 29; i++) d.pad_next();
    EXPECT_EQ(d.indicx, 29);
    EXPECT_EQ(d.offset, 0);
    // The 30th tap takes element 30 (a rest) and reaches slot 30: the view scrolls by 20.
    EXPECT_EQ(d.pad_next(), kDraftRest);
    EXPECT_EQ(d.indicx, 10);
    EXPECT_EQ(d.offset, 20);
    EXPECT_EQ(d.position(), 30);
    EXPECT_EQ(d.pad_next(), 78);
    d.offset = 40;
    d.indicx = 20;
    EXPECT_EQ(d.pad_next(), 0) << "past the last element";
    EXPECT_EQ(d.position(), 60);
}

TEST(DraftZone, BackspaceWithTheCursorAtTheLeftOfTheViewScrollsBack)
{
    DraftZone d;
    for (short i = 0; i < 40; i++) d.insert((short)i, 3);
    d.scroll_to(10);  // the cursor keeps its element: indicx 37 - 10 + 3
    EXPECT_EQ(d.position(), 40);
    EXPECT_EQ(d.indicx, 30);
    d.indicx = 0;
    ASSERT_TRUE(d.backspace());
    EXPECT_EQ(d.offset, 9);
    EXPECT_EQ(d.indicx, 0);
    EXPECT_EQ(d.size(), 39);
    EXPECT_EQ(d.pitches[9], 10) << "element 10 (pitch 9) went";
    d.clear();
    EXPECT_EQ(d.size(), 0);
    EXPECT_EQ(d.position(), 0);
}

// ---- Notes ----

struct NoteCase {
    short pitch, code, key;
    short y, alt, dir, rythm, point, height, voice;
};

// Printed plainly in the test's listing, so that the test keeps its name from one build to the next.
void PrintTo(const NoteCase& c, std::ostream* os)
{
    *os << "pitch " << c.pitch << ", code " << c.code << ", key " << c.key;
}

class MelodyNotes : public ::testing::TestWithParam<NoteCase> {};

TEST_P(MelodyNotes, AreSpelledByTheCellsScaleAndColouredByTheirClass)
{
    const NoteCase& c = GetParam();
    const std::array<short, 12> classes = melody_classes(c.key, 0x91 /* C E G */, kFilterChromatic, false);
    const MelodyNote n = melody_note(c.pitch, c.code, c.key, classes);
    EXPECT_EQ(n.y, c.y) << c.pitch;
    EXPECT_EQ(n.alt, c.alt) << c.pitch;
    EXPECT_EQ(n.dir, c.dir) << c.pitch;
    EXPECT_EQ(n.rythm, c.rythm) << c.pitch;
    EXPECT_EQ(n.point, c.point) << c.pitch;
    EXPECT_EQ(n.height, c.height) << c.pitch;
    EXPECT_EQ(n.voice, c.voice) << c.pitch;
}

INSTANTIATE_TEST_SUITE_P(Table, MelodyNotes,
                         ::testing::Values(
                             // Middle C: step 35, y 30; a chord note.
                             NoteCase{60, 3, 0, 30, 0, 0, 3, 0, 0, 2},
                             // D: a scale note; dotted eighth.
                             NoteCase{62, 104, 0, 27, 0, 0, 4, 1, 0, 3},
                             // C sharp outside key 0: a sharp on C; outside the scale. A sixteenth's stem is 25.
                             NoteCase{61, 5, 0, 30, 4, 0, 5, 0, 25, 8},
                             // The same key in two flats: D flat, on D.
                             NoteCase{61, 3, -2, 27, 2, 0, 3, 0, 0, 8},
                             // B flat in key -1 belongs to the scale and takes its flat.
                             NoteCase{70, 3, -1, 12, 2, 0, 3, 0, 0, 3},
                             // High A: above the middle line, stem down.
                             NoteCase{81, 8, 0, -6, 0, 1, 8, 0, 40, 3}));

TEST(MelodyNotesClasses, AGridOfOneRowOrColumnTakesTheFixedClasses)
{
    const std::array<short, 12> fixed = melody_classes(3, 0x0FFF, kFilterChord, true);
    EXPECT_EQ(fixed, (std::array<short, 12>{2, 0, 0, 2, 1, 2, 2, 2, 0, 1, 2, 1}));
    // The filter alone decides otherwise: chord notes only.
    const std::array<short, 12> chord = melody_classes(0, 0x91, kFilterChord, false);
    EXPECT_EQ(chord[0], kChordNote);
    EXPECT_EQ(chord[2], kNotOffered);
}

// ---- The row of a melody staff ----

// A cursor past the elements shown scrolls the view on until it stands after the last one.
TEST(DraftZone, ACursorPastTheElementsShownScrollsTheViewOn)
{
    struct Case {
        short offset, indicx, shown;
        short offset_after, indicx_after;
        bool moved;
    } cases[] = {
        {0, 37, 37, 0, 37, false},  // every slot shown
        {0, 30, 25, 5, 25, true},  // accidentals leave room for 25
        {4, 26, 25, 5, 25, true},    {3, 0, 0, 3, 0, false},  // an empty view
        {10, 12, 20, 10, 12, false},
    };
    for (const Case& c : cases) {
        DraftZone d;
        d.offset = c.offset;
        d.indicx = c.indicx;
        EXPECT_EQ(d.keep_cursor_within(c.shown), c.moved) << c.offset << "+" << c.indicx << " in " << c.shown;
        EXPECT_EQ(d.offset, c.offset_after) << c.offset << "+" << c.indicx << " in " << c.shown;
        EXPECT_EQ(d.indicx, c.indicx_after) << c.offset << "+" << c.indicx << " in " << c.shown;
    }
}

std::vector<RowColumn> repeated(const RowColumn& c, size_t n)
{
    return std::vector<RowColumn>(n, c);
}

// Elements without accidentals stand 14 apart from x 23; an accidental widens its note by its
// own width and a gap, standing at the head's right; as many elements show as the staff holds
// whole (at most the staff's most), drawn closer before any is left out.
TEST(MelodyRow, ElementsStandFourteenApartAndAnAccidentalWidensItsNote)
{
    const RowColumn plain = melody_row_note(27, 0), sharp = melody_row_note(27, 4), flat = melody_row_note(27, 2),
                    rest = melody_row_rest();
    struct Case {
        const char* what;
        std::vector<RowColumn> elements;
        short width, most;
        size_t shown;
        short first_x, last_x, last_dax;
    } cases[] = {
        {"three notes without accidentals", repeated(plain, 3), 540, 37, 3, 23, 51, 0},
        {"a sharp between two plain notes", {plain, sharp, plain}, 540, 37, 3, 23, 57, 0},
        {"a sharp: its right edge at its head's x", {plain, sharp}, 540, 37, 2, 23, 43, 3},
        {"a flat after a rest: less room than a sharp", {rest, flat}, 540, 37, 2, 23, 41, 3},
        {"the draft's 37 slots", repeated(plain, 40), 540, 37, 37, 23, 527, 0},
        {"the free theme staff's 53", repeated(plain, 60), 770, 53, 53, 23, 751, 0},
        {"a staff narrower than the most: drawn closer", repeated(plain, 36), 434, 36, 31, 22, 412, 0},
        {"sharps only: the tightest spacing, fewer shown", repeated(sharp, 40), 540, 37, 28, 27, 513, 4},
        {"nothing asked", repeated(plain, 5), 540, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const std::vector<RowPlace> row = place_melody_row(c.elements, c.width, c.most);
        ASSERT_EQ(row.size(), c.shown) << c.what;
        if (row.empty()) continue;
        EXPECT_EQ(row.front().x, c.first_x) << c.what;
        EXPECT_EQ(row.back().x, c.last_x) << c.what;
        EXPECT_EQ(row.back().dax, c.last_dax) << c.what;
        EXPECT_LE(row.back().x + kMelodyElementWidth, c.width) << c.what << ": the last shows whole";
        for (size_t i = 1; i < row.size(); i++)
            EXPECT_GE(row[i].x - row[i - 1].x, 13) << c.what << ", element " << i + 1;
    }
}

// The cursor stands just after the clef, or just after the head of the element before it.
TEST(MelodyRow, TheCursorStandsAfterTheElementBeforeIt)
{
    const std::vector<RowPlace> row =
        place_melody_row({melody_row_note(27, 0), melody_row_note(27, 4), melody_row_rest()}, 540, 37);
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(melody_cursor_x(row, 0), kMelodyRowStart);
    EXPECT_EQ(melody_cursor_x(row, 1), 23 + 12);
    EXPECT_EQ(melody_cursor_x(row, 2), 43 + 12);
    EXPECT_EQ(melody_cursor_x(row, 3), 57 + 12);
    EXPECT_EQ(melody_cursor_x({}, 0), kMelodyRowStart);
}

TEST(NoteToolValue, EachNoteToolGivesItsValueAndStem)
{
    struct Row {
        short tool, rythm, height;
    };
    const Row rows[] = {{tool::SixtyFourth, 7, 35}, {tool::ThirtySecond, 6, 30}, {tool::Sixteenth, 5, 25},
                        {tool::Eighth, 4, 0},       {tool::Quarter, 3, 0},       {tool::Half, 2, 0},
                        {tool::Whole, 1, 0},        {tool::Breve, 0, 0},         {tool::HundredTwentyEighth, 8, 40}};
    for (const Row& r : rows) {
        ToolValue v;
        ASSERT_TRUE(note_tool_value(r.tool, &v)) << r.tool;
        EXPECT_EQ(v.rythm, r.rythm) << r.tool;
        EXPECT_EQ(v.height, r.height) << r.tool;
    }
    ToolValue v;
    for (short other : {tool::Pointer, tool::RestQuarter, tool::Dot, tool::None})
        EXPECT_FALSE(note_tool_value(other, &v));
}

}  // namespace
