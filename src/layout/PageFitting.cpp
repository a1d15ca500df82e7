#include "layout/PageFitting.h"

#include <algorithm>
#include <vector>

#include "framework/Arrays.h"
#include "framework/CUndoManager.h"
#include "layout/MeasureScaling.h"
#include "layout/PageBreaking.h"
#include "layout/StaffClearance.h"
#include "layout/SystemHeaders.h"
#include "layout/UtilitairesPartition.h"
#include "score/CKeySig.h"
#include "score/CMeasure.h"
#include "score/CTimeSig.h"
#include "score/ScoreItems.h"
#include "score/Document.h"
#include "score/MusicGlobals.h"

namespace {

short staff_top(Systeme* sys, short j)
{
    Portee* p = doc->por[sys->por[j]];
    return (p && p->tot_mes >= 1 && doc->mes[p->mes[1]]) ? doc->mes[p->mes[1]]->py : 0;
}

short first_top(Systeme* sys)
{
    return staff_top(sys, 1);
}
short last_top(Systeme* sys)
{
    return staff_top(sys, sys->tot_por);
}

void move_system(Systeme* sys, short delta, CUndoManager* undo)
{
    for (short j = 1; j <= sys->tot_por; j++) {
        Portee* p = doc->por[sys->por[j]];
        for (short k = 1; p && k <= p->tot_mes; k++) {
            if (undo) undo->add_obj((void**)&doc->mes[p->mes[k]], 2, 0, 0);
            CMeasure* m = doc->mes[p->mes[k]];
            m->py = (short)(m->py + delta);
            m->y = m->py;
        }
    }
}

void record_fitting(CUndoManager* undo, short m)
{
    if (undo && m) undo->add_obj((void**)&doc->mes[m], 2, 0, 0);
}

// The measure number at column c of master staff p, 0 when there is none.
short master_slot(short c, short p)
{
    Portee* staff = doc->por[doc->sys[1]->por[p]];
    return staff && c >= 1 && c <= staff->tot_mes ? staff->mes[c] : 0;
}

// A measure's width without its line-start part; a measure never fitted has no `pw` yet.
int32_t natural(const CMeasure* m)
{
    return m->pw ? m->pw : m->width - m->front;
}

// The spacing of the score before column `ma`, as its lines were fitted: the width of the
// measures of the first staff without their line-start parts, and the ticks they last.
struct Spacing {
    int64_t width = 0, ticks = 0;
    // The width a measure of `length` ticks takes at that spacing; 0 with nothing before.
    int32_t of(int32_t length) const { return ticks > 0 ? (int32_t)(width * length / ticks) : 0; }
};
Spacing spacing_before(short ma)
{
    Spacing s;
    for (short c = 1; c < ma; c++) {
        const short m = master_slot(c, 1);
        if (!m || !doc->mes[m] || doc->mes[m]->length <= 0) continue;
        s.width += doc->mes[m]->width - doc->mes[m]->front;
        s.ticks += doc->mes[m]->length;
    }
    return s;
}

}  // namespace

int32_t line_end_wanted(int32_t natural_end, int32_t usual_end, int32_t right, bool last_line)
{
    if (!last_line || natural_end >= right) return right;
    return std::min(right, std::max(natural_end, usual_end));
}

