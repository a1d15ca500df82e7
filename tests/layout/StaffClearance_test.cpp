// Staves kept apart by the music that reaches from one toward the other: stems and beams under
// an upper staff or over a lower one push the lower staff down just enough, and nothing moves
// where they meet nothing or where only notes meet (staves set close on purpose). Heights in score units from each staff's top (its lines at 2
// to 26), distances between the staves' tops.
#include <gtest/gtest.h>

#include <vector>

#include "EngravingScore.h"
#include "framework/CUserPanel.h"
#include "layout/StaffClearance.h"
#include "score/CBeams.h"
#include "score/CSymbol.h"
#include "score/CTextBloc.h"
#include "score/ScoreBuilder.h"
#include "score/ScoreItems.h"

namespace {

// A quarter in the one measure of `staff` at x, its stem (dir 0 up, 1 down) of `height`.
void stemmed_quarter(ScoreBuilder& score, short staff, short x, short y, short dir, short height)
{
    CNote* n = score.note(1, staff, y, 3);
    n->x = x;
    n->dir = dir;
    n->height = height;
}

// Two staves of one measure each, 100 wide at the page's x 0.
struct TwoStaves : ScoreBuilder {
    TwoStaves() : ScoreBuilder(2, 1)
    {
        for (short p = 1; p <= 2; p++) {
            measure(1, p)->x = 0;
            measure(1, p)->width = 100;
        }
    }
    void stemmed(short staff, short x, short y, short dir, short height)
    {
        stemmed_quarter(*this, staff, x, y, dir, height);
    }
    // A beam segment laid out at scale `scale`, from (x1, line y1) to (x2, y2), thickness h.
    void beam(short staff, short x1, short y1, short x2, short y2, short h, float scale)
    {
        CBeams* b = new CBeams;
        b->x1.add((int)(x1 * scale));
        b->y1.add((int)(y1 * scale));
        b->x2.add((int)(x2 * scale));
        b->y2.add((int)(y2 * scale));
        b->h.add((int)(h * scale));
        b->sx = b->sy = scale;
        measure(1, staff)->add(b);
    }
    std::vector<CMeasure*> staff(short p) { return {measure(1, p)}; }
};

// A system of three staves of one measure each, 100 wide at the page's x 0, their tops 60
// apart. A quarter at x 20 with a stem 21 long reaches the lines of the staff under its own
// (stem down from line 38) or of the staff above (stem up from line -10).
struct SystemOfThreeStaves : ScoreBuilder {
    SystemOfThreeStaves() : ScoreBuilder(3, 1)
    {
        for (short p = 1; p <= 3; p++) {
            CMeasure* m = measure(1, p);
            m->x = 0;
            m->width = 100;
            m->py = m->y = (short)(60 * (p - 1));
        }
    }
    void stem_down_to_next(short staff) { stemmed_quarter(*this, staff, 20, 38, 1, 21); }
    void stem_up_to_previous(short staff) { stemmed_quarter(*this, staff, 20, -10, 0, 21); }
};

}  // namespace

