/*
 * Hands out beam group ids from two document counters, one per sign, each moved past the id given
 * so that the next call starts there.
 */
#include "score/GroupIds.h"

#include <climits>

#include "score/CMeasure.h"
#include "score/Document.h"

namespace {

bool carried(CMeasure* m, short id)
{
    for (short i = 1; i <= m->total(); i++) {
        CDataObject* item = m->get_item(i);
        if (const CNote* n = object_as<CNote>(item)) {
            if (n->gid == id) return true;
        } else if (const CBeams* b = object_as<CBeams>(item)) {
            if (b->gid == id) return true;
        }
    }
    return false;
}

}  // namespace

short group_id_after(short id)
{
    return id <= 0 || id == SHRT_MAX ? 1 : (short)(id + 1);
}

short positive_id_from(short first, long k)
{
    // The sum is done in long, so it cannot wrap as a short: from 32766, k = 1 gives 32767 and k =
    // 2 gives 1.
    return (short)((first - 1 + k) % SHRT_MAX + 1);
}

short take_group_id(Document* d, CMeasure* m)
{
    short id = d->next_pos_gid > 0 ? d->next_pos_gid : 1;
    // A measure holds far fewer groups than there are ids: the search ends.
    while (m && carried(m, id)) id = group_id_after(id);
    d->next_pos_gid = group_id_after(id);
    return id;
}

short take_temporary_group_id(Document* d)
{
    const short id = d->next_neg_gid < 0 ? d->next_neg_gid : -1;
    // SHRT_MIN is tested first because one less would not fit a short.
    d->next_neg_gid = id == SHRT_MIN ? -1 : (short)(id - 1);
    return id;
}