void adjust_system_horizontally(short s, float scalex, float scaley, CUserPanel* panel, short ma, CUndoManager* undo,
                                short even)
{
    if (!doc || !doc->sys || s < 1 || s > doc->max_sys || !doc->sys[s] || !doc->sys[1]) return;
    Systeme* sys = doc->sys[s];
    Portee* ref = sys->tot_por >= 1 ? doc->por[sys->por[1]] : nullptr;
    const short n = ref ? ref->tot_mes : 0;
    if (n < 1) return;
    Sub_document& sd = doc->sub_doc[doc->cur_sub_doc];
    const short staves = doc->sys[1]->tot_por;

    const short head = largeur_tete_ligne(panel, ma, s);
    for (short p = 1; p <= staves; p++) {
        short m = master_slot(ma, p);
        if (!m || !doc->mes[m]) continue;
        record_fitting(undo, m);
        doc->mes[m]->x = doc->mes[m]->px = head;
    }
    ajuster_mesures_systeme(s, ma, scalex, scaley, panel, undo);

    std::vector<CMeasure*> line(n + 1);
    int32_t content = 0;
    for (short k = 1; k <= n; k++) {
        line[k] = doc->mes[ref->mes[k]];
        if (!line[k]) return;
        content += line[k]->width - line[k]->front;
    }
    const int32_t average = content / n;
    // The line's end with the measures' own widths, and at the spacing of the lines before.
    const bool last_line = ma + n - 1 >= nombre_colonnes();
    const Spacing before = last_line ? spacing_before(ma) : Spacing{};
    int32_t end = line[1]->x + 1, usual_end = end;
    for (short k = 1; k <= n; k++) {
        const int32_t own = even ? average : natural(line[k]);
        end += own + line[k]->front + line[k]->extended;
        usual_end += std::max(own, before.of(line[k]->length)) + line[k]->front + line[k]->extended;
    }
    const int32_t right = sd.mx - sd.mi_d - sd.me_d;
    const int32_t overflow = end - line_end_wanted(end, usual_end, right, last_line);

    // Each measure's share is taken from the running total, so that what the divisions leave
    // over is spread along the line one unit at a time instead of all falling to its last
    // measure: measures of equal content stay within a unit of each other.
    std::vector<int32_t> share(n + 1, 0);
    int32_t given = 0, so_far = 0;
    for (short k = 1; k < n; k++) {
        // A line of measures without content width shares the overflow out evenly.
        so_far += content ? line[k]->width - line[k]->front : 1;
        const int32_t due = (int32_t)((int64_t)so_far * overflow / (content ? content : n));
        share[k] = due - given;
        given = due;
    }
    share[n] = overflow - given;

    for (short k = 1; k <= n; k++) {
        const short old_width = line[k]->width;
        const short f = line[k]->front;
        const short w = (short)((even ? average : natural(line[k])) + f - share[k]);
        for (short p = 1; p <= staves; p++) {
            short m = master_slot((short)(ma + k - 1), p);
            if (!m || !doc->mes[m]) continue;
            record_fitting(undo, m);
            scale_measure_at(m, (short)(ma + k - 1), p, old_width, w);
            doc->mes[m]->width = w;
            doc->mes[m]->pw = (short)(w - f);
            doc->mes[m]->page_front = doc->mes[m]->front;
        }
    }

    const short left = line[1]->px;
    for (short j = 1; j <= sys->tot_por; j++) {
        Portee* staff = doc->por[sys->por[j]];
        short x = left;
        for (short k = 1; staff && k <= staff->tot_mes && k <= n; k++) {
            CMeasure* m = doc->mes[staff->mes[k]];
            if (k > 1) x = (short)(x + line[k - 1]->width);
            if (!m) continue;
            record_fitting(undo, staff->mes[k]);
            m->x = x;
            if (k > 1) m->px = x;
        }
    }
}

namespace {

// Where the systems of page p begin: the top margin, and the title reserve on page 1.
int32_t page_head(short p)
{
    const Sub_document& sd = doc->sub_doc[doc->cur_sub_doc];
    return sd.mi_s + sd.me_s + (p == 1 && sd.reserve_titre ? sd.reserve_titre : 0);
}

// What the first system of page p must stand under: the texts at the head of the page, and the
// top of the page above the printable part.
std::vector<PageTextFrame> over_first_system(short p)
{
    std::vector<PageTextFrame> over = page_texts_above(p, page_head(p) + 24);
    over.push_back(above_printable_page(doc->sub_doc[doc->cur_sub_doc].me_s));
    return over;
}

}  // namespace

bool page_texts_stand_on_first_system(short p, CUserPanel* panel)
{
    if (!doc || !doc->pag || p < 1 || p > doc->max_pag || !doc->pag[p] || doc->pag[p]->tot_sys < 1) return false;
    const short s = doc->pag[p]->sys[1];
    return doc->sys[s] && room_under_page_texts(s, 0, over_first_system(p), panel) > 0;
}