TEST(StaffClearance, MusicReachingTheOtherStaffPushesTheLowerStaffDown)
{
    struct Case {
        const char* what;
        void (*build)(TwoStaves&);
        short present, wanted;
    } cases[] = {
        {"stems toward their own staves' middles: nothing moves",
         [](TwoStaves& s) {
             s.stemmed(1, 20, 14, 0, 21);
             s.stemmed(2, 20, 14, 0, 21);
         },
         60, 60},
        {"a stem up from two ledger lines over the lower staff reaches the upper staff's lines",
         // its top at -10 - 21 - 4 (the beam it may carry): 26 - (-35) + 2
         [](TwoStaves& s) { s.stemmed(2, 20, -10, 0, 21); }, 60, 63},
        {"an upper note with its stem down over a lower note with its stem up meet between the staves",
         // the upper head reaches 38 + 3, the lower stem's top is 2 - 21 - 4 = -23
         [](TwoStaves& s) {
             s.stemmed(1, 20, 38, 1, 21);
             s.stemmed(2, 20, 2, 0, 21);
         },
         60, 41 + 23 + 2},
        {"the upper stem down reaching the lower staff's lines", [](TwoStaves& s) { s.stemmed(1, 20, 38, 1, 21); }, 60,
         63 - 2 + 2},
        {"such notes far apart along the staff: nothing moves",
         [](TwoStaves& s) {
             s.stemmed(1, 20, 32, 1, 21);
             s.stemmed(2, 70, 2, 0, 21);
         },
         60, 60},
        {"an upper note three ledger lines under its staff: its stem up from the head reaches the lower staff",
         // the stem's foot at 44 (the head itself, to 47, moves nothing)
         [](TwoStaves& s) { s.stemmed(1, 20, 44, 0, 21); }, 40, 44 - 2 + 2},
        {"a whole note three ledger lines under the upper staff, close over the lower one: nothing moves",
         [](TwoStaves& s) {
             s.stemmed(1, 20, 44, 0, 21);
             s.measure(1, 1)->get_note_item(1)->rythm = 1;
         },
         40, 40},
        {"a lower beam over the staff, laid out at scale 1, reaches the upper staff's lines",
         // its line at -40 (+ 2 on the staff), its thickness below: top -38
         [](TwoStaves& s) { s.beam(2, 10, -40, 40, -40, 4, 1.0f); }, 60, 26 + 38 + 2},
        {"the same beam laid out for a printer at scale 2 is measured in score units",
         [](TwoStaves& s) { s.beam(2, 10, -40, 40, -40, 4, 2.0f); }, 60, 26 + 38 + 2},
        {"a sloping beam is measured along its slope, not as one box",
         // from -10 at x 10 up to -40 at x 70; the upper stem down at x 20 ends at 57, over the
         // beam's low end, whose top there is near -17 (the whole beam's top is -38)
         [](TwoStaves& s) {
             s.beam(2, 10, -10, 70, -40, 4, 1.0f);
             s.stemmed(1, 20, 32, 1, 21);
         },
         60, 57 + 17 + 2},
        {"a beam not laid out yet is not measured", [](TwoStaves& s) { s.beam(2, 10, -40, 40, -40, 4, 0.0f); }, 60, 60},
    };
    CUserPanel panel(nullptr);
    for (const Case& c : cases) {
        TwoStaves score;
        c.build(score);
        EXPECT_EQ(clear_distance(score.staff(1), score.staff(2), c.present, &panel), c.wanted) << c.what;
    }
}

// A system of three staves 60 apart: each staff goes down by what every pair above it asks
// for, the staves under it following, and a pair is measured where the pairs above put it.
TEST(StaffClearance, EachStaffOfASystemGoesDownByWhatThePairsAboveItAsk)
{
    struct Case {
        const char* what;
        bool first_reaches, second_reaches;  // a stem down from staff 1 (or 2) to the next one
        short tops[3];  // the staves' tops afterwards
    } cases[] = {
        {"nothing reaches the next staff: nothing moves", false, false, {0, 60, 120}},
        {"the first staff's stem pushes the two staves under it", true, false, {0, 63, 123}},
        {"the second staff's stem pushes the third staff alone", false, true, {0, 60, 123}},
        {"both stems: the third staff goes down by both", true, true, {0, 63, 126}},
    };
    CUserPanel panel(nullptr);
    for (const Case& c : cases) {
        SystemOfThreeStaves score;
        for (short p : {1, 2})
            if (p == 1 ? c.first_reaches : c.second_reaches) score.stem_down_to_next(p);
        clear_staves_of_system(1, &panel, 0);
        for (short p = 1; p <= 3; p++) {
            EXPECT_EQ(score.measure(1, p)->py, c.tops[p - 1]) << c.what << ", staff " << p;
            EXPECT_EQ(score.measure(1, p)->y, c.tops[p - 1]) << c.what << ", staff " << p;
        }
    }
}

