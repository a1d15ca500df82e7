// Growth of the measure, staff and system arrays with the undo stores kept in step, failures
// that leave the score as it was, and a track appended to a score whose arrays have holes.
#include "score/StructureSlots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>
#include <string>

#include "score/MeasureNumbering.h"
#include "score/ScoreBuilder.h"

namespace {

// Fills every free measure slot up to the array's end, so that the next slot must grow it.
void fill_measures(Document* d)
{
    for (int i = 1; i <= d->max_mes; i++)
        if (!d->mes[i]) {
            d->mes[i] = new CMeasure;
            d->tot_mes++;
        }
}

// What a failed call must leave as it was.
struct Shape {
    short tot_mes, tot_por, tot_sys, tot_piste, tot_ins, master_staves;
    int32_t next_id;
    explicit Shape(Document* d)
        : tot_mes(d->tot_mes), tot_por(d->tot_por), tot_sys(d->tot_sys), tot_piste(d->tot_piste), tot_ins(d->tot_ins),
          master_staves(d->sys[1]->tot_por), next_id(d->next_meas_id)
    {}
    bool operator==(const Shape& o) const
    {
        return tot_mes == o.tot_mes && tot_por == o.tot_por && tot_sys == o.tot_sys && tot_piste == o.tot_piste &&
            tot_ins == o.tot_ins && master_staves == o.master_staves && next_id == o.next_id;
    }
};

}  // namespace

TEST(StructureGrowth, SystemArrayGrowsByTwentyAndFreedSlotsComeBack)
{
    ScoreBuilder score(1, 1);
    Document* d = score.d;
    // A document whose system array holds exactly 20 systems.
    while (d->tot_sys < d->max_sys) nouveau_systeme(d, 1);
    for (short i = 21; i <= d->max_sys; i++) {
        std::free(d->sys[i]);
        d->sys[i] = nullptr;
        d->tot_sys--;
    }
    Systeme** exact = new Systeme*[21]();
    for (short i = 0; i <= 20; i++) exact[i] = d->sys[i];
    delete[] d->sys;
    d->sys = exact;
    d->max_sys = 20;
    ASSERT_EQ(d->tot_sys, 20);
    EXPECT_EQ(nouveau_systeme(d, 3), 21);
    EXPECT_EQ(d->max_sys, 40);
    for (short i = 22; i <= 40; i++) EXPECT_EQ(d->sys[i], nullptr) << i;
    EXPECT_EQ(d->sys[21]->max_por, 3);
    EXPECT_EQ(d->sys[21]->tot_por, 0);
    std::free(d->sys[5]);
    d->sys[5] = nullptr;
    d->tot_sys--;
    EXPECT_EQ(nouveau_systeme(d, 1), 5);
    EXPECT_EQ(d->tot_sys, 21);
}

TEST(StructureGrowth, GrowingTheMeasureArrayMovesTheUndoLocationsOfEveryExtract)
{
    ScoreBuilder score(1, 2);
    score.add_extract(1, 2);
    Document* d = score.d;
    fill_measures(d);
    short max = d->max_mes;
    // Each extract's undo store holds the location of slot 17, and one a slot it never had.
    void* elsewhere = nullptr;
    void** other = &elsewhere;
    undo_active = 1;
    for (short k = 1; k <= d->tot_sub_doc; k++) {
        d->sub_doc[k].undo->new_level(1, 0);
        d->sub_doc[k].undo->add_obj((void**)&d->mes[17], 2, 0, 0);
        d->sub_doc[k].undo->add_obj(other, 2, 0, 0);
    }
    undo_active = 0;
    CMeasure* held = d->mes[17];
    short slot = nouvelle_mesure(d);
    EXPECT_EQ(slot, max + 1);
    EXPECT_EQ(d->max_mes, max + 250);
    EXPECT_EQ(d->mes[17], held);
    for (short k = 1; k <= d->tot_sub_doc; k++) {
        ASSERT_EQ(d->sub_doc[k].undo->total(), 1) << k;
        const CArrayPtr& recorded = d->sub_doc[k].undo->get(1)->loc_obj;
        ASSERT_EQ(recorded.total(), 2) << k;
        EXPECT_EQ((void**)recorded.get(1), (void**)&d->mes[17]) << "extract " << k;
        EXPECT_EQ((void**)recorded.get(2), other) << "extract " << k;
    }
    d->mes[slot] = new CMeasure;
}

