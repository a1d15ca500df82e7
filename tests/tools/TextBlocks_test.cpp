// The bookkeeping of text blocks: the page list grows by ten slots and reuses a freed slot, the
// placement flags put a frame between the margins, a small frame is hit over six units, the
// dialog's controls follow the kind and an edited block keeps its sort, the line spacing is at
// least 20 %.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "score/ScoreBuilder.h"
#include "score/CTextBloc.h"
#include "score/Document.h"
#include "tools/TextBlocks.h"

// Checks the text_block functions by calling them directly, without the editor or its dialog. The
// first test works on a document's page list; the others fill a local block, frame or margin set
// and compare what comes back. Most tests walk a table whose rows hold the input beside the
// expected result, so a new rule is covered by adding a row. The rows share no state, because each
// one gets a fresh object or passes plain values.
TEST(TextBlocks, ThePageListGrowsByTenAndReusesAFreedSlot)
{
    ScoreBuilder score(1, 1);
    Document* d = score.d;
    // The blocks go before the array that points to them, since delete[] on an array of pointers
    // frees the array alone. An empty slot is null, which delete accepts.
    for (short i = 1; i <= d->max_ptx; i++) delete d->ptx[i];
    delete[] d->ptx;
    // Eleven pointers for ten slots, as slots are counted from 1 and index 0 stays unused. The
    // closing () sets them to null, which is what marks a slot as free.
    d->ptx = new CTextBloc*[11]();
    d->max_ptx = 10;
    d->tot_ptx = 0;
    std::vector<CTextBloc*> blocks;
    for (short k = 1; k <= 10; k++) {
        blocks.push_back(new CTextBloc);
        EXPECT_EQ(text_block::store_page_block(d, blocks.back()), k);
    }
    EXPECT_EQ(d->max_ptx, 10);
    CTextBloc* eleventh = new CTextBloc;
    // With slots 1 to 10 taken, the list grows from 10 to 20 and the block gets the first new
    // slot. max_ptx is the capacity and tot_ptx the number of blocks held, hence 20 and 11.
    EXPECT_EQ(text_block::store_page_block(d, eleventh), 11);
    EXPECT_EQ(d->max_ptx, 20);
    EXPECT_EQ(d->tot_ptx, 11);
    for (short k = 1; k <= 10; k++) EXPECT_EQ(d->ptx[k], blocks[k - 1]) << "kept in its slot";
    // The added slots have to be null, or a later search would take them for occupied ones.
    for (short k = 12; k <= 20; k++) EXPECT_EQ(d->ptx[k], nullptr);
    // Slot 3 freed: the next block goes there.
    delete d->ptx[3];
    // Freeing a slot takes three steps: delete the block, null the pointer and lower the count.
    // Slots 12 to 20 are free too at this point, so getting 3 shows that the lowest free slot is
    // taken.
    d->ptx[3] = nullptr;
    d->tot_ptx--;
    EXPECT_EQ(text_block::store_page_block(d, new CTextBloc), 3);
    EXPECT_EQ(d->max_ptx, 20);
}

