// The places of the measures in the two views and the scroll bars: the linear strip on page 0,
// the refresh of the page shown, the bars' ranges and steps, and bringing a measure into sight.
#include "editor/Editeur.h"
#include "score/MusicClasses.h"
#include "layout/UtilitairesPartition.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "editor/EditorLookups.h"
#include "framework/CList.h"
#include "framework/CScroll.h"
#include "framework/CUserPanel.h"
#include "framework/CWindow.h"
#include "layout/UtilitairesGroupesAccords.h"
#include "layout/PageFitting.h"
#include "layout/StaffClearance.h"
#include "layout/SystemHeaders.h"
#include "score/CMeasure.h"
#include "score/Document.h"
#include "score/DocumentServices.h"
#include "score/MusicGlobals.h"
#include "score/MusicSettings.h"
#include "score/StructureSlots.h"

namespace {

// The least vertical origin of the page view: the page's top edge a few pixels down.
constexpr short kPageTopOrigin = -5;
// The white left above what the linear strip draws when it reaches over the panel's top, and
// the height under its last staff's top, in layout units.
constexpr int32_t kStripTopMargin = 5;
constexpr int32_t kStripDepth = 150;

// While playback runs, the player gets its turn during long layouts.
void pompe()
{
    if (editeur_hooks.get_play_but()) jouer_temps_reel();
}

short panel_width(CUserPanel* up)
{
    // Without a panel the width is 0; `calculer_page_0` still lays out one column then.
    return up ? up->get_width() : 0;
}
short panel_height(CUserPanel* up)
{
    return up ? up->get_height() : 0;
}

// The staff records of page 0's systems are freed, then the systems.
void free_strip(Document* d)
{
    // Only the staff and system records go; the measures they list belong to the score and stay.
    // Each freed slot is nulled and the document's counts go down with it, and indices of 0 or
    // beyond the arrays are skipped. `d->pag[0]` must exist.
    Page* page0 = d->pag[0];
    for (short k = 1; k <= page0->tot_sys; k++) {
        const short s = page0->sys[k];
        if (!s || s > d->max_sys || !d->sys[s]) continue;
        Systeme* sys = d->sys[s];
        for (short p = 1; p <= sys->tot_por; p++) {
            const short r = sys->por[p];
            if (!r || r > d->max_por || !d->por[r]) continue;
            std::free(d->por[r]);
            d->por[r] = nullptr;
            d->tot_por--;
        }
        std::free(sys);
        d->sys[s] = nullptr;
        d->tot_sys--;
        page0->sys[k] = 0;
    }
    page0->tot_sys = 0;
}

}  // namespace

OriginRange linear_origin_range(int32_t top, int32_t bottom, float scale, short height)
{
    // With top -30, bottom 400, scale 1 and height 300 the range is -35 to 100. `least` never
    // exceeds 0, and `most` is clamped to no less than `least`, so a strip that fits the panel
    // gives two equal ends. `least` must be set first, as the second clamp uses it.
    OriginRange r;
    r.least = (short)std::clamp<int32_t>((int32_t)((top - kStripTopMargin) * scale), -32000, 0);
    r.most = (short)std::clamp<int32_t>((int32_t)(bottom * scale) - height, r.least, 32000);
    return r;
}

void Editeur::calculer_groupes_accords(CMeasure* m)
{
    // Bit 0x20 of the flags guards the beam groups and bit 0x10 the chords, so a measure already
    // laid out costs nothing here. The chord layout takes the global `staff_scale`, which the
    // caller sets for the measure's staff beforehand.
    if (!(m->flags & 0x20)) {
        m->change_mes_flags(0x20, 0);
        for (short i = 1; i <= m->total(); i++)
            if (CBeams* b = m->get_beams_item(i)) {
                short gid = b->gid;
                calcul_groupe(m, &gid, scalex, scaley, up);
            }
    }
    if (!(m->flags & 0x10)) {
        m->change_mes_flags(0x10, 0);
        // Remembers the chords already handled, so a chord is laid out once and not again for each
        // of its notes. Beyond 20 chords the list stops growing: later ones are laid out
        // repeatedly, but none is left out.
        short done[20];
        short tot = 0;
        for (short i = 1; i <= m->total(); i++) {
            CNote* n = m->get_note_item(i);
            if (!n || !n->cid) continue;
            if (std::find(done, done + tot, n->cid) != done + tot) continue;
            if (tot < 20) done[tot++] = n->cid;
            short cid = n->cid;
            calcul_accord(m, &cid, staff_scale);
        }
    }
}

