#pragma once
// What the layout benchmarks share: A4 pages with the generated scores' margins, and the edit
// a relayout follows (the first note of one measure moves, its column is justified again and
// the layout is rebuilt from that column's page on).
#include "framework/Arrays.h"
#include "framework/CUserPanel.h"
#include "layout/Justification.h"
#include "layout/PageBreaking.h"
#include "layout/PageFitting.h"
#include "score/ScoreBuilder.h"

// A4 pages, 28-unit margins, no title room, systems 3 units apart, as many measures a line and
// lines a page as fit.
inline void set_a4_pages(Document* d)
{
    Sub_document& sd = d->sub_doc[d->cur_sub_doc];
    sd.mx = 595;
    sd.my = 841;
    sd.mi_g = sd.mi_d = sd.mi_s = sd.mi_i = 28;
    sd.me_g = sd.me_d = sd.me_s = sd.me_i = 0;
    sd.mes_par_por = sd.sys_par_pag = sd.reserve_titre = 0;
    sd.dist_syst = 3;
}

// The page of column c in the present layout.
inline short page_of(short c, CArrayInt& messys, CArrayInt& syspag)
{
    short column = 1, entry = 1;
    for (short p = 1; p <= syspag.total(); p++) {
        short after = column;
        for (short k = 0; k < syspag.get(p); k++) after = (short)(after + messys.get(entry + k));
        if (c < after) return p;
        column = after;
        entry = (short)(entry + syspag.get(p));
    }
    return 1;
}

// Moves the first note of staff 2 in column c a step and a half, then lays the score out again
// as the editor does after such an edit.
inline void edit_and_relayout(ScoreBuilder& score, short c, CUserPanel* panel)
{
    CMeasure* m = score.measure(c, 2);
    for (short i = 1; i <= m->total(); i++)
        if (CNote* n = m->get_note_item(i)) {
            n->y = (short)(n->y == 8 ? 11 : 8);
            break;
        }
    justifier_mesure(c, 1, 1, 1, 1.0f, 1.0f, panel, nullptr);
    CArrayInt messys, syspag;
    recup_tableaux(&messys, &syspag);
    adapter_mep(&messys, &syspag, page_of(c, messys, syspag), 1.0f, 1.0f, panel, 1, nullptr, 0);
}
