/*
 * Spreads out staves that lie on the staff they continue, in one instrument list or in every
 * extract of a document. The list is walked downwards, so a staff is placed from the one above it
 * as already moved, and copies at 0, 0, 0 end at 0, 75, 150. Only an extract with a moved staff
 * loses its valid layout.
 */
#include "score/StaffPlaces.h"

#include <cstring>
#include <vector>

#include "score/Document.h"

namespace {

// Whether staff k, whose offset was `dy`, is a copy of an earlier staff at that offset.
bool continues_earlier(const Ins* staves, short k, const std::vector<short>& dy)
{
    for (short j = 1; j < k; j++)
        if (dy[(size_t)j] == dy[(size_t)k] && staves[j].canal == staves[k].canal &&
            std::strncmp(staves[j].nom, staves[k].nom, sizeof staves[j].nom) == 0)
            return true;
    return false;
}

}  // namespace

short place_staves_under_each_other(Ins* staves, short count)
{
    if (!staves || count < 2) return 0;
    // Matching needs the stored offsets: with one part at 0, 0, 75, staff 2 moves to 75, and staff
    // 3 would then pass for its copy.
    std::vector<short> dy((size_t)count + 1);  // as stored
    for (short k = 1; k <= count; k++) dy[(size_t)k] = staves[k].dy;
    short moved = 0;
    for (short k = 2; k <= count; k++)
        if (staves[k].dy <= staves[k - 1].dy && continues_earlier(staves, k, dy)) {
            staves[k].dy = (short)(staves[k - 1].dy + kStaffPlaceStep);
            moved++;
        }
    return moved;
}

short place_stacked_staves(Document* d)
{
    short moved = 0;
    for (short i = 1; i <= d->tot_sub_doc; i++) {
        // The current extract's staves are the document's own fields.
        Sub_document& s = d->sub_doc[i];
        const bool current = i == d->cur_sub_doc;
        const short here = current ? place_staves_under_each_other(d->ins, d->tot_ins)
                                   : place_staves_under_each_other(s.ins, s.tot_ins);
        if (!here) continue;
        moved = (short)(moved + here);
        s.mise_en_page_ok = 0;
        if (current) d->mise_en_page_ok = 0;
    }
    return moved;
}
