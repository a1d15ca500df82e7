/*
 * Numbers the columns of the current extract from left to right on the first staff, then copies
 * the shared attributes down to the other staves. The order matters: number_after reads the
 * numbers already settled in earlier columns.
 */
#include "score/MeasureNumbering.h"

#include "score/CMeasure.h"
#include "score/Document.h"
#include "score/MusicGlobals.h"

#include <vector>

namespace {

constexpr short NUMBER_BITS = 0x3FFF;
constexpr short FIXED = 0x4000;
constexpr short UNNUMBERED = (short)0x8000;
constexpr short MULTI_REST = 0x2000;
constexpr short SPAN_BITS = 0x03FF;
constexpr short COLUMN_MEAS_BITS = 0x3BFF;  // all but bits 10, 14 and 15, which are the staff's

// The number of column c, from the columns before it.
short number_after(Document* d, short c)
{
    for (int k = c - 1; k >= 1; k--) {
        CMeasure* before = mesure_maitre(d, k, 1);
        // A column without a number is stepped over and uses none up: after 7 and one such column
        // comes 8.
        if (!before || (before->number & UNNUMBERED)) continue;
        int32_t n = (before->number & NUMBER_BITS) + 1;
        // A multi-measure rest counts for its whole span: number 12 with span 4 gives 13 + 3 = 16.
        if (before->meas & MULTI_REST) n += (before->meas & SPAN_BITS) - 1;
        return (short)(n & NUMBER_BITS);
    }
    return (short)(d->offset_mesure & NUMBER_BITS);
}

}  // namespace

void take_column_attributes(CMeasure* m, const CMeasure* ref)
{
    m->number = ref->number;
    // The first mask takes the shared bits from ref, and its complement keeps the staff's own bits
    // in m.
    m->meas = (short)((ref->meas & COLUMN_MEAS_BITS) | (m->meas & ~COLUMN_MEAS_BITS));
    m->extended = ref->extended;
}

void maj_param_measures()
{
    Document* d = doc;
    Systeme* master = d && d->sys ? d->sys[1] : nullptr;
    CMeasure* first = master ? mesure_maitre(d, 1, 1) : nullptr;
    if (!first) return;
    short columns = d->por[master->por[1]]->tot_mes;
    // Each staff found once, its measures then read by column.
    std::vector<const Portee*> staves((size_t)master->tot_por + 1, nullptr);
    for (short p = 1; p <= master->tot_por; p++) staves[(size_t)p] = portee_maitre(d, p);
    for (int c = 1; c <= columns; c++) {
        CMeasure* ref = mesure_de_portee(d, staves[1], (short)c);
        if (!ref) continue;
        // Only the number bits are cleared, so the flag survives and number_after keeps skipping
        // this column.
        if (ref->number & UNNUMBERED)
            ref->number = (short)(ref->number & ~NUMBER_BITS);
        else if (!(ref->number & FIXED))
            ref->number = (short)((ref->number & ~NUMBER_BITS) | number_after(d, c));
        for (int p = 2; p <= master->tot_por; p++) {
            CMeasure* m = mesure_de_portee(d, staves[(size_t)p], (short)c);
            if (!m || m == ref) continue;
            take_column_attributes(m, ref);
        }
    }
}