// Whatever slots are free, a new staff record takes the lowest of them.
TEST(StructureGrowth, ANewStaffRecordTakesTheLowestFreeSlot)
{
    ScoreBuilder score(1, 1);
    Document* d = score.d;
    const short taken = d->tot_por;  // the score's own staff records, left alone
    while (d->max_por < taken + 48) nouvelle_portee(d, 1);
    while (d->tot_por < d->max_por) nouvelle_portee(d, 1);
    const std::vector<std::vector<int>> cases = {
        {1}, {2, 30}, {7}, {8}, {9}, {15, 16}, {16}, {17, 3}, {24, 25, 26}, {33}, {40}, {47},
    };
    for (const std::vector<int>& holes : cases) {
        for (int h : holes) {
            const short slot = (short)(taken + h);
            std::free(d->por[slot]);
            d->por[slot] = nullptr;
            d->tot_por--;
        }
        int lowest = *std::min_element(holes.begin(), holes.end());
        EXPECT_EQ(nouvelle_portee(d, 1), taken + lowest) << "first hole " << lowest;
        while (d->tot_por < d->max_por) nouvelle_portee(d, 1);
    }
    // Every slot taken: the array grows, and the first new slot is the one after the last.
    const short full = d->max_por;
    EXPECT_EQ(nouvelle_portee(d, 1), full + 1);
    EXPECT_GT(d->max_por, full);
}

// A search from a given slot (every slot below it known to hold a record) takes the first free
// slot from there on, as a search from slot 1 would.
TEST(StructureGrowth, AStaffRecordSearchedFromASlotTakesTheFirstFreeOneFromThere)
{
    ScoreBuilder score(1, 1);
    Document* d = score.d;
    const short taken = d->tot_por;  // the score's own staff records, left alone
    while (d->max_por < taken + 48) nouvelle_portee(d, 1);
    while (d->tot_por < d->max_por) nouvelle_portee(d, 1);
    struct Case {
        std::vector<int> holes;
        int from;  // the first slot searched, past the score's own
    };
    const std::vector<Case> cases = {
        {{1}, 1}, {{5}, 5}, {{9, 30}, 2}, {{9, 30}, 9}, {{16}, 16}, {{24, 25}, 20}, {{40}, 40}, {{47}, 1},
    };
    for (const Case& c : cases) {
        for (int h : c.holes) {
            const short slot = (short)(taken + h);
            std::free(d->por[slot]);
            d->por[slot] = nullptr;
            d->tot_por--;
        }
        const int lowest = *std::min_element(c.holes.begin(), c.holes.end());
        EXPECT_EQ(nouvelle_portee_depuis(d, 1, (short)(taken + c.from)), taken + lowest) << "first hole " << lowest;
        while (d->tot_por < d->max_por) nouvelle_portee(d, 1);
    }
    // Every slot taken: the array grows, and the search from past its old end finds the first
    // new slot.
    const short full = d->max_por;
    EXPECT_EQ(nouvelle_portee_depuis(d, 1, (short)(full + 1)), full + 1);
    EXPECT_GT(d->max_por, full);
}

TEST(StructureGrowth, TheMeasureArrayGrowsByAShareOfItselfUpToTheLimit)
{
    struct Case {
        int32_t capacity, limit, grown;
    };
    const Case cases[] = {
        {0, 32766, 250},       {250, 32766, 500},     {498, 32766, 748},     {500, 32766, 750},     {1000, 32766, 1500},
        {20000, 32766, 30000}, {30000, 32766, 32766}, {32766, 32766, 32766}, {32500, 32766, 32766},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grown_measure_capacity(c.capacity, c.limit), c.grown) << c.capacity << " of at most " << c.limit;
}

// A score built measure by measure (a long MIDI file opened) moves its measure array a few
// times, not once every 250 measures: each move copies every slot.
TEST(StructureGrowth, ALongScoreMovesItsMeasureArrayAFewTimesOnly)
{
    ScoreBuilder score(1, 1);
    Document* d = score.d;
    int moves = 0;
    while (d->tot_mes < 8000) {
        CMeasure** before = d->mes;
        const short slot = nouvelle_mesure(d);
        ASSERT_GT(slot, 0) << d->tot_mes;
        d->mes[slot] = new CMeasure;
        if (d->mes != before) moves++;
    }
    EXPECT_LE(moves, 9);  // 250, 500, 750, 1,125 ... 8,538 slots
    EXPECT_GE(d->max_mes, 8000);
}