bool page_staves_stand_too_close(short p, CUserPanel* panel)
{
    if (!doc || !doc->pag || p < 1 || p > doc->max_pag || !doc->pag[p]) return false;
    const Page* page = doc->pag[p];
    for (short k = 1; k <= page->tot_sys; k++)
        if (staves_stand_too_close(page->sys[k], k < page->tot_sys ? page->sys[k + 1] : (short)0, panel)) return true;
    return false;
}

bool page_syllables_stand_on_music(short p, CUserPanel* panel)
{
    if (!doc || !doc->pag || p < 1 || p > doc->max_pag || !doc->pag[p]) return false;
    const Page* page = doc->pag[p];
    for (short k = 1; k <= page->tot_sys; k++)
        if (syllables_stand_on_music(page->sys[k], panel)) return true;
    return false;
}

short first_crowded_page(short first, short last, short first_staff, short last_staff, CUserPanel* panel)
{
    if (!doc || !doc->pag || first > last) return 0;
    const auto shows = [&](short column, short p) {
        for (short staff = first_staff; staff <= last_staff; staff++)
            if (mesure_in_page(column, staff, p)) return true;
        return false;
    };
    short from = 0, to = 0;
    for (short p = 1; p <= doc->tot_pag && p <= doc->max_pag; p++) {
        if (!from && shows(first, p)) from = p;
        if (shows(last, p)) to = p;
    }
    if (!from) return 0;
    if (to < from) to = doc->tot_pag;
    for (short p = from; p <= to; p++)
        if (page_staves_stand_too_close(p, panel) || page_syllables_stand_on_music(p, panel)) return p;
    return 0;
}

void adjust_page_vertically(short p, short keep_first, short keep_last, CUndoManager* undo)
{
    if (!doc || p < 1 || p > doc->max_pag || !doc->pag[p]) return;
    Page* page = doc->pag[p];
    short n = page->tot_sys;
    if (n < 1) return;
    Sub_document& sd = doc->sub_doc[doc->cur_sub_doc];
    int32_t top = page_head(p);
    int32_t bottom = sd.my - sd.mi_i - sd.me_i;
    int32_t free_height = bottom - top - (n + 1) * 24;
    for (short k = 1; k <= n; k++) {
        Systeme* sys = doc->sys[page->sys[k]];
        free_height -= last_top(sys) + 24 - first_top(sys);
    }
    if (keep_first) free_height -= first_top(doc->sys[page->sys[1]]) - top - 24;
    if (keep_last) free_height -= bottom - 48 - last_top(doc->sys[page->sys[n]]);
    int32_t gap = n >= 2 ? free_height / (n - 1) : 0;
    bool spread = sd.repartir_syst && n >= 2 && gap <= 239;
    int32_t after = spread ? 24 + gap : 6 * sd.dist_syst;
    for (short i = 1; i <= n; i++) {
        Systeme* sys = doc->sys[page->sys[i]];
        if (i == n && keep_last && !(i == 1 && keep_first)) break;
        // Texts between two systems standing on the other's music move the lower one down.
        if (i > 1 && !spread)
            top += clear_systems(page->sys[i - 1], page->sys[i], (short)(after + 24), nullptr) - (after + 24);
        // The texts at the head of the page and the page's top keep the first system, with
        // what stands over it, under them.
        if (i == 1 && !keep_first) {
            const short shift = (short)(top + 24 - first_top(sys));
            top += room_under_page_texts(page->sys[1], shift, over_first_system(p), nullptr);
        }
        if (!(i == 1 && keep_first)) move_system(sys, (short)(top + 24 - first_top(sys)), undo);
        top = last_top(sys) + after;
    }
}