void Editeur::calculer_page_0()
{
    // Builds the linear view as one system on page 0, whose staves list a run of the master
    // staves' measures from `cur_mes` on. `lin_ok` is cleared first and set only at the very end,
    // so every early return leaves the strip marked as not ready.
    if (!set_cur_doc(id, sub_id) || !doc || !doc->pag || !doc->pag[0]) return;
    Document* d = doc;
    lin_ok = pag_ok = 0;
    if (d->cur_pag != 0) return;
    // System 1 holds the master staves, with every column of the score. It is still read after
    // `free_strip`, so it must not be listed among page 0's systems.
    Systeme* master = d->sys[1];
    const short n = master ? master->tot_por : 0;
    const short columns = nombre_colonnes();
    free_strip(d);
    if (n < 1 || columns < 1) return;
    if (d->pag[0]->max_sys < 1) {
        Page* bigger = nouveau_page(4);
        std::free(d->pag[0]);
        d->pag[0] = bigger;
    }
    const short strip = nouveau_systeme(d, n);
    if (!strip) return;
    d->pag[0]->sys[1] = strip;
    d->pag[0]->tot_sys = 1;
    d->sys[strip]->tot_por = n;
    // Columns may have been removed since the last layout; the first column shown is brought back
    // into 1 to `columns`.
    d->cur_mes = std::clamp<short>(d->cur_mes, 1, columns);
    first_m = d->cur_mes;

    // The columns that start inside the panel; one at least.
    const short width = panel_width(up);
    // `x` is the left edge of the next column in layout units, and a column counts when that edge
    // lies inside the panel. With width 800, scale 1, a start of 100 and measures 300 wide with
    // `front` 0, the edges 100, 400 and 700 count and 1000 ends the loop: three columns.
    int32_t x = d->ins[1].dx;
    short count = 0;
    for (short m = d->cur_mes; m <= columns; m++) {
        if (width <= x * scalex) break;
        CMeasure* measure = mesure_maitre(d, m, 1);
        x += measure->width - (m == d->cur_mes ? 0 : measure->front);
        count++;
    }
    count = std::max<short>(count, 1);
    // The larger step is one column less than shown, so the last column stays in sight after it: 6
    // columns give 5. It never falls below 2.
    if (hor) hor->set_steps(1, std::max<short>((short)(count - 1), 2));
    if (hor && count - 1 >= 2) hor->set_steps(1, (short)(count - 1));

    for (short s = 1; s <= n; s++) {
        const short r = nouvelle_portee(d, count);
        if (!r) return;
        Portee* staff = d->por[r];
        Portee* from = d->por[master->por[s]];
        // The indices are copied, not the measures: with `cur_mes` 5 the strip's first three
        // entries are columns 5, 6 and 7 of the master staff. Places written below therefore land
        // in the score's own measures.
        for (short i = 1; i <= count; i++) staff->mes[i] = from->mes[d->cur_mes + i - 1];
        staff->tot_mes = count;
        d->sys[strip]->por[s] = r;
    }
    // Must come before the places are set, as the loop below adds up the widths as they stand
    // after this call.
    ajuster_mesures_systeme(strip, d->cur_mes, scalex, scaley, up, nullptr);

    x = d->ins[1].dx;
    for (short i = 1; i <= count; i++) {
        // Every staff gets the same `x` in a column, so the bar lines stand under each other; the
        // width of the last staff's measure moves all of them on.
        for (short s = 1; s <= n; s++) mesure_systeme(strip, s, i)->x = (short)x;
        x += mesure_systeme(strip, n, i)->width;
    }
    for (short s = 1; s <= n; s++) {
        const Ins& ins = d->ins[s];
        // Height from this staff's top to the next one's, 0 for the last: tops at 100 and 180 give
        // 80. The start bar of the first column always reaches down to the next staff, while the
        // other bars do so only when `relier` is set.
        const short gap = s < n ? (short)(d->ins[s + 1].dy - ins.dy) : (short)0;
        for (short i = 1; i <= count; i++) {
            CMeasure* m = mesure_systeme(strip, s, i);
            m->y = ins.dy;
            m->ext_start_bar = (i == 1 || ins.relier) ? gap : (short)0;
            m->ext_end_bar = ins.relier ? gap : (short)0;
        }
        pompe();
    }
    for (short s = 1; s <= n; s++) {
        // Set for each staff because `calculer_groupes_accords` reads it, and put back to 1 after
        // the loop so that later work does not inherit the last staff's size.
        staff_scale = d->ins[s].staff_size / 100.0f;
        for (short i = 1; i <= count; i++) {
            calculer_groupes_accords(mesure_systeme(strip, s, i));
            pompe();
        }
    }
    staff_scale = 1.0f;
    // High notes, their stems and what stands over a staff may reach above the panel's top:
    // the view scrolls up to them.
    int32_t top = d->ins[1].dy;
    for (short s = 1; s <= n; s++) {
        std::vector<CMeasure*> staff;
        for (short i = 1; i <= count; i++) staff.push_back(mesure_systeme(strip, s, i));
        // `highest_drawn` is relative to the staff's own top, so the staff's place is added: 20
        // with -45 gives -25. It runs after the groups and chords are laid out.
        top = std::min<int32_t>(top, d->ins[s].dy + highest_drawn(staff, up));
    }
    // `adjust_linear_vertical` works from `lin_top`, so it has to be stored first.
    lin_top = top;
    adjust_linear_vertical();
    lin_ok = 1;
}