TEST(StructureGrowth, NoRoomLeftIsReportedAndChangesNothing)
{
    ScoreBuilder score(2, 3);
    Document* d = score.d;
    // Measure array at the last size the 16-bit counts allow, every slot used.
    CMeasure** all = new CMeasure*[32766 + 1]();
    for (int i = 1; i <= d->max_mes; i++) all[i] = d->mes[i];
    delete[] d->mes;
    d->mes = all;
    d->max_mes = 32766;
    fill_measures(d);
    Shape before(d);
    EXPECT_EQ(make_measure_space(d), 0);
    EXPECT_EQ(nouvelle_mesure(d), 0);
    short counter = 2;
    EXPECT_EQ(ajouter_piste_portee_midi(&counter, 3), 0);
    EXPECT_EQ(counter, 2);
    EXPECT_TRUE(Shape(d) == before);
    EXPECT_EQ(d->max_mes, 32766);
    EXPECT_EQ(d->piste[3], nullptr);

    // A staff array that cannot grow past 16 bits.
    Portee** staves = new Portee*[32766 + 1]();
    for (int i = 1; i <= d->max_por; i++) staves[i] = d->por[i];
    delete[] d->por;
    d->por = staves;
    Portee* shared = nouveau_portee(0);
    for (int i = 1; i <= 32766; i++)
        if (!d->por[i]) d->por[i] = shared;
    short real = d->tot_por;
    d->max_por = d->tot_por = 32766;
    EXPECT_EQ(nouvelle_portee(d, 4), 0);
    EXPECT_EQ(d->tot_por, 32766);
    for (int i = real + 1; i <= 32766; i++) d->por[i] = nullptr;
    std::free(shared);
    d->tot_por = real;
}

TEST(StructureGrowth, ATrackGoesIntoTheFreeSlotsOfAScoreWithHoles)
{
    ScoreBuilder score(2, 8);
    Document* d = score.d;
    d->entete_mesure_automatique = 1;
    score.time(1, 1, 3, 4);
    score.key(1, 1, 2);
    score.time(5, 1, 6, 8);
    for (short c = 1; c <= 8; c++) score.measure(c, 1)->width = (short)(100 + c);
    d->ins[2].dy = 140;
    // Holes: a freed staff slot below the used count and freed measure slots among the used.
    short hole_staff = nouvelle_portee(d, 2);
    short spare = nouvelle_portee(d, 2);
    std::free(d->por[hole_staff]);
    d->por[hole_staff] = nullptr;
    d->tot_por--;
    short hole_a = nouvelle_mesure(d);
    d->mes[hole_a] = new CMeasure;
    short hole_b = nouvelle_mesure(d);
    d->mes[hole_b] = new CMeasure;
    short after = nouvelle_mesure(d);
    d->mes[after] = new CMeasure;
    CMeasure* kept = d->mes[after];
    delete d->mes[hole_a];
    delete d->mes[hole_b];
    d->mes[hole_a] = d->mes[hole_b] = nullptr;
    d->tot_mes = (short)(d->tot_mes - 2);
    int32_t id = d->next_meas_id;

    short counter = 5;
    ASSERT_EQ(ajouter_piste_portee_midi(&counter, 8), 1);
    EXPECT_EQ(counter, 6);
    EXPECT_EQ(d->tot_piste, 3);
    EXPECT_EQ(d->tot_ins, 3);
    EXPECT_EQ(d->sys[1]->tot_por, 3);
    EXPECT_EQ(d->sys[1]->por[3], hole_staff);  // the free staff slot, not tot_por + 1
    EXPECT_NE(d->por[spare], nullptr);
    EXPECT_EQ(d->mes[after], kept);
    EXPECT_EQ(d->por[hole_staff]->mes[1], hole_a);
    EXPECT_EQ(d->por[hole_staff]->mes[2], hole_b);
    EXPECT_EQ(d->por[hole_staff]->max_mes, 18);
    EXPECT_EQ(d->ins[3].patch, -1);
    EXPECT_EQ(d->ins[3].bank, -1);
    EXPECT_EQ(d->ins[3].dy, 215);
    EXPECT_EQ(d->ins[3].dx, d->ins[1].dx);
    ASSERT_NE(d->piste[3], nullptr);
    EXPECT_EQ(d->piste[3]->max, 1000);
    EXPECT_EQ(d->piste[3]->tot, 0);
    for (short c = 1; c <= 8; c++) {
        CMeasure* m = score.measure(c, 3);
        CMeasure* model = score.measure(c, 1);
        ASSERT_NE(m, nullptr) << c;
        EXPECT_EQ(m->width, model->width) << c;
        EXPECT_EQ(m->length, model->length) << c;
        EXPECT_EQ(m->tot_beat, model->tot_beat) << c;
        EXPECT_EQ(m->id, id + c - 1) << c;
        EXPECT_EQ(m->flags & 0x73, 0x73) << c;
        // Signatures are copied where staff 1 has them: column 1 time then key, column 5 time.
        short expected = c == 1 ? 2 : c == 5 ? 1 : 0;
        ASSERT_EQ(m->total(), expected) << c;
        if (expected) {
            EXPECT_NE(m->get_timesig_item(1), nullptr) << c;
        }
        if (c == 1) {
            EXPECT_NE(m->get_keysig_item(2), nullptr);
        }
    }
    EXPECT_EQ(score.measure(5, 3)->length, 1440);
}

