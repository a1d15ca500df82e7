// The selection tool: which block a click, a Shift-click, a row or a column click makes; the
// inversion on the panel following the selection cell by cell; and the "Édition" menu's block
// commands and the block drag working on what the mouse selected.
#include "ToolBench.h"

#include <algorithm>
#include <functional>

#include "framework/MessageBoxes.h"
#include "midi/PlayRecordManager.h"
#include "midi/ScoreEditCommands.h"
#include "tools/ScoreDispatchSelection.h"
#include "support/AnsweredBoxes.h"

namespace {

using Target = SelectionTarget;

// ---- The decisions, as tables ----

TEST(SelectionDecision, ClicksShiftRowsAndColumnsMakeTheseBlocks)
{
    const SelectionBlock none{}, b23{2, 3, 2, 3};
    struct Case {
        const char* what;
        SelectionBlock now;
        SelectionPress at;
        bool shift;
        SelectionBlock next;
        bool drag;
    } cases[] = {
        {"a click selects one measure", none, {Target::Measure, 4, 2}, false, {4, 4, 2, 2}, false},
        {"a click outside the block replaces it", b23, {Target::Measure, 5, 1}, false, {5, 5, 1, 1}, false},
        {"a click on the first cell drags", b23, {Target::Measure, 2, 2}, false, b23, true},
        {"a click inside, not first, keeps it", b23, {Target::Measure, 3, 3}, false, b23, false},
        {"Shift without a block selects one", none, {Target::Measure, 4, 2}, true, {4, 4, 2, 2}, false},
        {"Shift right and below grows", b23, {Target::Measure, 5, 4}, true, {2, 5, 2, 4}, false},
        {"Shift left and above: new top-left corner", b23, {Target::Measure, 1, 1}, true, {1, 3, 1, 3}, false},
        {"Shift inside moves the far edges", {2, 5, 1, 4}, {Target::Measure, 3, 2}, true, {2, 3, 1, 2}, false},
        {"a row selects every column", b23, {Target::Row, 0, 4}, false, {1, 6, 4, 4}, false},
        {"Shift row below extends the rows", b23, {Target::Row, 0, 4}, true, {1, 6, 2, 4}, false},
        {"Shift row above extends upward", b23, {Target::Row, 0, 1}, true, {1, 6, 1, 3}, false},
        {"Shift row with no rows selects it", none, {Target::Row, 0, 3}, true, {1, 6, 3, 3}, false},
        {"a column selects every staff", b23, {Target::Column, 5, 0}, false, {5, 5, 1, 4}, false},
        {"Shift column left extends leftward", b23, {Target::Column, 1, 0}, true, {1, 3, 1, 4}, false},
        {"Shift column right extends rightward", b23, {Target::Column, 6, 0}, true, {2, 6, 1, 4}, false},
        {"a click on nothing clears", b23, {Target::Nothing, 0, 0}, false, none, false},
        {"a Shift-click on nothing clears", b23, {Target::Nothing, 0, 0}, true, none, false},
    };
    for (const Case& c : cases) {
        const SelectionStep s = next_selection(c.now, c.at, c.shift, 6, 4);
        EXPECT_TRUE(s.next == c.next) << c.what << ": " << s.next.first_m << ".." << s.next.last_m << " x "
                                      << s.next.first_p << ".." << s.next.last_p;
        EXPECT_EQ(s.drag_block, c.drag) << c.what;
    }
}

// Two systems of two staves by three columns: staves 24 high at y 100 and 160, then 300 and
// 360; measures 100 wide from x 50.
std::vector<SelectionCell> two_systems()
{
    std::vector<SelectionCell> cells;
    for (short sys = 1; sys <= 2; sys++)
        for (short st = 1; st <= 2; st++)
            for (short m = 1; m <= 3; m++) {
                SelectionCell c;
                c.column = (short)(m + 3 * (sys - 1));
                c.staff = st;
                c.system = sys, c.staff_pos = st, c.measure_pos = m;
                c.left = (short)(50 + 100 * (m - 1));
                c.right = (short)(c.left + 100);
                c.top = (short)(100 + 200 * (sys - 1) + 60 * (st - 1));
                c.bottom = (short)(c.top + 24);
                cells.push_back(c);
            }
    return cells;
}

TEST(SelectionDecision, APressFindsRowMeasureColumnOrNothing)
{
    const std::vector<SelectionCell> cells = two_systems();
    struct Case {
        const char* what;
        short x, y;
        Target target;
        short column, staff;
    } cases[] = {
        {"a measure's band, edges included at left and top", 150, 100, Target::Measure, 2, 1},
        {"the right edge belongs to the next measure", 150, 110, Target::Measure, 2, 1},
        {"the bottom edge is outside", 100, 124, Target::Nothing, 0, 0},
        {"second staff, last measure", 349, 170, Target::Measure, 3, 2},
        {"second system", 60, 365, Target::Measure, 4, 2},
        {"left of a staff: its row", 20, 165, Target::Row, 0, 2},
        {"left of the second system's first staff", 49, 300, Target::Row, 0, 1},
        {"above the first system: a column", 260, 40, Target::Column, 3, 0},
        {"above the second system, between the systems", 120, 250, Target::Column, 4, 0},
        {"above the second system's second measure", 160, 290, Target::Column, 5, 0},
        {"between two staves of a system", 120, 140, Target::Nothing, 0, 0},
        {"right of every measure", 400, 110, Target::Nothing, 0, 0},
        {"above the top system, right of its measures", 400, 40, Target::Nothing, 0, 0},
    };
    for (const Case& c : cases) {
        const SelectionPress p = locate_selection_press(cells, c.x, c.y);
        EXPECT_EQ((int)p.target, (int)c.target) << c.what;
        EXPECT_EQ(p.column, c.column) << c.what;
        EXPECT_EQ(p.staff, c.staff) << c.what;
    }
}

TEST(SelectionDecision, OnlyGoingToOrFromTheSelectionToolChangesWhatTheViewsShow)
{
    struct Case {
        const char* what;
        short before, after;
        bool changes;
    } cases[] = {
        {"the selection tool left for the pointer", tool::Selection, tool::Pointer, true},
        {"the selection tool left for a note", tool::Selection, tool::Quarter, true},
        {"the selection tool left for no tool", tool::Selection, 0, true},
        {"the selection tool taken from the pointer", tool::Pointer, tool::Selection, true},
        {"the selection tool taken from no tool", 0, tool::Selection, true},
        {"the pointer for a note", tool::Pointer, tool::Quarter, false},
        {"a note for no tool", tool::Quarter, 0, false},
        {"the selection tool taken again", tool::Selection, tool::Selection, false},
    };
    for (const Case& c : cases) EXPECT_EQ(selection_display_changes(c.before, c.after), c.changes) << c.what;
}

// ---- Through the program's router ----

class SelectionTool : public ToolBench {
protected:
    void SetUp() override
    {
        ToolBench::SetUp();
        make_score(2, 4);
        open_score();
        pal->set_tool(tool::Selection, 0);
        editor->draw();
        image->flush();
        // The play-along's player is paused while the tool changes the tracks.
        pauses = 0;
        track_player_hooks.pause = [] { pauses++; };
        track_player_hooks.resume = [] {};
    }
    void TearDown() override
    {
        ask_copy_count = saved_ask;
        track_player_hooks = saved_hooks;
        ToolBench::TearDown();
    }
    static inline int pauses = 0;
    TrackPlayerHooks saved_hooks = track_player_hooks;
    SelectionBlock selection() const
    {
        return {editor->sel_first_m, editor->sel_last_m, editor->sel_first_p, editor->sel_last_p};
    }
    // A blank spot of measure (column, staff): between the top two staff lines, mid-width.
    int32_t shade(short column, short staff)
    {
        image->flush();
        const platform::Point p = panel_point(column, staff, 75, 3);
        return image->pixel(p.x, p.y) & 0xFFFFFF;
    }
    // The cells shown inverted on the panel.
    std::vector<std::pair<short, short>> inverted()
    {
        std::vector<std::pair<short, short>> cells;
        for (short p = 1; p <= 2; p++)
            for (short c = 1; c <= 4; c++)
                if (shade(c, p) == 0) cells.push_back({c, p});
        return cells;
    }
    short (*saved_ask)() = ask_copy_count;
};

TEST_F(SelectionTool, TheInvertedCellsAlwaysMatchTheSelection)
{
    // After each step, the cells shown inverted are exactly the selected ones: each step
    // inverted only the symmetric difference of the blocks before and after it.
    struct Step {
        const char* what;
        short column, staff;
        short flags;
        double ux, uy;
        std::vector<std::pair<short, short>> shown;
    } steps[] = {
        {"a click on (2, 1)", 2, 1, 0, 40, 3, {{2, 1}}},
        {"Shift to (3, 2)", 3, 2, EvfShift, 40, 3, {{2, 1}, {3, 1}, {2, 2}, {3, 2}}},
        {"Shift back to (2, 2): column 3 goes", 2, 2, EvfShift, 40, 3, {{2, 1}, {2, 2}}},
        {"Shift left and up to (1, 1): rows from the first to (1, 1)", 1, 1, EvfShift, 40, 3, {{1, 1}, {2, 1}}},
        {"a click outside: (4, 2) alone", 4, 2, 0, 40, 3, {{4, 2}}},
        {"left of staff 1: the whole row", 1, 1, 0, -30, 3, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {"above staff 1: column 3 over both staves", 3, 1, 0, 40, -30, {{3, 1}, {3, 2}}},
        {"between the staves: cleared", 2, 1, 0, 40, 45, {}},
    };
    EXPECT_TRUE(inverted().empty());
    for (const Step& s : steps) {
        click(s.column, s.staff, s.ux, s.uy, s.flags);
        std::vector<std::pair<short, short>> expected = s.shown;
        std::sort(expected.begin(), expected.end(),
                  [](auto a, auto b) { return std::make_pair(a.second, a.first) < std::make_pair(b.second, b.first); });
        EXPECT_EQ(inverted(), expected) << s.what;
        for (auto [c, p] : s.shown) EXPECT_TRUE(selection().holds(c, p)) << s.what;
        EXPECT_EQ(answers.size(), 0u) << "the note handlers are not asked";
        // The block of four, for a person to look at.
        if (&s == &steps[1]) image->write_png(output("selection-tool-block.png"));
    }
    EXPECT_TRUE(selection().empty());
    EXPECT_TRUE(levels().empty()) << "selecting records no undo level";
}

TEST_F(SelectionTool, TheInvertedCellsFollowTheToolThatShowsThem)
{
    // The block stays chosen under another tool (the "Édition" menu works on it) but shows
    // only with the selection tool: each change of tool draws the scores again, so that
    // what a repaint meanwhile hid (a play, a scroll) shows again with the selection tool,
    // and the next click inverts only what it changes.
    ASSERT_NO_FATAL_FAILURE(read_program_palettes());
    using Cells = std::vector<std::pair<short, short>>;
    struct Step {
        const char* what;
        std::function<void()> act;
        Cells shown;
    } steps[] = {
        {"a click on (2, 1)", [&] { click(2, 1, 40, 3); }, {{2, 1}}},
        {"the pointer taken with its key", [&] { key_over(4, 2, 40, 3, 'a'); }, {}},
        {"the score painted again", [&] { editor->up->dirty(); }, {}},
        {"the selection tool taken with its key", [&] { key_over(4, 2, 40, 3, 's'); }, {{2, 1}}},
        {"a click on (3, 1)", [&] { click(3, 1, 40, 3); }, {{3, 1}}},
        {"the pointer taken on the palette", [&] { pal->choisir_outil(tool::Pointer); }, {}},
        {"the score painted again", [&] { editor->up->dirty(); }, {}},
        {"the selection tool taken on the palette", [&] { pal->choisir_outil(tool::Selection); }, {{3, 1}}},
        {"a click on (4, 2)", [&] { click(4, 2, 40, 3); }, {{4, 2}}},
    };
    for (const Step& s : steps) {
        s.act();
        pump();
        EXPECT_EQ(inverted(), s.shown) << s.what;
    }
    EXPECT_TRUE(selection() == (SelectionBlock{4, 4, 2, 2})) << "the block is the one shown";
}

TEST_F(SelectionTool, TheEditionMenuCopiesPastesAndErasesWhatTheMouseSelected)
{
    score->note(1, 1, 14);
    score->note(1, 1, 8);
    click(1, 1, 40, 3);
    commande_edition(editor, CMD_COPIER_MESURES);
    click(3, 1, 40, 3);
    ASSERT_TRUE(selection() == (SelectionBlock{3, 3, 1, 1}));
    commande_edition(editor, CMD_COLLER_MESURES);
    EXPECT_EQ(items<CNote>(3, 1).size(), 2u) << "pasted at the selected measure";
    EXPECT_TRUE(items<CNote>(2, 1).empty());

    // Backspace over the score: the selection tool in erase mode, and the block's contents go,
    // with the play-along's player paused.
    click(3, 1, 40, 3);
    const int before = pauses;
    key_over(3, 1, 40, 3, 8);
    EXPECT_GT(pauses, before);
    EXPECT_TRUE(items<CNote>(3, 1).empty());
    EXPECT_EQ(items<CNote>(1, 1).size(), 2u);
    EXPECT_TRUE(selection().empty());
    ASSERT_FALSE(levels().empty());
    EXPECT_EQ(levels().back().opid, 0x45);
}

TEST_F(SelectionTool, DraggingTheBlockByItsFirstCellCopiesItWhereReleased)
{
    score->note(1, 1, 14);
    click(1, 1, 40, 3);
    // Released on its own first cell: nothing.
    press(1, 1, 40, 3).move(10, 0).release();
    EXPECT_TRUE(items<CNote>(2, 1).empty());
    EXPECT_TRUE(selection() == (SelectionBlock{1, 1, 1, 1}));
    // Released over measure (2, 2): copied there, the play-along's player paused meanwhile.
    const int before = pauses;
    press(1, 1, 40, 3).move(150, 70).release();
    EXPECT_EQ(items<CNote>(2, 2).size(), 1u);
    EXPECT_GT(pauses, before);
    EXPECT_TRUE(selection().empty());
    EXPECT_TRUE(inverted().empty()) << "the copy clears the selection on screen too";

    // With Ctrl: the count asked for, side by side; a cancelled count copies nothing.
    static short answer = 0;
    ask_copy_count = [] { return answer; };
    click(1, 1, 40, 3);
    answer = 0;
    press(1, 1, 40, 3, EvfCtrl).move(150, 0).release();
    EXPECT_TRUE(items<CNote>(2, 1).empty());
    answer = 2;
    press(1, 1, 40, 3, EvfCtrl).move(150, 0).release();
    EXPECT_EQ(items<CNote>(2, 1).size(), 1u);
    EXPECT_EQ(items<CNote>(3, 1).size(), 1u);
    EXPECT_TRUE(items<CNote>(4, 1).empty());
}

// Copies dragged with Ctrl that would run past the last measure are made only when the user,
// asked first, wants those that land: none is dropped unseen. The score has four columns; the
// block is column 1 of staff 1, released on column 3 with three copies asked for.
TEST_F(SelectionTool, CopiesDraggedPastTheLastMeasureAreAskedForFirst)
{
    static short copies = 0;
    ask_copy_count = [] { return copies; };
    AnsweredBoxes boxes;
    std::vector<MessageBoxRequest>& asked = boxes.asked;
    short& answer = boxes.answer;
    const struct {
        const char* what;
        short copies, answer;
        bool asked;
        size_t in_column_3, in_column_4;  // notes afterwards
    } cases[] = {
        {"two copies land whole", 2, 0, false, 1, 1},
        {"three copies, the rest refused", 3, 0, true, 0, 0},
        {"three copies, the rest wanted", 3, 1, true, 1, 1},
    };
    score->note(1, 1, 14);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (short column = 3; column <= 4; column++) {
            editor->selectionner(column, column, 1, 1);
            editor->effacer(1, 1, nullptr);
        }
        editor->nouvelle_selection_mesures(0, 0, 0, 0, 1);
        copies = c.copies;
        answer = c.answer;
        asked.clear();
        click(1, 1, 40, 3);
        const platform::Point from = panel_point(1, 1, 40, 3), to = panel_point(3, 1, 40, 3);
        press(1, 1, 40, 3, EvfCtrl).move_px(to.x - from.x, to.y - from.y).release();
        ASSERT_EQ(asked.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_TRUE(asked[0].question);
        }
        EXPECT_EQ(items<CNote>(3, 1).size(), c.in_column_3);
        EXPECT_EQ(items<CNote>(4, 1).size(), c.in_column_4);
        EXPECT_EQ(items<CNote>(1, 1).size(), 1u) << "the block itself stays";
    }
    set_message_box_responder({});
}

// So many copies of a block that their measures pass any column number are asked for as any
// copies past the last measure are: those that land are pasted when the user wants them. The
// block is columns 1 and 2 of staff 1, released on column 3 of the four.
TEST_F(SelectionTool, AnyNumberOfCopiesDraggedIsAskedFor)
{
    static short copies = 0;
    ask_copy_count = [] { return copies; };
    AnsweredBoxes boxes;
    const struct {
        const char* what;
        short copies, answer;
        size_t in_column_3, in_column_4;  // notes afterwards
    } cases[] = {
        {"twenty thousand copies, the rest refused", 20000, 0, 0, 0},
        {"twenty thousand copies, the rest wanted", 20000, 1, 1, 1},
        {"the most copies a count holds, the rest wanted", 32767, 1, 1, 1},
    };
    score->note(1, 1, 14);
    score->note(2, 1, 17);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (short column = 3; column <= 4; column++) {
            editor->selectionner(column, column, 1, 1);
            editor->effacer(1, 1, nullptr);
        }
        editor->nouvelle_selection_mesures(0, 0, 0, 0, 1);
        copies = c.copies;
        boxes.answer = c.answer;
        boxes.asked.clear();
        click(1, 1, 40, 3);
        click(2, 1, 40, 3, EvfShift);
        const platform::Point from = panel_point(1, 1, 40, 3), to = panel_point(3, 1, 40, 3);
        press(1, 1, 40, 3, EvfCtrl).move_px(to.x - from.x, to.y - from.y).release();
        ASSERT_EQ(boxes.asked.size(), 1u);
        EXPECT_NE(boxes.asked[0].text.find("de la partition de " + std::to_string(2 * c.copies - 2) + " mesures"),
                  std::string::npos)
            << boxes.asked[0].text;
        EXPECT_EQ(items<CNote>(3, 1).size(), c.in_column_3);
        EXPECT_EQ(items<CNote>(4, 1).size(), c.in_column_4);
        EXPECT_EQ(items<CNote>(1, 1).size(), 1u) << "the block itself stays";
    }
}

