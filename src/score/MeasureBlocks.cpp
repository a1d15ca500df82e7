/*
 * Finds a measure's text blocks by colour, and adds a new block when a caller needs one and there
 * is none.
 */
#include "score/MeasureBlocks.h"

#include "score/CMeasure.h"
#include "score/CTextBloc.h"

std::vector<CTextBloc*> measure_blocks(CMeasure* m, int32_t color)
{
    std::vector<CTextBloc*> found;
    if (!m) return found;
    for (short i = 1; i <= m->total(); i++)
        if (CTextBloc* b = m->get_textbloc_item(i))
            if (b->color == color) found.push_back(b);
    return found;
}

CTextBloc* first_or_new_block(CMeasure* m, short measure, int32_t color)
{
    // A null m gets through this search but not the add below, so callers must pass a measure.
    const std::vector<CTextBloc*> found = measure_blocks(m, color);
    if (!found.empty()) return found.front();
    CTextBloc* b = new CTextBloc;
    b->color = color;
    b->meas = measure;
    b->staff = 1;
    m->add(b);
    return b;
}
