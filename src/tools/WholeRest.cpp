/*
 * Finds a measure's lone whole rest for a voice, and unlinks and frees a given rest.
 */
#include "tools/WholeRest.h"

#include "score/CMeasure.h"
#include "score/ScoreItems.h"
#include "tools/ScoreDispatchMidiCursor.h"

CRest* lone_whole_rest(CMeasure* m, short voice)
{
    if (!m || !m->one_pause_measure()) return nullptr;
    // The first rest found decides: in another line, it gives null at once.
    for (short i = 1; i <= m->total(); i++)
        if (CRest* r = m->get_rest_item(i)) return in_line(r->voice, voice) ? r : nullptr;
    return nullptr;
}

void take_out_rest(CMeasure* m, CRest* r)
{
    // If r is not in m, nothing is deleted.
    for (short i = m->total(); i >= 1; i--)
        if (m->get_item(i) == r) {
            m->remove(i);
            delete r;
            return;
        }
}