TEST(TextBlocks, PlacementFlagsPutTheFrameBetweenTheMargins)
{
    Sub_document s{};
    s.mx = 800, s.my = 1100;
    // The inner and outer margins add up to 50 on the left, 50 on the right, 40 at the top and 40
    // at the bottom.
    s.me_g = 20, s.mi_g = 30, s.me_d = 10, s.mi_d = 40;
    s.me_s = 15, s.mi_s = 25, s.me_i = 5, s.mi_i = 35;
    struct Case {
        // Centring gives (50 + 800 - 50 - 120) / 2 = 340, and the bottom margin 1100 - 40 - 30 =
        // 1030. The last row adds Fixed, which leaves the computed place as it is.
        short flags, x, y;
    } cases[] = {
        {0, 100, 200},
        {text_block::CentreAcross, (30 + 20 + 800 - 10 - 40 - 120) / 2, 200},
        {text_block::BottomMargin, 100, 1100 - 35 - 5 - 30},
        {text_block::TopMargin, 100, 25 + 15},
        {text_block::TopMargin | text_block::BottomMargin, 100, 40},  // the top wins
        {text_block::CentreAcross | text_block::TopMargin | text_block::Fixed, 340, 40},
    };
    for (const Case& c : cases) {
        CTextBloc t;
        // The same starting frame for each row: a coordinate that no flag governs must still be
        // 100 or 200 afterwards.
        t.x = 100, t.y = 200, t.w = 120, t.h = 30;
        t.flags = c.flags;
        text_block::apply_page_placement(&t, s);
        EXPECT_EQ(t.x, c.x) << c.flags;
        EXPECT_EQ(t.y, c.y) << c.flags;
    }
    // An odd width is halved toward zero.
    CTextBloc odd;
    // 800 - 121 = 679, and half of that is 339 in whole numbers.
    odd.w = 121;
    odd.flags = text_block::CentreAcross;
    text_block::apply_page_placement(&odd, s);
    EXPECT_EQ(odd.x, (30 + 20 + 800 - 10 - 40 - 121) / 2);
}

TEST(TextBlocks, ASmallFrameIsHitOverSixUnitsEndingAtItsCorner)
{
    struct Case {
        short left, top, right, bottom;
        // The expected left and top only, because the right and bottom edges must come back
        // unchanged.
        short x1, y1;
    } cases[] = {
        {100, 50, 102, 51, 96, 45},  // 2 by 1: grown to the left and upward
        {100, 50, 200, 80, 100, 50},  // large enough: unchanged
        {100, 50, 106, 56, 100, 50},
    };
    for (const Case& c : cases) {
        CRect in;
        in.init(c.left, c.top, c.right, c.bottom);
        // A side that is too short is measured back from the far corner: 102 - 6 = 96 and 51 - 6 =
        // 45. The third row is exactly 6 by 6 and stays, so the minimum itself counts as large
        // enough.
        const CRect r = text_block::at_least(in, 6, 6);
        EXPECT_EQ(r.x1, c.x1);
        EXPECT_EQ(r.y1, c.y1);
        EXPECT_EQ(r.x2, c.right);
        EXPECT_EQ(r.y2, c.bottom);
    }
}

TEST(TextBlocks, TheDialogsControlsFollowTheKindAndAnEditedBlockKeepsItsSort)
{
    struct Case {
        short kind;
        // Placement goes with both page kinds, while the two page fields exclude each other.
        bool placement, measure, page, first_page;
    } controls[] = {
        {text_block::PageOnly, true, false, true, false},
        {text_block::InMeasure, false, true, false, false},
        {text_block::FromPage, true, false, false, true},
    };
    for (const Case& c : controls) {
        const text_block::KindControls k = text_block::controls_for_kind(c.kind);
        EXPECT_EQ(k.placement, c.placement) << c.kind;
        EXPECT_EQ(k.measure_fields, c.measure) << c.kind;
        EXPECT_EQ(k.page_field, c.page) << c.kind;
        EXPECT_EQ(k.first_page_field, c.first_page) << c.kind;
    }
    struct Choice {
        short kind;
        // A new block may become any of the three kinds. An existing one is offered either the
        // measure kind or the two page kinds, so an edit can't carry it from a measure to the page
        // list or back.
        bool creating, page_only, in_measure, from_page;
    } choices[] = {
        {text_block::InMeasure, false, false, true, false},
        {text_block::PageOnly, false, true, false, true},
        {text_block::FromPage, false, true, false, true},
        {text_block::InMeasure, true, true, true, true},
    };
    for (const Choice& c : choices) {
        const text_block::KindChoices k = text_block::kind_choices(c.kind, c.creating);
        EXPECT_EQ(k.page_only, c.page_only) << c.kind << c.creating;
        EXPECT_EQ(k.in_measure, c.in_measure) << c.kind << c.creating;
        EXPECT_EQ(k.from_page, c.from_page) << c.kind << c.creating;
    }
    // Values under 20 are raised to it, even 19 just below the limit; 20 and above are stored as
    // typed.
    for (short typed : {0, 5, 19}) EXPECT_EQ(text_block::stored_line_spacing(typed), 20);
    EXPECT_EQ(text_block::stored_line_spacing(20), 20);
    EXPECT_EQ(text_block::stored_line_spacing(150), 150);
    // A page left empty, 0 or below is the first.
    const struct {
        short typed, stored;
    } pages[] = {{-5, 1}, {0, 1}, {1, 1}, {7, 7}};
    for (const auto& p : pages) EXPECT_EQ(text_block::stored_page(p.typed), p.stored) << p.typed;
}

