// Measure justification: spacing of fixture columns against hand-computed positions, the
// frame (which staves, widths, undo, stems), the room table and the grid.
#include "layout/Justification.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>

#include "DrawingTest.h"
#include "layout/ColumnJustifier.h"
#include "score/CChord.h"
#include "score/CChordLibrary.h"
#include "score/CChordProgression.h"
#include "framework/VectorDrawing.h"
#include "score/MusicClasses.h"
#include "score/ScoreBuilder.h"
#include "framework/CUndoManager.h"
#include "framework/CUserPanel.h"

namespace {

// A score whose spacing is easy to follow: every value from the eighth up gets 9 after it
// (ratio 100), no beams, no voice shift, stems left alone.
struct JustifiedScore : ScoreBuilder {
    JustifiedScore(short staves, short columns) : ScoreBuilder(staves, columns)
    {
        d->justi_rapport = 100;
        d->justi_liga = 0;
        d->justi_dec_voix = 0;
        d->justi_hampes = 0;
    }
    std::vector<CNote*> quarters(short column, short staff, int count, short voice = 1)
    {
        std::vector<CNote*> notes;
        for (int i = 0; i < count; i++) notes.push_back(note(column, staff, 14, 3, voice));
        return notes;
    }
};

std::vector<short> xs(const std::vector<CNote*>& notes)
{
    std::vector<short> v;
    for (CNote* n : notes) v.push_back(n->x);
    return v;
}

}  // namespace

TEST(Justification, GridStepsAndRoomsByValue)
{
    struct Grid {
        short length, unit;
    } grids[] = {{1920, 10}, {720, 5}, {2560, 10}, {1280, 5}, {1285, 10}, {3840, 15}};
    for (const Grid& g : grids) {
        EXPECT_EQ(ColumnJustifier::grid_unit(g.length), g.unit) << g.length;
        EXPECT_LE(g.length / g.unit, 256);
    }
    struct Rooms {
        short shortest, ratio;
        short tax[9];
    } rooms[] = {
        {8, 100, {9, 9, 9, 9, 9, 6, 6, 6, 6}},     {3, 100, {9, 9, 9, 9, 9, 6, 6, 6, 6}},
        {3, 150, {28, 19, 13, 9, 6, 2, 1, 0, 0}},  {5, 120, {18, 15, 13, 12, 10, 6, 5, 4, 3}},
        {3, 0, {0, 1, 4, 9, 18, 24, 48, 96, 192}},  // kept at 50
        {0, 1000, {9, 4, 1, 0, 0, 0, 0, 0, 0}},  // kept at 200
    };
    for (const Rooms& r : rooms) {
        short tax[9];
        ColumnJustifier::rooms_by_value(r.shortest, r.ratio, tax);
        for (int n = 0; n < 9; n++) EXPECT_EQ(tax[n], r.tax[n]) << r.shortest << "/" << r.ratio << " " << n;
    }
}

// Four quarters in 4/4, width 150 with a header of 10: each quarter needs 2 before and 9
// after it, so the grid puts them at 2, 13, 24, 35 with 4 after the last (S = 45); the
// content (140) is spread over them: 2 + 10, then (2 + 34) x 140/122, ... + 10.
TEST(Justification, OneVoiceSpreadOverThePresentWidth)
{
    JustifiedScore score(1, 2);
    std::vector<CNote*> notes = score.quarters(1, 1, 4);
    justifier_mesure(1, 1, 1, 0, 1.0f, 1.0f, nullptr, nullptr);
    EXPECT_EQ(xs(notes), (std::vector<short>{12, 51, 90, 129}));
    EXPECT_EQ(score.measure(1, 1)->width, 150);
}

// With `wid` 1 the width follows: rooms times 1.25 (fact_just 125) twice.
TEST(Justification, WidthFollowsTheContent)
{
    JustifiedScore score(1, 2);
    std::vector<CNote*> notes = score.quarters(1, 1, 4);
    justifier_mesure(1, 1, 1, 1, 1.0f, 1.0f, nullptr, nullptr);
    EXPECT_EQ(xs(notes), (std::vector<short>{12, 28, 45, 61}));
    EXPECT_EQ(score.measure(1, 1)->width, 75);
    EXPECT_EQ(score.measure(1, 1)->pw, 65);
}