void Editeur::rafraichir_page()
{
    // Recomputes the places of all measures of the page shown, then their bar extensions, groups
    // and chords. An empty page counts as done at once, while a page number out of range returns
    // with `pag_ok` untouched.
    if (!set_cur_doc(id, sub_id) || !doc) return;
    Document* d = doc;
    if (d->cur_pag < 1 || d->cur_pag > d->tot_pag || !d->pag[d->cur_pag]) return;
    Page* page = d->pag[d->cur_pag];
    if (page->tot_sys < 1) {
        pag_ok = 1;
        return;
    }
    // Column number of the system's first measure. It grows by each system's measure count: from
    // 1, a system of 4 measures leads to 5.
    short ma = colonne_du_systeme(page->sys[1]);
    for (short k = 1; k <= page->tot_sys; k++) {
        const short s = page->sys[k];
        Systeme* sys = d->sys[s];
        if (!sys || sys->tot_por < 1) continue;
        ajuster_mesures_systeme(s, ma, scalex, scaley, up, nullptr);
        Portee* f = d->por[sys->por[1]];
        // The first measure's `px` anchors the system and is kept; the later columns follow from
        // it and the widths. With `px` 50 and widths 200 and 180 the next ones stand at 250 and
        // 430, written to both `x` and `px`.
        short x = d->mes[f->mes[1]]->px;
        for (short p = 1; p <= sys->tot_por; p++)
            if (CMeasure* m = mesure_systeme(s, p, 1)) m->x = x;
        for (short i = 2; i <= f->tot_mes; i++) {
            x = (short)(x + d->mes[f->mes[i - 1]]->width);
            for (short p = 1; p <= sys->tot_por; p++)
                if (CMeasure* m = mesure_systeme(s, p, i)) m->x = m->px = x;
        }
        if (d->sub_doc[sub_id].adjust_horiz) adjust_system_horizontally(s, scalex, scaley, up, ma, nullptr, 0);
        ma = (short)(ma + f->tot_mes);
    }

    const short masters = nombre_portees(d);
    // For the p-th staff of a system, `table[p]` gives its master staff, needed because a system
    // may leave staves out. It is refilled for each system and serves both loops below.
    short* table = new short[std::max<short>(masters, 1) + 2]();
    for (short k = 1; k <= page->tot_sys; k++) {
        const short s = page->sys[k];
        Systeme* sys = d->sys[s];
        if (!sys) continue;
        table_des_portees(s, table, 0);
        for (short p = 1; p <= sys->tot_por; p++) {
            const short q = table[p];
            const short q_next = p < sys->tot_por ? table[p + 1] : (short)0;
            // Bar lines join toward the next staff shown only when no staff left out between
            // them refuses to join.
            bool joined = q >= 1 && d->ins[q].relier;
            // With master staves 1 and 4 shown next to each other, 1, 2 and 3 must all have
            // `relier` set for the bars to join. For the last staff `q_next` is 0 and the loop
            // does not run.
            for (short r = (short)(q + 1); joined && r < q_next; r++)
                if (!d->ins[r].relier) joined = false;
            Portee* staff = d->por[sys->por[p]];
            for (short t = 1; staff && t <= staff->tot_mes; t++) {
                CMeasure* m = d->mes[staff->mes[t]];
                m->y = m->py;
                CMeasure* below = p < sys->tot_por ? mesure_systeme(s, (short)(p + 1), t) : nullptr;
                // Taken from `py` of the staff below, since its `y` is brought up to date only
                // when the loop reaches that staff.
                const short gap = below ? (short)(below->py - m->y) : (short)0;
                m->ext_start_bar = (t == 1 || joined) ? gap : (short)0;
                m->ext_end_bar = joined ? gap : (short)0;
                if (d->joue) pompe();
            }
        }
        // Then the beam groups and chords, at each staff's size.
        for (short p = 1; p <= sys->tot_por; p++) {
            staff_scale = table[p] >= 1 ? d->ins[table[p]].staff_size / 100.0f : 1.0f;
            Portee* staff = d->por[sys->por[p]];
            for (short t = 1; staff && t <= staff->tot_mes; t++) {
                calculer_groupes_accords(d->mes[staff->mes[t]]);
                pompe();
            }
        }
    }
    delete[] table;
    staff_scale = 1.0f;
    pag_ok = 1;
}