TEST(StructureGrowth, ATrackAtTheLimitOfTheGrid)
{
    ScoreBuilder score(1, 3);
    Document* d = score.d;
    // No automatic headers: bare measures; a column count above the grid's is cut to it.
    d->entete_mesure_automatique = 0;
    score.time(1, 1, 2, 4);
    short counter = 0;
    for (int k = 0; k < 12; k++) ASSERT_EQ(ajouter_piste_portee_midi(&counter, 9), 1);
    EXPECT_EQ(counter, 12);
    EXPECT_EQ(d->tot_piste, 13);
    EXPECT_EQ(d->sys[1]->tot_por, 13);
    EXPECT_GE(d->max_piste, 13);
    EXPECT_GE(d->max_ins, 13);
    for (short p = 2; p <= 13; p++) {
        EXPECT_EQ(d->por[d->sys[1]->por[p]]->tot_mes, 3) << p;
        EXPECT_EQ(score.measure(1, p)->total(), 0) << p;
        EXPECT_EQ(score.measure(3, p)->length, 960) << p;
        EXPECT_EQ(d->ins[p].dy, d->ins[p - 1].dy + 75) << p;
    }
}

// A staff added for a track numbers its measures as the staves above it at once, with the
// marks their columns share (a free-length measure, a multi-measure rest), as a save and reopen
// would number them: its numbers are shown before the score is opened again.
TEST(StructureGrowth, AnAddedStaffNumbersItsMeasuresAsTheStavesAbove)
{
    constexpr short kFixed = 0x4000, kUnnumbered = (short)0x8000, kFreeLength = 0x1000, kMultiRest = 0x2000;
    ScoreBuilder score(2, 6);
    Document* d = score.d;
    d->offset_mesure = 3;
    score.measure(2, 1)->number = kFixed | 20;
    score.measure(4, 1)->number = kUnnumbered;
    score.measure(5, 1)->meas = kFreeLength;
    score.measure(6, 1)->meas = kMultiRest | 4;
    score.measure(6, 1)->extended = 7;
    maj_param_measures();
    short counter = 0;
    ASSERT_EQ(ajouter_piste_portee_midi(&counter, 6), 1);
    const struct {
        short column, number, meas;
    } expected[] = {{1, 3, 0},           {2, kFixed | 20, 0},  {3, 21, 0},
                    {4, kUnnumbered, 0}, {5, 22, kFreeLength}, {6, 23, kMultiRest | 4}};
    for (const auto& e : expected) {
        SCOPED_TRACE("column " + std::to_string(e.column));
        CMeasure* added = score.measure(e.column, 3);
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->number, e.number);
        EXPECT_EQ(added->meas, e.meas);
        EXPECT_EQ(added->extended, score.measure(e.column, 1)->extended);
    }
}
