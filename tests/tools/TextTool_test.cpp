// The text-block tool in the score editor: a block is made where the measure is pressed, or on
// the page in the page view, through its dialog (answered here by the test); a page block over a
// measure block takes the press; blocks are moved by a drag and resized by their corner, a fixed
// one only resized; the eraser deletes page and measure blocks but leaves the composition's
// markers while the assistant is closed, recording nothing then; a cancelled dialog and a drag
// that ends where it started leave no level and no change.
#include "ToolBench.h"

#include "../editor/ScorePages.h"
#include "score/CTextBloc.h"
#include "score/Document.h"
#include "tools/ScoreDispatchText.h"
#include "tools/TextBlocks.h"

namespace text_tool {

namespace {

namespace tb = text_block;

// What the stand-in dialog does: the kind, text and flags it gives, or a cancel.
struct DialogAnswer {
    bool confirm = true;
    short type = tb::InMeasure;
    short flags = 0;
    const char* text = "Allegro";
    short size = 0;  // the font's size, when not the default one
    short interligne = 100;  // the line spacing, in percent
    short shown_measure = 0, shown_staff = 0;  // what the dialog was opened on
    int opened = 0;
    short last_creating = -1;
};
DialogAnswer answer;

CTextBloc* stand_in(CTextBloc* t, short creating)
{
    answer.opened++;
    answer.last_creating = creating;
    answer.shown_measure = t->meas;
    answer.shown_staff = t->staff;
    if (!answer.confirm) return nullptr;
    if (creating) t->type = answer.type;
    t->flags = answer.flags;
    t->text.set(answer.text);
    if (answer.size) t->font.set_size(answer.size);
    t->interligne = answer.interligne;
    return t;
}

class TextTool : public ToolBench {
protected:
    void SetUp() override
    {
        ToolBench::SetUp();
        answer = DialogAnswer{};
        text_tool_hooks.edit = stand_in;
        text_tool_hooks.assistant_open = nullptr;
        make_score(2, 2);
        open_score();
        score->d->sub_doc[score->d->cur_sub_doc].actif_just = 0;
        score->d->modif = 0;
        pal->set_tool(tool::Text, 0);
    }
    // The texts of the first measure and of the pages taken away.
    void take_texts_away()
    {
        CMeasure* first = at_measure(1, 1);
        for (short i = first->total(); i >= 1; i--)
            if (CTextBloc* old = first->get_textbloc_item(i)) {
                first->remove(i);
                delete old;
            }
        for (short i = 1; i <= score->d->max_ptx; i++)
            if (score->d->ptx[i] && score->d->ptx[i]->type == tb::PageOnly) {
                delete score->d->ptx[i];
                score->d->ptx[i] = nullptr;
                score->d->tot_ptx--;
            }
    }
    void page_view()
    {
        build_pages(score->d, 2, 2);
        score->d->cur_pag = 1;
        editor->draw();
    }
    // A measure block of (column, staff) at (x, y) staff units, w by h.
    CTextBloc* measure_block(short column, short staff, short x, short y, short w = 40, short h = 12,
                             int32_t colour = 0)
    {
        CTextBloc* t = new CTextBloc;
        t->type = tb::InMeasure;
        t->x = x, t->y = y, t->w = w, t->h = h;
        t->color = colour;
        at_measure(column, staff)->add(t);
        return t;
    }
    void double_click(short column, short staff, double ux, double uy)
    {
        click(column, staff, ux, uy);
        click(column, staff, ux, uy);
    }
    std::vector<CTextBloc*> blocks(short column = 1, short staff = 1) { return items<CTextBloc>(column, staff); }
};

}  // namespace

TEST_F(TextTool, AMeasureBlockIsMadeWherePressed)
{
    click(1, 1, 30, 10);
    ASSERT_EQ(blocks().size(), 1u);
    CTextBloc* t = blocks()[0];
    EXPECT_EQ(answer.last_creating, 1);
    EXPECT_EQ(t->x, 30);
    EXPECT_EQ(t->y, 10);
    EXPECT_STREQ(t->text.get(), "Allegro");
    EXPECT_EQ(t->meas, 1);
    EXPECT_EQ(t->staff, 1);
    ASSERT_EQ(levels().size(), 1u);
    EXPECT_EQ(levels()[0].opid, text_undo::Created);
    EXPECT_EQ(levels()[0].slots, std::vector<void**>{slot_of(1, 1)});
    EXPECT_EQ(score->d->modif, 1);
    // Cancelled: nothing made, nothing recorded.
    answer.confirm = false;
    click(1, 1, 100, 10);
    EXPECT_EQ(blocks().size(), 1u);
    EXPECT_EQ(levels().size(), 1u);
    // The pointer over empty space makes nothing.
    answer.confirm = true;
    pal->set_tool(tool::Pointer, 0);
    click(1, 1, 100, 10);
    EXPECT_EQ(blocks().size(), 1u);
}

TEST_F(TextTool, APageBlockIsPlacedByItsFlagsAndTakesThePressOverAMeasureBlock)
{
    page_view();
    answer.type = tb::PageOnly;
    answer.flags = tb::CentreAcross | tb::TopMargin;
    const short before = score->d->tot_ptx;
    click(1, 1, 30, 10);
    ASSERT_EQ(score->d->tot_ptx, before + 1);
    CTextBloc* t = nullptr;
    short slot = 0;
    for (short i = 1; i <= score->d->max_ptx; i++)
        if (score->d->ptx[i]) t = score->d->ptx[i], slot = i;
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(blocks().empty());
    const Sub_document& s = score->d->sub_doc[score->d->cur_sub_doc];
    EXPECT_EQ(t->x, (s.mi_g + s.me_g + s.mx - s.me_d - s.mi_d - t->w) / 2);
    EXPECT_EQ(t->y, s.mi_s + s.me_s);
    EXPECT_EQ(t->page, 1);
    EXPECT_EQ(levels().back().opid, text_undo::Created);
    EXPECT_EQ(levels().back().slots, std::vector<void**>{reinterpret_cast<void**>(&score->d->ptx[slot])});

    // A measure block under the page block: the page block takes the double click.
    t->flags = 0;
    t->x = (short)at_measure(1, 1)->x;
    t->y = (short)at_measure(1, 1)->y;
    t->w = 60, t->h = 20;
    CTextBloc* under = measure_block(1, 1, 0, 0);
    answer.text = "Titre";
    double_click(1, 1, 5, 5);
    EXPECT_STREQ(t->text.get(), "Titre");
    EXPECT_STRNE(under->text.get(), "Titre");
    EXPECT_EQ(answer.last_creating, 0);
    EXPECT_EQ(levels().back().opid, text_undo::Edited);
}

// A measure's block opened again shows the measure and the staff it stands in now, though
// measures or staves put before it since have moved it on.
TEST_F(TextTool, AMeasureBlockOpenedAgainShowsTheMeasureItStandsIn)
{
    const struct {
        short column, staff;
        bool confirm;  // OK, or the dialog cancelled (the block as it was)
    } cases[] = {{1, 1, true}, {2, 1, true}, {1, 2, true}, {2, 2, true}, {2, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "measure " << c.column << " of staff " << c.staff
                                        << (c.confirm ? "" : ", cancelled"));
        answer.confirm = c.confirm;
        CTextBloc* t = measure_block(c.column, c.staff, 20, 30);
        t->text.set("Allegro");
        t->meas = 7;  // where it was made, before measures came before it
        t->staff = 5;
        answer.text = "Allegro";
        double_click(c.column, c.staff, 22, 32);
        ASSERT_EQ(answer.last_creating, 0) << "the block was opened";
        EXPECT_EQ(answer.shown_measure, c.column);
        EXPECT_EQ(answer.shown_staff, c.staff);
        EXPECT_EQ(t->meas, c.confirm ? c.column : 7) << "kept";
        EXPECT_EQ(t->staff, c.confirm ? c.staff : 5);
        answer.last_creating = -1;
        CMeasure* m = at_measure(c.column, c.staff);  // the next case's block alone there
        for (short i = m->total(); i >= 1; i--)
            if (m->get_textbloc_item(i) == t) {
                m->remove(i);
                delete t;
            }
    }
}

TEST_F(TextTool, BlocksAreMovedAndResizedAndAFixedOneOnlyResized)
{
    CTextBloc* t = measure_block(1, 1, 20, 30, 40, 12);
    press(1, 1, 30, 35).move(15, 5).release();
    EXPECT_EQ(t->x, 35);
    EXPECT_EQ(t->y, 35);
    EXPECT_EQ(levels().back().opid, text_undo::Moved);
    EXPECT_EQ(score->d->modif, 1);
    // By the corner: a wider frame.
    press(1, 1, 35 + 40 - 2, 35 + 12 - 2).move(20, 0).release();
    EXPECT_EQ(t->w, 60);
    EXPECT_EQ(t->x, 35);
    // Fixed: not moved, still resized.
    t->flags = tb::Fixed;
    const size_t levels_before = levels().size();
    press(1, 1, 45, 40).move(30, 0).release();
    EXPECT_EQ(t->x, 35);
    EXPECT_EQ(levels().size(), levels_before);
    press(1, 1, 35 + 60 - 2, 35 + 12 - 2).move(-10, 0).release();
    EXPECT_EQ(t->w, 50);
}

TEST_F(TextTool, ADragThatEndsWhereItStartedAndACancelledDialogChangeNothing)
{
    CTextBloc* t = measure_block(1, 1, 20, 30);
    press(1, 1, 30, 35).release();
    EXPECT_TRUE(levels().empty());
    EXPECT_EQ(score->d->modif, 0);
    answer.confirm = false;
    answer.text = "changed";
    double_click(1, 1, 30, 35);
    EXPECT_EQ(answer.opened, 1);
    EXPECT_TRUE(levels().empty());
    EXPECT_EQ(score->d->modif, 0);
    EXPECT_STRNE(t->text.get(), "changed");
}

TEST_F(TextTool, TheEraserDeletesBlocksButLeavesTheMarkersWhileTheAssistantIsClosed)
{
    CTextBloc* plain = measure_block(1, 1, 20, 30);
    measure_block(2, 1, 20, 30, 40, 12, tb::kChordMarker);
    pal->set_tool(tool::Eraser, 0);
    click(1, 1, 30, 35);
    EXPECT_TRUE(blocks().empty());
    (void)plain;
    EXPECT_EQ(levels().back().opid, text_undo::Deleted);
    score->d->modif = 0;
    const size_t before = levels().size();
    click(2, 1, 30, 35);
    EXPECT_EQ(blocks(2, 1).size(), 1u) << "a chord marker stays";
    EXPECT_EQ(levels().size(), before);
    EXPECT_EQ(score->d->modif, 0);
    // With the assistant open a style label goes with its style data.
    static int rearranged;  // the hook takes no capture; counted from here on each run
    rearranged = 0;
    text_tool_hooks.assistant_open = [] { return (short)1; };
    text_tool_hooks.rearrange = [] { rearranged++; };
    measure_block(2, 2, 20, 30, 40, 12, tb::kStyleMarker);
    measure_block(2, 2, 0, -30, 10, 10, tb::kStyleData);
    click(2, 2, 30, 35);
    EXPECT_TRUE(blocks(2, 2).empty());
    EXPECT_EQ(rearranged, 1);
    // A page block goes from its slot.
    page_view();
    CTextBloc* page = new CTextBloc;
    page->type = tb::PageOnly;
    page->page = 1;
    page->x = 10, page->y = 10, page->w = 50, page->h = 20;
    const short slot = tb::store_page_block(score->d, page);
    const short total = score->d->tot_ptx;
    const platform::Point p{(int)(20 * editor->scalex) - editor->ox, (int)(20 * editor->scaley) - editor->oy};
    Gesture(this, screen_point(p), 0).release();
    EXPECT_EQ(score->d->ptx[slot], nullptr);
    EXPECT_EQ(score->d->tot_ptx, total - 1);
}

// In the page view what stands beyond the printable part of the page is not printed: a block
// made beside the page, one whose text runs past the page's edge and one dragged off the page
// come whole onto it, moved as little as it takes (to the edge they passed).
TEST_F(TextTool, ABlockMadeOrMovedPastThePagesEdgeComesWholeOntoThePrintedPage)
{
    struct Case {
        const char* what;
        short type;
        const char* text;
        enum { Press, Drag, Edit } how;  // made by a press, or a block of the score dragged or edited
        double ux, uy;  // past the printable right edge, from measure 1's top
    };
    const char* long_text = "Allegro ma non troppo, con molta espressione";
    const Case cases[] = {
        {"a measure block pressed beside the page", tb::InMeasure, "Allegro", Case::Press, 40, 10},
        {"a long text pressed near the page's edge", tb::InMeasure, long_text, Case::Press, -30, 10},
        {"a page block pressed beside the page", tb::PageOnly, "Allegro", Case::Press, 40, 10},
        {"a measure block dragged off the page", tb::InMeasure, "Allegro", Case::Drag, 20, 0},
        {"a measure block near the edge given a long text", tb::InMeasure, long_text, Case::Edit, -50, 0},
    };
    page_view();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        take_texts_away();
        const tb::PageFrame room = tb::printable_part(score->d->sub_doc[score->d->cur_sub_doc]);
        const CMeasure* m = at_measure(1, 1);
        const double to_edge = room.x + room.w - m->x;  // measure units, at the staff's full size
        answer.type = c.type;
        answer.text = c.text;
        if (c.how == Case::Drag) {
            CTextBloc* t = measure_block(1, 1, 20, 30);
            t->text.set(c.text);
            t->ajuster_cadre_texte();
            // Its left edge dragged past the page's printable right edge.
            const double by = to_edge - 20 + c.ux;
            press(1, 1, 22, 32).move((int)(by * editor->scalex), (int)(c.uy * editor->scaley)).release();
        } else if (c.how == Case::Edit) {
            const short x = (short)(to_edge + c.ux);
            CTextBloc* t = measure_block(1, 1, x, 30);
            t->text.set("Allegro");
            t->ajuster_cadre_texte();
            double_click(1, 1, x + 2, 32);
            EXPECT_STREQ(t->text.get(), c.text);
        } else {
            click(1, 1, to_edge + c.ux, c.uy);
        }
        CTextBloc* t = nullptr;
        for (CTextBloc* b : blocks()) t = b;
        for (short i = 1; i <= score->d->max_ptx && !t; i++)
            if (score->d->ptx[i] && score->d->ptx[i]->type == tb::PageOnly) t = score->d->ptx[i];
        ASSERT_NE(t, nullptr) << "a block was made";
        tb::PageFrame frame{t->x, t->y, t->w, t->h};
        if (t->type == tb::InMeasure) frame.x += m->x, frame.y += m->y;
        EXPECT_GE(frame.x, room.x);
        EXPECT_LE(frame.x + frame.w, room.x + room.w) << "its right edge on the page";
        EXPECT_GE(frame.y, room.y);
        EXPECT_LE(frame.y + frame.h, room.y + room.h) << "its bottom on the page";
        EXPECT_EQ(frame.x + frame.w, room.x + room.w) << "moved no further than the edge";
    }
}

