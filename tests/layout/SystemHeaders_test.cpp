// System headers: clef, key and time in force at the start of every system, the width they
// reserve, courtesy signatures at a system's end, and free columns.
#include "layout/SystemHeaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "score/CTextBloc.h"
#include "score/ScoreBuilder.h"

namespace {

// A laid-out system holding columns first..last of every master staff; returns its index.
short lay_out(Document* d, short first, short last)
{
    short staves = d->sys[1]->tot_por;
    short s = nouveau_systeme(d, staves);
    for (short p = 1; p <= staves; p++) {
        short q = nouvelle_portee(d, (short)(last - first + 1));
        Portee* master = d->por[d->sys[1]->por[p]];
        for (short c = first; c <= last; c++) d->por[q]->mes[++d->por[q]->tot_mes] = master->mes[c];
        d->sys[s]->por[++d->sys[s]->tot_por] = q;
    }
    return s;
}

// Headers at the start of every system with the header spacings 2, 3, 4 and 5, and no courtesy
// signatures at a system's end.
void headers_on(Document* d)
{
    d->entete_mesure_automatique = 1;
    d->dist_entete_1 = 2;
    d->dist_entete_2 = 3;
    d->dist_entete_3 = 4;
    d->dist_entete_4 = 5;
    d->ksig_end = d->tsig_end = 0;
}

// Three staves of four 3/4 measures, a note in each: treble with two flats, bass with two
// flats, treble without key. Headers on, spacings 2, 3, 4, 5.
struct ThreeStaves {
    ThreeStaves() : score(3, 4)
    {
        headers_on(score.d);
        for (short p = 1; p <= 3; p++) {
            score.clef(1, p, p == 2 ? 2 : 1);
            if (p < 3) score.key(1, p, -2);
            score.time(1, p, 3, 4);
            for (short c = 1; c <= 4; c++) score.note(c, p, 14);
        }
    }
    void lay_out_two_systems()
    {
        first = lay_out(score.d, 1, 2);
        second = lay_out(score.d, 3, 4);
        run();
    }
    void run()
    {
        ajuster_mesures_systeme(first, 1, 1.0f, 1.0f, nullptr, nullptr);
        ajuster_mesures_systeme(second, 3, 1.0f, 1.0f, nullptr, nullptr);
    }
    template <class T> int count(short c, short p)
    {
        int n = 0;
        CMeasure* m = score.measure(c, p);
        for (short i = 1; i <= m->total(); i++)
            if (object_as<T>(m->get_item(i))) n++;
        return n;
    }
    // Key or time signatures carrying the courtesy mark.
    template <class T> int courtesy(short c, short p, short mark)
    {
        int n = 0;
        CMeasure* m = score.measure(c, p);
        for (short i = 1; i <= m->total(); i++)
            if (T* item = object_as<T>(m->get_item(i)))
                if (item->flags & mark) n++;
        return n;
    }
    CNote* first_note(short c, short p)
    {
        CMeasure* m = score.measure(c, p);
        for (short i = 1; i <= m->total(); i++)
            if (CNote* n = m->get_note_item(i)) return n;
        return nullptr;
    }
    // Everything the header pass may touch, as text.
    std::string describe()
    {
        std::ostringstream out;
        for (short p = 1; p <= 3; p++)
            for (short c = 1; c <= 4; c++) {
                CMeasure* m = score.measure(c, p);
                out << m->front << ',' << m->width << ',' << m->extended << ':';
                for (short i = 1; i <= m->total(); i++) {
                    CDataObject* o = m->get_item(i);
                    if (CClef* k = object_as<CClef>(o)) out << " C" << k->id << '@' << k->x;
                    if (CNote* n = object_as<CNote>(o)) out << " N@" << n->x;
                    if (CTimeSig* t = object_as<CTimeSig>(o)) out << " T" << t->flags << '@' << t->x;
                    if (CKeySig* k = object_as<CKeySig>(o)) {
                        out << " K" << k->flags << '/' << k->clef;
                        for (short j = 1; j <= k->total(); j++) out << '@' << k->x.get(j);
                    }
                }
                out << '\n';
            }
        return out.str();
    }
    ScoreBuilder score;
    short first = 0, second = 0;
};

// Header of the second system: clef (2 + 18), two flats (12 + 3), no time, after-space 5.
constexpr short HEADER = 20 + 15 + 5;

}  // namespace

