// Beam group ids handed out in a long score or a long session: they start again at the first
// id of their sign after the last, skip the ids of the measure's groups, and a score opened with
// more groups than 16 bits count keeps each group of a measure apart.
#include "score/GroupIds.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "score/DocumentReader.h"
#include "score/ScoreBuilder.h"

TEST(GroupIds, ANewLaidOutIdIsPositiveAndNotCarriedInItsMeasure)
{
    struct Case {
        const char* what;
        short counter;
        std::vector<short> notes, beams;  // ids the measure carries
        short id, counter_after;
    } cases[] = {
        {"as counted", 40, {3, 3}, {3}, 40, 41},
        {"the last id", 32767, {}, {}, 32767, 1},
        {"a counter wrapped by an older program", -32768, {}, {}, 1, 2},
        {"no id handed out", 0, {}, {}, 1, 2},
        {"ids of the measure's notes skipped", 5, {5, 5, 6}, {}, 7, 8},
        {"an id of a beam alone skipped", 5, {}, {5}, 6, 7},
        {"skipped across the last id", 32766, {32766, 32767, 1}, {2}, 3, 4},
        {"temporary ids of the measure do not count", 1, {-1, -1}, {-1}, 1, 2},
    };
    for (const Case& c : cases) {
        ScoreBuilder score(1, 1);
        CMeasure* m = score.measure(1, 1);
        for (short id : c.notes) score.note(1, 1, 14, 4)->gid = id;
        for (short id : c.beams) {
            CBeams* b = new CBeams;
            b->gid = id;
            m->add(b);
        }
        score.d->next_pos_gid = c.counter;
        EXPECT_EQ(take_group_id(score.d, m), c.id) << c.what;
        EXPECT_EQ(score.d->next_pos_gid, c.counter_after) << c.what;
    }
}

TEST(GroupIds, ATemporaryIdIsNegativeAndStartsAgainAfterTheLast)
{
    struct Case {
        short counter, id, counter_after;
    } cases[] = {{-1, -1, -2}, {-300, -300, -301}, {-32768, -32768, -1}, {32767, -1, -2}, {0, -1, -2}};
    for (const Case& c : cases) {
        ScoreBuilder score(1, 1);
        score.d->next_neg_gid = c.counter;
        EXPECT_EQ(take_temporary_group_id(score.d), c.id) << c.counter;
        EXPECT_EQ(score.d->next_neg_gid, c.counter_after) << c.counter;
    }
}

// A score saved with more beam groups than 16 bits count (a long transcription) opens with every
// group laid out, apart from the other groups of its measure; a shorter one is numbered in
// reading order across the whole score as always.
TEST(GroupIds, AScoreOfMoreGroupsThanIdsIsNumberedAnewWithPositiveIdsOwnToEachMeasure)
{
    for (short columns : {30, 4200}) {
        ScoreBuilder score(1, columns);
        for (short c = 1; c <= columns; c++)
            for (short g = 1; g <= 8; g++) {
                CNote* n = new CNote;
                n->gid = n->cid = g;
                score.measure(c, 1)->add(n);
            }
        renumber_ids(score.d);
        long expected = 1;
        for (short c = 1; c <= columns; c++) {
            CMeasure* m = score.measure(c, 1);
            std::set<short> groups, chords;
            short first = 0;
            for (short i = 1; i <= m->total(); i++)
                if (CNote* n = m->get_note_item(i)) {
                    if (n->gid && !first) first = n->gid;
                    if (n->gid) groups.insert(n->gid);
                    if (n->cid) chords.insert(n->cid);
                }
            ASSERT_EQ(groups.size(), 8u) << "column " << c;
            ASSERT_EQ(chords.size(), 8u) << "column " << c;
            ASSERT_GT(*groups.begin(), 0) << "column " << c;
            ASSERT_GT(*chords.begin(), 0) << "column " << c;
            if (expected <= 32767) {
                EXPECT_EQ(first, expected) << "column " << c;
                expected += 8;
            }
        }
        EXPECT_GT(score.d->next_pos_gid, 0) << columns;
        EXPECT_GT(score.d->next_pos_acid, 0) << columns;
    }
}