// A text of several lines pressed near the page's bottom comes whole onto the printed page with
// the spacing of its lines: its last line, which the drawing puts a spacing below the one before,
// stands on the printable part, whatever the spacing.
TEST_F(TextTool, ASpacedTextPressedNearThePagesBottomPrintsItsLastLine)
{
    constexpr short kShownFromTop = 60;  // where the press stands in the scrolled view
    const struct {
        const char* what;
        short type;
        short interligne;
    } cases[] = {
        {"a page block at 300 %", tb::PageOnly, 300},
        {"a page block at 150 %", tb::PageOnly, 150},
        {"a page block at 100 %", tb::PageOnly, 100},
    };
    page_view();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        take_texts_away();
        const tb::PageFrame room = tb::printable_part(score->d->sub_doc[score->d->cur_sub_doc]);
        const CMeasure* m = at_measure(1, 1);
        answer.type = c.type;
        answer.text = "un\ndeux\ntrois";
        answer.interligne = c.interligne;
        // Pressed a little above the printable part's bottom, at the staff's full size, the view
        // scrolled down to it.
        const double below = room.y + room.h - 20 - m->y;
        const short oy = editor->oy;
        editor->oy = (short)((m->y + below) * editor->scaley - kShownFromTop);
        click(1, 1, 10, below);
        editor->oy = oy;
        CTextBloc* t = nullptr;
        for (CTextBloc* b : blocks()) t = b;
        for (short i = 1; i <= score->d->max_ptx && !t; i++)
            if (score->d->ptx[i] && score->d->ptx[i]->type == tb::PageOnly) t = score->d->ptx[i];
        ASSERT_NE(t, nullptr) << "a block was made";
        const int32_t top = t->type == tb::InMeasure ? m->y + t->y : t->y;
        const int32_t size = t->font.get_size();
        const int32_t last_line = top + size + 2 * (int32_t)(size * (c.interligne / 100.0f));
        EXPECT_LE(last_line, room.y + room.h) << "its last line on the page";
        EXPECT_GE(top, room.y);
    }
}