void Editeur::adjust_scroll()
{
    // Fits the bars to the view and its scale. Whether `page_scroll` exists tells which view the
    // controls are arranged for, so comparing it with `cur_pag` shows a switch of view. Each view
    // keeps its own scroll place, `lox`/`loy` for the strip and `pox`/`poy` for the page, restored
    // at the switch and saved at the end.
    if (!set_cur_doc(id, sub_id) || !doc) return;
    Document* d = doc;
    if (up) up->update_size();
    const bool page_view = d->cur_pag != 0;
    if (!page_view && page_scroll) {
        delete page_scroll;
        page_scroll = nullptr;
        if (hor) hor->set_left_side(120, SidePixels, nullptr);
        if (upm) upm->set_right_side(120, SidePixels, nullptr);
        ox = lox, oy = loy;
        if (lin_pag_pop) lin_pag_pop->set_cur(1);
        if (hor) hor->update_size();
        if (upm) upm->update_size();
    } else if (page_view && !page_scroll && win) {
        if (hor) {
            hor->set_left_side(180, SidePixels, nullptr);
            hor->set_right_side(-116, SidePixels, nullptr);
        }
        if (upm) upm->set_right_side(80, SidePixels, nullptr);
        page_scroll = new CScroll(win, 5, 1);
        page_scroll->data = this;
        page_scroll->event_handler = score_proc;
        page_scroll->set_left_side(80, SidePixels, nullptr);
        page_scroll->set_top_side(-16, SidePixels, nullptr);
        page_scroll->set_right_side(180, SidePixels, nullptr);
        page_scroll->set_bottom_side(100, SidePercent, nullptr);
        page_scroll->show();
        if (hor) hor->update_size();
        if (upm) upm->update_size();
        ox = pox, oy = poy;
        if (lin_pag_pop) lin_pag_pop->set_cur(2);
    } else if (page_view && page_scroll) {
        page_scroll->set_min_max(1, d->tot_pag);
        // The page number is lowered to the last page before it goes to the bar, in case the score
        // has fewer pages now.
        if (d->cur_pag > d->tot_pag) d->cur_pag = d->tot_pag;
        page_scroll->set_value(d->cur_pag);
    }
    const short w = panel_width(up), h = panel_height(up);
    if (!page_view) {
        ox = std::max<short>(ox, 0);
        const short n = nombre_colonnes();
        if (n >= 1 && hor) {
            hor->set_min_max(1, n);
            // In the strip the horizontal bar counts columns, not pixels. The larger step takes
            // about 150 pixels for a column: a panel of 900 gives 6, and a narrow one at least 2.
            hor->set_steps(1, std::max<short>(2, (short)(w / 150)));
            first_m = d->cur_mes;
            hor->set_value(first_m);
            n == 1 ? hor->disable() : hor->enable();
        }
        adjust_linear_vertical();
        lox = ox;
        return;
    }
    const Sub_document& s = d->sub_doc[sub_id];
    ox = std::max<short>(ox, -10);
    oy = std::max<short>(oy, kPageTopOrigin);
    if (hor) {
        // The range ends half a panel short of the scaled width plus 10: `mx` 600 at scale 1 in a
        // panel of 800 gives 210. The range is set before the value, and `ox` is then read back so
        // that the view agrees with the bar.
        hor->set_min_max(-10, (short)(s.mx * scalex + 10 - w / 2));
        hor->set_steps((short)(w / 10), w);
        hor->set_value(ox);
        ox = hor->get_value();
        hor->enable();
    }
    if (page_scroll) {
        page_scroll->set_min_max(1, d->tot_pag);
        page_scroll->set_steps(1, 5);
        page_scroll->set_value(d->cur_pag);
        d->tot_pag == 1 ? page_scroll->disable() : page_scroll->enable();
    }
    if (ver) {
        ver->set_min_max(kPageTopOrigin, (short)(s.my * scaley + 10 - h / 2));
        ver->set_steps((short)(h / 5), h);
        ver->set_value(oy);
        oy = ver->get_value();
        ver->enable();
    }
    pox = ox, poy = oy;
}

