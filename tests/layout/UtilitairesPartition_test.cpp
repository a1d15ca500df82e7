// The score grid: locating measures, what is in force at a column, tied pitches, measure
// lengths from the metre, and measures on a page.
#include "layout/UtilitairesPartition.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "score/ScoreBuilder.h"
#include "score/StructureSlots.h"
#include "layout/MeasureAt.h"

namespace {

// A laid-out system of one staff holding the given measure ids, on a new page.
short lay_out(Document* d, std::initializer_list<short> ids)
{
    short p = nouvelle_portee(d, (short)ids.size());
    for (short id : ids) d->por[p]->mes[++d->por[p]->tot_mes] = id;
    short s = nouveau_systeme(d, 1);
    d->sys[s]->por[++d->sys[s]->tot_por] = p;
    d->tot_pag++;
    if (d->tot_pag > d->max_pag) {
        Page** pages = new Page*[d->tot_pag + 1]();
        for (short k = 0; k <= d->max_pag; k++) pages[k] = d->pag[k];
        delete[] d->pag;
        d->pag = pages;
        d->max_pag = d->tot_pag;
    }
    d->pag[d->tot_pag] = nouveau_page(2);
    d->pag[d->tot_pag]->sys[++d->pag[d->tot_pag]->tot_sys] = s;
    return d->tot_pag;
}

template <class T> T* add(CMeasure* m, short x)
{
    T* item = new T;
    item->x = x;
    m->add(item);
    return item;
}

CKeySig* add_key(CMeasure* m, short x, short flags = 0)
{
    CKeySig* k = new CKeySig;
    k->add_accidental(x, 3, 4);
    k->flags = flags;
    m->add(k);
    return k;
}

}  // namespace

TEST(MeasureAddressing, LocatesByColumnThenStaffAndFallsBackToTheFirst)
{
    ScoreBuilder score(3, 4);
    Document* d = score.d;
    // The id of (2, 3) also stands in a laid-out system: still found in the master system.
    lay_out(d, {id_at(d, 2, 3), id_at(d, 1, 1)});
    // A damaged grid holding one id twice: the smaller column wins over the smaller staff.
    d->por[d->sys[1]->por[1]]->mes[4] = id_at(d, 3, 2);
    struct Case {
        short id, ma, pa;
    } cases[] = {
        {id_at(d, 1, 1), 1, 1},
        {id_at(d, 2, 3), 2, 3},
        {id_at(d, 4, 2), 4, 2},
        {id_at(d, 3, 2), 3, 2},  // also at (4, 1), later column
        {0, 1, 1},
        {9999, 1, 1},  // absent
    };
    for (const Case& c : cases) {
        short ma = -5, pa = -5;
        localiser_mesure(c.id, &ma, &pa);
        EXPECT_EQ(ma, c.ma) << c.id;
        EXPECT_EQ(pa, c.pa) << c.id;
        EXPECT_EQ(find_abs_staff(c.id), c.pa) << c.id;
    }
    EXPECT_EQ(nombre_colonnes(), 4);
}

// Where a full scan of the master system finds measure id m (the smallest column, then the
// smallest staff), (1, 1) when nowhere.
std::pair<short, short> scanned_place(Document* d, short m)
{
    Systeme* master = d->sys[1];
    short columns = d->por[master->por[1]]->tot_mes;
    for (short c = 1; c <= columns; c++)
        for (short p = 1; p <= master->tot_por; p++) {
            Portee* staff = d->por[master->por[p]];
            if (c <= staff->tot_mes && staff->mes[c] == m) return {c, p};
        }
    return {1, 1};
}

