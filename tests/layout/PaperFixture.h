#pragma once
// A score on a plain page for the layout tests.

#include "framework/Arrays.h"
#include "layout/PageBreaking.h"
#include "score/ScoreBuilder.h"

#include <vector>

// A score on a page 400 wide and 400 high without margins, nameless and without brackets;
// staves 60 apart.
struct Paper {
    Paper(short staves, short columns) : score(staves, columns)
    {
        Document* d = score.d;
        Sub_document& sd = d->sub_doc[d->cur_sub_doc];
        sd.mx = sd.my = 400;
        sd.mi_g = sd.me_g = sd.mi_d = sd.me_d = sd.mi_s = sd.me_s = sd.mi_i = sd.me_i = 0;
        sd.mes_par_por = sd.sys_par_pag = sd.reserve_titre = sd.dist_syst = 0;
        sd.repartir_syst = sd.opti_sys = 0;
        for (short p = 1; p <= staves; p++) {
            Ins& in = d->ins[p];
            in.nom[0] = in.abrege[0] = 0;
            in.accol_type = in.accol_tot = in.accol_dx = 0;
            in.in_roll = 0;
            in.dy = (short)(60 * (p - 1));
        }
    }
    Sub_document& sd() { return score.d->sub_doc[score.d->cur_sub_doc]; }
    short py(short column, short staff) { return score.measure(column, staff)->py; }
    ScoreBuilder score;
};

// The values of a table of the layout, in order.
inline std::vector<short> items(CArrayInt& tab)
{
    std::vector<short> out;
    for (short i = 1; i <= tab.total(); i++) out.push_back(tab.get(i));
    return out;
}

// Breaks the open score into lines and pages as its settings ask, from the first page on (the
// lines not yet placed down the pages).
inline void break_into_pages()
{
    CArrayInt messys, syspag;
    calculer_tableau_messys(nullptr, &messys);
    Page* list = create_page_allsys(&messys, 1, nullptr);
    if (!list) return;
    calculer_tableau_syspag(list, &syspag, 1);
    create_all_pages(list, &syspag, 1);
    liberer_liste_systemes(list);
}