// Voice 1: half, quarter, quarter; voice 2: quarter, quarter, half (ratio 150: a half needs 13
// after it, a quarter 9). Beat 3 stands at the larger demand: 2 + 13 + 2 = 17 for voice 1,
// 13 + 9 + 2 = 24 for voice 2; both voices' notes there share one x.
TEST(Justification, TwoVoicesAlignOnBeat3)
{
    JustifiedScore score(1, 2);
    score.d->justi_rapport = 150;
    CNote* half1 = score.note(1, 1, 8, 2, 1);
    CNote* beat3_1 = score.note(1, 1, 8, 3, 1);
    CNote* beat4_1 = score.note(1, 1, 8, 3, 1);
    std::vector<CNote*> v2 = score.quarters(1, 1, 2, 2);
    CNote* beat3_2 = score.note(1, 1, 20, 2, 2);
    justifier_mesure(1, 1, 1, 0, 1.0f, 1.0f, nullptr, nullptr);
    // Grid 2, 13, 24, 35 and S = 45 as for four quarters.
    EXPECT_EQ(half1->x, 12);
    EXPECT_EQ(v2[0]->x, 12);
    EXPECT_EQ(v2[1]->x, 51);
    EXPECT_EQ(beat3_1->x, 90);
    EXPECT_EQ(beat3_2->x, 90);
    EXPECT_EQ(beat4_1->x, 129);
}

TEST(Justification, ColumnsWithMissingBeatsWholeRestsAndNothing)
{
    JustifiedScore score(3, 2);
    std::vector<CNote*> two = score.quarters(1, 1, 2);  // half the measure: two beats missing
    CRest* whole = score.rest(1, 2, 1);
    justifier_mesure(1, 1, 1, 1, 1.0f, 1.0f, nullptr, nullptr);
    // B: 2 then 11; right bar room 4 + 2 x 10 = 24 (S = 43); x 1.25: 13 and 30, S' = 51.
    EXPECT_EQ(xs(two), (std::vector<short>{12, 28}));
    for (short staff = 1; staff <= 3; staff++) EXPECT_EQ(score.measure(1, staff)->width, 73);
    EXPECT_EQ(whole->x, 63 / 2 - 4 + 10);  // centred on the content

    // Nothing at all: room 4 + 4 x 10 = 44, S = 50; x 1.25: 55, S' = 61, content 76.
    JustifiedScore empty(1, 1);
    justifier_mesure(1, 1, 1, 1, 1.0f, 1.0f, nullptr, nullptr);
    EXPECT_EQ(empty.measure(1, 1)->width, 86);

    // A full measure adds nothing: 1910 ticks fill it to within 15.
    JustifiedScore nearly(1, 1);
    std::vector<CNote*> q = nearly.quarters(1, 1, 4);
    q[3]->length = 470;
    justifier_mesure(1, 1, 1, 1, 1.0f, 1.0f, nullptr, nullptr);
    EXPECT_EQ(nearly.measure(1, 1)->width, 75);
}

// One whole note: S = 6 + 2 + 4 = 12, stretched to 20 before the factor (fact_just 100).
TEST(Justification, ASparseMeasureIsStretchedTo20)
{
    JustifiedScore score(1, 1);
    score.d->fact_just = 100;
    CNote* n = score.note(1, 1, 14, 1);
    justifier_mesure(1, 1, 1, 1, 1.0f, 1.0f, nullptr, nullptr);
    EXPECT_EQ(score.measure(1, 1)->width, 30);
    EXPECT_EQ(n->x, 12);  // the first grid column is never scaled
}

TEST(Justification, OneStaffOfSeveralKeepsTheWidthAndGivesEveryStaffItsOwnPw)
{
    JustifiedScore score(3, 2);
    std::vector<CNote*> notes = score.quarters(1, 2, 4);
    std::vector<CNote*> other = score.quarters(1, 3, 4);
    std::vector<short> before = xs(other);
    score.measure(1, 1)->front = 20;
    score.measure(1, 2)->front = 10;
    score.measure(1, 3)->front = 30;
    justifier_mesure(1, 2, 0, 1, 1.0f, 1.0f, nullptr, nullptr);
    // The rooms are first scaled by 1.25 as `wid` asks (B 13, bar room 5, S' = 52), then,
    // `wid` no longer counting, spread over the present 140.
    EXPECT_EQ(xs(notes), (std::vector<short>{12, 50, 85, 120}));
    EXPECT_EQ(xs(other), before);
    for (short staff = 1; staff <= 3; staff++) EXPECT_EQ(score.measure(1, staff)->width, 150);
    EXPECT_EQ(score.measure(1, 1)->pw, 130);
    EXPECT_EQ(score.measure(1, 3)->pw, 120);

    // On a system of one staff, `wid` 1 with `all` 0 does change the width.
    JustifiedScore single(1, 1);
    single.quarters(1, 1, 4);
    justifier_mesure(1, 1, 0, 1, 1.0f, 1.0f, nullptr, nullptr);
    EXPECT_EQ(single.measure(1, 1)->width, 75);
}