// A block dragged onto measures of a shorter metre, whose metre it takes, is copied only when the
// user, asked first, wants it all the same; onto measures as long it is copied unasked. The
// score is in 4/4 up to column 2, in 3/4 from column 3; the block is column 1 of staff 1.
TEST_F(SelectionTool, ABlockDraggedOnAShorterMetreIsAskedForFirst)
{
    AnsweredBoxes boxes;
    const struct {
        const char* what;
        short to, answer;
        bool asked;
        size_t notes;  // in the column released on, afterwards
    } cases[] = {
        {"on 4/4", 2, 0, false, 1},
        {"on 3/4, refused", 3, 0, true, 0},
        {"on 3/4, wanted all the same", 3, 1, true, 1},
    };
    for (short staff = 1; staff <= 2; staff++) score->time(3, staff, 3, 4);
    score->note(1, 1, 14);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        editor->selectionner(c.to, c.to, 1, 1);
        editor->effacer(0, 1, nullptr);
        editor->nouvelle_selection_mesures(0, 0, 0, 0, 1);
        boxes.answer = c.answer;
        boxes.asked.clear();
        click(1, 1, 40, 3);
        const platform::Point from = panel_point(1, 1, 40, 3), to = panel_point(c.to, 1, 40, 3);
        press(1, 1, 40, 3).move_px(to.x - from.x, to.y - from.y).release();
        ASSERT_EQ(boxes.asked.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_NE(boxes.asked[0].text.find("4/4, celles o\xF9 elles vont \xE0 3/4"), std::string::npos)
                << boxes.asked[0].text;
        }
        EXPECT_EQ(items<CNote>(c.to, 1).size(), c.notes);
        EXPECT_EQ(items<CNote>(1, 1).size(), 1u) << "the block itself stays";
    }
}

