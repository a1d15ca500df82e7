#include "layout/PageBreaking.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "framework/Arrays.h"
#include "framework/CUndoManager.h"
#include "framework/CUserPanel.h"
#include "layout/StaffClearance.h"
#include "layout/UtilitairesPartition.h"
#include "score/CMeasure.h"
#include "score/CTextBloc.h"
#include "score/MeasureFlags.h"
#include "score/MusicGlobals.h"
#include "score/Signatures.h"
#include "score/StructureSlots.h"

namespace {

// The width of a measure's line-start part where the pages last put it: the linear view fits
// the columns it shows as a line of its own, opening wherever it is scrolled to, and what it
// leaves in `front` must not move the breaks between the pages' lines.
short front_on_pages(const CMeasure* m)
{
    return m->page_front >= 0 ? m->page_front : m->front;
}

Sub_document& extract()
{
    return doc->sub_doc[doc->cur_sub_doc];
}

Systeme* master()
{
    return doc->sys[1];
}

CMeasure* first_measure(Portee* p)
{
    return (p && p->tot_mes >= 1) ? doc->mes[p->mes[1]] : nullptr;
}

// The measure number at column ma of master staff p, 0 when there is none.
short column_slot(short ma, short p)
{
    Portee* staff = p >= 1 && p <= master()->tot_por ? doc->por[master()->por[p]] : nullptr;
    return staff && ma >= 1 && ma <= staff->tot_mes ? staff->mes[ma] : 0;
}

// How far left of the staff an instrument's name of width w reaches, placed as the document
// places names and moved clear of its bracket.
short name_reach(short p, int32_t w)
{
    short x1 = doc->ins[1].x_nom;
    int32_t reach, right;  // left end and right end, counted leftwards from the staff
    switch (doc->position_nom) {
    case 1: reach = x1 + w, right = x1; break;
    case 2: return x1;
    case 3: reach = x1 + w / 2, right = x1 - w / 2; break;
    default: reach = doc->ins[p].x_nom, right = doc->ins[p].x_nom - w; break;
    }
    short clear = name_clearance(p);
    if (clear > 0 && right < clear) reach += clear - right;
    return (short)reach;
}

// The width of an instrument's name, scaled to `percent`, placed as the document places names.
// The panel takes the names' font for the first name it measures (`font_set` then true).
short name_extent(CUserPanel* panel, short p, bool full, short percent, bool& font_set)
{
    const char* name = full ? doc->ins[p].nom : doc->ins[p].abrege;
    if (!name[0]) return 0;
    int32_t w = 0;
    if (doc->nom_font) {
        if (!font_set) panel->set_font(doc->nom_font, 1.0f);
        font_set = true;
        w = panel->string_width(name) * (int32_t)percent / 100;
    }
    return name_reach(p, w);
}

constexpr short NAME_GAP = 3;  // between a name and the bracket beside it
constexpr short BRACE_OVERHANG = 6;  // the brace glyph's reach beyond its nominal width

short bracket_extent(short p)
{
    const Ins& in = doc->ins[p];
    if (!in.accol_type || !in.accol_tot) return 0;
    return (short)(in.accol_dx + (in.accol_type == 2 ? 3 : get_accol_width()));
}

// True when master staff p's measure at column ma opens a staff of system s.
bool opens_staff_of(short s, short ma, short p)
{
    Systeme* sys = doc->sys[s];
    short m = column_slot(ma, p);
    auto opens = [&](short j) {
        Portee* staff = doc->por[sys->por[j]];
        return staff && staff->tot_mes >= 1 && staff->mes[1] == m;
    };
    // Staff p of a system most often shows master staff p: it is looked at first.
    if (m && sys && p <= sys->tot_por && opens(p)) return true;
    for (short j = 1; m && sys && j <= sys->tot_por; j++)
        if (opens(j)) return true;
    return false;
}

short system_top(short s)
{
    CMeasure* top = first_measure(doc->por[doc->sys[s]->por[1]]);
    return top ? top->py : (short)0;
}

short system_height(short s)
{
    Systeme* sys = doc->sys[s];
    CMeasure* top = first_measure(doc->por[sys->por[1]]);
    CMeasure* bottom = first_measure(doc->por[sys->por[sys->tot_por]]);
    return (short)((bottom ? bottom->py : 0) + 24 - (top ? top->py : 0));
}

void record(CUndoManager* undo, short m)
{
    if (undo) undo->add_obj((void**)&doc->mes[m], 2, 0, 0);
}

void free_staff(short q)
{
    std::free(doc->por[q]);
    doc->por[q] = nullptr;
    doc->tot_por--;
}

void free_system(short s)
{
    for (short j = 1; j <= doc->sys[s]->tot_por; j++)
        if (doc->por[doc->sys[s]->por[j]]) free_staff(doc->sys[s]->por[j]);
    std::free(doc->sys[s]);
    doc->sys[s] = nullptr;
    doc->tot_sys--;
}

}  // namespace

