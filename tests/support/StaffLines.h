#pragma once
// The staves of the lines of a score laid out in pages, read where the layout placed them: the
// offset of each staff in its line is that of the staff's first measure.
#include <string>

#include "score/CMeasure.h"
#include "score/Document.h"

// A staff's five lines (24 units) and a gap under the staff above it.
constexpr short kStaffUnderTheOneAbove = 24 + 6;

// The first line of the pages of `d` in which a staff does not stand under the staff above it
// by `kStaffUnderTheOneAbove` at least, as "page P, line L, staff S: D under the one above",
// else "".
inline std::string staves_not_apart(const Document* d)
{
    for (short p = 1; p <= d->tot_pag; p++)
        for (short k = 1; k <= d->pag[p]->tot_sys; k++) {
            const Systeme* line = d->sys[d->pag[p]->sys[k]];
            for (short j = 2; j <= line->tot_por; j++) {
                const short above = d->mes[d->por[line->por[j - 1]]->mes[1]]->py;
                const short below = d->mes[d->por[line->por[j]]->mes[1]]->py;
                if (below - above < kStaffUnderTheOneAbove)
                    return "page " + std::to_string(p) + ", line " + std::to_string(k) + ", staff " +
                        std::to_string(j) + ": " + std::to_string(below - above) + " under the one above";
            }
        }
    return "";
}
