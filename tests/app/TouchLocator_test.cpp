// The touch locator over a small page: two systems of two staves, three measures (columns 1
// and 2 on the first system, 3 on the second). Every point is a row of the table with what it
// must give.
#include "app/TouchLocator.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

// Hand-built scores, line tables and views go through the locator's free functions, and the
// results are compared with rows of expected values. The touch tests share page(), which builds a
// fresh score on each call, so a test may change its copy and no test depends on another having
// run. The later tests need less: the relative tablet has its own line table, and the play
// indicator only lists of column ranges. Every column of page() lasts kBar ticks, so column c
// starts at (c - 1) * 1920, and the expected ticks rest on that.
constexpr int32_t kBar = 1920;

// A measure whose x-to-tick table rises evenly over its notes.
TouchMeasure measure(short ma, short pa, short x, short y, short width, short front, short jump_next)
{
    TouchMeasure m;
    m.ma = ma;
    m.pa = pa;
    m.x = x;
    m.y = y;
    m.width = width;
    m.front = front;
    m.jump_next = jump_next;
    m.start_time = (ma - 1) * kBar;
    m.length = kBar;
    return m;
}

// System 1: staves at y 100 and 160, column 1 at x 100 (width 200, head 20), column 2 at x 300
// (width 200, no head). System 2: staves at y 300 and 360, column 3 at x 100 (width 300,
// head 20). The midpoint between the staves of system 1 is y 142, between the systems y 242.
TouchScore page(bool second_system_on_next_page = false)
{
    TouchScore s;
    // Points outside 50 to 950 on either axis touch nothing; the rows at x 40 and y 951 lie just
    // beyond two of these edges.
    s.area = {50, 950, 50, 950};
    TouchSystem one;
    one.id = 1;
    for (short pa : {1, 2}) {
        const short y = pa == 1 ? 100 : 160;
        TouchStaffLine line;
        // Only column 1 has a different jump_next on each staff. That lets the touch at (260, 160)
        // show that the value is read from the touched staff: it is 140 into the notes, past staff
        // 2's 135 but short of staff 1's 175.
        line.measures.push_back(measure(1, pa, 100, y, 200, 20, pa == 1 ? 175 : 135));
        line.measures.push_back(measure(2, pa, 300, y, 200, 0, 150));
        one.staves.push_back(line);
    }
    TouchSystem two;
    two.id = 2;
    for (short pa : {1, 2}) {
        TouchStaffLine line;
        line.measures.push_back(measure(3, pa, 100, pa == 1 ? 300 : 360, 300, 20, 210));
        two.staves.push_back(line);
    }
    s.systems.push_back(one);
    // When the second system belongs to the next page, only its number is kept and its measures
    // are left out. The columns below are filled either way, so column 3 still has its ticks for a
    // jump to it.
    if (second_system_on_next_page)
        s.next_page_system = 2;
    else
        s.systems.push_back(two);
    // Columns are indexed by their own number, so entry 0 is a filler and three columns need four
    // entries.
    s.columns.resize(4);
    for (short c = 1; c <= 3; c++) {
        TouchColumn& col = s.columns[c];
        // The width of the notes is the measure's width less its head: 200 - 20, 200 - 0 and 300 -
        // 20. Changing a width or a head above means changing it here too.
        const short notes = c == 1 ? 180 : c == 2 ? 200 : 280;
        col.start_time = (c - 1) * kBar;
        col.length = kBar;
        col.tabtu.assign((size_t)notes + 1, 0);
        // The division drops the fraction, and the expected ticks in the table do the same. At x
        // 150 in column 1 the notes are entered by 30, and 30 * 1920 / 180 gives 320; at x 121
        // they are entered by 1, which gives 10 and not 10.67.
        for (short x = 1; x <= notes; x++) col.tabtu[(size_t)x] = x * kBar / notes;
    }
    return s;
}