short name_clearance(short p)
{
    if (!doc || p < 1 || p > doc->tot_ins) return 0;
    for (short r = p; r >= 1; r--) {
        const Ins& in = doc->ins[r];
        if (!in.accol_type || !in.accol_tot) continue;
        if (r + in.accol_tot - 1 < p) return 0;  // the nearest group above ends before p
        return (short)(bracket_extent(r) + NAME_GAP + (in.accol_type == 1 ? BRACE_OVERHANG : 0));
    }
    return 0;
}

short largeur_tete_ligne(CUserPanel* panel, short ma, short s)
{
    CUserPanel* own = panel ? nullptr : new CUserPanel(nullptr);
    if (own) panel = own;
    short widest = 0;
    bool font_set = false;  // the names' font, taken once for all the staves
    for (short p = 1; p <= master()->tot_por && p <= doc->tot_ins; p++) {
        if (s && !opens_staff_of(s, ma, p)) continue;
        short n = name_extent(panel, p, ma == 1, s ? doc->ins[p].staff_size : (short)100, font_set);
        short b = bracket_extent(p);
        if (n > widest) widest = n;
        if (b > widest) widest = b;
    }
    delete own;
    return (short)(extract().mi_g + extract().me_g + widest);
}

void calculer_tableau_messys(CUserPanel* panel, CArrayInt* tab)
{
    tab->clear();
    ajouter_lignes_depuis(panel, 1, tab);
}

void casser_depuis_colonne(CUserPanel* panel, short column, CArrayInt* tab)
{
    short first = 1;  // the first column of line `line`
    short line = 1;
    while (line <= tab->total() && first + tab->get(line) <= column) first = (short)(first + tab->get(line++));
    while (tab->total() >= line) tab->remove(tab->total());
    ajouter_lignes_depuis(panel, first, tab);
}

void ajouter_lignes_depuis(CUserPanel* panel, short first, CArrayInt* tab)
{
    short columns = nombre_colonnes();
    CUserPanel* own = panel ? nullptr : new CUserPanel(nullptr);
    if (own) panel = own;
    Sub_document& sd = extract();
    short limit = (short)(sd.mx - sd.mi_d - sd.me_d);
    short per_line = sd.mes_par_por < 0 ? 0 : sd.mes_par_por;
    int32_t used = 0;
    short count = 0;
    for (short c = first < 1 ? (short)1 : first; c <= columns;) {
        if (used == 0) used = largeur_tete_ligne(panel, c, 0);
        CMeasure* m = mesure_maitre(doc, c, 1);
        int32_t candidate = used + (m->pw == 0 ? m->width : m->pw + front_on_pages(m));
        if ((per_line < 1 || count < per_line) && (candidate <= limit || per_line != 0 || count == 0)) {
            used = candidate;
            count++;
            c++;
        } else {
            tab->add(count);
            used = 0;
            count = 0;
        }
    }
    if (count) tab->add(count);
    delete own;
}

void liberer_liste_systemes(Page* list)
{
    std::free(list);
}

void liberer_systeme(short s)
{
    if (s >= 1 && s <= doc->max_sys && doc->sys[s]) free_system(s);
}

Page* create_page_allsys(CArrayInt* tab, short first, CUndoManager* undo)
{
    return create_page_allsys(tab, first, tab->total(), undo);
}

Page* create_page_allsys(CArrayInt* tab, short first, short last, CUndoManager* undo)
{
    short total = tab->total();
    Page* list = nouveau_page(total);
    if (!list) return nullptr;
    list->tot_sys = total;
    short staves = master()->tot_por;
    short c = 1;
    // Every staff or system slot below these holds a record: nothing is freed while the pages
    // are made.
    short taken_below = 1, systems_below = 1;
    for (short s = 1; s <= total; s++) {
        short n = tab->get(s);
        if (s < first || s > last) {  // kept as it stands: only its columns are counted
            list->sys[s] = 0;
            c = (short)(c + n);
            continue;
        }
        short id = nouveau_systeme_depuis(doc, staves, systems_below);
        if (!id) {
            for (short k = first; k < s; k++) free_system(list->sys[k]);
            std::free(list);
            return nullptr;
        }
        list->sys[s] = id;
        systems_below = (short)(id + 1);
        for (short p = 1; p <= staves; p++) {
            short q = nouvelle_portee_depuis(doc, n, taken_below);
            if (!q) {
                for (short k = first; k <= s; k++) free_system(list->sys[k]);
                std::free(list);
                return nullptr;
            }
            Portee* from = doc->por[master()->por[p]];
            Portee* to = doc->por[q];
            to->tot_mes = n;
            for (short k = 1; k <= n; k++) {
                short m = from->mes[c + k - 1];
                to->mes[k] = m;
                if (s >= first && doc->mes[m]) {
                    record(undo, m);
                    doc->mes[m]->y = doc->mes[m]->py = doc->ins[p].dy;
                }
            }
            doc->sys[id]->por[++doc->sys[id]->tot_por] = q;
            taken_below = (short)(q + 1);
        }
        c = (short)(c + n);
    }
    return list;
}