namespace {

bool same_table(CArrayInt& a, CArrayInt* b)
{
    if (a.total() != b->total()) return false;
    for (short i = 1; i <= a.total(); i++)
        if (a.get(i) != b->get(i)) return false;
    return true;
}

// The clef and the key signature of measure m: its header copies (`header` true) or the last
// of its own.
CClef* clef_of(CMeasure* m, bool header)
{
    CClef* found = nullptr;
    for (short i = 1; m && i <= m->total(); i++)
        if (CClef* k = m->get_clef_item(i); k && (k->type == 1) == header) found = k;
    return found;
}
CKeySig* key_of(CMeasure* m, bool header)
{
    CKeySig* found = nullptr;
    for (short i = 1; m && i <= m->total(); i++)
        if (CKeySig* k = m->get_keysig_item(i); k && ((k->flags & 0x1) != 0) == header) found = k;
    return found;
}

bool same_key(CKeySig* a, CKeySig* b)
{
    if (!a || !b) return a == b;
    if (a->type != b->type || a->value != b->value || a->total() != b->total()) return false;
    for (short i = 1; a->type == 2 && i <= a->total(); i++)
        if (a->y.get(i) != b->y.get(i) || a->alt.get(i) != b->alt.get(i)) return false;
    return true;
}

// True when the clef and key in force after columns [from, to) of the master system, on every
// staff, are those the headers of column `to` show: the clef and key of the last measure of
// the run that sets one, else those in force at its start (the headers of column `from`).
// The later lines then open as they stand. False also when a header is missing.
bool later_headers_stand(short from, short to)
{
    Systeme* master = doc->sys[1];
    for (short j = 1; j <= master->tot_por; j++) {
        Portee* staff = doc->por[master->por[j]];
        if (!staff || to > staff->tot_mes) return false;
        CClef* clef = nullptr;
        CKeySig* key = nullptr;
        bool key_set = false;
        for (short c = (short)(to - 1); c >= from && !(clef && key_set); c--) {
            CMeasure* m = doc->mes[staff->mes[c]];
            if (!clef) clef = clef_of(m, false);
            if (!key_set && (key = key_of(m, false))) key_set = true;
        }
        CMeasure* start = doc->mes[staff->mes[from]];
        if (!clef) clef = clef_of(start, true);
        if (!key_set) key = key_of(start, true);
        CClef* next_clef = clef_of(doc->mes[staff->mes[to]], true);
        if (!clef || !next_clef || clef->id != next_clef->id) return false;
        if (!same_key(key, key_of(doc->mes[staff->mes[to]], true))) return false;
    }
    return true;
}

// True when the laid-out system s, which opens at column c, holds a slice of every master
// staff (none added, none removed, none dropped).
bool holds_every_staff(short s, short c)
{
    Systeme* master = doc->sys[1];
    Systeme* sys = doc->sys[s];
    if (!sys || sys->tot_por != master->tot_por) return false;
    for (short j = 1; j <= sys->tot_por; j++) {
        Portee* from = doc->por[master->por[j]];
        Portee* to = doc->por[sys->por[j]];
        if (!from || !to || to->tot_mes < 1 || c > from->tot_mes || to->mes[1] != from->mes[c]) return false;
    }
    return true;
}

// Lays out again the lines of page p alone, which open at line f and column `column`, when
// nothing after the page can change: the tables are those of the standing layout, the page's
// next page's first line holds every staff and opens with the clef and key in force after the
// page's columns, and (with `new_pages`) the page still
// holds the same lines, the first line of the next page still not fitting on it. The result is
// that of laying out every page from p on, at the cost of one page. False (nothing changed
// on the pages) when one of these does not hold.
bool relayout_page_alone(CArrayInt* messys, CArrayInt* syspag, short p, short f, short column, float scalex,
                         float scaley, CUserPanel* panel, short new_pages, short even)
{
    if (p >= doc->tot_pag || !doc->pag[p] || !doc->pag[p + 1] || doc->pag[p + 1]->tot_sys < 1) return false;
    CArrayInt standing_messys, standing_syspag;
    recup_tableaux(&standing_messys, &standing_syspag);
    if (!same_table(standing_messys, messys) || !same_table(standing_syspag, syspag)) return false;
    Page* page = doc->pag[p];
    const short lines = page->tot_sys, last = (short)(f + lines - 1);
    short next_column = column;
    for (short e = f; e <= last; e++) next_column = (short)(next_column + messys->get(e));
    if (!holds_every_staff(doc->pag[p + 1]->sys[1], next_column) || !later_headers_stand(column, next_column))
        return false;

    Page* list = create_page_allsys(messys, f, last, nullptr);
    if (!list) return false;
    Sub_document& sd = doc->sub_doc[doc->cur_sub_doc];
    HeaderPass pass;
    for (short e = f, c = column; e <= last; c = (short)(c + messys->get(e)), e++) {
        if (sd.opti_sys) optimiser_systeme(list->sys[e], 1, nullptr);
        adjust_system_horizontally(list->sys[e], scalex, scaley, panel, c, nullptr, even);
        clear_staves_of_system(list->sys[e], panel, c);
    }
    bool same_page = true;
    if (new_pages) {
        // The next page's first line, as it stands, follows the page's new lines.
        const short total = list->tot_sys;
        list->sys[last + 1] = doc->pag[p + 1]->sys[1];
        list->tot_sys = (short)(last + 1);
        CArrayInt rest;
        calculer_tableau_syspag(list, &rest, f, p);
        same_page = rest.total() >= 1 && rest.get(1) == lines;
        list->sys[last + 1] = 0;
        list->tot_sys = total;
    }
    if (same_page) {
        for (short k = 1; k <= lines; k++) {
            if (doc->sys[page->sys[k]]) liberer_systeme(page->sys[k]);
            page->sys[k] = list->sys[f + k - 1];
        }
        adjust_page_vertically(p, 0, 0, nullptr);
    } else {
        for (short e = f; e <= last; e++) liberer_systeme(list->sys[e]);
    }
    liberer_liste_systemes(list);
    return same_page;
}

}  // namespace