// Texts over the lower staff that reach the upper one push it down; a block kept far off the
// page, never seen, takes no room.
TEST(StaffClearance, TextsOverTheLowerStaffTakeRoomUnlessOffThePage)
{
    struct Case {
        const char* what;
        short y, wanted;
    } cases[] = {
        {"a chord name 30 over the lower staff, clear of the upper one", -30, 60},
        {"a text 60 over the lower staff meets the upper staff's lines", -60, 26 - (-60) + 2},
        {"the style data kept 10000 over the staff", -10000, 60},
    };
    CUserPanel panel(nullptr);
    for (const Case& c : cases) {
        TwoStaves score;
        CTextBloc* b = new CTextBloc;
        b->x = 4;
        b->y = c.y;
        b->w = 40;
        b->h = 12;
        score.measure(1, 2)->add(b);
        EXPECT_EQ(clear_distance(score.staff(1), score.staff(2), 60, &panel), c.wanted) << c.what;
    }
}

// The style label of a measure where "Rien" was written with the composition assistant is left
// empty: it shows nothing and takes no room, where it opened a blank gap over the staff. A label
// naming its style, and any other block, take room as before.
TEST(StaffClearance, AnEmptyStyleLabelTakesNoRoom)
{
    struct Case {
        const char* what;
        int32_t color;
        const char* text;
        short wanted;
    } cases[] = {
        {"a style label naming its variation", annotation::StyleLabel, "Pop\r\nCouplet", 26 - (-60) + 2},
        {"an empty style label", annotation::StyleLabel, "", 60},
        {"an empty block of another kind", annotation::Comment, "", 26 - (-60) + 2},
        {"a text the user wrote", 0x000000, "Lento", 26 - (-60) + 2},
    };
    CUserPanel panel(nullptr);
    for (const Case& c : cases) {
        TwoStaves score;
        CTextBloc* b = new CTextBloc;
        b->x = 4;
        b->y = -60;
        b->w = 40;
        b->h = 12;
        b->color = c.color;
        b->text.set(c.text);
        score.measure(1, 2)->add(b);
        EXPECT_EQ(clear_distance(score.staff(1), score.staff(2), 60, &panel), c.wanted) << c.what;
    }
}

namespace {

// The last staff of a system over the first staff of the next: a dynamic of the shipped symbols
// under the one, a chord symbol or a text block over or under either.
struct TwoSystems : ShippedSymbols, TwoStaves {
    // Shipped "f" put at (x, dy from the staff) away from any note: its drawing 12 wide about x,
    // from 2 + dy down 14.
    void forte(short x, short dy)
    {
        CSymbol* s = new CSymbol;
        s->tool_id = EngravingScore::Forte;
        s->set_local_param(1, x);
        s->set_local_param(2, dy);
        measure(1, 1)->add(s);
    }
    // A chord symbol over the lower staff at x, its base at y (measured 18 high, 50 wide from
    // x - 10).
    void chord_symbol(short x, short y)
    {
        CChordUse* c = new CChordUse;
        c->x = x;
        c->y = y;
        measure(1, 2)->add(c);
    }
    // A text block of one line, 12 high, on `staff` at (x, y).
    void block(short staff, short x, short y)
    {
        CTextBloc* b = new CTextBloc;
        b->x = x;
        b->y = y;
        b->w = 30;
        b->h = 12;
        b->font.set_size(12);
        measure(1, staff)->add(b);
    }
};

}  // namespace

// Between two systems, what hangs under the one and what stands over the next are rows along the
// whole staff: the lower system stands where the lowest text of the one ends 14 above the
// highest of the other, also where they stand far apart along the staff (a dynamic at the
// start, a chord symbol further on); where the rows already stand that far apart, or one of the
// staves has none, the distance stays.
TEST(StaffClearance, TextsBetweenTwoSystemsStandInRowsAClearGapApart)
{
    struct Case {
        const char* what;
        void (*build)(TwoSystems&);
        short present, wanted;
    } cases[] = {
        {"a dynamic under the upper staff, a chord symbol over the lower one further along",
         // the "f" from 38 to 52, the chord symbol from -30 (-12 less its 18) to -10
         [](TwoSystems& s) {
             s.forte(10, 36);
             s.chord_symbol(70, -12);
         },
         60, 52 + 30 + 14},
        {"the same rows, the systems already that far apart",
         [](TwoSystems& s) {
             s.forte(10, 36);
             s.chord_symbol(70, -12);
         },
         100, 100},
        {"the chord symbol right over the dynamic",
         [](TwoSystems& s) {
             s.forte(10, 36);
             s.chord_symbol(10, -12);
         },
         60, 52 + 30 + 14},
        {"a chord symbol standing high, a block hanging under the upper staff",
         [](TwoSystems& s) {
             s.block(1, 60, 40);
             s.chord_symbol(10, -40);
         },
         60, 52 + 58 + 14},
        {"a dynamic alone: nothing over the lower staff", [](TwoSystems& s) { s.forte(10, 36); }, 60, 60},
        {"a chord symbol alone: nothing under the upper staff", [](TwoSystems& s) { s.chord_symbol(70, -12); }, 60, 60},
        {"a block over the upper staff and one under the lower: no rows between the staves",
         [](TwoSystems& s) {
             s.block(1, 10, -30);
             s.block(2, 70, 40);
         },
         60, 60},
    };
    CUserPanel panel(nullptr);
    for (const Case& c : cases) {
        TwoSystems score;
        c.build(score);
        EXPECT_EQ(clear_system_distance(score.staff(1), score.staff(2), c.present, &panel), c.wanted) << c.what;
    }
}

