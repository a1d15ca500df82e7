#include "score/MusicGlobals.h"

#include <gtest/gtest.h>

#include "score/CNote.h"
#include "score/Document.h"
#include "score/ScoreBuilder.h"

namespace {

// Every reader of a clef's step shift goes through clef_constant: a kind inside the table reads
// its entry, any other kind (a damaged file's) reads as the treble clef.
TEST(MusicGlobals, ClefConstantOfEveryKind)
{
    struct Case {
        short kind;
        short expected;
    };
    const Case cases[] = {
        {0, 0}, {1, 0}, {2, -12}, {3, -10}, {4, -2}, {5, -4},     {6, -6},    {7, -8},
        {8, 2}, {9, 0}, {-1, 0},  {10, 0},  {11, 0}, {-32768, 0}, {32767, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(clef_constant(c.kind), c.expected) << "kind " << c.kind;
    EXPECT_EQ(clef_constant(kTrebleClefKind), clef_constant(-1));
    EXPECT_EQ(clef_constant(2) - clef_constant(kTrebleClefKind), -12) << "bass clef: 12 steps below the treble";
}

// A note written under a clef of a kind no table knows is pitched as under the treble clef,
// without reading past the clef tables.
TEST(MusicGlobals, NotesUnderAnUnknownClefArePitchedAsTreble)
{
    struct Case {
        short clef;
        short y;
        short pitch;
    };
    const Case cases[] = {
        {1, 26, 64},  // E4 on the treble staff's bottom line
        {2, 26, 43},  // G2 on the bass staff's bottom line
        {12, 26, 64},  // unknown kinds read as treble
        {-3, 26, 64},  // a negative kind too
        {200, 2, 77},  // F5 on the top line, under a kind far past the table
    };
    for (const Case& c : cases) {
        ScoreBuilder score(1, 1);
        score.clef(1, 1, c.clef);
        CNote* n = score.note(1, 1, c.y);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->pitch, c.pitch) << "clef " << c.clef << " y " << c.y;
    }
}

// The measure at a column and staff of the master system, by index; 0 for anything that is
// not there.
TEST(MusicGlobals, MasterMeasureIdChecksEveryIndex)
{
    ScoreBuilder score(2, 3);
    Document* d = score.d;
    const short second_staff_last = d->por[d->sys[1]->por[2]]->mes[3];
    struct Case {
        const char* what;
        short ma, pa;
        short expected;
    };
    const Case cases[] = {
        {"last column of the second staff", 3, 2, second_staff_last},
        {"column 0", 0, 1, 0},
        {"past the last column", 4, 1, 0},
        {"staff 0", 1, 0, 0},
        {"past the last staff", 1, 3, 0},
        {"negative column", -1, 1, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(mesure_maitre_id(d, c.ma, c.pa), c.expected) << c.what;
    EXPECT_NE(second_staff_last, 0);
    EXPECT_EQ(mesure_maitre(d, 3, 2), d->mes[second_staff_last]);
    EXPECT_EQ(mesure_maitre_id(nullptr, 1, 1), 0);

    // A measure slot emptied under the staff's list reads as no measure.
    CMeasure* kept = d->mes[second_staff_last];
    d->mes[second_staff_last] = nullptr;
    EXPECT_EQ(mesure_maitre_id(d, 3, 2), 0);
    EXPECT_EQ(mesure_maitre(d, 3, 2), nullptr);
    d->mes[second_staff_last] = kept;
}

}  // namespace