void adapter_mep(CArrayInt* messys, CArrayInt* syspag, short p, float scalex, float scaley, CUserPanel* panel,
                 short new_pages, CUndoManager*, short even)
{
    if (!doc || !messys || !syspag || p < 1) return;
    short f = 1, first_column = 1;
    for (short i = 1; i < p; i++) f = (short)(f + syspag->get(i));
    for (short e = 1; e < f && e <= messys->total(); e++) first_column = (short)(first_column + messys->get(e));
    if (relayout_page_alone(messys, syspag, p, f, first_column, scalex, scaley, panel, new_pages, even)) return;
    Page* list = create_page_allsys(messys, f, nullptr);
    if (!list) return;
    Sub_document& sd = doc->sub_doc[doc->cur_sub_doc];
    short column = 1;
    for (short e = 1; e < f && e <= list->tot_sys; e++) column = (short)(column + messys->get(e));
    HeaderPass pass;
    for (short e = f; e <= list->tot_sys; e++) {
        if (sd.opti_sys) optimiser_systeme(list->sys[e], 1, nullptr);
        adjust_system_horizontally(list->sys[e], scalex, scaley, panel, column, nullptr, even);
        clear_staves_of_system(list->sys[e], panel, column);
        column = (short)(column + messys->get(e));
    }
    if (new_pages) {
        CArrayInt rest;
        calculer_tableau_syspag(list, &rest, f, p);
        while (syspag->total() >= p) syspag->remove(syspag->total());
        for (short i = 1; i <= rest.total(); i++) syspag->add(rest.get(i));
    }
    create_all_pages(list, syspag, p);
    for (short page = p; page <= doc->tot_pag; page++) adjust_page_vertically(page, 0, 0, nullptr);
    liberer_liste_systemes(list);
}

short page_of_column(const CArrayInt& messys, const CArrayInt& syspag, short column)
{
    int32_t first_column = 1;
    short line = 1;
    for (short page = 1; page <= syspag.total(); page++)
        for (short k = 1; k <= syspag.get(page) && line <= messys.total(); k++, line++) {
            const int32_t next = first_column + messys.get(line);
            if (column >= first_column && column < next) return page;
            first_column = next;
        }
    return 0;
}

void lay_out_again_from_column(short column, float scalex, float scaley, CUserPanel* panel)
{
    if (!doc || !doc->mise_en_page_ok || !doc->pag || doc->tot_pag < 1) return;
    CArrayInt messys, syspag;
    recup_tableaux(&messys, &syspag);
    const short page = page_of_column(messys, syspag, std::max<short>(column, 1));
    if (page < 1) return;
    adapter_mep(&messys, &syspag, page, scalex, scaley, panel, 1, nullptr, 0);
}