struct Case {
    const char* what;
    int32_t x, y;
    short macc;
    bool accomp_actif;
    short mode1;  // the play mode of column 1
    // Expected.
    bool found;
    short psol, msol;
    // tsol counts from the start of the score and trsol from the start of the measure: 3840 + 205
    // and 205 in column 3. On a measure's head trsol is -1 while tsol stays at the measure's first
    // tick.
    int32_t tsol, trsol;
    short hpor;
    bool queue;
    short next_macc;
    // In a row that queues a window just one of the two is set: syscur when the touched measure
    // itself is queued at once, nextsyscur when the window is to come later. Both are 0 when
    // nothing is queued.
    short syscur, nextsyscur;
};

// Printed plainly in the test's listing, so that the test keeps its name from one build to the next.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.what;
}

class Locate : public ::testing::TestWithParam<Case> {};

TEST_P(Locate, GivesTheTouchAndTheQueuedWindow)
{
    const Case& c = GetParam();
    TouchScore s = page();
    // This must be set before the locator runs, since the mode decides whether a next measure is
    // queued.
    s.columns[1].bcot_mode = c.mode1;
    TouchContext ctx;
    ctx.macc = c.macc;
    ctx.accomp_actif = c.accomp_actif;
    const TouchPlace p = localiser(s, ctx, c.x, c.y);
    // An assertion and not an expectation, because a place that was not found has no other fields
    // worth comparing. Rows with found false leave the rest of their columns at 0, unread.
    ASSERT_EQ(p.found, c.found);
    if (!c.found) return;
    EXPECT_EQ(p.psol, c.psol);
    EXPECT_EQ(p.msol, c.msol);
    EXPECT_EQ(p.tsol, c.tsol);
    EXPECT_EQ(p.trsol, c.trsol);
    EXPECT_EQ(p.hpor, c.hpor);
    // The mode comes from the column touched, which is column 1 only in some rows; the others
    // compare with the mode page() left there.
    EXPECT_EQ(p.cur_mode, s.columns[(size_t)c.msol].bcot_mode);
    ASSERT_EQ(p.queue, c.queue);
    EXPECT_EQ(p.syscur, c.syscur);
    EXPECT_EQ(p.nextsyscur, c.nextsyscur);
    // Both systems are on this page, so even the jump from column 2 to column 3 must not ask for a
    // page turn.
    EXPECT_FALSE(p.next_saut_page);
    if (!c.queue) return;
    EXPECT_EQ(p.next_macc, c.next_macc);
    EXPECT_EQ(p.next_start_acc, (c.next_macc - 1) * kBar);
    EXPECT_EQ(p.next_stop_acc, c.next_macc * kBar);
}

// The touch at (280, 100) shows what the mode changes: with D it queues column 2 while column 1 or
// nothing plays, with F it queues column 1 itself.
constexpr short D = kModeDefault, F = kModeAccompanimentOff;