TEST(Justification, TreatedMeasuresAreRecordedAndTheirFlagsCleared)
{
    JustifiedScore score(2, 2);
    score.quarters(1, 1, 2);
    for (short staff = 1; staff <= 2; staff++) score.measure(1, staff)->flags = 0x73;
    CUndoManager undo(nullptr);
    undo_active = 1;
    undo.new_level(1, 0);
    score.d->joue = 1;
    // A manager that counts the turns of its pump.
    static int pump_turns;
    pump_turns = 0;
    alignas(8) char manager[8] = {};
    mpr = reinterpret_cast<CPlayRecordManager*>(manager);
    PlayRecordHooks saved_hooks = play_record_hooks;
    play_record_hooks.pump = [] { pump_turns++; };
    justifier_mesure(1, 1, 1, 0, 1.0f, 1.0f, nullptr, &undo);
    undo_active = 0;
    ASSERT_EQ(undo.total(), 1);
    const CArrayPtr& recorded = undo.get(1)->loc_obj;
    ASSERT_EQ(recorded.total(), 2);
    for (short staff = 1; staff <= 2; staff++) {
        short slot = score.d->por[score.d->sys[1]->por[staff]]->mes[1];
        EXPECT_EQ((void**)recorded.get(staff), (void**)&score.d->mes[slot]);
        EXPECT_EQ(score.measure(1, staff)->flags, 0x03);  // voices and MIDI values up to date
    }
    EXPECT_EQ(pump_turns, 2 + 1 + 2);  // preparation, stems of staff 1, placement
    play_record_hooks = saved_hooks;
    mpr = nullptr;
}

TEST(Justification, StemDirections)
{
    struct Case {
        short mode, y, manual, dir;
    } cases[] = {
        {2, 12, 0, 1}, {2, 13, 0, 0}, {3, 26, 0, 0}, {4, 2, 0, 1}, {1, 26, 0, 7}, {0, 2, 0, 7}, {4, 2, 1, 7},
    };
    for (const Case& c : cases) {
        JustifiedScore score(1, 1);
        score.d->justi_hampes = c.mode;
        CNote* n = score.note(1, 1, 14);
        n->y = c.y;
        n->dir = 7;
        if (c.manual) n->flags |= 0x40;
        justifier_mesure(1, 1, 1, 0, 1.0f, 1.0f, nullptr, nullptr);
        EXPECT_EQ(n->dir, c.dir) << c.mode << " " << c.y;
    }

    // Mode 5, voice 1 above voice 2: up and down; a manual stem stays.
    JustifiedScore score(1, 1);
    score.d->justi_hampes = 5;
    CNote* high = score.note(1, 1, 2, 2, 1);
    CNote* kept = score.note(1, 1, 5, 2, 1);
    CNote* low = score.note(1, 1, 26, 1, 2);
    high->dir = kept->dir = 1;
    low->dir = 0;
    kept->flags |= 0x40;
    justifier_mesure(1, 1, 1, 0, 1.0f, 1.0f, nullptr, nullptr);
    EXPECT_EQ(high->dir, 0);
    EXPECT_EQ(kept->dir, 1);
    EXPECT_EQ(low->dir, 1);
}

// Two voices whose notes stand within 7 units: the higher note stems up, the lower down.
TEST(Justification, CollidingVoicesTurnTheirStemsApart)
{
    JustifiedScore score(1, 1);
    score.d->justi_hampes = 5;
    CNote* a = score.note(1, 1, 20, 3, 1);
    CNote* b = score.note(1, 1, 8, 3, 2);
    b->x = (short)(a->x + 5);
    justifier_mesure(1, 1, 1, 0, 1.0f, 1.0f, nullptr, nullptr);
    EXPECT_EQ(a->dir, 1);
    EXPECT_EQ(b->dir, 0);
}

// Mended: a column whose content width was 0 leaves proportional positions alone.
TEST(Justification, AnEmptyOldContentWidthMovesNothingProportionally)
{
    JustifiedScore score(1, 1);
    CMeasure* m = score.measure(1, 1);
    m->width = m->front;
    CTextBloc* text = new CTextBloc;
    text->x = 50;
    m->add(text);
    score.quarters(1, 1, 2);
    justifier_mesure(1, 1, 1, 1, 1.0f, 1.0f, nullptr, nullptr);
    EXPECT_EQ(text->x, 50);
    EXPECT_GT(m->width, m->front);
}

// A measure length beyond 16 bits, or 0, a beat of 0 and value codes outside 0 to 8 still
// give a grid and a width.
TEST(Justification, DegenerateMeasuresStillGetAWidth)
{
    JustifiedScore odd(1, 1);
    std::vector<CNote*> q = odd.quarters(1, 1, 3);
    q[0]->rythm = 12;
    q[1]->rythm = -1;
    odd.rest(1, 1, 9)->rythm = 20;
    justifier_mesure(1, 1, 1, 1, 1.0f, 1.0f, nullptr, nullptr);
    EXPECT_GT(odd.measure(1, 1)->width, odd.measure(1, 1)->front);

    for (int32_t length : {0, 40000}) {
        JustifiedScore score(1, 1);
        CMeasure* m = score.measure(1, 1);
        score.quarters(1, 1, 2);
        m->length = length;
        m->length_beat = 0;
        justifier_mesure(1, 1, 1, 1, 1.0f, 1.0f, nullptr, nullptr);
        EXPECT_GT(m->width, m->front) << length;
    }
}