// The places found after each change of the grid, for every id of the document and a few
// that are nowhere, against a full scan: a place remembered from before a change is never
// given for a slot that no longer holds the id.
TEST(MeasureAddressing, LocatesMeasuresThroughChangesOfTheGrid)
{
    ScoreBuilder score(3, 6);
    Document* d = score.d;
    Portee* top = d->por[d->sys[1]->por[1]];
    Portee* bottom = d->por[d->sys[1]->por[3]];
    short spare = nouvelle_mesure(d);
    struct Change {
        const char* what;
        std::function<void()> act;
    } changes[] = {
        {"as built", [] {}},
        {"two measures of a staff swapped", [&] { std::swap(top->mes[2], top->mes[5]); }},
        {"a measure put in at column 3 of every staff",
         [&] {
             for (short p = 1; p <= 3; p++) {
                 Portee* s = d->por[d->sys[1]->por[p]];
                 for (short c = s->tot_mes; c >= 3; c--) s->mes[c + 1] = s->mes[c];
                 s->mes[3] = p == 1 ? spare : nouvelle_mesure(d);
                 s->tot_mes++;
             }
         }},
        {"the last column taken out",
         [&] {
             for (short p = 1; p <= 3; p++) d->por[d->sys[1]->por[p]]->tot_mes--;
         }},
        {"the bottom staff shorter than the top one", [&] { bottom->tot_mes = 3; }},
        {"staves 1 and 3 of the master system swapped", [&] { std::swap(d->sys[1]->por[1], d->sys[1]->por[3]); }},
        {"a staff taken out of the master system", [&] { d->sys[1]->tot_por = 2; }},
    };
    for (const Change& change : changes) {
        change.act();
        for (short m = -1; m <= d->max_mes + 2; m++) {
            short ma = -5, pa = -5;
            localiser_mesure(m, &ma, &pa);
            std::pair<short, short> want = scanned_place(d, m);
            EXPECT_EQ(ma, want.first) << change.what << ", id " << m;
            EXPECT_EQ(pa, want.second) << change.what << ", id " << m;
        }
    }
}