TEST_F(SelectionTool, OnlyAScoreEditorTakesTheDroppedBlock)
{
    // The play-along view shows and edits the score too, but a block dropped on it is not taken:
    // nothing is copied, no count is asked for, and the block stays selected. Each case drops
    // the block on an empty measure of the second staff.
    static short asked = 0;
    ask_copy_count = [] {
        asked++;
        return (short)1;
    };
    struct Case {
        const char* what;
        short view_type;
        short flags;
        short column;  // where it is released, on staff 2
        bool copied;
        short asked;
    } cases[] = {
        {"the score editor, plain", 1, 0, 2, true, 0},
        {"the score editor, Ctrl", 1, EvfCtrl, 3, true, 1},
        {"the play-along view, plain", 8, 0, 4, false, 0},
        {"the play-along view, Ctrl", 8, EvfCtrl, 4, false, 0},
    };
    score->note(1, 1, 14);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        editor->typ = c.view_type;
        asked = 0;
        click(1, 1, 40, 3);
        ASSERT_TRUE(selection() == (SelectionBlock{1, 1, 1, 1}));
        const platform::Point from = panel_point(1, 1, 40, 3), to = panel_point(c.column, 2, 40, 3);
        press(1, 1, 40, 3, c.flags).move_px(to.x - from.x, to.y - from.y).release();
        EXPECT_EQ(items<CNote>(c.column, 2).size(), c.copied ? 1u : 0u);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(selection().empty(), c.copied) << "a copy clears the selection, else it stays";
        EXPECT_EQ(inverted().empty(), c.copied) << "as shown";
        editor->typ = 1;
    }
}

}  // namespace