// What an event asks beside the room of its value (ratio 100: 2 before, 9 after a quarter),
// read as the distances from the quarter before it and to the quarter after it, the width
// following the content at fact_just 100 (no scaling). An accidental asks
// |q − dax| × justi_alt_acc / 100 before (q 12 for alt 1, else 10), a dot dpx + 2 + 4 per dot
// after, a note with a second in its chord 6 more on the side where one head of the second is
// set beside the stem (before with the stem down, after with it up); so two measures of the
// same notes get the same room, and an accidental, a dot or a second adds exactly its share.
TEST(Justification, TheRoomAnAccidentalADotOrASecondAsks)
{
    struct Case {
        const char* what;
        short alt, dax, alt_acc, point, dpx;
        short chord_with;  // not 0: the second event is a chord of 14 and this height
        short dir;
        short before, after;
    } cases[] = {
        {"plain quarter", 0, 0, 75, 0, 0, 0, 0, 11, 11},
        {"sharp, default setting", 4, 0, 75, 0, 0, 0, 0, 18, 11},
        {"flat at 100", 2, 0, 100, 0, 0, 0, 0, 21, 11},
        {"accidental code 1 at 100", 1, 0, 100, 0, 0, 0, 0, 23, 11},
        {"accidental set 6 left", 4, -6, 100, 0, 0, 0, 0, 27, 11},
        {"accidental set 4 right", 4, 4, 100, 0, 0, 0, 0, 17, 11},
        {"accidentals given no room", 4, 0, 0, 0, 0, 0, 0, 11, 11},
        {"accidentals given double room", 4, 0, 200, 0, 0, 0, 0, 31, 11},
        {"dotted", 0, 0, 75, 1, 0, 0, 0, 11, 17},
        {"double dotted, dot 3 off", 0, 0, 75, 2, 3, 0, 0, 11, 24},
        {"sharp and dot", 4, 0, 100, 1, 0, 0, 0, 21, 17},
        {"second in a chord, stem down", 0, 0, 75, 0, 0, 11, 1, 11, 11},
        {"second in a chord, stem up", 0, 0, 75, 0, 0, 11, 0, 11, 11},
        {"third in a chord, stem down", 0, 0, 75, 0, 0, 8, 1, 11, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JustifiedScore score(1, 1);
        score.d->fact_just = 100;
        score.d->auto_pos_alterations = 0;
        score.d->justi_alt_acc = c.alt_acc;
        CNote* first = score.note(1, 1, 14);
        std::vector<CNote*> second;
        if (c.chord_with)
            second = score.chord(1, 1, {14, c.chord_with});
        else
            second.push_back(score.note(1, 1, 14));
        for (CNote* n : second) {
            n->alt = c.alt;
            n->dax = c.dax;
            n->point = c.point;
            n->dpx = c.dpx;
            n->dir = c.dir;
        }
        CNote* third = score.note(1, 1, 14);
        score.note(1, 1, 14);
        justifier_mesure(1, 1, 1, 1, 1.0f, 1.0f, nullptr, nullptr);
        // From the quarter before to the chord's leftmost head, from its rightmost head to the
        // quarter after: the head of a second set beside the stem keeps its neighbours' room.
        short left = second[0]->x, right = second[0]->x;
        for (CNote* n : second) {
            left = std::min(left, n->x);
            right = std::max(right, n->x);
        }
        EXPECT_EQ(left - first->x, c.before);
        EXPECT_EQ(third->x - right, c.after);
    }
}

// A syllable asks h = (its width + 15) / 2 × justi_symboles / 100 on both sides of its note,
// an accidental's room before it counting only where it is larger; the room of the value
// comes on top.
TEST(Justification, TheRoomASyllableAsksFollowsTheSymbolSetting)
{
    struct Case {
        short symboles, alt;
    } cases[] = {{0, 0}, {50, 0}, {100, 0}, {200, 0}, {50, 4}, {10, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symboles * 10 + c.alt);
        JustifiedScore score(1, 1);
        score.d->fact_just = 100;
        score.d->auto_pos_alterations = 0;
        score.d->justi_alt_acc = 100;
        score.d->justi_symboles = c.symboles;
        CNote* first = score.note(1, 1, 14);
        CNote* sung = score.note(1, 1, 14);
        sung->alt = c.alt;
        CNote* third = score.note(1, 1, 14);
        score.lyric(1, 1, sung, "Sommeillez");
        CUserPanel panel(nullptr);
        panel.set_font(score.d->cha_font[0], 1.0f);
        const short w = panel.string_width_ascii("Sommeillez");
        ASSERT_GT(w, 30);
        const short h = (short)((w + 15) / 2 * c.symboles / 100);
        const short accidental = c.alt ? 10 : 0;
        justifier_mesure(1, 1, 1, 1, 1.0f, 1.0f, &panel, nullptr);
        EXPECT_EQ(sung->x - first->x, 9 + std::max(h, accidental) + 2);
        EXPECT_EQ(third->x - sung->x, h + 9 + 2);
    }
}

// The room after a measure's last grid position that its last syllables ask: how far the
// widest reaches past the last position, none for a syllable that ends before it.
TEST(Justification, TheLastSyllablesOfAMeasureAskRoomBeforeTheBarLine)
{
    struct Case {
        const char* name;
        short positions[4];  // xtab of columns 1 to 4 (4 the last)
        short sung[4];  // the room right of each position a syllable there asks
        short room;
    } cases[] = {
        {"no syllable", {2, 13, 24, 35}, {0, 0, 0, 0}, 0},
        {"on the last note", {2, 13, 24, 35}, {0, 0, 0, 30}, 30},
        {"short, on an earlier note", {2, 13, 35, 35}, {0, 8, 0, 0}, 0},
        {"long, on an earlier note", {2, 13, 35, 35}, {0, 40, 0, 0}, 18},
        {"the widest counts", {2, 13, 24, 35}, {0, 0, 20, 12}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridTable xtab{}, sung{};
        for (short u = 1; u <= 4; u++) xtab[u] = c.positions[u - 1], sung[u] = c.sung[u - 1];
        EXPECT_EQ(ColumnJustifier::room_for_last_syllables(xtab, sung, 4), c.room);
    }
}

// Justified, the syllable under the last note of a measure ends before the bar line, and the
// first syllable of the next measure begins after it: the two never stand on each other, the
// measure growing for a long last syllable.
TEST(Justification, SyllablesEitherSideOfABarLineStayApart)
{
    struct Case {
        const char* last;  // under the last quarter of measure 1
        const char* first;  // under the first note of measure 2
        short symboles;
    } cases[] = {
        {"Incroya", "blement", 100},
        {"Extraordinairement", "la", 100},
        {"la", "Merveilleusement", 100},
        {"Sommeillez", "Sommeillez", 200},
        {"do", "re", 100},
        {"couplet", "Troisieme", 50},
        {"Extraordinairement", "la", 50},
        {"la", "Merveilleusement", 50},
        {"Quatrieme", "refrain", 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.last) + " | " + c.first);
        JustifiedScore score(1, 2);
        score.d->justi_symboles = c.symboles;
        std::vector<CNote*> bar = score.quarters(1, 1, 4);
        CNote* next = score.note(2, 1, 14, 2);
        CLyrics* last = score.lyric(1, 1, bar.back(), c.last);
        CLyrics* first = score.lyric(2, 1, next, c.first);
        CUserPanel panel(nullptr);
        panel.set_font(score.d->cha_font[0], 1.0f);
        justifier_mesure(1, 1, 1, 1, 1.0f, 1.0f, &panel, nullptr);
        justifier_mesure(2, 1, 1, 1, 1.0f, 1.0f, &panel, nullptr);
        const short bar_line = score.measure(1, 1)->width;
        const short last_end = (short)(last->x + panel.string_width_ascii(c.last) / 2);
        const short first_start = (short)(first->x - panel.string_width_ascii(c.first) / 2);
        EXPECT_LT(last_end, bar_line);
        EXPECT_GT(first_start, 0);
        EXPECT_EQ(last->x, bar.back()->x + 3);
        EXPECT_EQ(first->x, next->x + 3);
    }
}

// Under short notes, syllables side by side in one verse, whichever verse, stand a gap apart
// however long they are, an empty syllable between them leaving them to keep apart across it.
TEST(Justification, SyllablesSideBySideInAVerseKeepAGap)
{
    struct Case {
        const char* name;
        short verse;  // the verse the syllables are typed in
        std::vector<const char*> sung;  // under the eighths, in order ("" none)
        std::vector<const char*> first;  // verse 1 under the same eighths
    };
    const Case cases[] = {
        {"verse 1", 1, {"Troisieme", "couplet", "Troisieme", "couplet"}, {}},
        {"verse 3 under a short verse 1",
         3,
         {"Troisieme", "couplet", "longuement", "refrain"},
         {"la", "se", "cond", "cou"}},
        {"verse 4 under a short verse 1",
         4,
         {"Quatrieme", "refrain", "chantons", "ensemble"},
         {"Un", "deux", "trois", "quatre"}},
        {"verse 4 across an empty syllable",
         4,
         {"Quatrieme", "", "Extraordinaire", "la"},
         {"Un", "deux", "trois", "quatre"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JustifiedScore score(1, 1);
        score.d->fact_just = 100;
        std::vector<CNote*> notes;
        for (size_t i = 0; i < c.sung.size(); i++) notes.push_back(score.note(1, 1, 14, 4));
        std::vector<CLyrics*> lyrics;
        for (size_t i = 0; i < notes.size(); i++) {
            CLyrics* l = score.lyric(1, 1, notes[i], i < c.first.size() ? c.first[i] : "");
            l->text[c.verse - 1].set(c.sung[i]);
            lyrics.push_back(l);
        }
        CUserPanel panel(nullptr);
        panel.set_font(score.d->cha_font[c.verse - 1], 1.0f);
        justifier_mesure(1, 1, 1, 1, 1.0f, 1.0f, &panel, nullptr);
        int checked = 0;
        for (size_t i = 0, j = 1; j < lyrics.size(); j++) {
            if (!c.sung[j][0]) continue;
            const short left = panel.string_width_ascii(c.sung[i]), right = panel.string_width_ascii(c.sung[j]);
            const int end = lyrics[i]->x + left - left / 2, start = lyrics[j]->x - right / 2;
            EXPECT_GE(start - end, ColumnJustifier::SYLLABLE_GAP) << c.sung[i] << " | " << c.sung[j];
            i = j;
            checked++;
        }
        EXPECT_GE(checked, 2);
    }
}

// How far a note's widest syllables reach either side of it, half a gap included: each
// syllable stands 3 right of its note, its left half the smaller.
TEST(Justification, HowFarTheSyllablesOfANoteReach)
{
    struct Case {
        const char* name;
        VerseWidths verses;
        short before, after;
    };
    const Case cases[] = {
        {"none", {}, 0, 0},
        {"one in verse 1", {40}, 20 - 3 + 3, 20 + 3 + 3},
        {"an odd width", {41}, 20 - 3 + 3, 21 + 3 + 3},
        {"the widest verse counts", {10, 0, 60, 30}, 30 - 3 + 3, 30 + 3 + 3},
        {"only in verse 8", {0, 0, 0, 0, 0, 0, 0, 24}, 12 - 3 + 3, 12 + 3 + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SyllableReach r = ColumnJustifier::syllable_reach(c.verses, 3, 6);
        EXPECT_EQ(r.before, c.before);
        EXPECT_EQ(r.after, c.after);
    }
}

// Where a column must stand so that its syllables keep clear of those before them in the same
// verse: each verse looks back to its own last syllable.
TEST(Justification, TheLeastPositionClearOfTheSyllablesBefore)
{
    struct Sung {
        short column, verse, width;
    };
    struct Case {
        const char* name;
        std::vector<Sung> row;
        short u;
        short least;
    };
    const Case cases[] = {
        {"no syllable in the column", {{1, 0, 40}}, 2, 0},
        {"none before it", {{2, 0, 40}}, 2, 0},
        {"the one just before", {{1, 0, 40}, {2, 0, 30}}, 2, 10 + 20 + 15 + 6},
        {"an odd width leans right", {{1, 0, 41}, {2, 0, 31}}, 2, 10 + 21 + 15 + 6},
        {"across a column without one", {{1, 0, 40}, {3, 0, 30}}, 3, 10 + 20 + 15 + 6},
        {"another verse does not count", {{1, 1, 80}, {2, 0, 30}}, 2, 0},
        {"the widest demand of the verses", {{1, 0, 10}, {1, 3, 60}, {2, 0, 10}, {2, 3, 60}}, 2, 10 + 30 + 30 + 6},
        {"only the latest before it", {{1, 0, 90}, {2, 0, 10}, {3, 0, 10}}, 3, 20 + 5 + 5 + 6},
    };
    GridTable xtab{};
    for (short u = 1; u < GRID; u++) xtab[(size_t)u] = (short)(10 * u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyllableRow row{};
        for (const Sung& s : c.row) row[(size_t)s.column][(size_t)s.verse] = s.width;
        EXPECT_EQ(ColumnJustifier::clear_of_syllables(row, xtab, c.u, 6), c.least);
    }
}

// Two staves of one column with different rhythms: every start stands right of the one before
// it, by at least a note head's width, whichever staff or voice it comes from (a treble eighth
// after a dotted quarter no longer stands over the bass quarter a beat before it); and parts of
// the measure with equal content get equal room, so the beats stand evenly spaced by their time
// position: the starts of each period stand at the first period's offsets, within a unit.
TEST(Justification, StartsStandInTimeOrderAndEqualBeatsGetEqualRoom)
{
    constexpr short kHeadWidth = 8;
    struct Event {
        short rythm;
        bool dotted = false;
        bool rest = false;
    };
    struct Case {
        const char* what;
        std::vector<Event> treble, bass;
        int32_t period;  // ticks after which the content of both staves repeats
        short ratio;
    };
    const Event q{3}, e{4}, s{5}, h{2}, dq{3, true}, qr{3, false, true};
    const Case cases[] = {
        {"eighths over quarters", {e, e, e, e, e, e, e, e}, {q, q, q, q}, 480, 100},
        {"eighths over quarters, ratio 140", {e, e, e, e, e, e, e, e}, {q, q, q, q}, 480, 140},
        {"quarters over halves", {q, q, q, q}, {h, h}, 480, 120},
        {"dotted quarter and eighth over eighths and a quarter", {dq, e, dq, e}, {e, e, q, e, e, q}, 960, 100},
        {"dotted quarter and eighth over eighths and a quarter, ratio 140",
         {dq, e, dq, e},
         {e, e, q, e, e, q},
         960,
         140},
        {"dotted quarter and eighth over quarters", {dq, e, dq, e}, {q, q, q, q}, 960, 120},
        {"sixteenths and a quarter over halves", {s, s, s, s, q, s, s, s, s, q}, {h, h}, 960, 120},
        {"halves over a rest and a quarter", {h, h}, {qr, q, qr, q}, 960, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JustifiedScore score(2, 1);
        score.d->justi_rapport = c.ratio;
        for (short staff = 1; staff <= 2; staff++)
            for (const Event& ev : staff == 1 ? c.treble : c.bass) {
                if (ev.rest) {
                    score.rest(1, staff, ev.rythm);
                    continue;
                }
                CNote* n = score.note(1, staff, 14, ev.rythm);
                if (ev.dotted) {
                    n->point = 1;
                    n->length = n->length * 3 / 2;
                    n->adjust();
                }
            }
        justifier_mesure(1, 1, 1, 1, 1.0f, 1.0f, nullptr, nullptr);
        std::map<int32_t, short> at;  // start, x
        for (short staff = 1; staff <= 2; staff++) {
            CMeasure* m = score.measure(1, staff);
            for (short i = 1; i <= m->total(); i++) {
                int32_t start = 0;
                short x = 0;
                if (CNote* n = m->get_note_item(i))
                    start = n->start, x = n->x;
                else if (CRest* r = m->get_rest_item(i))
                    start = r->start, x = r->x;
                else
                    continue;
                if (at.count(start)) {
                    EXPECT_EQ(at[start], x) << "start " << start;
                }
                at[start] = x;
            }
        }
        ASSERT_GE(at.size(), 4u);
        for (auto it = std::next(at.begin()); it != at.end(); ++it)
            EXPECT_GE(it->second - std::prev(it)->second, kHeadWidth)
                << "start " << it->first << " after " << std::prev(it)->first;
        const short step = (short)(at[c.period] - at[0]);
        for (const auto& [start, x] : at)
            if (at.count(start + c.period)) {
                EXPECT_NEAR(at[start + c.period] - x, step, 1) << "start " << start;
            }
    }
}

// A note at the start of its measure that ends a tie keeps room for the tie's end before it
// (8 units from where the notes begin), whether it stands alone or in a chord; one showing an
// accidental keeps the accidental's room (10 units) too, the tie ending before the accidental
// instead of inside it; a tied note later in the measure, or a note at the start that is not
// tied, keeps the room of its value alone.
TEST(Justification, ANoteEndingATieAtTheMeasuresStartKeepsRoomForTheTie)
{
    struct Case {
        const char* what;
        bool tied_first, tied_second, chord;
        short alt;
        short first_room, second_room;  // from the notes' start to the first, first to second
    } cases[] = {
        {"nothing tied", false, false, false, 0, 2, 11},
        {"the first tied in", true, false, false, 0, 8, 11},
        {"a chord tied in", true, false, true, 0, 8, 11},
        {"the second tied from the first", false, true, false, 0, 2, 11},
        {"the first tied in with a sharp", true, false, false, 4, 18, 11},
        {"a sharp not tied in", false, false, false, 4, 9, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JustifiedScore score(1, 1);
        score.d->fact_just = 100;
        score.d->auto_pos_alterations = 0;
        std::vector<CNote*> first = c.chord ? score.chord(1, 1, {14, 20}) : std::vector<CNote*>{score.note(1, 1, 14)};
        for (CNote* n : first) {
            if (c.tied_first) n->flags |= 2;
            n->alt = c.alt;
        }
        CNote* second = score.note(1, 1, 14);
        if (c.tied_second) {
            first[0]->flags |= 1;
            second->flags |= 2;
        }
        score.note(1, 1, 14);
        score.note(1, 1, 14);
        justifier_mesure(1, 1, 1, 1, 1.0f, 1.0f, nullptr, nullptr);
        CMeasure* m = score.measure(1, 1);
        EXPECT_EQ(first[0]->x - m->front, c.first_room);
        EXPECT_EQ(second->x - first[0]->x, c.second_room);
    }
}

// A staff whose measure holds one whole rest alone gets it where a staff whose whole rest has a
// text beside it gets it (spaced the general way): in the middle of the column's content.
TEST(Justification, AWholeRestAloneStandsWhereItStandsBesideAText)
{
    struct Row {
        int quarters;  // on the first staff
        short voice;
    };
    const Row rows[] = {{0, 1}, {2, 1}, {4, 1}, {3, 4}, {1, 8}};
    for (const Row& row : rows) {
        JustifiedScore score(3, 1);
        score.quarters(1, 1, row.quarters);
        CRest* alone = score.rest(1, 2, 1, row.voice);
        CRest* beside = score.rest(1, 3, 1, row.voice);
        CTextBloc* text = new CTextBloc;
        text->x = 0;
        score.measure(1, 3)->add(text);
        alone->x = beside->x = -1;
        justifier_mesure(1, 1, 1, 1, 1.0f, 1.0f, nullptr, nullptr);
        EXPECT_EQ(alone->x, beside->x) << row.quarters << " quarters, voice " << row.voice;
        const CMeasure* m = score.measure(1, 2);
        EXPECT_EQ(alone->x, (m->width - m->front) / 2 - 4 + m->front) << row.quarters << " quarters";
    }
}

// Chord names over a measure's notes: neighbours ask room so that each stands clear of the next;
// a lone name, and the outer sides of the first and the last, ask nothing.
TEST(Justification, ChordNamesSideBySideAskRoomBetweenThem)
{
    struct Case {
        const char* what;
        std::vector<NamedStart> names;
        std::vector<NameRoom> rooms;
    } cases[] = {
        {"none", {}, {}},
        {"a lone name", {{240, 12, 14}}, {}},
        {"two names", {{0, 10, 30}, {240, 8, 9}}, {{0, 0, 34}, {240, 8, 0}}},
        {"out of order", {{480, 8, 9}, {0, 10, 30}}, {{0, 0, 34}, {480, 8, 0}}},
        {"three names", {{0, 5, 6}, {240, 7, 20}, {480, 3, 4}}, {{0, 0, 10}, {240, 7, 24}, {480, 3, 0}}},
        {"two at one start count as the widest", {{0, 5, 6}, {0, 9, 2}, {240, 7, 20}}, {{0, 0, 10}, {240, 7, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<NameRoom> rooms = ColumnJustifier::chord_name_rooms(c.names, 4);
        ASSERT_EQ(rooms.size(), c.rooms.size());
        for (size_t i = 0; i < rooms.size(); i++) {
            EXPECT_EQ(rooms[i].start, c.rooms[i].start) << i;
            EXPECT_EQ(rooms[i].before, c.rooms[i].before) << i;
            EXPECT_EQ(rooms[i].after, c.rooms[i].after) << i;
        }
    }
}

class JustifiedChordNames : public DrawingTest {};

// Justified, chord names written over neighbouring notes are drawn side by side, never on each
// other ("Csus4" then "Am" over two eighths no longer reads "CsusAm"), whatever the values.
TEST_F(JustifiedChordNames, NamesOverNeighbouringNotesStandApart)
{
    ASSERT_NE(chord_library, nullptr);
    struct Case {
        const char* what;
        short rythm;  // of the measure's notes, all alike
        int count;
        std::vector<std::pair<int, const char*>> names;  // note index (from 0), chord name
    } cases[] = {
        {"two eighths", 4, 8, {{1, "Csus4"}, {2, "Am"}}},
        {"every eighth", 4, 8, {{0, "Dm7b5"}, {1, "G7/B"}, {2, "EbMaj7"}, {3, "F#m7"}, {4, "C"}, {5, "Bbsus4"}}},
        {"sixteenths", 5, 16, {{4, "Cmaj7"}, {5, "Am7"}, {6, "Dm7"}}},
        {"quarters", 3, 4, {{0, "F#m7b5"}, {1, "B7sus4"}, {2, "Emaj7"}, {3, "C#m7"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JustifiedScore score(1, 1);
        std::vector<CNote*> notes;
        for (int i = 0; i < c.count; i++) notes.push_back(score.note(1, 1, 14, c.rythm));
        CChordProgression* prog = score.d->sub_doc[score.d->cur_sub_doc].chprog;
        std::vector<CChordUse*> uses;
        for (const auto& [index, name] : c.names) {
            CChord chord;
            std::string text = name;
            ASSERT_TRUE(chord.set_chord_name(&text[0])) << name;
            const short offset = (short)notes[(size_t)index]->start;
            prog->set_chord(1, offset, &chord);
            CChordUse* use = new CChordUse;
            use->offset = offset;
            use->y = -12;
            score.measure(1, 1)->add(use);
            uses.push_back(use);
        }
        justifier_mesure(1, 1, 1, 1, 1.0f, 1.0f, nullptr, nullptr);
        short right_before = -32000;
        for (size_t i = 0; i < uses.size(); i++) {
            CChord* chord = prog->get_chord(prog->get_chord_index(1, uses[i]->offset, 0));
            ASSERT_NE(chord, nullptr);
            Vect_dessin* drawing = chord_library->create_chord_symbol(chord);
            ASSERT_NE(drawing, nullptr);
            const short left = (short)(uses[i]->x - drawing->ox);
            EXPECT_GE(left, right_before + ColumnJustifier::CHORD_NAME_GAP)
                << c.names[i].second << " stands on the name before it";
            right_before = (short)(left + drawing->x2 - drawing->x1);
            delete_vect_dessin(drawing);
        }
    }
}