// A verse line under the upper system, lowered clear of a low note there (to 43..55 under the
// head reaching 41), ends 14 above the top of the next system's music, wherever along the staff
// that stands: its lines (at 2) or a stem going up over it; a verse line at its usual height,
// one written over the staff, or a dynamic as low leave the distance as it is.
TEST(StaffClearance, AVerseLineLoweredUnderLowNotesTakesTheNextSystemDown)
{
    struct Case {
        const char* what;
        bool low_note;  // the verse line lowered under a head at 38
        short verse_y;  // the verse line's height before any lowering
        bool high_stem;  // a note at -10 over the lower staff, its stem 21 up (to -35 with a beam)
        bool dynamic;  // an "f" under the upper staff, from 41 to 55, instead of the verse line
        short present, wanted;
    } cases[] = {
        {"a verse line at its usual height", false, 15, false, false, 60, 60},
        {"lowered under a low note", true, 15, false, false, 60, 55 - 2 + 14},
        {"lowered, a stem going up over the next staff further along", true, 15, true, false, 60, 55 + 35 + 14},
        {"lowered, the systems already that far apart", true, 15, true, false, 120, 120},
        {"a verse line over the upper staff", true, -30, false, false, 60, 60},
        {"a dynamic as low as the lowered verse line", false, 15, false, true, 60, 60},
    };
    CUserPanel panel(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoSystems score;
        if (c.low_note) score.stemmed(1, 20, 38, 0, 21);
        if (c.dynamic) {
            score.forte(20, 39);
        } else {
            CNote* under = score.note(1, 1, 14);
            under->x = c.low_note ? 20 : 24;
            score.lyric(1, 1, under, "clair")->y[0] = c.verse_y;
        }
        lower_syllables_under_music(score.staff(1), &panel);
        if (c.high_stem) score.stemmed(2, 70, -10, 0, 21);
        EXPECT_EQ(clear_system_distance(score.staff(1), score.staff(2), c.present, &panel), c.wanted);
    }
}

