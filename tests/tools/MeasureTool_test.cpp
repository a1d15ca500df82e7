// The measure tool: the boxes of measure numbers and instrument names and the offsets they
// store; number and name drags over three instruments, with Shift and a shared name place; the
// bar-line drag's bounds in the linear and the page view, and a drag that widens a column over
// three instruments, spreading its notes or keeping them in place with Ctrl.
#include <cstring>

#include "ToolBench.h"

#include "editor/StaffFurniture.h"
#include "framework/CFont.h"
#include "tools/ScoreDispatchMeasures.h"

namespace {

TEST(MeasureLabels, BoxesLieWhereTheTextIsDrawn)
{
    struct Case {
        const char* what;
        LabelArea box;
        LabelArea expected;
    } cases[] = {
        // A number stands on its place and runs rightwards; the scroll moves it on the panel.
        {"number", boite_numero(100, 50, 14, 12, 0, 0), {100, 38, 114, 50}},
        {"number, scrolled", boite_numero(100, 50, 14, 12, 30, 20), {70, 18, 84, 30}},
        {"name from its place", boite_nom(80, 60, 40, 10, 0, 0, 0), {80, 50, 120, 60}},
        {"name ending at a shared place", boite_nom(80, 60, 40, 10, 1, 0, 0), {40, 50, 80, 60}},
        {"name centred on a shared place", boite_nom(80, 60, 41, 10, 3, 0, 0), {60, 50, 101, 60}},
        {"name from a shared place (another rule)", boite_nom(80, 60, 40, 10, 2, 5, 5), {75, 45, 115, 55}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.box.left, c.expected.left) << c.what;
        EXPECT_EQ(c.box.top, c.expected.top) << c.what;
        EXPECT_EQ(c.box.right, c.expected.right) << c.what;
        EXPECT_EQ(c.box.bottom, c.expected.bottom) << c.what;
    }
    // Borders included.
    const LabelArea b = boite_numero(100, 50, 14, 12, 0, 0);
    EXPECT_TRUE(b.holds(100, 38) && b.holds(114, 50));
    EXPECT_FALSE(b.holds(99, 45) || b.holds(115, 45) || b.holds(105, 37) || b.holds(105, 51));
}

TEST(MeasureLabels, OffsetsAreStoredInDocumentUnitsTruncated)
{
    struct Case {
        const char* what;
        LabelOffsets got;
        short dx, dy;
    } cases[] = {
        {"number at zoom 100", decalage_numero(112, 35, 100, 40, 1.0f, 1.0f, 1.0f), 12, -5},
        {"number at zoom 150, truncated toward zero", decalage_numero(120, 33, 100, 40, 1.5f, 1.5f, 1.0f), 13, -4},
        {"number on a staff at 50 %", decalage_numero(100, 46, 100, 40, 1.0f, 1.0f, 0.5f), 0, 12},
        // A name's horizontal offset counts leftwards from the staff's first measure.
        {"name left of its staff", decalage_nom(94, 55, 100, 40, 1.0f, 1.0f, 1.0f), 6, 15},
        {"name right of the staff's start", decalage_nom(103, 40, 100, 40, 2.0f, 2.0f, 1.0f), -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got.dx, c.dx) << c.what;
        EXPECT_EQ(c.got.dy, c.dy) << c.what;
    }
}

TEST(BarLineBounds, TheWidthStaysBetweenTheHeadPartAndTheRoomLeft)
{
    struct Case {
        const char* what;
        BarLineColumn c;
        short smallest, largest;
    } cases[] = {
        {"linear view: up to 32000 pixels",
         {1.0f, false, false, 2, 4, 100, 150, 20, 150, 20, {150, 150}, 900},
         40,
         32000},
        {"linear, zoom 150 %", {1.5f, false, false, 2, 4, 100, 150, 30, 150, 20, {150, 150}, 900}, 75, 32000},
        // The line starts at 100 + 150 + 150 = 400 with the measures after: 900 - 400 + 3.
        {"page view: to 3 units past the page",
         {1.0f, true, false, 2, 4, 100, 150, 20, 150, 20, {150, 150}, 900},
         40,
         503},
        {"page view, zoom 200 %", {2.0f, true, false, 2, 4, 100, 150, 20, 150, 20, {150, 150}, 900}, 80, 1006},
        {"fitted to the width: the next keeps 20 and its head",
         {1.0f, true, true, 2, 4, 100, 150, 20, 150, 30, {150, 150}, 900},
         40,
         250},
        {"fitted, the last of the line: the page bounds it",
         {1.0f, true, true, 4, 4, 700, 150, 20, 0, 0, {}, 900},
         40,
         203},
        {"a line already past the page: the largest below the smallest",
         {1.0f, true, false, 2, 2, 800, 150, 20, 0, 0, {200}, 900},
         40,
         -97},
    };
    for (const Case& c : cases) {
        const BarLineBounds b = bornes_barre(c.c);
        EXPECT_EQ(b.smallest, c.smallest) << c.what;
        EXPECT_EQ(b.largest, c.largest) << c.what;
    }
}

// Three instruments by four columns, in the linear view at zoom 100.
class MeasureTool : public ToolBench {
protected:
    void SetUp() override
    {
        ToolBench::SetUp();
        make_score(3, 4);
        open_score();
        score->d->sub_doc[score->d->cur_sub_doc].actif_just = 0;
        pal->set_tool(tool::Measure, 0);
    }
    // The bar line of column 2 of staff 1 dragged by dx pixels.
    void drag_bar(int dx, short flags = 0)
    {
        press(2, 1, at_measure(2, 1)->width - 5, 12, flags).move_px(dx, 0).release();
    }
};

// The same score with measure numbers and instrument names shown in known fonts.
class MeasureLabelTool : public MeasureTool {
protected:
    void SetUp() override
    {
        MeasureTool::SetUp();
        Document* d = score->d;
        d->num_font->set("Arial", 12, 0, 0);
        d->nom_font->set("Arial", 12, 0, 0);
        const char* names[] = {"", "Flute", "Hautbois", "Basson"};
        for (short s = 1; s <= 3; s++) {
            std::strcpy(d->ins[s].nom, names[s]);
            std::strcpy(d->ins[s].abrege, "Abr");
            d->ins[s].num_dx = 0, d->ins[s].num_dy = -5;
            d->ins[s].x_nom = 80, d->ins[s].y_nom = 15;
        }
        for (short s = 1; s <= 3; s++)
            for (short c = 1; c <= 4; c++) at_measure(c, s)->number = c;
        d->position_nom = 0;
    }
    // A press just inside the bottom-left corner of column c's number on staff s (instrument s),
    // where it is drawn: moved from its offsets' place clear of the bar line and clef there.
    Gesture press_number(short c, short s, short flags = 0)
    {
        const Document* d = score->d;
        CMeasure* m = at_measure(c, s);
        short dx = 0, dy = 0;
        const short system = d->pag[d->cur_pag]->sys[1];
        const short v = instrument_numerotant(s, s);
        decalage_numero(editor->up, m, v, c, editor->scalex, editor->scaley, 1.0f, mesure_au_dessus(system, s, c), &dx,
                        &dy);
        const short x = (short)(m->x * editor->scalex + d->ins[s].num_dx * editor->scalex + dx) - editor->ox;
        const short y = (short)(m->y * editor->scaley + d->ins[s].num_dy * editor->scaley + dy) - editor->oy;
        return Gesture(this, screen_point({x + 1, y - 1}), flags);
    }
    // A press just inside the start of staff s's full name (names start at their place).
    Gesture press_name(short s, short flags = 0)
    {
        const Document* d = score->d;
        CMeasure* m = at_measure(1, s);
        const short placed = d->position_nom == 0 ? s : 1;
        short x = (short)(m->x * editor->scalex - d->ins[placed].x_nom * editor->scalex) - editor->ox;
        if (d->position_nom == 1) x = (short)(x - 3);
        const short y = (short)(m->y * editor->scaley + d->ins[s].y_nom * editor->scaley) - editor->oy;
        return Gesture(this, screen_point({d->position_nom == 1 ? x : x + 1, y - 1}), flags);
    }
    Ins& ins(short s) { return score->d->ins[s]; }
    // The last level's numbers and its one record of the instrument array.
    void expect_instrument_level(short opid)
    {
        std::vector<Level> l = levels();
        ASSERT_FALSE(l.empty());
        EXPECT_EQ(l.back().opid, opid);
        ASSERT_EQ(l.back().kinds.size(), 1u);
        EXPECT_EQ(l.back().kinds[0], 4) << "the instrument array";
        EXPECT_EQ(l.back().slots[0], reinterpret_cast<void**>(&score->d->ins));
        EXPECT_EQ(score->d->modif, 1);
    }
};

TEST_F(MeasureLabelTool, ANumberDragMovesItsInstrumentsNumbersAndWithShiftTheOtherNumberedStaves)
{
    struct Case {
        const char* what;
        short types[4];  // num_type of instruments 1..3
        short staff, column, flags;
        short dx, dy;  // pixels at zoom 100
        short moved[4];  // 1 when the instrument's offsets follow the move
    } cases[] = {
        {"every measure numbered: the third number grabbed", {0, 1, 1, 1}, 2, 3, 0, 12, 6, {0, 0, 1, 0}},
        {"first of the line only", {0, -1, -1, -1}, 1, 1, 0, -7, -3, {0, 1, 0, 0}},
        {"with Shift the numbered staves follow, the unnumbered keep theirs",
         {0, 1, 1, 0},
         1,
         2,
         EvfShift,
         10,
         -4,
         {0, 1, 1, 0}},
        {"released where it was grabbed", {0, 1, 0, 0}, 1, 2, 0, 0, 0, {0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (short s = 1; s <= 3; s++) ins(s).num_type = c.types[s], ins(s).num_dx = 0, ins(s).num_dy = -5;
        score->d->modif = 0;
        press_number(c.column, c.staff, c.flags).move_px(c.dx, c.dy).release();
        for (short s = 1; s <= 3; s++) {
            EXPECT_EQ(ins(s).num_dx, c.moved[s] ? c.dx : 0) << "instrument " << s;
            EXPECT_EQ(ins(s).num_dy, c.moved[s] ? -5 + c.dy : -5) << "instrument " << s;
        }
        expect_instrument_level(45);
        EXPECT_EQ(at_measure(c.column, c.staff)->width, at_measure(c.column, 1)->width) << "no bar line moved";
    }
}

TEST_F(MeasureLabelTool, TheTopStaffShowsAndMovesInstrument1sNumbersWhenItsOwnInstrumentHasNone)
{
    // Only the system's first staff falls back on instrument 1's numbering; it is instrument 1
    // here, so the fallback is its own: check a staff below stays unnumbered.
    ins(1).num_type = 1;
    ins(2).num_type = 0;
    const short before = ins(2).num_dx;
    press_number(2, 1).move_px(9, 0).release();
    EXPECT_EQ(ins(1).num_dx, 9);
    EXPECT_EQ(ins(2).num_dx, before);
    // A measure numbered 0 shows no number: a press where it would be takes nothing.
    at_measure(3, 1)->number = 0;
    const size_t levels_before = levels().size();
    press_number(3, 1).move_px(9, 0).release();
    EXPECT_EQ(ins(1).num_dx, 9);
    EXPECT_EQ(levels().size(), levels_before);
}

TEST_F(MeasureLabelTool, InAMeasureItsNumberComesBeforeItsBarLineAndAnEarlierMeasureBeforeBoth)
{
    ins(1).num_type = 1;
    const short w2 = at_measure(2, 1)->width;
    ins(1).num_dx = (short)(w2 - 6), ins(1).num_dy = 10;  // on the staff, over its own bar-line zone
    press_number(2, 1).move_px(20, 0).release();
    EXPECT_EQ(ins(1).num_dx, w2 + 14);
    EXPECT_EQ(at_measure(2, 1)->width, w2) << "the number, not the bar line";
    expect_instrument_level(45);
    // A later measure's number never hides an earlier measure's bar line.
    const short w1 = at_measure(1, 1)->width;
    ins(1).num_dx = -6;  // column 2's number now stands in column 1's bar-line zone
    press_number(2, 1).move_px(20, 0).release();
    EXPECT_EQ(at_measure(1, 1)->width, w1 + 20) << "column 1's bar line comes first";
    EXPECT_EQ(ins(1).num_dx, -6);
}

TEST_F(MeasureLabelTool, ANameDragMovesTheNameAndWithShiftOrASharedPlaceTheOthersAcross)
{
    struct Case {
        const char* what;
        short position_nom, staff, flags;
        short dx, dy;
        short x_nom[4], y_nom[4];  // expected after, from 80 and 15
    } cases[] = {
        {"its own place", 0, 2, 0, -10, 4, {0, 80, 90, 80}, {0, 15, 19, 15}},
        {"with Shift the others move across only", 0, 2, EvfShift, 12, -3, {0, 68, 68, 68}, {0, 15, 12, 15}},
        {"a shared place: instrument 1's offset", 1, 3, 0, -5, 2, {0, 85, 80, 80}, {0, 15, 15, 17}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        score->d->position_nom = c.position_nom;
        for (short s = 1; s <= 3; s++) ins(s).x_nom = 80, ins(s).y_nom = 15;
        score->d->modif = 0;
        press_name(c.staff, c.flags).move_px(c.dx, c.dy).release();
        for (short s = 1; s <= 3; s++) {
            EXPECT_EQ(ins(s).x_nom, c.x_nom[s]) << "instrument " << s;
            EXPECT_EQ(ins(s).y_nom, c.y_nom[s]) << "instrument " << s;
        }
        expect_instrument_level(46);
    }
}

TEST_F(MeasureTool, DraggingABarLineWidensTheColumnInEveryInstrument)
{
    CNote* n = score->note(2, 2, 12);
    n->x = 100;
    const short w = at_measure(2, 1)->width, front = at_measure(2, 1)->front, w1 = at_measure(1, 1)->width;
    std::vector<short> x_after(3);
    for (short s = 1; s <= 3; s++) x_after[s - 1] = at_measure(3, s)->x;
    drag_bar(30);
    for (short s = 1; s <= 3; s++) {
        EXPECT_EQ(at_measure(2, s)->width, w + 30) << "staff " << s;
        EXPECT_EQ(at_measure(2, s)->pw, w + 30 - front) << "staff " << s;
        EXPECT_EQ(at_measure(3, s)->x, x_after[s - 1] + 30) << "staff " << s;
        EXPECT_EQ(at_measure(1, s)->width, w1) << "staff " << s;
        EXPECT_TRUE(at_measure(1, s)->flags & 0x40) << "the measure before: ties checked";
        EXPECT_TRUE(at_measure(3, s)->flags & 0x40) << "the measure after: ties checked";
    }
    EXPECT_EQ(n->x, front + (100 - front) * (w + 30 - front) / (w - front))
        << "spread between the head part and the new edge";
    std::vector<Level> l = levels();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].opid, 47);
    EXPECT_EQ(l[0].slots.size(), 12u) << "columns 1 to 4 of the three instruments";
    EXPECT_EQ(score->d->modif, 1);
}

TEST_F(MeasureTool, WithCtrlTheNotesKeepTheirPlacesAndNarrowingStopsAtTheHeadPart)
{
    CNote* n = score->note(2, 1, 12);
    n->x = 100;
    const short front = at_measure(2, 1)->front;
    drag_bar(-200, EvfCtrl);
    EXPECT_EQ(at_measure(2, 1)->width, front + 20) << "the head part and 20 units";
    EXPECT_EQ(n->x, 100);
}

TEST_F(MeasureTool, ReleasedWhereItStartedChangesNothing)
{
    const short w = at_measure(2, 1)->width;
    drag_bar(0);
    EXPECT_EQ(at_measure(2, 1)->width, w);
    EXPECT_TRUE(levels().empty() || levels().back().slots.empty());
    EXPECT_EQ(score->d->modif, 0) << "not marked changed";
    // A press further left in the measure is not the bar line's.
    press(2, 1, w - 20, 12).move_px(30, 0).release();
    EXPECT_EQ(at_measure(2, 1)->width, w);
}

}  // namespace