namespace {

// The master staff that staff i of system s shows, the system opening in `column` (0 when not
// known): most often staff i itself, which holds the staff's first measure in that column (a
// measure stands in one place only); else the staff where the score finds that measure.
short shown_master_staff(short s, short i, short column)
{
    const Portee* p = doc->por[doc->sys[s]->por[i]];
    const short first = p->tot_mes >= 1 ? p->mes[1] : 0;
    if (first && column >= 1 && mesure_maitre_id(doc, column, i) == first) return i;
    short ma, pa;
    localiser_mesure(first, &ma, &pa);
    return pa;
}

// The column system s opens with, 0 when it has no measure.
short opening_column(short s)
{
    const Systeme* sys = doc->sys[s];
    const Portee* p = sys->tot_por >= 1 ? doc->por[sys->por[1]] : nullptr;
    if (!p || p->tot_mes < 1) return 0;
    short ma, pa;
    localiser_mesure(p->mes[1], &ma, &pa);
    return ma;
}

short staff_left_empty(short s, short i, short column)
{
    Portee* p = doc->por[doc->sys[s]->por[i]];
    if (doc->ins[shown_master_staff(s, i, column)].in_roll & 0x0002) return 0;
    // A staff with music stays, whatever its instrument says: dropping it would lose notes
    // from the page and the printout. So does a staff that shows library elements.
    for (short k = 1; k <= p->tot_mes; k++)
        if (CMeasure* m = doc->mes[p->mes[k]])
            if (!m->one_pause_measure() || (m->flags & measure_flag::LibraryMarkers)) return 0;
    return 1;
}

}  // namespace

short empty_staff(short s, short i)
{
    return staff_left_empty(s, i, 0);
}

short optimiser_systeme(short s, short apply, CUndoManager* undo)
{
    Systeme* sys = doc->sys[s];
    short shift = 0, kept = 0;
    // The place of the staff above before anything moved: dropping the last staff removes the
    // same height whether or not the staves are really dropped.
    short above = 0;
    const short column = opening_column(s);
    for (short i = 1; i <= sys->tot_por;) {
        Portee* p = doc->por[sys->por[i]];
        if (!p || p->tot_mes < 1) return 0;
        short here = first_measure(p)->py;
        bool last = i == sys->tot_por;
        bool stays = !staff_left_empty(s, i, column) || (last && kept == 0);
        if (stays) {
            kept++;
            if (apply)
                for (short k = 1; k <= p->tot_mes; k++) {
                    CMeasure* m = doc->mes[p->mes[k]];
                    record(undo, p->mes[k]);
                    m->py = (short)(m->py - shift);
                    m->y = (short)(m->y - shift);
                }
            above = here;
            i++;
            continue;
        }
        if (!last)
            shift = (short)(shift + first_measure(doc->por[sys->por[i + 1]])->py - here);
        else
            shift = (short)(shift + here - above);
        above = here;
        if (!apply) {
            i++;
            continue;
        }
        free_staff(sys->por[i]);
        for (short j = i; j < sys->tot_por; j++) sys->por[j] = sys->por[j + 1];
        sys->tot_por--;
    }
    return shift;
}

bool hangs_on_paper(int32_t used, int32_t height, int32_t hangs, int32_t paper_bottom)
{
    return used + height + hangs <= paper_bottom;
}