TEST(MeasureAddressing, SignaturesAndClefsInForceAtAColumn)
{
    ScoreBuilder score(2, 5);
    CTimeSig* t1 = add<CTimeSig>(score.measure(1, 1), 20);
    CTimeSig* t3 = add<CTimeSig>(score.measure(3, 1), 20);
    add<CTimeSig>(score.measure(3, 1), 20);  // same x: the earlier item is kept
    add<CTimeSig>(score.measure(3, 1), 140)->flags = 0x0002;  // courtesy, right of the others
    add<CTimeSig>(score.measure(4, 1), 150)->flags = 0x0003;  // courtesy only
    CKeySig* k1 = add_key(score.measure(1, 2), 10);
    CKeySig* k2 = add_key(score.measure(2, 2), 5);
    CKeySig* k2b = add_key(score.measure(2, 2), 30);  // rightmost
    add_key(score.measure(3, 2), 140, 0x0001);  // courtesy
    add<CClef>(score.measure(1, 1), 2)->id = 4;
    add<CClef>(score.measure(2, 1), -10)->id = 3;  // at -10: never taken
    add<CClef>(score.measure(4, 1), 50)->id = 2;
    add<CClef>(score.measure(4, 1), 30)->id = 5;

    struct Case {
        short ma, pa;
        CTimeSig* time;
        CKeySig* key;
        short clef;
    } cases[] = {
        {1, 1, nullptr, nullptr, 1},  // column 1 has nothing before it
        {2, 1, t1, nullptr, 4},      {3, 1, t1, nullptr, 4},  // the -10 clef is passed over
        {4, 1, t3, nullptr, 4},      {5, 1, t3, nullptr, 2},  // courtesy signature passed over
        {1, 2, nullptr, nullptr, 1}, {2, 2, nullptr, k1, 1}, {3, 2, nullptr, k2b, 1}, {5, 2, nullptr, k2b, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(get_mesure_start(c.ma, c.pa), c.time) << c.ma << "," << c.pa;
        EXPECT_EQ(get_armure_start(c.ma, c.pa), c.key) << c.ma << "," << c.pa;
        EXPECT_EQ(get_clef_start(c.ma, c.pa), c.clef) << c.ma << "," << c.pa;
    }
    (void)k2;
    Document* d = doc;
    doc = nullptr;
    EXPECT_EQ(get_armure_start(3, 2), nullptr);
    EXPECT_EQ(get_clef_start(3, 1), 1);
    doc = d;
}

// A key of no accidentals (C major, A minor) is in force with its mode after its measure, in
// place of the key before it; a key that draws accidentals in the same measure stands in front
// of it; a score without any key has none in force.
TEST(MeasureAddressing, AKeyWithoutAccidentalsIsInForceWithItsMode)
{
    auto bare_key = [](CMeasure* m, short mode, short flags = 0) {
        CKeySig* k = new CKeySig;
        k->mode = mode;
        k->flags = flags;
        m->add(k);
        return k;
    };
    ScoreBuilder score(4, 4);
    CKeySig* d_major = score.key(1, 1, 2);
    CKeySig* a_minor = bare_key(score.measure(2, 1), kMinorKeyMode);
    CKeySig* c_major = bare_key(score.measure(1, 2), kMajorKeyMode);
    CKeySig* g_major = score.key(2, 3, 1);
    bare_key(score.measure(2, 3), kMinorKeyMode);  // behind the key that draws its sharp
    score.key(1, 4, 3);
    bare_key(score.measure(2, 4), kMinorKeyMode, 0x0001);  // a courtesy key announces only
    struct Case {
        const char* what;
        short ma, pa;
        CKeySig* key;
    } cases[] = {
        {"A minor after D major", 3, 1, a_minor},
        {"D major before it", 2, 1, d_major},
        {"C major", 2, 2, c_major},
        {"C major further on", 4, 2, c_major},
        {"a key that draws accidentals in the same measure", 3, 3, g_major},
        {"a courtesy key without accidentals", 3, 4, nullptr},
    };
    for (const Case& c : cases) {
        CKeySig* got = get_armure_start(c.ma, c.pa);
        if (c.key) {
            EXPECT_EQ(got, c.key) << c.what;
        } else {
            ASSERT_NE(got, nullptr) << c.what;
            EXPECT_EQ(got->value, 3) << c.what;
        }
    }
    EXPECT_EQ(get_armure_start(4, 1)->mode, kMinorKeyMode);
    EXPECT_EQ(get_armure_start(4, 1)->value, 0);
    // The step along a staff gives the same.
    EnVigueur v;
    for (short c = 1; c <= 4; c++) aller_en_vigueur(v, c, 1);
    EXPECT_EQ(v.key, a_minor);

    ScoreBuilder keyless(1, 3);
    keyless.note(1, 1, 14);
    EXPECT_EQ(get_armure_start(3, 1), nullptr) << "no key at all";
}

// What is in force at the start of (ma, pa) by looking at every item of every column before
// it, with the rules of the lookups (the rightmost counting item right of -10 in the nearest
// column holding one, the first of equal positions): what the lookups must give whatever the
// measures they pass over.
namespace {
struct InForce {
    CTimeSig* time = nullptr;
    CKeySig* key = nullptr;
    short clef = 1;
};
InForce walked_back(Document* d, short ma, short pa)
{
    InForce found;
    bool time = false, key = false, clef = false;
    for (short c = (short)(ma - 1); c >= 1; c--) {
        CMeasure* m = mesure_maitre(d, c, pa);
        short tx = -10, kx = -10, cx = -10;
        CTimeSig* t = nullptr;
        CKeySig* k = nullptr;
        CClef* cl = nullptr;
        for (short i = 1; m && i <= m->total(); i++) {
            CDataObject* o = m->get_item(i);
            if (CTimeSig* it = object_as<CTimeSig>(o); it && !(it->flags & 0x0002) && it->x > tx) tx = it->x, t = it;
            // A key without accidentals stands behind those that draw some in its measure.
            if (CKeySig* it = object_as<CKeySig>(o); it && !(it->flags & 0x0001)) {
                const short at = it->x.total() >= 1 ? (short)it->x.get(1) : (short)-9;
                if (at > kx) kx = at, k = it;
            }
            if (CClef* it = object_as<CClef>(o); it && it->x > cx) cx = it->x, cl = it;
        }
        if (!time && t) time = true, found.time = t;
        if (!key && k) key = true, found.key = k;
        if (!clef && cl) clef = true, found.clef = cl->id;
    }
    return found;
}
}  // namespace

// The lookups against the full look back over a score of notes with a few changes, as edits
// add, replace and take out changes and swap a measure for another (as undo does).
TEST(MeasureAddressing, InForceLookupsMatchAFullLookBackThroughEdits)
{
    const short columns = 14;
    ScoreBuilder score(2, columns);
    Document* d = score.d;
    for (short c = 1; c <= columns; c++)
        for (short p = 1; p <= 2; p++) {
            score.note(c, p, 14);
            score.note(c, p, 20);
        }
    score.clef(1, 2, 2);
    score.time(1, 1, 4, 4);
    score.time(1, 2, 4, 4);
    add_key(score.measure(4, 1), 12);
    add<CClef>(score.measure(6, 2), 60)->id = 3;
    add<CTimeSig>(score.measure(9, 1), 20);

    auto take_out = [&](short c, short p, short kind) {
        CMeasure* m = score.measure(c, p);
        for (short i = m->total(); i >= 1; i--)
            if (m->get_item(i)->uid == kind) {
                delete m->get_item(i);
                m->remove(i);
                return;
            }
        FAIL() << "nothing of kind " << kind << " in " << c << "," << p;
    };
    auto key_of = [](CMeasure* m) {
        for (short i = 1; i <= m->total(); i++)
            if (CKeySig* k = m->get_keysig_item(i)) return k;
        return (CKeySig*)nullptr;
    };
    CMeasure* swapped_out = nullptr;
    struct Edit {
        const char* what;
        std::function<void()> act;
    } edits[] = {
        {"as built", [] {}},
        {"key added late on staff 2", [&] { add_key(score.measure(11, 2), 8); }},
        {"key added before it", [&] { add_key(score.measure(3, 2), 8); }},
        {"courtesy key, which does not count", [&] { add_key(score.measure(7, 1), 140, 0x0001); }},
        {"the late key made a courtesy one by its flag", [&] { key_of(score.measure(11, 2))->flags |= 0x0001; }},
        {"and counting again", [&] { key_of(score.measure(11, 2))->flags &= ~0x0001; }},
        {"clef change added mid-measure", [&] { add<CClef>(score.measure(8, 1), 70)->id = 3; }},
        {"clef change stored over a note",
         [&] {
             CMeasure* m = score.measure(12, 1);
             CClef* c = new CClef;
             c->id = 2;
             c->x = 30;
             delete m->get_item(1);
             m->set_item(1, c);
         }},
        {"time change taken out", [&] { take_out(9, 1, KIND_TIMESIG); }},
        {"first key taken out", [&] { take_out(4, 1, KIND_KEYSIG); }},
        {"opening clef taken out", [&] { take_out(1, 2, KIND_CLEF); }},
        {"measure holding a change swapped for an empty one",
         [&] {
             short slot = d->por[d->sys[1]->por[2]]->mes[6];
             swapped_out = d->mes[slot];
             d->mes[slot] = static_cast<CMeasure*>(swapped_out->duplicate());
         }},
        {"and swapped back",
         [&] {
             short slot = d->por[d->sys[1]->por[2]]->mes[6];
             delete d->mes[slot];
             d->mes[slot] = swapped_out;
         }},
    };
    for (const Edit& edit : edits) {
        edit.act();
        // The last column first, on what the lookups found before the edit, then every column.
        for (short p = 1; p <= 2; p++) {
            InForce want = walked_back(d, columns + 1, p);
            EXPECT_EQ(get_mesure_start(columns + 1, p), want.time) << edit.what << " at the end of " << p;
            EXPECT_EQ(get_armure_start(columns + 1, p), want.key) << edit.what << " at the end of " << p;
            EXPECT_EQ(get_clef_start(columns + 1, p), want.clef) << edit.what << " at the end of " << p;
        }
        for (short p = 1; p <= 2; p++)
            for (short c = 1; c <= columns + 1; c++) {
                InForce want = walked_back(d, c, p);
                EXPECT_EQ(get_mesure_start(c, p), want.time) << edit.what << " at " << c << "," << p;
                EXPECT_EQ(get_armure_start(c, p), want.key) << edit.what << " at " << c << "," << p;
                EXPECT_EQ(get_clef_start(c, p), want.clef) << edit.what << " at " << c << "," << p;
            }
    }
    // The edits did change what is in force: the checks above compared something.
    EXPECT_NE(get_armure_start(12, 2), nullptr);
    EXPECT_EQ(get_clef_start(13, 1), 2);
    EXPECT_EQ(get_clef_start(10, 1), 3);
    EXPECT_EQ(get_clef_start(3, 2), 1);
}

// A score's measure gains a clef while another score is in hand, none is, or the one in hand
// was closed (as when a score is read after the one shown was freed): the change is seen when
// the score is in hand again, and reaches no other score, open or gone.
TEST(MeasureAddressing, AChangeToAScoreNotInHandIsSeenWhenItIsInHandAgain)
{
    struct Case {
        const char* what;
        std::function<void(std::unique_ptr<ScoreBuilder>&)> in_hand;
    } cases[] = {
        {"another score in hand",
         [](std::unique_ptr<ScoreBuilder>& other) { other = std::make_unique<ScoreBuilder>(1, 2); }},
        {"no score in hand", [](std::unique_ptr<ScoreBuilder>&) { doc = nullptr; }},
        {"the score in hand closed",
         [](std::unique_ptr<ScoreBuilder>&) {
             ScoreBuilder closed(1, 2);
             // Freed while still the one in hand.
             destroy_document(closed.take());
         }},
    };
    for (const Case& c : cases) {
        ScoreBuilder score(1, 4);
        score.clef(1, 1, 2);
        ASSERT_EQ(get_clef_start(4, 1), 2) << c.what;  // remembered from column 1
        std::unique_ptr<ScoreBuilder> other;
        c.in_hand(other);
        add<CClef>(score.measure(2, 1), 10)->id = 3;
        ScoreBuilder read_meanwhile(1, 2);
        read_meanwhile.clef(1, 1, 4);
        doc = score.d;
        EXPECT_EQ(get_clef_start(4, 1), 3) << c.what;
        EXPECT_EQ(get_clef_start(2, 1), 2) << c.what;
        if (other) {
            doc = other->d;
            EXPECT_EQ(get_clef_start(2, 1), 1) << c.what;
        }
        doc = score.d;
    }
}

// What a walk carries from column to column, in the orders walks take (on from the start, on
// from the middle, back to an earlier column, the same column asked twice, first at the end or
// on a change), with the column at hand given a new clef before the walk steps over it, and
// the look-ups after it: always what the full look back finds.
TEST(MeasureAddressing, CarriedInForceMatchesTheLookBack)
{
    const short columns = 9;
    struct Walk {
        const char* what;
        std::vector<short> order;
    } walks[] = {
        {"on from the start", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"on from the middle", {5, 6, 7, 8, 9, 10}},
        {"back and on again", {3, 4, 5, 2, 3, 4, 9, 10}},
        {"a column asked twice", {1, 1, 2, 2, 3, 4, 4, 5}},
        {"first at the end, past a column whose only key does not count", {10, 8, 10}},
        {"first on a column holding a change, nothing before it remembered", {6}},
    };
    for (const Walk& walk : walks)
        for (short p = 1; p <= 2; p++) {
            ScoreBuilder score(2, columns);
            Document* d = score.d;
            score.clef(1, 2, 2);
            score.time(1, 1, 4, 4);
            add_key(score.measure(3, p), 12);
            add_key(score.measure(6, p), 20);
            add_key(score.measure(6, p), 140, 0x0001);  // courtesy: not in force
            add<CTimeSig>(score.measure(7, p), 20);
            add_key(score.measure(8, p), 150, 0x0001);
            EnVigueur v;
            for (short c : walk.order) {
                aller_en_vigueur(v, c, p);
                InForce want = walked_back(d, c, p);
                EXPECT_EQ(v.ma, c) << walk.what << " at " << c << "," << p;
                EXPECT_EQ(v.clef, want.clef) << walk.what << " at " << c << "," << p;
                EXPECT_EQ(v.key, want.key) << walk.what << " at " << c << "," << p;
                EXPECT_EQ(v.time, want.time) << walk.what << " at " << c << "," << p;
                // The column at hand changes before the walk passes it.
                if (c == 4 && score.measure(4, p)->count_of(KIND_CLEF) == 0)
                    add<CClef>(score.measure(4, p), 50)->id = 3;
            }
            // The look-ups after the walk start from what it left remembered.
            for (short c = (short)(walk.order.back() + 1); c <= columns + 1; c++) {
                InForce want = walked_back(d, c, p);
                EXPECT_EQ(get_clef_start(c, p), want.clef) << walk.what << " then at " << c << "," << p;
                EXPECT_EQ(get_armure_start(c, p), want.key) << walk.what << " then at " << c << "," << p;
                EXPECT_EQ(get_mesure_start(c, p), want.time) << walk.what << " then at " << c << "," << p;
            }
        }
}

TEST(MeasureAddressing, FirstPitchOfATieChain)
{
    ScoreBuilder score(1, 3);
    CNote* a = score.note(1, 1, 14, 2);  // half B4, tied on
    CNote* b = score.note(1, 1, 14, 2);
    b->flags |= 0x000A;
    CNote* c = score.note(2, 1, 14, 1);
    c->flags |= 0x000A;
    CNote* lone = score.note(3, 1, 20, 3);  // nothing at y 20 before it
    lone->flags |= 0x000A;
    a->pitch = 71;
    b->pitch = 60;  // a continuation's own pitch is not the answer
    // Another voice at the same place in column 2 is not part of the chain there.
    CNote* other = score.note(2, 1, 14, 1, 2);
    other->x = (short)(c->x - 5);
    other->pitch = 40;
    EXPECT_EQ(find_first_pitch(2, 1, 1), 71);
    EXPECT_EQ(find_first_pitch(1, 1, 2), 71);
    EXPECT_EQ(find_first_pitch(1, 1, 1), -1);  // first note of column 1
    EXPECT_EQ(find_first_pitch(3, 1, 1), -1);
}

TEST(MeasureAddressing, LengthsFollowTheMetreOfEachStaff)
{
    ScoreBuilder score(2, 6);
    auto metre = [&](short c, short p, std::initializer_list<short> upper, short lower, short flags = 0) {
        CTimeSig* t = new CTimeSig;
        short k = 1;
        for (short u : upper) t->upper[k++] = u;
        t->lower[1] = lower;
        t->flags = flags;
        score.measure(c, p)->add(t);
    };
    metre(2, 1, {6}, 8);
    metre(3, 1, {3, 2, 2}, 8);
    metre(4, 1, {3}, 3);  // a denominator of 3: beats of 480
    metre(4, 1, {2}, 2);  // the second signature of a measure does not count
    metre(5, 1, {5}, 4, 2);  // courtesy: does not set the metre
    metre(6, 1, {32}, 1);  // 61440 ticks: beyond 16 bits
    metre(2, 2, {3}, 4);
    score.measure(3, 2)->meas = 0x1000;  // free: keeps its length, its metre counts on
    score.measure(3, 2)->length = 777;
    metre(3, 2, {2}, 2);
    score.measure(5, 2)->meas = 0x0800;
    score.measure(5, 2)->length = 5;
    maj_duree_mesures();
    struct Case {
        short c, p;
        int32_t length;
        short beats, beat;
    } cases[] = {
        {1, 1, 1920, 4, 480}, {2, 1, 1440, 6, 240},    {3, 1, 1680, 7, 240}, {4, 1, 1440, 3, 480},
        {5, 1, 1440, 3, 480}, {6, 1, 61440, 32, 1920}, {1, 2, 1920, 4, 480}, {2, 2, 1440, 3, 480},
        {3, 2, 777, 4, 480},  {4, 2, 1920, 2, 960},    {5, 2, 5, 4, 480},    {6, 2, 1920, 2, 960},
    };
    for (const Case& c : cases) {
        CMeasure* m = score.measure(c.c, c.p);
        EXPECT_EQ(m->length, c.length) << c.c << "," << c.p;
        EXPECT_EQ(m->tot_beat, c.beats) << c.c << "," << c.p;
        EXPECT_EQ(m->length_beat, c.beat) << c.c << "," << c.p;
    }
}

TEST(MeasureAddressing, MeasureOnAPage)
{
    ScoreBuilder score(2, 4);
    Document* d = score.d;
    short p1 = lay_out(d, {id_at(d, 1, 1), id_at(d, 2, 1)});
    short p2 = lay_out(d, {id_at(d, 3, 1), id_at(d, 4, 2)});
    struct Case {
        short ma, pa, page, in;
    } cases[] = {
        {1, 1, p1, 1}, {2, 1, p1, 1}, {3, 1, p1, 0}, {3, 1, p2, 1}, {4, 2, p2, 1},
        {4, 1, p2, 0}, {1, 2, p1, 0}, {9, 1, p1, 0}, {1, 1, 77, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mesure_in_page(c.ma, c.pa, c.page), c.in) << c.ma << "," << c.pa << " p" << c.page;
}

// The bar line drawn at a measure's end: where the music ends, a plain bar line closes the piece
// as the final bar (thin, then thick); elsewhere, and for every other kind, the bar line is drawn
// as the measure holds it.
TEST(EndBarLine, APlainBarLineClosesThePieceWhereTheMusicEnds)
{
    constexpr short kNone = 0, kPlain = 1, kThick = 2, kDouble = 3, kFinal = 4, kRepeat = 5;
    const struct {
        short kind;
        bool closes;
        short shown;
    } cases[] = {
        {kPlain, true, kFinal},  {kPlain, false, kPlain}, {kDouble, true, kDouble}, {kRepeat, true, kRepeat},
        {kFinal, false, kFinal}, {kThick, true, kThick},  {kNone, true, kNone},     {kDouble, false, kDouble},
    };
    for (const auto& c : cases)
        EXPECT_EQ(end_bar_shown(c.kind, c.closes), c.shown) << "kind " << c.kind << (c.closes ? ", closing" : "");
}
