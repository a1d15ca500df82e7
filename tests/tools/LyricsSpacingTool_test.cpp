// The lyrics spacing tools: the extender's handle and its shortest length, the verse lines'
// limits, and which measures follow a verse move for each set of modifiers.
#include "ToolBench.h"

#include "../editor/ScorePages.h"
#include "framework/CFont.h"
#include "layout/PageFitting.h"
#include "score/CLyrics.h"
#include "score/Document.h"
#include "tools/ScoreDispatchLyrics.h"

TEST(LyricsSpacingDecisions, HandlesClampsAndSpreads)
{
    // Tool 60's handle: from the line's end range start xl to 6 units right, 3 staff units
    // above and below the baseline, bounds included (view scale 2, staff scale 0.5 here).
    struct Handle {
        float px, py;
        bool in;
    } handles[] = {{100, 50, true}, {112, 50, true}, {112.5f, 50, false}, {99.5f, 50, false},
                   {106, 47, true}, {106, 53, true}, {106, 46.5f, false}, {106, 53.5f, false}};
    for (const Handle& h : handles)
        EXPECT_EQ(extender_handle_holds(100, 50, h.px, h.py, 2.0f, 0.5f), h.in) << h.px << "," << h.py;
    // Tool 59's box: as wide as the text (at least 4 units), from 10 staff units above the
    // baseline down to it.
    struct Box {
        short w;
        float px, py;
        bool in;
    } boxes[] = {{20, 90, 60, true},  {20, 110, 60, true},  {20, 111, 60, false},    {20, 89, 60, false},
                 {20, 100, 50, true}, {20, 100, 49, false}, {20, 100, 60.5f, false}, {0, 96, 55, true},
                 {0, 104, 55, true},  {0, 95, 55, false},  // empty: 4 units of 2
                 {5, 98, 55, true},   {5, 102, 55, true}};  // 8 wide, halved
    for (const Box& b : boxes)
        EXPECT_EQ(verse_box_holds(100, 60, b.w, b.px, b.py, 2.0f, 0.5f), b.in) << b.w << ":" << b.px << "," << b.py;

    // The extender is never dragged shorter than 5 units (view scale 2: 10 pixels).
    struct Extender {
        short dx, start, offset;
    } extenders[] = {{0, 16, 0}, {-6, 16, -6}, {-7, 16, -6}, {-100, 16, -6}, {30, 16, 30}, {-3, 4, 6}};
    for (const Extender& x : extenders) EXPECT_EQ(extender_drag_offset(x.dx, x.start, 2.0f), x.offset) << x.dx;
    struct Length {
        short last, start, l;
    } lengths[] = {{0, 16, 8}, {-6, 16, 5}, {30, 16, 23}, {3, 16, 9}};
    for (const Length& x : lengths) EXPECT_EQ(extender_length_after(x.last, x.start, 2.0f), x.l) << x.last;

    // Verse lines: verse 1 stops at 0, a lower verse 8 staff units under the one above (unit 2
    // pixels a staff unit: 16 pixels).
    const short start[8] = {30, 56, 82, 108, 134, 160, 186, 212};
    struct Verse {
        short verse, dy, offset;
    } verses[] = {{1, -10, -10}, {1, -30, -30}, {1, -31, -30}, {1, 40, 40},   {3, -10, -10},
                  {3, -11, -10}, {3, -60, -10}, {2, -10, -10}, {2, -11, -10}, {8, 5, 5}};
    for (const Verse& x : verses)
        EXPECT_EQ(verse_drag_offset(x.dy, x.verse, start, 2.0f), x.offset) << x.verse << "," << x.dy;

    // The modifiers at the press: which other syllables a verse move reaches.
    struct Spread {
        short flags;
        VerseSpread spread;
    } spreads[] = {{EvfLeft, VerseSpread::Part},
                   {EvfLeft | EvfShift, VerseSpread::Measure},
                   {EvfLeft | EvfCtrl, VerseSpread::System},
                   {EvfLeft | EvfShift | EvfCtrl, VerseSpread::Syllable},
                   {EvfLeft | EvfAlt, VerseSpread::Part}};
    for (const Spread& x : spreads) EXPECT_EQ(verse_spread_of(x.flags), x.spread) << x.flags;
}

