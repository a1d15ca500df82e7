// The clef tool: the chooser's answer and strip, where an inserted or dragged clef stands, and
// the re-placement that keeps every note's pitch when a clef is inserted (through the MIDI
// conversion of the notes before and after).
#include "ToolBench.h"

#include "layout/MidiConversion.h"
#include "tools/ScoreDispatchClefs.h"

// The answer packs into one signed short: the sign carries the inside option and the remaining
// bits carry the clef and the other two options. All 72 combinations are tried, because the option
// bits are read the opposite way on a negative answer.
TEST(ClefDecisions, TheChoosersAnswerRoundTrips)
{
    for (short id = 1; id <= 9; id++)
        for (bool inside : {false, true})
            for (bool replace : {false, true})
                for (bool reduced : {false, true}) {
                    const ClefChoice c{id, inside, replace, reduced};
                    const short r = encode_clef_choice(c);
                    EXPECT_EQ(r < 0, inside) << id;
                    const ClefChoice back = decode_clef_choice(r);
                    EXPECT_EQ(back.id, id);
                    EXPECT_EQ(back.inside, inside);
                    EXPECT_EQ(back.replace, replace);
                    EXPECT_EQ(back.reduced, reduced);
                }
    // The packing itself: bits on a positive answer, cleared bits on a negative one.
    EXPECT_EQ(encode_clef_choice({2, false, true, false}), 0x102);
    // Re-placing is bit 0x100 and reduced is bit 0x200, so clef 2 with both gives 0x002 + 0x100 +
    // 0x200 = 0x302.
    EXPECT_EQ(encode_clef_choice({2, false, true, true}), 0x302);
    EXPECT_EQ(encode_clef_choice({2, true, false, false}), -2);
    // On a negative answer an option is on when its bit is cleared: -2 is 0xFFFE, and clearing
    // 0x100 leaves 0xFEFE, which is -258. A plain -2 therefore means that neither option is on.
    EXPECT_EQ(encode_clef_choice({2, true, true, false}), (short)(-2 & ~0x100));
}