// A title in a large font put at the top margin, where it would stand on the first system's
// lines, moves the page's systems down under it, in the level that made it; a title that meets
// nothing moves nothing.
TEST_F(TextTool, ATitleStandingOnTheFirstSystemMovesItDownUnderIt)
{
    struct Case {
        short size;
        bool moves;
    };
    bool first_case = true;
    for (const Case& c : {Case{30, true}, Case{8, false}}) {
        if (!first_case) {  // a fresh score for each case
            TearDown();
            SetUp();
        }
        first_case = false;
        page_view();
        Document* d = score->d;
        Sub_document& s = d->sub_doc[d->cur_sub_doc];
        s.reserve_titre = 0;
        CMeasure* first = at_measure(1, 1);
        // The first system where the layout puts it: its top line 24 units under the top margin.
        const short moved_by = (short)(s.mi_s + s.me_s + 24 - first->py);
        for (short col = 1; col <= 2; col++)
            for (short p = 1; p <= 2; p++) {
                at_measure(col, p)->py = (short)(at_measure(col, p)->py + moved_by);
                at_measure(col, p)->y = at_measure(col, p)->py;
            }
        const short before = first->py;
        answer.type = tb::PageOnly;
        answer.flags = tb::CentreAcross | tb::TopMargin;
        answer.size = c.size;
        const size_t levels_before = levels().size();
        click(1, 1, 30, 10);
        CTextBloc* t = nullptr;
        for (short i = 1; i <= d->max_ptx; i++)
            if (d->ptx[i]) t = d->ptx[i];
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->y, s.mi_s + s.me_s);
        ASSERT_EQ(levels().size(), levels_before + 1) << c.size;
        EXPECT_EQ(levels().back().opid, text_undo::Created);
        first = at_measure(1, 1);
        if (c.moves) {
            EXPECT_GE(first->py + 2, t->y + t->h) << "the top line under the title";
            EXPECT_GT(levels().back().slots.size(), 1u) << "the layout recorded with the title";
        } else {
            EXPECT_EQ(first->py, before);
            EXPECT_EQ(levels().back().slots.size(), 1u);
        }
    }
}

}  // namespace text_tool