namespace {

// Three measures with syllables in verses 1 and 2: two in column 1, one in each other column.
class LyricsSpacingTool : public ToolBench {
protected:
    void SetUp() override
    {
        ToolBench::SetUp();
        make_score(1, 3);
        open_score();
        score->d->sub_doc[score->d->cur_sub_doc].actif_just = 0;
        for (short c = 1; c <= 3; c++)
            for (short k = 0; k < (c == 1 ? 2 : 1); k++) {
                CNote* n = score->note(c, 1, 14, 2);
                CLyrics* l = score->lyric(c, 1, n, "la");
                l->text[1].set("lo");
                syllables.push_back({c, l});
            }
        editor->draw();
    }
    // The width in pixels of verse v's text of l, as the view draws it.
    short width(const CLyrics* l, short v)
    {
        CFont* font = score->d->cha_font[v - 1];
        editor->up->set_font(font, 1.0f);
        editor->up->set_font_size((short)(font->get_size() * editor->scaley));
        return editor->up->string_width_ascii(l->text[v - 1].get());
    }
    // A press on verse v of syllable i, 3 staff units above its baseline.
    Gesture on_verse(size_t i, short v, short flags = 0)
    {
        const CLyrics* l = syllables[i].second;
        return press(syllables[i].first, 1, l->x, 24 + l->y[v - 1] - 3, flags);
    }
    std::vector<std::pair<short, CLyrics*>> syllables;  // column, item
};

}  // namespace

TEST_F(LyricsSpacingTool, TheExtenderIsDraggedLongerAndNeverShorterThanFiveUnits)
{
    pal->set_tool(tool::LyricsSpacingWide, 0);
    CLyrics* l = syllables[0].second;
    // No extender: nothing to take.
    on_verse(0, 1).move(10, 0).release();
    EXPECT_TRUE(levels().empty());
    l->l[0] = 8;
    editor->draw();
    // The handle: from the line's length after the middle of the text to 6 units beyond.
    const float s = editor->scalex;
    const platform::Point base = panel_point(1, 1, l->x, 24 + l->y[0]);
    const platform::Point handle{base.x + (int)(8 * s) + width(l, 1) / 2 + (int)(2 * s), base.y - 1};
    const auto drag = [&](double units) {
        Gesture(this, screen_point(handle), 0).move_px((int)(units * s), 0).release();
    };
    drag(12);
    EXPECT_EQ(l->l[0], 20);
    ASSERT_FALSE(levels().empty());
    EXPECT_EQ(levels().back().opid, lyrics_undo::ExtenderLength);
    EXPECT_EQ(levels().back().slots.front(), slot_of(1, 1));
    EXPECT_EQ(score->d->modif, 1);
    EXPECT_EQ(syllables[1].second->l[0], -1) << "the other syllables keep theirs";
    // Dragged far to the left: a line of 5 units is left.
    l->l[0] = 8;
    drag(-40);
    EXPECT_EQ(l->l[0], 5);
    // Verse 2 has no extender; the press there (7 staff units lower) finds nothing.
    const size_t before = levels().size();
    Gesture(this, screen_point({handle.x, handle.y + (int)(13 * s)}), 0).move_px(20, 0).release();
    EXPECT_EQ(levels().size(), before);
    EXPECT_EQ(l->l[1], -1);
}

TEST_F(LyricsSpacingTool, AVerseLineMovesWithTheVersesBelowItAndStopsUnderTheOneAbove)
{
    pal->set_tool(tool::LyricsSpacingNarrow, 0);
    CLyrics* l = syllables[0].second;
    // Verse 2 dragged 6 staff units down (Shift and Ctrl: this syllable only).
    on_verse(0, 2, EvfShift | EvfCtrl).move(0, 6).release();
    EXPECT_EQ(l->y[0], 15) << "the verse above stays";
    EXPECT_EQ(l->y[1], 34);
    EXPECT_EQ(l->y[2], 47) << "the verses below keep their distances";
    EXPECT_EQ(l->y[7], 112);
    EXPECT_EQ(levels().back().opid, lyrics_undo::VerseHeight);
    EXPECT_EQ(syllables[1].second->y[1], 28) << "no other syllable moves";
    // Dragged far up: 8 staff units under verse 1.
    on_verse(0, 2, EvfShift | EvfCtrl).move(0, -40).release();
    EXPECT_EQ(l->y[1], 23);
    EXPECT_EQ(l->y[2], 36);
    // Verse 1 dragged far up stops at 0.
    on_verse(0, 1, EvfShift | EvfCtrl).move(0, -40).release();
    EXPECT_EQ(l->y[0], 0);
    EXPECT_EQ(l->y[1], 8);
    EXPECT_EQ(score->d->modif, 1);
}

