// A progression written into a score: the measures' chord blocks, each over its measure's first
// beat, and the main extract's chord progression.
#include "chords/ProgressionWriting.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "layout/MeasureAt.h"
#include "layout/PageLayout.h"
#include "layout/PaperFixture.h"
#include "score/CChordProgression.h"
#include "score/CMeasure.h"
#include "score/CNote.h"
#include "score/CTextBloc.h"
#include "score/Document.h"
#include "score/ScoreBuilder.h"

namespace {

// The red blocks of a measure of the first staff.
std::vector<CTextBloc*> chord_blocks(CMeasure* m)
{
    std::vector<CTextBloc*> out;
    for (short i = 1; i <= m->total(); i++)
        if (CTextBloc* b = m->get_textbloc_item(i))
            if (b->color == kChordBlockColour) out.push_back(b);
    return out;
}

TEST(ProgressionWriting, EachChordGoesOverTheFirstBeatOfItsMeasureUpToTheLast)
{
    // Four measures: one opening a line after its clef, key and time (the music from 60, a
    // note at 72), one inside the line with a note at its start, one inside the line empty,
    // one opening a line with nothing at its start.
    const std::vector<MeasureOpening> openings = {{60, true, 72}, {0, true, 10}, {0, false, 0}, {48, false, 0}};
    const struct Case {
        const char* what;
        short first;
        std::vector<std::string> chords;
        std::vector<ProgressionBlock> blocks;
    } cases[] = {
        {"from the first measure, every measure",
         1,
         {"C", "Am", "F", "G7"},
         {{1, 72, "C"}, {2, 10, "Am"}, {3, 4, "F"}, {4, 52, "G7"}}},
        {"from a line's first measure with nothing at its start: past its header", 4, {"Dm"}, {{4, 52, "Dm"}}},
        {"chords past the last measure dropped", 3, {"C", "F", "G"}, {{3, 4, "C"}, {4, 52, "F"}}},
        {"no measure given: from the first", 0, {"Em"}, {{1, 72, "Em"}}},
        {"a first measure past the last: nothing", 5, {"C"}, {}},
        {"no chord: nothing", 2, {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(progression_blocks(c.first, c.chords, openings), c.blocks) << c.what;
    EXPECT_TRUE(progression_blocks(1, {"C"}, {}).empty()) << "a score without measures";
}

TEST(ProgressionWriting, FourChordsFromMeasureTwoGiveFourRedBlocksAndFourProgressionChords)
{
    ScoreBuilder score(2, 6);
    Document* d = score.d;
    // Measure 3 already holds a chord block, and a blue label that stays.
    CTextBloc* old = new CTextBloc;
    old->color = kChordBlockColour;
    old->text.set("Bb");
    score.measure(3, 1)->add(old);
    CTextBloc* label = new CTextBloc;
    label->color = 0xFF0000;
    score.measure(3, 1)->add(label);

    EXPECT_EQ(write_progression(d, 2, {"C", "Am", "F", "G7"}), 4);

    const char* const expected[] = {"C", "Am", "F", "G7"};
    for (short m = 2; m <= 5; m++) {
        const std::vector<CTextBloc*> blocks = chord_blocks(score.measure(m, 1));
        ASSERT_EQ(blocks.size(), 1u) << m;
        EXPECT_STREQ(blocks[0]->text.get(), expected[m - 2]);
        EXPECT_EQ(blocks[0]->x, 14) << "an empty measure whose music starts at 10: a little into it";
        EXPECT_EQ(blocks[0]->y, kChordBlockY);
        EXPECT_TRUE(chord_blocks(score.measure(m, 2)).empty()) << "only the first staff";
    }
    EXPECT_EQ(chord_blocks(score.measure(3, 1))[0], old) << "the block there is reused";
    EXPECT_TRUE(chord_blocks(score.measure(1, 1)).empty());
    EXPECT_TRUE(chord_blocks(score.measure(6, 1)).empty());
    EXPECT_EQ(score.measure(3, 1)->total(), 2) << "the label stays, nothing is added";

    CChordProgression* prog = d->sub_doc[1].chprog;
    ASSERT_EQ(prog->total(), 4);
    for (short i = 1; i <= 4; i++) {
        EXPECT_EQ(prog->get_chord_measure(i), i + 1);
        EXPECT_EQ(prog->get_chord_offset(i), 0);
    }
}

TEST(ProgressionWriting, ChordsPastTheLastMeasureAreDropped)
{
    ScoreBuilder score(1, 4);
    EXPECT_EQ(write_progression(score.d, 4, {"C", "F", "G"}), 1);
    ASSERT_EQ(chord_blocks(score.measure(4, 1)).size(), 1u);
    EXPECT_STREQ(chord_blocks(score.measure(4, 1))[0]->text.get(), "C");
    EXPECT_EQ(write_progression(score.d, 0, {"Dm"}), 1) << "no current measure: the first";
    EXPECT_STREQ(chord_blocks(score.measure(1, 1))[0]->text.get(), "Dm");
    EXPECT_EQ(write_progression(score.d, 5, {"C"}), 0);
    EXPECT_EQ(write_progression(nullptr, 1, {"C"}), 0);
}

// The first measure of each laid-out line, by id.
std::set<short> line_openers(Document* d)
{
    std::set<short> out;
    for (short p = 1; p <= d->tot_pag; p++)
        for (short k = 1; k <= d->pag[p]->tot_sys; k++) out.insert(d->por[d->sys[d->pag[p]->sys[k]]->por[1]]->mes[1]);
    return out;
}

// Eight measures of 3/4 in three flats, a quarter note opening each, laid out four to a line:
// a progression written over them after the layout, and the score laid out again, puts every
// block over its measure's note, past the clef, key and time signature that measures 1 and 5
// open their lines with.
TEST(ProgressionWriting, TheBlocksOfMeasuresOpeningALineStandPastItsHeaderOverTheFirstNote)
{
    Paper paper(1, 8);
    ScoreBuilder& score = paper.score;
    Document* d = score.d;
    paper.sd().mes_par_por = 4;
    score.clef(1, 1, 1);
    score.key(1, 1, -3);
    score.time(1, 1, 3, 4);
    std::vector<CNote*> notes;
    for (short m = 1; m <= 8; m++) {
        notes.push_back(score.note(m, 1, 14));
        score.note(m, 1, 11, 2);
    }
    mise_en_page(1.0f, 1.0f, nullptr);
    ASSERT_EQ(line_openers(d), (std::set<short>{id_at(d, 1, 1), id_at(d, 5, 1)}));

    ASSERT_EQ(write_progression(d, 1, {"Cm", "Fm", "G7", "Cm", "Ab", "Fm", "G7", "Cm"}), 8);
    auto check = [&](const char* when) {
        for (short m = 1; m <= 8; m++) {
            CMeasure* M = score.measure(m, 1);
            const std::vector<CTextBloc*> blocks = chord_blocks(M);
            ASSERT_EQ(blocks.size(), 1u) << when << ", measure " << m;
            EXPECT_EQ(blocks[0]->x, notes[(size_t)m - 1]->x) << when << ", measure " << m;
            EXPECT_GE(blocks[0]->x, M->front) << when << ", measure " << m;
            if (m == 1 || m == 5) {
                EXPECT_GT(M->front, 40) << "a line's header takes room, measure " << m;
            }
        }
    };
    check("written");
    mise_en_page(1.0f, 1.0f, nullptr);
    check("laid out again");
}

}  // namespace