// Cells count from 0 while clef ids count from 1. The edges tried put a new cell every 21 units
// after the first line: 21 is still cell 0, 22 is cell 1, 189 is the last x of cell 8 and 190 is
// already past the clefs.
TEST(ClefDecisions, TheStripsCellsAndTheEmptyTenth)
{
    struct Case {
        short x, y, cell;
    } cases[] = {
        {0, 0, 0},     {10, 10, 0},
        {21, 10, 0},   {22, 10, 1},
        {100, 5, 4},   {168, 22, 7},
        {170, 22, 8},  {189, 10, 8},
        {190, 10, -1}, {205, 10, -1},
        {211, 10, -1},  // the tenth cell holds no clef
        {10, 30, 0},   {10, kClefCellHeight + 2, -1},
        {10, -1, -1},  {-1, 5, -1},
        {260, 5, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(clef_cell_at(c.x, c.y), c.cell) << c.x << "," << c.y;
}

// A press is divided by the scale, then 8 units are taken off: 40 at scale 2 gives 20 - 8 = 12.
// The right limit is 18 units before the measure's end, so 300 at scale 2 gives 142, held at 132.
// A drag scales only the distance moved: 40 + 20 / 2 = 50.
TEST(ClefDecisions, InsertedAndDraggedClefsStayInTheirMeasure)
{
    struct Inside {
        short press, width;
        float scale;
        short x;
    } inside[] = {{3, 150, 1.0f, 2},   {150, 150, 1.0f, 132}, {60, 150, 1.0f, 52},
                  {40, 150, 2.0f, 12}, {300, 150, 2.0f, 132}, {1, 150, 2.0f, 1}};
    for (const Inside& c : inside)
        EXPECT_EQ(inside_clef_x(c.press, c.width, c.scale), c.x) << c.press << " " << c.scale;
    struct Dragged {
        short x, moved, width;
        float scale;
        short to;
    } dragged[] = {{40, 10, 150, 1.0f, 50},
                   {40, -100, 150, 1.0f, 2},
                   {40, 200, 150, 1.0f, 132},
                   {40, 20, 150, 2.0f, 50},
                   {40, -300, 150, 2.0f, 2}};
    for (const Dragged& c : dragged) EXPECT_EQ(dragged_clef_x(c.x, c.moved, c.width, c.scale), c.to) << c.moved;
}

TEST(ClefDecisions, TheGoverningClefAndTheShiftThatKeepsThePitch)
{
    // The clef at 60 is listed before the one at 30, so the search has to compare x positions and
    // cannot rely on the order of the items.
    const std::vector<StaffItem> items = {{StaffItem::Note, 10, 0, 14},
                                          {StaffItem::Clef, 60, 2, 0},
                                          {StaffItem::Clef, 30, 3, 0},
                                          {StaffItem::Other, 5, 0, 0}};
    struct Case {
        short x, kind;
        const char* why;
    } cases[] = {
        {10, 1, "left of every clef: the clef before"},
        {30, 1, "a clef at the note's own x does not govern it, as the note's pitch is read"},
        {31, 3, "right of the clef at 30"},
        {59, 3, "left of the clef at 60"},
        {60, 3, "at the clef at 60: still the one before it"},
        {80, 2, "right of the clef at 60"},
    };
    for (const Case& c : cases) EXPECT_EQ(governing_clef(items, c.x, 1), c.kind) << c.x << ": " << c.why;
    // A staff step is 3 units and y grows downwards. From clef 1 to clef 2 the same pitch stands
    // 12 steps higher, hence -36; going back from clef 3 to clef 1 reverses the sign of the shift.
    EXPECT_EQ(replacement_shift(1, 2), -36);
    EXPECT_EQ(replacement_shift(1, 3), -30) << "F3 on the middle line: ten steps below B4";
    EXPECT_EQ(replacement_shift(3, 1), 30);
    EXPECT_EQ(replacement_shift(4, 4), 0);
    EXPECT_EQ(replacement_shift(42, 1), 0) << "a kind from a file counts as the treble clef";
}

namespace {

short asked = 0, answer = 0;
// Stands in for the dialog: it keeps the signed clef the tool proposed, negative when the inside
// box would start checked, and returns the answer set by the test. An answer of 0 is a cancelled
// dialog.
short scripted_chooser(short clef)
{
    asked = clef;
    return answer;
}

class ClefTool : public ToolBench {
protected:
    void SetUp() override
    {
        ToolBench::SetUp();
        make_score(2, 4);
        // With automatic headers on, a press on the clef at the start of measure 1 opens the
        // chooser instead of picking the clef up, so they are off unless a test turns them on.
        score->d->entete_mesure_automatique = 0;
        score->clef(1, 1, 1);
        score->clef(1, 2, 1);
        open_score();
        score->d->sub_doc[score->d->cur_sub_doc].actif_just = 0;
        saved = clef_chooser;
        clef_chooser = scripted_chooser;
        pal->set_tool(tool::Clef, 0);
    }
    void TearDown() override
    {
        // The chooser is a global hook, so it has to be put back or later tests would get the
        // scripted one.
        clef_chooser = saved;
        ToolBench::TearDown();
    }
    CNote* note_at(short column, short x, short y)
    {
        CNote* n = score->note(column, 1, y);
        n->x = x;
        return n;
    }
    // Reads the pitches of staff 1 in measure order, so that two calls can be compared note by
    // note. The MidiCurrent flag is reset before each conversion so that the pitches are worked
    // out from the present clefs and heights, not left from the previous call.
    std::vector<short> pitches()
    {
        std::vector<short> all;
        for (short c = 1; c <= 4; c++) {
            at_measure(c, 1)->change_mes_flags(0, measure_flag::MidiCurrent);
            conversion_graphique_midi(c, 1, 1);
            for (CNote* n : items<CNote>(c, 1)) all.push_back(n->pitch);
        }
        return all;
    }
    short (*saved)(short) = nullptr;
};

}  // namespace

// Clef 3 replaces clef 1 from x 62 of measure 2 onwards, so each note it governs moves by -30. The
// change runs through measure 3 and stops inside measure 4, at the clef of kind 6 at x 60.
TEST_F(ClefTool, AnInsideClefReplacesTheNotesRightOfItUpToTheNextClefOfAnotherKind)
{
    CNote* left = note_at(2, 30, 14);  // B4, before the new clef
    CNote* right = note_at(2, 100, 26);  // E4
    CNote* next = note_at(3, 40, 32);  // C4
    CNote* sym = note_at(3, 80, 20);
    CClef* tenor = score->clef(4, 1, 6);
    tenor->x = 60;
    CNote* before_tenor = note_at(4, 30, 23);
    CNote* after_tenor = note_at(4, 100, 14);
    (void)sym;
    // Taken before the click, since the re-placement changes the notes themselves.
    const std::vector<short> before = pitches();
    answer = encode_clef_choice({3, true, true, false});
    click(2, 1, 70, 12);
    EXPECT_EQ(asked, -1) << "headers off: the inside box starts checked, on the clef in force";
    std::vector<CClef*> clefs = items<CClef>(2, 1);
    ASSERT_EQ(clefs.size(), 1u);
    EXPECT_EQ(clefs[0]->id, 3);
    EXPECT_EQ(clefs[0]->type, 2);
    EXPECT_EQ(clefs[0]->x, 62);
    EXPECT_EQ(left->y, 14) << "left of the new clef";
    EXPECT_EQ(right->y, 26 - 30);
    EXPECT_EQ(next->y, 32 - 30);
    EXPECT_EQ(before_tenor->y, 23 - 30);
    EXPECT_EQ(after_tenor->y, 14) << "under the tenor clef";
    EXPECT_EQ(pitches(), before) << "every note keeps its pitch";
    const std::vector<Level> l = levels();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].opid, clef_undo::Inserted);
    // One undo level has to hold all three measures, the last one too, because its note left of
    // the tenor clef moved.
    EXPECT_EQ(l[0].slots, (std::vector<void**>{slot_of(2, 1), slot_of(3, 1), slot_of(4, 1)}));
}