TEST_F(LyricsSpacingTool, TheModifiersChooseWhichMeasuresFollowTheMove)
{
    pal->set_tool(tool::LyricsSpacingNarrow, 0);
    struct Case {
        const char* what;
        short flags;
        std::vector<bool> moved;  // each syllable: its verse 1 moved
        std::vector<short> measures;  // the columns recorded
    } cases[] = {
        {"Shift and Ctrl: only the dragged syllable", EvfShift | EvfCtrl, {true, false, false, false}, {1}},
        {"Shift: the measure", EvfShift, {true, true, false, false}, {1}},
        {"Ctrl: the staff of the system", EvfCtrl, {true, true, true, true}, {1, 2, 3}},
        {"none: the whole part", 0, {true, true, true, true}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        for (auto& [column, l] : syllables) l->y[0] = 15;
        on_verse(0, 1, c.flags).move(0, 5).release();
        for (size_t i = 0; i < syllables.size(); i++)
            EXPECT_EQ(syllables[i].second->y[0], c.moved[i] ? 20 : 15) << c.what << ": syllable " << i;
        std::vector<void**> expected;
        for (short column : c.measures) expected.push_back(slot_of(column, 1));
        EXPECT_EQ(levels().back().slots, expected) << c.what;
    }
    // A press on no syllable moves nothing.
    for (auto& [column, l] : syllables) l->y[0] = 15;
    press(2, 1, 60, 5).move(0, 5).release();
    for (auto& [column, l] : syllables) EXPECT_EQ(l->y[0], 15);
}

namespace {

// Two staves of three measures laid out on a page: a sung half note over a half note of the
// lower staff.
class LyricsSpacingOnPages : public ToolBench {
protected:
    void SetUp() override
    {
        ToolBench::SetUp();
        make_score(2, 3);
        open_score();
        Document* d = score->d;
        d->sub_doc[d->cur_sub_doc].actif_just = 0;
        sung = score->lyric(1, 1, score->note(1, 1, 14, 2), "la");
        score->note(1, 2, 8, 2);
        build_pages(d, 2, 3);
        d->cur_pag = 1;
        editor->draw();
    }
    CLyrics* sung = nullptr;
};

}  // namespace

// A verse line dragged down onto the staff under it, in the page view, moves that staff down
// until its note stands under the syllable, recorded in the drag's undo level; a short drag that meets nothing moves
// no staff.
TEST_F(LyricsSpacingOnPages, AVerseDraggedOntoTheNextStaffMovesThatStaffDown)
{
    struct Case {
        short drag;  // staff units down
        bool moves;
    };
    bool first_case = true;
    for (const Case& c : {Case{40, true}, Case{2, false}}) {
        if (!first_case) {  // a fresh score for each case
            TearDown();
            SetUp();
        }
        first_case = false;
        const auto apart = [&] { return at_measure(1, 2)->py - at_measure(1, 1)->py; };
        const short before = (short)apart();
        ASSERT_FALSE(page_staves_stand_too_close(1, editor->up)) << "laid out clear";
        pal->set_tool(tool::LyricsSpacingNarrow, 0);
        const size_t levels_before = levels().size();
        press(1, 1, sung->x, 24 + sung->y[0] - 3, EvfShift | EvfCtrl).move(0, c.drag).release();
        ASSERT_EQ(levels().size(), levels_before + 1) << c.drag;
        EXPECT_EQ(levels().back().opid, lyrics_undo::VerseHeight);
        EXPECT_EQ(sung->y[0], 15 + c.drag);
        EXPECT_FALSE(page_staves_stand_too_close(1, editor->up)) << c.drag;
        if (c.moves) {
            // The lower note's head (8 units under its staff's top, 3 high) under the base line.
            EXPECT_GE(apart() + 8 - 3, 15 + c.drag + 24) << "the lower staff's note under the syllable";
            EXPECT_GT(levels().back().slots.size(), 1u) << "the layout recorded with the verse";
        } else {
            EXPECT_EQ(apart(), before) << c.drag;
            EXPECT_EQ(levels().back().slots.size(), 1u);
        }
    }
}
