/*
 * Works out where a text block shows and sits, keeps it in the document's page list, and tells the
 * dialog which choices its kind allows. store_page_block changes the document and
 * apply_page_placement the block it is given; the other functions only return values.
 */
#include "tools/TextBlocks.h"

#include "score/CTextBloc.h"
#include "score/Document.h"

namespace text_block {

bool shown_on_page(const CTextBloc* t, short page)
{
    if (!t) return false;
    if (t->type == PageOnly) return t->page == page;
    if (t->type == FromPage) return t->page <= page;
    return true;
}

short store_page_block(Document* d, CTextBloc* t)
{
    // Slots count from 1, so the array has one entry more than its capacity, and the zeroed new
    // entries are what the search below finds. That search ends in range only while tot_ptx equals
    // the number of filled slots.
    if (!d->ptx || d->tot_ptx >= d->max_ptx) {
        const short grown = (short)(d->max_ptx + kPtxGrowth);
        CTextBloc** list = new CTextBloc*[grown + 1]();
        for (short i = 1; d->ptx && i <= d->max_ptx; i++) list[i] = d->ptx[i];
        delete[] d->ptx;
        d->ptx = list;
        d->max_ptx = grown;
    }
    short slot = 1;
    while (slot <= d->max_ptx && d->ptx[slot]) slot++;
    d->ptx[slot] = t;
    d->tot_ptx++;
    return slot;
}

void apply_page_placement(CTextBloc* t, const Sub_document& s)
{
    // Centres between the inner margins: with mx 200, 30 units of margin on the left, 20 on the
    // right and w 50, x is (30 + 200 - 20 - 50) / 2 = 80.
    if (t->flags & CentreAcross) t->x = (short)((s.mi_g + s.me_g + s.mx - s.me_d - s.mi_d - t->w) / 2);
    if (t->flags & BottomMargin) t->y = (short)(s.my - s.mi_i - s.me_i - t->h);
    if (t->flags & TopMargin) t->y = (short)(s.mi_s + s.me_s);
}

PageFrame printable_part(const Sub_document& s)
{
    return {s.me_g, s.me_s, s.mx - s.me_g - s.me_d, s.my - s.me_s - s.me_i};
}

namespace {

// The start of a stretch `size` long moved as little as it takes to lie from `low` to `low` +
// `room`.
int32_t start_within(int32_t start, int32_t size, int32_t low, int32_t room)
{
    // The far edge comes first so that the near edge wins: in a room from 10 to 110, size 30 at 95
    // goes to 80, while size 120 at 50 goes to -10 and then to 10.
    if (start + size > low + room) start = low + room - size;
    return start < low ? low : start;
}

}  // namespace

PageFrame moved_within(PageFrame frame, const PageFrame& room)
{
    frame.x = start_within(frame.x, frame.w, room.x, room.w);
    frame.y = start_within(frame.y, frame.h, room.y, room.h);
    return frame;
}

CRect at_least(CRect r, short min_w, short min_h)
{
    if (r.x2 < r.x1 + min_w) r.x1 = (short)(r.x2 - min_w);
    if (r.y2 < r.y1 + min_h) r.y1 = (short)(r.y2 - min_h);
    return r;
}

KindControls controls_for_kind(short kind)
{
    if (kind == InMeasure) return {false, true, false, false};
    if (kind == PageOnly) return {true, false, true, false};
    return {true, false, false, true};
}

KindChoices kind_choices(short kind, bool creating)
{
    if (creating) return {true, true, true};
    if (kind == InMeasure) return {false, true, false};
    return {true, false, true};
}

}  // namespace text_block