TEST_F(ClefTool, AClefPutAtANotesPlaceKeepsThatNotesPitch)
{
    // A press 8 units right of a note's x puts the clef at the note's own x: the note is read in
    // the clef before it, so the re-placement leaves it where it stands, and its pitch stays.
    struct Case {
        short kind, y;
    } cases[] = {{2, 20}, {3, 26}, {6, 14}, {8, 32}};
    for (const Case& c : cases) {
        CMeasure* m = at_measure(2, 1);
        // Runs backwards because removing an item shifts the ones after it. The clef of the
        // previous case must go, or it would govern the notes of this one.
        for (short i = m->total(); i >= 1; i--)
            if (m->get_clef_item(i) || m->get_note_item(i)) {
                CDataObject* o = m->get_item(i);
                m->remove(i);
                delete o;
            }
        CNote* at = note_at(2, 62, c.y);
        CNote* after = note_at(2, 100, c.y);
        const short after_y = after->y;
        const std::vector<short> before = pitches();
        answer = encode_clef_choice({c.kind, true, true, false});
        click(2, 1, 70, 12);
        const std::vector<CClef*> clefs = items<CClef>(2, 1);
        ASSERT_EQ(clefs.size(), 1u) << c.kind;
        // The press at 70 less 8 gives 62, exactly the note's x. The case tests nothing if the two
        // differ, so it stops here.
        ASSERT_EQ(clefs[0]->x, at->x) << c.kind;
        EXPECT_EQ(at->y, c.y) << c.kind << ": the note at the clef's place is not moved";
        EXPECT_EQ(after->y, after_y + replacement_shift(1, c.kind)) << c.kind;
        EXPECT_EQ(pitches(), before) << c.kind << ": every note keeps its pitch";
    }
}

// Inserting the clef already in force gives a shift of 0 but still records a level. No clef of
// another kind ends the walk, so measures 2, 3 and 4 are all in it.
TEST_F(ClefTool, TheClefInForceChangesNothingAndWithoutReplacementClefsStillFollow)
{
    CNote* n = note_at(3, 60, 14);
    answer = encode_clef_choice({1, false, true, false});
    click(2, 1, 70, 12);
    EXPECT_EQ(n->y, 14);
    ASSERT_FALSE(levels().empty());
    EXPECT_EQ(levels().back().slots.size(), 3u) << "every following measure visited to the end";
    // Without the re-placement no note moves, but a later clef of the replaced kind turns.
    CClef* later = score->clef(4, 1, 1);
    later->x = 50;
    answer = encode_clef_choice({2, true, false, false});
    click(2, 1, 90, 12);
    EXPECT_EQ(n->y, 14);
    EXPECT_EQ(later->id, 2);
}

TEST_F(ClefTool, ClefsAreDraggedInsideTheirMeasureAndErased)
{
    CClef* k = score->clef(2, 1, 2);
    k->x = 40;
    k->type = 2;
    // A press that missed the clef would open the chooser; the 0 answer makes that place nothing,
    // so a miss shows up as an unchanged x.
    answer = 0;
    press(2, 1, 45, 12).move(30, 5).release();
    EXPECT_EQ(k->x, 70);
    EXPECT_EQ(levels().back().opid, clef_undo::Moved);
    // 70 + 300 is held at 132, and the next drag, 132 - 400, is held at 2.
    press(2, 1, 75, 12).move(300, 0).release();
    EXPECT_EQ(k->x, 132) << "kept 18 units from the right edge";
    press(2, 1, 135, 12).move(-400, 0).release();
    EXPECT_EQ(k->x, 2);
    key_over(2, 1, 5, 12, 8);  // the erase key over it
    EXPECT_TRUE(items<CClef>(2, 1).empty());
    EXPECT_EQ(levels().back().opid, clef_undo::Deleted);
    // Cancelled chooser: nothing.
    const size_t count = levels().size();
    click(2, 1, 60, 12);
    EXPECT_TRUE(items<CClef>(2, 1).empty());
    EXPECT_EQ(levels().size(), count);
}

// The same press and drag is made twice on the clef at the start of measure 1, and only the header
// setting differs between them.
TEST_F(ClefTool, HeaderClefsBelongToTheAutomaticHeaders)
{
    CClef* header = items<CClef>(1, 1)[0];
    header->x = 2;
    score->d->entete_mesure_automatique = 1;
    answer = 0;
    press(1, 1, 4, 12).move(30, 0).release();
    EXPECT_EQ(header->x, 2) << "not picked: the press opens the chooser";
    EXPECT_EQ(asked, 1) << "headers on: the start of the measure is offered";
    score->d->entete_mesure_automatique = 0;
    press(1, 1, 4, 12).move(30, 0).release();
    EXPECT_EQ(header->x, 32);
    // The pointer creates no clef where none is.
    pal->set_tool(tool::Pointer, 0);
    // A real answer is set so that the empty measure shows that the pointer placed nothing, and
    // not merely that the chooser was cancelled.
    answer = encode_clef_choice({2, false, true, false});
    click(3, 1, 60, 12);
    EXPECT_TRUE(items<CClef>(3, 1).empty());
}