TEST(SystemHeaders, EverySystemOpensWithTheClefAndKeyInForce)
{
    ThreeStaves t;
    t.lay_out_two_systems();
    struct Case {
        short staff, clef, keys;
    } cases[] = {{1, 1, 1}, {2, 2, 1}, {3, 1, 0}};
    for (const Case& c : cases) {
        CMeasure* m = t.score.measure(3, c.staff);
        SCOPED_TRACE(c.staff);
        ASSERT_EQ(t.count<CClef>(3, c.staff), 1);
        for (short i = 1; i <= m->total(); i++)
            if (CClef* k = m->get_clef_item(i)) {
                EXPECT_EQ(k->id, c.clef);
                EXPECT_EQ(k->type, 1);
                EXPECT_EQ(k->x, 0 + 2 + 2);
            }
        EXPECT_EQ(t.count<CKeySig>(3, c.staff), c.keys);
        EXPECT_EQ(t.count<CTimeSig>(3, c.staff), 0);
        // Every staff reserves the widest header, and the music moves by the change.
        EXPECT_EQ(m->front, HEADER);
        EXPECT_EQ(t.first_note(3, c.staff)->x, 20 + HEADER - 10);
        // A measure inside a system keeps only the space after the header.
        EXPECT_EQ(t.score.measure(4, c.staff)->front, 5);
        EXPECT_EQ(t.first_note(4, c.staff)->x, 20 + 5 - 10);
        // The first system shows the measures' own clef, key and time signature.
        EXPECT_EQ(t.count<CTimeSig>(1, c.staff), 1);
        EXPECT_EQ(t.score.measure(1, c.staff)->front, t.score.measure(1, 1)->front);
        EXPECT_GT(t.score.measure(1, c.staff)->front, HEADER);
    }
}

TEST(SystemHeaders, RunningThePassAgainChangesNothing)
{
    for (short ends : {0, 1}) {
        ThreeStaves t;
        t.score.d->ksig_end = t.score.d->tsig_end = ends;
        t.score.key(3, 1, 1);
        t.score.time(3, 3, 2, 4);
        t.lay_out_two_systems();
        std::string once = t.describe();
        t.run();
        EXPECT_EQ(t.describe(), once) << "courtesy " << ends;
    }
}

TEST(SystemHeaders, MovingAMeasureIntoASystemTakesItsHeaderAway)
{
    ThreeStaves t;
    t.lay_out_two_systems();
    short whole = lay_out(t.score.d, 1, 4);
    ajuster_mesures_systeme(whole, 1, 1.0f, 1.0f, nullptr, nullptr);
    for (short p = 1; p <= 3; p++) {
        EXPECT_EQ(t.count<CClef>(3, p), 0) << p;
        EXPECT_EQ(t.count<CKeySig>(3, p), 0) << p;
        EXPECT_EQ(t.score.measure(3, p)->front, 5) << p;
        EXPECT_EQ(t.first_note(3, p)->x, 20 + 5 - 10) << p;
    }
}