// The tests are named by index because the descriptions hold spaces and punctuation, which
// GoogleTest does not accept in names. A row inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    TwoSystems, Locate,
    ::testing::Values(
        // what                                  x    y   macc acc  mode found psol msol tsol trsol hpor queue next sys nextsys
        Case{"on the top line of staff 1", 150, 100, 0, true, D, true, 1, 1, 320, 320, 100, true, 1, 1, 0},
        Case{"one unit below the top", 150, 101, 0, true, D, true, 1, 1, 320, 320, 97, true, 1, 1, 0},
        Case{"at the staff's foot", 150, 124, 0, true, D, true, 1, 1, 320, 320, 50, true, 1, 1, 0},
        Case{"below the foot, above the midpoint", 150, 142, 0, true, D, true, 1, 1, 320, 320, 50, true, 1, 1, 0},
        Case{"past the midpoint: staff 2", 150, 143, 0, true, D, true, 2, 1, 320, 320, 100, true, 1, 1, 0},
        Case{"above a staff counts as its top", 150, 60, 0, true, D, true, 1, 1, 320, 320, 100, true, 1, 1, 0},
        Case{"on the head: before the first beat", 110, 100, 0, true, D, true, 1, 1, 0, -1, 100, true, 1, 1, 0},
        Case{"first x of the notes", 121, 100, 0, true, D, true, 1, 1, 10, 10, 100, true, 1, 1, 0},
        Case{"second system, past y 242", 150, 243, 0, true, D, true, 1, 3, 3840 + 205, 205, 100, true, 3, 2, 0},
        Case{"second system, staff 2", 150, 380, 0, true, D, true, 2, 3, 3840 + 205, 205, 58, true, 3, 2, 0},
        // Queue-next rules while column 1 plays on its own clock.
        Case{"the playing measure, early: nothing queued", 150, 100, 1, true, D, true, 1, 1, 320, 320, 100, false, 0, 0,
             0},
        Case{"left of jump_next, in the last 240 ticks: next", 280, 100, 1, true, D, true, 1, 1, 1706, 1706, 100, true,
             2, 0, 1},
        Case{"at jump_next: next", 295, 160, 1, true, D, true, 2, 1, 1866, 1866, 100, true, 2, 0, 1},
        Case{"staff 2 of column 1 has its own jump_next", 260, 160, 1, true, D, true, 2, 1, 1493, 1493, 100, true, 2, 0,
             1},
        Case{"end of the line: next system", 480, 100, 1, true, D, true, 1, 2, 1920 + 1728, 1728, 100, true, 3, 0, 2},
        Case{"the last measure is never passed", 395, 300, 2, true, D, true, 1, 3, 3840 + 1885, 1885, 100, true, 3, 0,
             2},
        Case{"another measure while one plays: current later", 150, 300, 1, true, D, true, 1, 3, 3840 + 205, 205, 100,
             true, 3, 0, 2},
        Case{"mode 4500 follows the finger: no next", 280, 100, 2, true, F, true, 1, 1, 1706, 1706, 100, true, 1, 1, 0},
        Case{"accompaniment off follows the finger", 280, 100, 2, false, D, true, 1, 1, 1706, 1706, 100, true, 1, 1, 0},
        Case{"nothing playing, near the end: next", 280, 100, 0, true, D, true, 1, 1, 1706, 1706, 100, true, 2, 0, 1},
        // Nothing touched.
        Case{"left of the area", 40, 100, 0, true, D, false, 0, 0, 0, 0, 0, false, 0, 0, 0},
        Case{"below the area", 150, 951, 0, true, D, false, 0, 0, 0, 0, 0, false, 0, 0, 0},
        Case{"the point (0, 0)", 0, 0, 1, true, D, false, 0, 0, 0, 0, 0, false, 0, 0, 0},
        Case{"right of the last measure of a line", 520, 100, 0, true, D, false, 0, 0, 0, 0, 0, false, 0, 0, 0},
        Case{"between two measures' ends: left of the first", 90, 100, 0, true, D, false, 0, 0, 0, 0, 0, false, 0, 0,
             0}),
    [](const ::testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

TEST(LocateNextPage, AJumpPastTheLastLineOfThePageAsksForAPageTurn)
{
    const TouchScore s = page(true);
    struct Row {
        bool relative, turn, expected;
    };
    // The turn is asked for only with page_turn set and relative_tablet clear. In all three rows
    // the next column and its system are still given.
    for (const Row& r : {Row{false, true, true}, Row{true, true, false}, Row{false, false, false}}) {
        TouchContext ctx;
        ctx.macc = 2;
        ctx.relative_tablet = r.relative;
        ctx.page_turn = r.turn;
        // x 480 is 180 into the notes of column 2, tick 1728 of 1920, so it falls in the last 240
        // ticks and the following column is queued.
        const TouchPlace p = localiser(s, ctx, 480, 100);
        ASSERT_TRUE(p.found);
        EXPECT_EQ(p.next_macc, 3);
        EXPECT_EQ(p.nextsyscur, 2) << "the first system of the next page";
        EXPECT_EQ(p.next_saut_page, r.expected) << r.relative << r.turn;
    }
    // A measure inside the line keeps the following system on this page.
    TouchContext ctx;
    ctx.macc = 1;
    ctx.page_turn = true;
    const TouchPlace p = localiser(s, ctx, 280, 100);
    EXPECT_EQ(p.nextsyscur, 1);
    EXPECT_FALSE(p.next_saut_page);
}

TEST(TouchHeight, FromTheTopLineDown)
{
    struct Row {
        int32_t d;
        short hpor, bend;
    };
    // The height falls evenly from 100 at the top line to 50 at 24 units down, with fractions
    // dropped: 16 down is 66.67, so 66. The bend is 2.5 times what exceeds 60, so 66 gives 15 and
    // 97 gives 92. Both hold their end values beyond the range.
    for (const Row& r : {Row{-5, 100, 100}, Row{0, 100, 100}, Row{1, 97, 92}, Row{12, 75, 37}, Row{16, 66, 15},
                         Row{19, 60, 0}, Row{20, 58, 0}, Row{24, 50, 0}, Row{40, 50, 0}}) {
        EXPECT_EQ(touch_height(r.d), r.hpor) << r.d;
        EXPECT_EQ(height_pitch_bend(touch_height(r.d)), r.bend) << r.d;
    }
    EXPECT_EQ(height_pitch_bend(59), 0);
}

// The relative tablet's jumps over a two-page table: lines A and B on page 1 (A first, B last on
// its page), line C alone on page 2.
std::vector<JumpMouse> two_pages()
{
    // Lines start at entry 1, and the entry whose page is kJumpEnd closes the table.
    std::vector<JumpMouse> t(5);
    // The last four numbers are the two moves out of a line, each a change of y and the x to land
    // on: first for leaving on the left, then on the right. Line A has zeros for the left, as no
    // line comes before it.
    t[1] = {120, 500, 0, 200, 1, 0, 1, 0, 0, 200, 120};
    t[2] = {120, 500, 200, kJumpEnd, 1, 1, 0, -200, 500, -200, 120};
    t[3] = {120, 480, 0, kJumpEnd, 2, 1, 1, 200, 500, 0, 0};
    t[4].pg = kJumpEnd;
    return t;
}

TEST(RelativeTablet, LeavingALineMovesThePointerToTheNextOrTheLineBefore)
{
    const std::vector<JumpMouse> jump = two_pages();
    struct Row {
        const char* what;
        short page, pages;
        int32_t x, y;
        bool move;
        int32_t dx, dy;
        short step;
    };
    // y chooses the line and x tells whether the pen has left it. The expected dx is the landing x
    // less the pen's x, so the pointer lands on 120 or 500 however far out the pen went: from 510,
    // a move of -390. A change of page also needs its dy, since line C is at the height of line A:
    // going there from B is 200 up.
    for (const Row& r : {Row{"inside line A", 1, 2, 300, 100, false, 0, 0, 0},
                         Row{"right of A: to the start of B", 1, 2, 510, 100, true, 120 - 510, 200, 0},
                         Row{"left of A, the first line of the score", 1, 2, 100, 100, false, 0, 0, 0},
                         Row{"left of B: to the end of A", 1, 2, 110, 300, true, 500 - 110, -200, 0},
                         Row{"right of B: the next page", 1, 2, 505, 300, true, 120 - 505, -200, 1},
                         Row{"right of C on the last page", 2, 2, 490, 100, false, 0, 0, 0},
                         Row{"left of C: the previous page", 2, 2, 110, 100, true, 500 - 110, 200, -1},
                         Row{"a page past the page count", 2, 1, 110, 100, false, 0, 0, 0}}) {
        const LineLeave l = leave_line(jump, r.page, r.pages, r.x, r.y);
        EXPECT_EQ(l.move, r.move) << r.what;
        EXPECT_EQ(l.by.dx, r.dx) << r.what;
        EXPECT_EQ(l.by.dy, r.dy) << r.what;
        EXPECT_EQ(l.page_step, r.step) << r.what;
    }
    EXPECT_FALSE(leave_line({}, 1, 1, 0, 0).move) << "no table";
}

TEST(RelativeTablet, ThePointerMovesTwiceThePensMoveScaledToTheScreen)
{
    struct Row {
        int32_t ax, ay, x, y, dx, dy;
    };
    // Pen coordinates run to 10000 across the screen, so dx is the pen's move * 2 * 1024 / 10000.
    // Fractions are cut toward zero on both sides: 20.48 gives 20 and -15.36 gives -15.
    for (const Row& r : {Row{5000, 5000, 5100, 4900, 20, -15}, Row{5000, 5000, 5000, 5000, 0, 0},
                         Row{0, 10000, 10000, 0, 2048, -1536}, Row{7000, 100, 2000, 600, -1024, 76}}) {
        const PointerMove m = relative_pen_move(r.ax, r.ay, r.x, r.y, 1024, 768);
        EXPECT_EQ(m.dx, r.dx) << r.ax << "," << r.ay << " to " << r.x << "," << r.y;
        EXPECT_EQ(m.dy, r.dy) << r.ax << "," << r.ay << " to " << r.x << "," << r.y;
    }
}

TEST(Drop, TheMeasureUnderThePointAtTheViewsZoomAndItsStaffsScale)
{
    const TouchScore s = page();
    // Scales are indexed by staff number, so the first entry stands for no staff.
    const std::vector<float> scales = {1, 1, 0.5f};  // staff 2 drawn at half size
    // With this view a point (x, y) falls on the page at ((x + 100) / 2, (y + 50) / 2): (100, 150)
    // is the corner of column 1 at (100, 100).
    const PanelView view{2, 2, 100, 50};
    struct Row {
        int32_t x, y;
        short ma, pa;  // 0: no measure
    };
    // Unlike a touch, a drop must fall within the staff itself. y 198 is 124 on the page, the foot
    // of staff 1, and finds nothing, while 197 still does. Staff 2 at half size is 12 high, so it
    // ends at 172, which is y 294. Left edges belong to a measure and right edges do not: x 500 is
    // already column 2.
    for (const Row& r :
         {Row{100, 150, 1, 1}, Row{499, 197, 1, 1}, Row{500, 150, 2, 1}, Row{300, 198, 0, 0}, Row{300, 280, 1, 2},
          Row{300, 294, 0, 0}, Row{300, 550, 3, 1}, Row{99, 160, 0, 0}, Row{899, 150, 2, 1}, Row{900, 150, 0, 0}}) {
        const TouchMeasure* m = measure_under_drop(s, scales, view, r.x, r.y);
        // A null result is compared as 0, the rows' mark for no measure.
        EXPECT_EQ(m ? m->ma : 0, r.ma) << r.x << "," << r.y;
        EXPECT_EQ(m ? m->pa : 0, r.pa) << r.x << "," << r.y;
    }
}

// The page shown holds systems 5 (columns 17 to 20), 6 (21 to 24) and 7 (25 to 28); systems
// 1 to 4 (columns 1 to 16) are on the page before, system 8 (29 on) on the next.
TEST(PlayIndicator, StandsOnlyOnAMeasureOfThePageShown)
{
    const std::vector<PageSystemColumns> shown = {{5, 17, 20}, {6, 21, 24}, {7, 25, 28}};
    struct Row {
        short column, named, drawn_in;  // drawn_in 0: not drawn
        const char* what;
    };
    // The column decides, not the system named: column 21 is drawn in system 6 though 5 is named,
    // and column 29 is not drawn though system 7 is on the page. The last column of a range
    // belongs to it, as 28 does to system 7.
    for (const Row& r : {Row{18, 5, 5, "the system played holds the column"}, Row{28, 7, 7, "the page's last measure"},
                         Row{21, 5, 6, "a loop gone on to the next line of the page"},
                         Row{2, 1, 0, "a measure of the page before, chosen with a digit key"},
                         Row{29, 7, 0, "the next page's first measure, queued from this page's end"},
                         Row{29, 8, 0, "a system of the next page named"},
                         Row{35, 4, 0, "a loop gone on past the page's end"}, Row{0, 5, 0, "no column"}}) {
        EXPECT_EQ(indicator_system(shown, r.column, r.named), r.drawn_in) << r.what;
    }
    EXPECT_EQ(indicator_system({}, 3, 1), 0) << "no page";
    // The named system is on the page here, but its range 0 to 0 does not hold column 3, so naming
    // it is not enough.
    EXPECT_EQ(indicator_system({{2, 0, 0}}, 3, 2), 0) << "a system without measures";
}

}  // namespace