void calculer_tableau_syspag(Page* list, CArrayInt* tab, short first, short first_page)
{
    tab->clear();
    Sub_document& sd = extract();
    // A negative count would let no system join any page, and the breaking would never end.
    short most = sd.sys_par_pag < 0 ? 0 : sd.sys_par_pag;
    short bottom = (short)(sd.my - sd.mi_i - sd.me_i);
    const int32_t paper_bottom = sd.my - sd.me_i;
    int32_t used = 0;
    short count = 0;
    for (short e = first; e <= list->tot_sys;) {
        if (used == 0) {
            used = sd.mi_s + sd.me_s;
            if (e == 1 && sd.reserve_titre) used += sd.reserve_titre;
            // The texts at the head of the page keep its first system under them.
            const short page = (short)(first_page + tab->total());
            const short shift = (short)(used + 24 - system_top(list->sys[e]));
            used += room_under_page_texts(list->sys[e], shift, page_texts_above(page, used + 24), nullptr);
        }
        short h = system_height(list->sys[e]);
        if (count > 0) {  // texts between it and the system above may ask for more room
            const short usual = (short)(6 * sd.dist_syst + 24);
            h = (short)(h + clear_systems(list->sys[e - 1], list->sys[e], usual, nullptr) - usual);
        }
        // A system after the first goes on to the next page when its staves leave too little
        // room above the bottom margin, or when its verses would run past the paper's foot.
        const auto fits = [&] {
            return h + used + 50 <= bottom &&
                hangs_on_paper(used, h, lowest_drawn_under_system(list->sys[e], nullptr), paper_bottom);
        };
        if ((most == 0 || count < most) && (count < 1 || fits())) {
            count++;
            used += h + 6 * sd.dist_syst;
            e++;
        } else {
            tab->add(count);
            used = 0;
            count = 0;
        }
    }
    if (count) tab->add(count);
}

std::string page_count_text(short pages)
{
    return "- $1 / " + std::to_string(pages) + " -";
}

short counted_pages(const char* text)
{
    int pages = 0, length = 0;
    if (!text || std::sscanf(text, "- $1 / %5d -%n", &pages, &length) != 1 || length == 0 || text[length] != 0)
        return 0;
    if (pages < 1 || pages > 32767 || page_count_text((short)pages) != text) return 0;
    return (short)pages;
}

namespace {

// The page texts that count the pages say `pages`.
void follow_page_count(Document* d, short pages)
{
    for (short i = 1; d->ptx && i <= d->tot_ptx; i++) {
        CTextBloc* b = d->ptx[i];
        const short counted = b ? counted_pages(b->text.get()) : (short)0;
        if (counted == 0 || counted == pages || pages < 1) continue;
        b->text.set(page_count_text(pages).c_str());
        b->ajuster_cadre_texte();
    }
}

// A text set on one page that a new layout no longer has (another paper, measures erased) goes
// onto the last page, where it shows, rather than on no page at all.
void keep_page_texts_on_the_pages(Document* d, short pages)
{
    constexpr short kOnePage = 1;  // the block stands on its page alone
    for (short i = 1; d->ptx && pages >= 1 && i <= d->max_ptx; i++) {
        CTextBloc* b = d->ptx[i];
        if (b && b->type == kOnePage && b->page > pages && !off_the_page(b)) b->page = pages;
    }
}

}  // namespace

void create_all_pages(Page* list, CArrayInt* tab, short first_page)
{
    for (short p = first_page; p <= doc->max_pag; p++) {
        Page* page = doc->pag[p];
        if (!page) continue;
        for (short k = 1; k <= page->tot_sys; k++)
            if (doc->sys[page->sys[k]]) free_system(page->sys[k]);
        std::free(page);
        doc->pag[p] = nullptr;
        doc->tot_pag--;
    }
    short pages = tab->total();
    if (pages > doc->max_pag) {
        Page** grown = new Page*[pages + 1]();
        for (short p = 0; p <= doc->max_pag; p++) grown[p] = doc->pag[p];
        delete[] doc->pag;
        doc->pag = grown;
        doc->max_pag = pages;
    }
    doc->tot_pag = pages;
    follow_page_count(doc, pages);
    keep_page_texts_on_the_pages(doc, pages);
    short entry = 1;
    for (short p = 1; p < first_page; p++) entry = (short)(entry + tab->get(p));
    for (short p = first_page; p <= pages; p++) {
        short n = tab->get(p);
        Page* page = nouveau_page(n);
        page->tot_sys = n;
        for (short k = 1; k <= n; k++) page->sys[k] = list->sys[entry++];
        doc->pag[p] = page;
    }
}

void recup_tableaux(CArrayInt* messys, CArrayInt* syspag)
{
    messys->clear();
    syspag->clear();
    // The arrays grow to the exact index asked for: room made once keeps the filling linear.
    int lines = 0;
    for (short p = 1; p <= doc->tot_pag; p++)
        if (doc->pag[p]) lines += doc->pag[p]->tot_sys;
    messys->resize((short)std::min(lines, (int)array_storage::largest_index));
    syspag->resize(doc->tot_pag);
    for (short p = 1; p <= doc->tot_pag; p++) {
        Page* page = doc->pag[p];
        if (!page) continue;
        syspag->add(page->tot_sys);
        for (short k = 1; k <= page->tot_sys; k++) {
            Systeme* sys = doc->sys[page->sys[k]];
            Portee* first = sys && sys->tot_por ? doc->por[sys->por[1]] : nullptr;
            messys->add(first ? first->tot_mes : 0);
        }
    }
}