// A text block standing wholly over the lower staff (a composition's style label, its chord
// blocks) reads with that staff: the white above it, down from the lowest ink of the system
// above, is at least the white under it down to its staff's top line (at 2), and 2 more.
TEST(StaffClearance, ABlockOverTheLowerStaffStandsNearerItThanTheSystemAbove)
{
    struct Case {
        const char* what;
        int32_t upper_lowest;
        std::vector<TextSpan> blocks;
        int32_t wanted;
    } cases[] = {
        {"a style label of two lines over a chord block, the upper staff bare",
         26,
         {{-56, -32}, {-30, -18}},
         26 + 56 + 34 + 2},
        {"the same under notes hanging low from the upper staff", 40, {{-56, -32}, {-30, -18}}, 40 + 56 + 34 + 2},
        {"a chord block alone", 26, {{-30, -18}}, 26 + 30 + 20 + 2},
        {"a block right on the top line", 26, {{-10, 2}}, 26 + 10 + 0 + 2},
        {"a block reaching into the staff: it stands with it already", 26, {{-8, 4}}, 0},
        {"a block under the staff", 26, {{40, 54}}, 0},
        {"no block", 26, {}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(distance_reading_with_own_staff(c.upper_lowest, c.blocks), c.wanted) << c.what;

    // Between two systems: a block of one line (14 high as written) high over the lower staff.
    CUserPanel panel(nullptr);
    TwoSystems score;
    score.block(2, 10, -56);
    EXPECT_EQ(clear_system_distance(score.staff(1), score.staff(2), 60, &panel), 26 + 56 + 44 + 2);
    EXPECT_EQ(clear_system_distance(score.staff(1), score.staff(2), 200, &panel), 200) << "already that far apart";
}

// A staff is known to hold rests and signs alone by its items, over all its measures: anything
// else written in one of them may hang beside the staff or reach out of it.
TEST(StaffClearance, AStaffOfRestsAndSignsAloneIsKnownByItsItems)
{
    struct Case {
        const char* what;
        void (*second_measure)(ScoreBuilder&);
        bool bare;
    } cases[] = {
        {"empty measures", [](ScoreBuilder&) {}, true},
        {"a whole rest", [](ScoreBuilder& s) { s.rest(2, 1, 1); }, true},
        {"a clef, a key, a time and a rest",
         [](ScoreBuilder& s) {
             s.clef(2, 1, 2);
             s.key(2, 1, -3);
             s.time(2, 1, 3, 4);
             s.rest(2, 1, 2);
         },
         true},
        {"a note", [](ScoreBuilder& s) { s.note(2, 1, 14); }, false},
        {"a syllable under a note", [](ScoreBuilder& s) { s.lyric(2, 1, s.note(2, 1, 14), "la"); }, false},
        {"a text block", [](ScoreBuilder& s) { s.measure(2, 1)->add(new CTextBloc); }, false},
        {"a symbol", [](ScoreBuilder& s) { s.measure(2, 1)->add(new CSymbol); }, false},
        {"a chord symbol", [](ScoreBuilder& s) { s.measure(2, 1)->add(new CChordUse); }, false},
        {"a beam", [](ScoreBuilder& s) { s.measure(2, 1)->add(new CBeams); }, false},
        {"a tuplet", [](ScoreBuilder& s) { s.measure(2, 1)->add(new CNolet); }, false},
        {"a repeat", [](ScoreBuilder& s) { s.measure(2, 1)->add(new CRepeat); }, false},
        {"a rest after an empty slot", [](ScoreBuilder& s) { s.measure(2, 1)->set_item(2, new CRest); }, true},
        {"a text block after an empty slot", [](ScoreBuilder& s) { s.measure(2, 1)->set_item(2, new CTextBloc); },
         false},
    };
    for (const Case& c : cases) {
        ScoreBuilder score(1, 3);
        score.rest(1, 1, 1);
        c.second_measure(score);
        const std::vector<CMeasure*> staff = {score.measure(1, 1), score.measure(2, 1), score.measure(3, 1)};
        EXPECT_EQ(rests_and_signs_only(staff), c.bare) << c.what;
    }
    EXPECT_TRUE(rests_and_signs_only({})) << "no measure";
    EXPECT_TRUE(rests_and_signs_only({nullptr})) << "a missing measure";
}

// A staff of rests between two others still stands clear of the music above it and keeps the
// staff under it clear of its own lines, as a staff of music does.
TEST(StaffClearance, AStaffOfRestsAloneMovesDownAndPushesTheStaffUnderIt)
{
    SystemOfThreeStaves score;
    score.stem_down_to_next(1);
    score.rest(1, 2, 1);
    score.clef(1, 2, 2);
    score.stem_up_to_previous(3);  // it reaches the rests' staff's lines
    CUserPanel panel(nullptr);
    clear_staves_of_system(1, &panel, 0);
    EXPECT_EQ(score.measure(1, 1)->py, 0);
    EXPECT_EQ(score.measure(1, 2)->py, 63);
    EXPECT_EQ(score.measure(1, 3)->py, 63 + 63);
}

// The texts at the head of a page keep the first system under them: a staff of rests draws its
// lines there and nothing else, whatever the staff over or under it holds; anything else written
// in it counts as on a staff of music. The room brings the whole system, every staff the text
// stands beside, under the text with 2 between.
TEST(StaffClearance, TextsAtThePageHeadClearTheLinesOfAStaffOfRests)
{
    struct Case {
        const char* what;
        void (*top_staff)(SystemOfThreeStaves&);
        PageTextFrame text;
        short shift, room;
    } cases[] = {
        {"a text clear above the lines", [](SystemOfThreeStaves&) {}, {0, -30, 50, -10}, 0, 0},
        {"a text on the top staff's lines", [](SystemOfThreeStaves&) {}, {10, -10, 50, 10}, 0, 10 + 2 - 2},
        {"the same text, the system lower", [](SystemOfThreeStaves&) {}, {10, -10, 50, 10}, 5, 10 + 2 - 7},
        {"a text on the middle staff's lines, under the top staff's",
         [](SystemOfThreeStaves&) {},
         {10, 40, 50, 70},
         0,
         70 + 2 - 2},
        {"a text beside the staves", [](SystemOfThreeStaves&) {}, {150, -10, 200, 10}, 0, 0},
        {"a text block over the top staff's rest, under the text",
         [](SystemOfThreeStaves& s) {
             CTextBloc* b = new CTextBloc;
             b->x = 10, b->y = -40, b->w = 30, b->h = 12;
             b->font.set_size(12);
             s.measure(1, 1)->add(b);
         },
         {0, -50, 60, -30},
         0,
         -30 + 2 - (-40)},
        {"a note on the top staff reaching the text",
         [](SystemOfThreeStaves& s) { s.stem_up_to_previous(1); },
         {0, -50, 60, -30},
         0,
         -30 + 2 - (-10 - 21 - 4)},
    };
    CUserPanel panel(nullptr);
    for (const Case& c : cases) {
        SystemOfThreeStaves score;
        for (short p = 1; p <= 3; p++) score.rest(1, p, 1);
        c.top_staff(score);
        EXPECT_EQ(room_under_page_texts(1, c.shift, {c.text}, &panel), c.room) << c.what;
    }
}

// A stretch comes whole between two ends, moved as little as it takes.
TEST(StaffClearance, AStretchComesWholeBetweenTwoEnds)
{
    struct Case {
        const char* what;
        int32_t left, w, shift;
    } cases[] = {
        {"inside", 100, 50, 0},
        {"past the right end", 520, 50, 553 - 570},
        {"before the left end", 10, 50, 32},
        {"longer than the room", 500, 600, 42 - 500},
        {"touching the right end", 503, 50, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(shift_within(c.left, c.w, 42, 553), c.shift) << c.what;
}

// A text over a measure that went to the end of a system, its frame past the paper's right
// margin, comes back within the margins as the system is laid out; one within them, one kept
// off the page and a label of the composition stay. A4 portrait at 100 %: margins at 42 and 553.
TEST(StaffClearance, TextsOfAMeasureStayAcrossThePaper)
{
    struct Case {
        const char* what;
        short measure_x, x, w, y;
        int32_t colour;
        short kept_x;
    } cases[] = {
        {"a text carried past the right margin", 480, 10, 159, -27, 0, 553 - 159 - 480},
        {"a text within the margins", 100, 10, 159, -27, 0, 10},
        {"a text before the left margin", 50, -30, 60, -27, 0, -8},
        {"the style data kept off the page", 480, 10, 159, -10000, 0xFFFFFF, 10},
        {"a style label of the composition", 480, 10, 159, -56, 0xFF0000, 10},
    };
    for (const Case& c : cases) {
        ScoreBuilder score(1, 1);
        Sub_document& sd = score.d->sub_doc[score.d->cur_sub_doc];
        sd.mx = 595;
        sd.my = 841;
        sd.me_g = sd.me_d = sd.me_s = sd.me_i = 42;
        CMeasure* m = score.measure(1, 1);
        m->x = c.measure_x;
        m->width = 100;
        CTextBloc* b = new CTextBloc;
        b->type = 2;
        b->x = c.x;
        b->y = c.y;
        b->w = c.w;
        b->h = 12;
        b->color = c.colour;
        m->add(b);
        keep_texts_across_the_page({m});
        EXPECT_EQ(b->x, c.kept_x) << c.what;
    }
}