void Editeur::adjust_linear_vertical()
{
    if (!doc || doc->cur_pag != 0) return;
    Document* d = doc;
    // The last staff of the strip is `tot_piste`, held within 1 to the number of instruments; its
    // `dy` plus the strip's depth is the lower edge, so 240 gives 390.
    const short last = std::clamp<short>(d->tot_piste, 1, std::max<short>(d->tot_ins, 1));
    const int32_t bottom = (d->ins && d->tot_ins >= 1 ? d->ins[last].dy : 0) + kStripDepth;
    const short h = panel_height(up);
    const OriginRange range = linear_origin_range(lin_top, bottom, scaley, h);
    // Equal ends mean that there is nothing to scroll: the origin is fixed and the bar disabled.
    if (range.most == range.least) {
        oy = range.least;
        if (ver) {
            ver->set_min_max(range.least, range.least);
            ver->set_value(oy);
            ver->disable();
        }
    } else {
        // Keeps the present scroll place as far as the range allows: with -35 to 100, an `oy` of
        // 140 becomes 100 and 60 stays.
        oy = std::clamp(oy, range.least, range.most);
        if (ver) {
            ver->set_min_max(range.least, range.most);
            ver->set_steps((short)(h / 6), h);
            ver->set_value(oy);
            ver->enable();
        }
    }
    loy = oy;
}

void Editeur::show_top_of_page()
{
    if (ver) {
        ver->set_value(kPageTopOrigin);
        oy = ver->get_value();
    } else {
        oy = kPageTopOrigin;
    }
    // Saved as the page view's place too, or the next switch to that view would bring back the old
    // one.
    poy = oy;
}

void Editeur::rendre_visible_enpage(short ma, short pa)
{
    // Turns to the first page that holds the measure, when the page shown does not, then scrolls
    // only as far as needed. It does nothing in the linear view.
    if (!set_cur_doc(id, sub_id) || !doc || doc->cur_pag == 0) return;
    Document* d = doc;
    if (!mesure_in_page(ma, pa, d->cur_pag)) {
        for (short p = 1; p <= d->tot_pag; p++)
            if (mesure_in_page(ma, pa, p)) {
                d->cur_pag = p;
                if (page_scroll) page_scroll->set_value(p);
                // The places on the new page are not computed yet, so it is marked as needing a
                // refresh.
                pag_ok = 0;
                if (up) up->dirty();
                if (upm) upm->dirty();
                break;
            }
    }
    CMeasure* m = mesure_maitre(d, ma, pa);
    if (!m) return;
    // The band to show starts 24 units above the staff's top line and is 72 high: `py` 100 at
    // scale 1 gives 76 to 148.
    const short X = (short)(m->px * scalex), Y = (short)((m->py - 24) * scaley);
    const short W = (short)(m->width * scalex), H = (short)(72 * scaley);
    const short w = panel_width(up), h = panel_height(up);
    // Scrolls when the left edge is cut off, or when the right edge is and the bar is not already
    // at the target. Without that last test a measure wider than the panel would cause a repaint
    // at each call. With `ox` 0, a panel of 800 and a measure from 700 to 900 the bar goes to 690.
    if (hor && (X < ox || (w + ox < W + X && X - 10 != hor->get_value()))) {
        hor->set_value((short)(X - 10));
        pox = ox = hor->get_value();
        if (up) up->dirty();
    }
    // As for the width, but a band at least as high as the panel is not scrolled for its lower
    // edge, since it could never fit.
    if (ver && (Y < oy || (h + oy < H + Y && H < h && Y - 10 != ver->get_value()))) {
        ver->set_value((short)(Y - 10));
        poy = oy = ver->get_value();
        if (up) up->dirty();
    }
}