// A clef that opens a measure inside a system standing at its first note's x (as a pasted block
// brings one): the clef in force again goes, another clef takes a clef's room in front and the
// music moves right of it.
TEST(SystemHeaders, AClefOnTheFirstNoteOpensTheMeasure)
{
    struct Case {
        short id;
        int clefs;
        short front;
    } cases[] = {{1, 0, 5}, {2, 1, 2 + 18 + 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ThreeStaves t;
        const short note_x = t.first_note(2, 1)->x;
        t.score.clef(2, 1, c.id)->x = note_x;
        t.lay_out_two_systems();
        EXPECT_EQ(t.count<CClef>(2, 1), c.clefs);
        EXPECT_EQ(t.score.measure(2, 1)->front, c.front);
        CMeasure* m = t.score.measure(2, 1);
        for (short i = 1; i <= m->total(); i++)
            if (CClef* k = m->get_clef_item(i)) {
                EXPECT_EQ(k->x, 0 + 2 + 2);
                EXPECT_GE(t.first_note(2, 1)->x, k->x + 18) << "the note stands right of the clef";
            }
        EXPECT_EQ(t.first_note(2, 1)->x, note_x + c.front - 10);
    }
}

TEST(SystemHeaders, CourtesySignaturesEndEverySystemButTheLast)
{
    ThreeStaves t;
    t.score.d->ksig_end = t.score.d->tsig_end = 1;
    t.score.key(3, 1, 1);  // two flats become one sharp on staff 1
    for (short p = 1; p <= 3; p++) t.score.time(3, p, 2, 4);
    t.lay_out_two_systems();
    struct Case {
        short staff;
        int keys, times;
    } cases[] = {{1, 1, 1}, {2, 0, 1}, {3, 0, 1}};
    short extended = t.score.measure(2, 1)->extended;
    EXPECT_GT(extended, 0);
    for (const Case& c : cases) {
        EXPECT_EQ(t.courtesy<CKeySig>(2, c.staff, 0x1), c.keys) << c.staff;
        EXPECT_EQ(t.courtesy<CTimeSig>(2, c.staff, 0x2), c.times) << c.staff;
        EXPECT_EQ(t.score.measure(2, c.staff)->extended, extended) << c.staff;
        EXPECT_EQ(t.courtesy<CKeySig>(4, c.staff, 0x1) + t.courtesy<CTimeSig>(4, c.staff, 0x2), 0);
        EXPECT_EQ(t.score.measure(4, c.staff)->extended, 0);
    }
    // The courtesy key cancels the flats and stands after the measure's end.
    CMeasure* end = t.score.measure(2, 1);
    for (short i = 1; i <= end->total(); i++)
        if (CKeySig* k = end->get_keysig_item(i); k && (k->flags & 1)) {
            EXPECT_EQ(k->alt.get(1), 3);
            EXPECT_EQ(k->x.get(1), end->width + 3);
        }
    // The new system shows its own key, without naturals once the courtesy key gave them.
    CMeasure* opening = t.score.measure(3, 1);
    ASSERT_EQ(t.count<CKeySig>(3, 1), 1);
    for (short i = 1; i <= opening->total(); i++)
        if (CKeySig* k = opening->get_keysig_item(i)) {
            EXPECT_EQ(k->value, 1);
            EXPECT_NE(k->alt.get(1), 3);
        }
}

TEST(SystemHeaders, WithoutCourtesyTheOpeningKeyCarriesTheNaturals)
{
    ThreeStaves t;
    t.score.key(3, 1, 1);
    t.lay_out_two_systems();
    CMeasure* opening = t.score.measure(3, 1);
    ASSERT_EQ(t.count<CKeySig>(3, 1), 1);
    for (short i = 1; i <= opening->total(); i++)
        if (CKeySig* k = opening->get_keysig_item(i)) {
            EXPECT_EQ(k->alt.get(1), 3);
        }
    EXPECT_EQ(t.courtesy<CKeySig>(2, 1, 0x1), 0);
}

TEST(SystemHeaders, LargeStavesWidenTheFirstColumnOnlyAndHeadersOffClearFront)
{
    struct Case {
        short size, front;
    } cases[] = {{100, HEADER}, {150, HEADER * 3 / 2}, {50, HEADER}};
    for (const Case& c : cases) {
        ThreeStaves t;
        t.score.d->ins[2].staff_size = c.size;
        t.lay_out_two_systems();
        EXPECT_EQ(t.score.measure(3, 1)->front, c.front) << c.size;
        EXPECT_EQ(t.score.measure(4, 1)->front, 5) << c.size;
    }
    ThreeStaves off;
    off.score.d->entete_mesure_automatique = 0;
    off.lay_out_two_systems();
    for (short p = 1; p <= 3; p++)
        for (short c = 1; c <= 4; c++) {
            EXPECT_EQ(off.score.measure(c, p)->front, 0);
            EXPECT_EQ(off.count<CClef>(c, p), c == 1 ? 1 : 0);
        }
}

TEST(SystemHeaders, AFreeColumnTakesItsLongestMeasure)
{
    ScoreBuilder score(3, 2);
    const int32_t lengths[] = {1920, 2400, 1440};
    for (short p = 1; p <= 3; p++) score.measure(1, p)->length = lengths[p - 1];
    score.measure(1, 1)->meas |= 0x1000;
    ajuster_mesure_libre(1);
    for (short p = 1; p <= 3; p++) {
        EXPECT_EQ(score.measure(1, p)->length, 2400);
        if (p != 2) {
            EXPECT_EQ(score.measure(1, p)->tot_beat, 5);
        }
    }
}

TEST(FirstBeat, ALabelStandsOverTheNoteOrRestStartingTheMeasureNeverBeforeTheMusic)
{
    struct Case {
        const char* what;
        MeasureOpening opening;
        short x;
    } cases[] = {
        {"a note at the start", {40, true, 52}, 52},
        {"a rest at the start, right at the music's start", {40, true, 40}, 40},
        {"no note or rest at the start", {40, false, 0}, 44},
        {"an empty measure without a header", {0, false, 0}, 4},
        {"a note standing in the header (never drawn so)", {40, true, 30}, 40},
    };
    for (const Case& c : cases) EXPECT_EQ(first_beat_x(c.opening), c.x) << c.what;
}

TEST(FirstBeat, TheOpeningIsTheLeftmostNoteOrRestFromTheStart)
{
    ScoreBuilder score(1, 4);
    // Measure 1: a note of voice 1 and a rest of voice 2 from the start, the rest further left.
    score.note(1, 1, 14)->x = 30;
    score.note(1, 1, 14)->x = 20;  // the second beat: not the start
    score.rest(1, 1, 3, 2)->x = 26;
    // Measure 2: a rest, then a note.
    score.rest(2, 1, 3)->x = 24;
    score.note(2, 1, 14)->x = 40;
    // Measure 3: a note alone. Measure 4: empty.
    score.note(3, 1, 14)->x = 33;
    struct Case {
        short column;
        bool starts_with_event;
        short first_event_x;
    } cases[] = {{1, true, 26}, {2, true, 24}, {3, true, 33}, {4, false, 0}};
    for (const Case& c : cases) {
        score.measure(c.column, 1)->front = (short)(10 + c.column);
        const MeasureOpening o = measure_opening(score.measure(c.column, 1));
        EXPECT_EQ(o.front, 10 + c.column) << c.column;
        EXPECT_EQ(o.starts_with_event, c.starts_with_event) << c.column;
        EXPECT_EQ(o.first_event_x, c.first_event_x) << c.column;
    }
}

// A label over the first beat of each measure of a staff laid out in two systems (columns 1-2
// and 3-4), with a clef, a key of 0 to 7 sharps or flats and a time signature or none: placed
// before the layout or on the laid-out score and laid out again, it stands over the first note
// of its measure, clear of the clef, key and time signatures of a system's first measure.
TEST(FirstBeat, ALabelOverTheFirstBeatStaysClearOfTheHeaderWhateverItHolds)
{
    struct Case {
        short key;
        bool time;
        bool placed_after_layout;
    };
    std::vector<Case> cases;
    for (short k = -7; k <= 7; k++)
        for (bool time : {false, true})
            for (bool after : {false, true}) cases.push_back({k, time, after});
    for (const Case& c : cases) {
        const std::string what = "key " + std::to_string(c.key) + (c.time ? ", 3/4" : ", no time") +
            (c.placed_after_layout ? ", placed on the laid-out score" : ", placed before the layout");
        ScoreBuilder score(1, 4);
        Document* d = score.d;
        headers_on(d);
        score.clef(1, 1, 1);
        if (c.key != 0) score.key(1, 1, c.key);
        if (c.time) score.time(1, 1, 3, 4);
        for (short m = 1; m <= 4; m++) score.note(m, 1, 14);
        const short first = lay_out(d, 1, 2), second = lay_out(d, 3, 4);
        auto layout = [&] {
            ajuster_mesures_systeme(first, 1, 1.0f, 1.0f, nullptr, nullptr);
            ajuster_mesures_systeme(second, 3, 1.0f, 1.0f, nullptr, nullptr);
        };
        auto place_labels = [&] {
            for (short m = 1; m <= 4; m++) {
                CMeasure* M = score.measure(m, 1);
                CTextBloc* label = nullptr;
                for (short i = 1; i <= M->total() && !label; i++) label = M->get_textbloc_item(i);
                if (!label) M->add(label = new CTextBloc);
                label->x = first_beat_x(measure_opening(M));
                label->y = -30;
            }
        };
        if (c.placed_after_layout) layout();
        place_labels();
        layout();
        for (short m = 1; m <= 4; m++) {
            CMeasure* M = score.measure(m, 1);
            short label_x = 0, note_x = 0, header_end = 0;
            for (short i = 1; i <= M->total(); i++) {
                CDataObject* o = M->get_item(i);
                if (CTextBloc* b = object_as<CTextBloc>(o)) label_x = b->x;
                if (CNote* n = object_as<CNote>(o)) note_x = n->x;
                if (CClef* k = object_as<CClef>(o)) header_end = std::max(header_end, k->x);
                if (CTimeSig* t = object_as<CTimeSig>(o)) header_end = std::max(header_end, t->x);
                if (CKeySig* k = object_as<CKeySig>(o))
                    for (short j = 1; j <= k->total(); j++) header_end = std::max(header_end, k->x.get(j));
            }
            const bool opens_system = m == 1 || m == 3;
            EXPECT_EQ(label_x, note_x) << what << ", measure " << m;
            EXPECT_GE(label_x, M->front) << what << ", measure " << m;
            if (opens_system) {
                EXPECT_GT(M->front, header_end) << what << ", measure " << m;
            }
        }
    }
}

// A key change inside a line or at a line's start, on a staff of four measures laid out as two
// lines (columns 1-2 and 3-4) from D major (or C major) on, with or without courtesy keys: the
// change shows the naturals of the key before it where it stands, and the next line opens on the
// key's own accidentals only; a key without any (C major) opens it on nothing, no key item left
// there to be saved or exported, and takes no room. A change of mode alone without accidentals
// (A minor after C major, E minor after G major) stays with its mode; a plain repeat goes.
TEST(SystemHeaders, ALineOpensOnTheOwnAccidentalsOfTheKeyInForce)
{
    constexpr short kNoCheck = -1;
    const struct Case {
        const char* what;
        short from, to, at, mode;  // the first key, the change and its column, its mode
        short ends;  // courtesy keys at the line's end
        short keys_at_change, naturals_at_change;  // key items in the change's measure, naturals
        short keys_at_line, front_at_line;  // key items opening line 2 (column 3), its front
    } cases[] = {
        {"C major inside a line after D major", 2, 0, 2, kMajorKeyMode, 0, 1, 2, 0, 25},
        {"the same with courtesy keys", 2, 0, 2, kMajorKeyMode, 1, 1, 2, 0, 25},
        {"G major inside a line after D major", 2, 1, 2, kMajorKeyMode, 0, 1, 1, 1, 20 + 6 + 3 + 5},
        {"C major opening a line after D major", 2, 0, 3, kMajorKeyMode, 0, 1, 2, 1, 20 + 12 + 3 + 5},
        {"C major opening a line after a courtesy key", 2, 0, 3, kMajorKeyMode, 1, 1, 0, 1, kNoCheck},
        {"A minor inside a line after C major", 0, 0, 2, kMinorKeyMode, 0, 1, 0, 0, 25},
        {"E minor inside a line after G major", 1, 1, 2, kMinorKeyMode, 0, 1, 0, 1, 20 + 6 + 3 + 5},
        {"C major inside a line after C major", 0, 0, 2, kMajorKeyMode, 0, 0, 0, 0, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScoreBuilder score(1, 4);
        headers_on(score.d);
        score.d->ksig_end = c.ends;
        score.clef(1, 1, 1);
        score.key(1, 1, c.from);
        score.time(1, 1, 4, 4);
        for (short col = 1; col <= 4; col++) score.note(col, 1, 14);
        score.key(c.at, 1, c.to)->mode = c.mode;
        const short first = lay_out(score.d, 1, 2), second = lay_out(score.d, 3, 4);
        std::string once;
        for (int pass = 1; pass <= 2; pass++) {
            SCOPED_TRACE(pass);
            ajuster_mesures_systeme(first, 1, 1.0f, 1.0f, nullptr, nullptr);
            ajuster_mesures_systeme(second, 3, 1.0f, 1.0f, nullptr, nullptr);
            auto own_keys = [&](short col) {
                std::vector<CKeySig*> keys;
                CMeasure* m = score.measure(col, 1);
                for (short i = 1; i <= m->total(); i++)
                    if (CKeySig* k = m->get_keysig_item(i); k && !(k->flags & 0x0001)) keys.push_back(k);
                return keys;
            };
            const std::vector<CKeySig*> change = own_keys(c.at);
            EXPECT_EQ((short)change.size(), c.keys_at_change);
            if (!change.empty()) {
                short naturals = 0;
                for (short j = 1; j <= change[0]->total(); j++) naturals += change[0]->alt.get(j) == 3;
                EXPECT_EQ(naturals, c.naturals_at_change);
                EXPECT_EQ(change[0]->mode, c.mode);
            }
            if (c.at != 3) {
                const std::vector<CKeySig*> opening = own_keys(3);
                EXPECT_EQ((short)opening.size(), c.keys_at_line);
                for (CKeySig* k : opening) {
                    for (short j = 1; j <= k->total(); j++) {
                        EXPECT_NE(k->alt.get(j), 3) << "no natural opens the line";
                    }
                }
            }
            if (c.front_at_line != kNoCheck) {
                EXPECT_EQ(score.measure(3, 1)->front, c.front_at_line);
            }
        }
    }
}