TEST(TextBlocks, APageBlockShowsOnItsPageOrFromItsPageOn)
{
    struct Case {
        // With page 2, type 1 shows on page 2 and not on 3, while type 3 shows on 3 and not on 1.
        // The type 7 row shows on page 1 although its page is 5, so the page does not limit it.
        short type, page, shown_on;
        bool shown;
    } cases[] = {{1, 2, 2, true}, {1, 2, 3, false}, {3, 2, 3, true}, {3, 2, 1, false}, {7, 5, 1, true}};
    for (const Case& c : cases) {
        CTextBloc t;
        t.type = c.type, t.page = c.page;
        EXPECT_EQ(text_block::shown_on_page(&t, c.shown_on), c.shown) << c.type << " " << c.page << " " << c.shown_on;
    }
}

// A frame is moved as little as it takes to stand whole inside the page's printable part.
TEST(TextBlocks, AFrameIsMovedAsLittleAsItTakesToStandWholeInTheRoom)
{
    // Given as x, y, width and height, so the right edge is 15 + 565 = 580 and the bottom 15 + 812
    // = 827. A frame of 80 by 12 can therefore stand no further than x = 500 and y = 815.
    const text_block::PageFrame room{15, 15, 565, 812};
    struct Case {
        const char* what;
        text_block::PageFrame frame, moved;
    };
    const Case cases[] = {
        {"inside: where it is", {100, 200, 80, 12}, {100, 200, 80, 12}},
        {"on the edges: where it is", {15, 15, 565, 812}, {15, 15, 565, 812}},
        {"past the right edge", {560, 200, 80, 12}, {500, 200, 80, 12}},
        {"wholly right of the page", {700, 200, 80, 12}, {500, 200, 80, 12}},
        {"left of the left edge", {-30, 200, 80, 12}, {15, 200, 80, 12}},
        {"below the bottom edge", {100, 900, 80, 12}, {100, 815, 80, 12}},
        {"above the top edge", {100, 5, 80, 12}, {100, 15, 80, 12}},
        {"past two edges", {600, 820, 80, 12}, {500, 815, 80, 12}},
        {"wider than the room: at its left", {300, 200, 600, 12}, {15, 200, 600, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Width and height are compared as well, since a frame is shifted but never shrunk. The
        // one 600 wide cannot fit in 565: its left edge goes to 15 and its right side sticks out.
        const text_block::PageFrame got = text_block::moved_within(c.frame, room);
        EXPECT_EQ(got.x, c.moved.x);
        EXPECT_EQ(got.y, c.moved.y);
        EXPECT_EQ(got.w, c.moved.w);
        EXPECT_EQ(got.h, c.moved.h);
    }
}

// The printable part is the paper inside its outer margins.
TEST(TextBlocks, ThePrintablePartIsThePaperInsideItsOuterMargins)
{
    Sub_document s{};
    s.mx = 595, s.my = 842;
    // The four values differ so that a swapped margin shows up. The right edge is 595 - 20 = 575
    // and the bottom 842 - 40 = 802.
    s.me_g = 10, s.me_d = 20, s.me_s = 30, s.me_i = 40;
    const text_block::PageFrame room = text_block::printable_part(s);
    EXPECT_EQ(room.x, 10);
    EXPECT_EQ(room.y, 30);
    EXPECT_EQ(room.x + room.w, 575);
    EXPECT_EQ(room.y + room.h, 802);
}
