/*
 * Changes how many measures go in a system and how many systems on a page, starting from a pressed
 * measure, and can then adjust the spacing. The layout is handled as two lists, `A` with the
 * measures of each system and `B` with the systems of each page, rearranged without touching the
 * score. `decaler_mesures_systemes` asks for the request, records undo, reads the lists from the
 * document, applies the request and hands them to `adapter_mep`; adjustment follows on the rebuilt
 * pages. The rearranging keeps the sum of `A`, and the length of `A` must stay equal to the sum of
 * `B`.
 */
#include "tools/ScoreDispatchDisposition.h"

#include <algorithm>
#include <numeric>

#include "editor/Editeur.h"
#include "framework/CButton.h"
#include "framework/CDialog.h"
#include "framework/CTextedit.h"
#include "framework/CUndoManager.h"
#include "framework/ControlHandlers.h"
#include "framework/DefaultHandlers.h"
#include "framework/Event.h"
#include "layout/PageBreaking.h"
#include "layout/PageFitting.h"
#include "layout/UndoGeneral.h"
#include "layout/UtilitairesPartition.h"
#include "score/Document.h"
#include "score/MusicSettings.h"
#include "score/ToolNumbers.h"
#include "tools/ToolContext.h"

// ---- Decisions ----

namespace {

// The last page grows by one system, or a new page of one system is added when it holds S.
void one_more_system_at_end(std::vector<short>& B, short S)
{
    // With S = 3, {3, 2} becomes {3, 3}, and the next call makes it {3, 3, 1}.
    if (!B.empty() && B.back() < S)
        B.back()++;
    else
        B.push_back(1);
}

// The last system loses one measure (a system of one measure goes, and with it its place on
// the last page, which goes when it held that system alone).
void one_measure_from_end(LayoutCounts& c)
{
    // `A` must not be empty; the loop in `set_system_measures` calls this only while a system
    // follows the pressed one.
    if (--c.A.back() > 0) return;
    c.A.pop_back();
    if (!c.B.empty() && --c.B.back() <= 0) c.B.pop_back();
}

// The pages fitted to `n` systems: the pages keep their counts while they hold no more than n,
// the page where n is passed keeps the rest and the pages after it go; then the last page is
// filled up to S and new pages of S are added. No page is left without systems.
void fit_pages(std::vector<short>& B, int n, short S)
{
    // S must be at least 1, or the filling loop would not end. With S = 5, pages {4, 4, 2} become
    // {4, 3} for n = 7, and {4, 4, 4} for n = 12.
    std::vector<short> fitted;
    int left = n;
    for (short b : B) {
        const int take = std::min<int>(b, left);
        if (take <= 0) break;
        fitted.push_back((short)take);
        left -= take;
    }
    while (left > 0) {
        if (!fitted.empty() && fitted.back() < S) {
            const int add = std::min<int>(S - fitted.back(), left);
            fitted.back() = (short)(fitted.back() + add);
            left -= add;
        } else {
            const int add = std::min<int>(S, left);
            fitted.push_back((short)add);
            left -= add;
        }
    }
    B = fitted;
}

// The entries from `from` on replaced by entries of `each`, the last one the remainder.
void regroup(std::vector<short>& list, size_t from, short each)
{
    // `each` must be at least 1 for the loop to end. {4, 4, 3, 5} from index 1 by 5 has 12 to
    // share out and becomes {4, 5, 5, 2}.
    int total = std::accumulate(list.begin() + (long)from, list.end(), 0);
    list.resize(from);
    for (; total >= each; total -= each) list.push_back(each);
    if (total > 0) list.push_back((short)total);
}

}  // namespace

void set_system_measures(LayoutCounts& c, short k, short M, short S)
{
    if (k < 1 || k > (short)c.A.size() || M < 1) return;
    const size_t at = (size_t)(k - 1);
    const int d = M - c.A[at];
    // Measures taken out of the system go to the end of the score, not to the next system: {4, 4,
    // 2} with k = 1 and M = 3 becomes {3, 4, 3}.
    if (d < 0) {
        c.A[at] = M;
        for (int n = 0; n < -d; n++) {
            if (c.A.back() < M) {
                c.A.back()++;
            } else {
                c.A.push_back(1);
                one_more_system_at_end(c.B, S);
            }
        }
    }
    // Missing measures are drawn from the end: {4, 4, 2} with k = 1 and M = 6 becomes {6, 4}, and
    // the last page loses a system. The loop stops once the pressed system is the last, so it may
    // end with fewer than M.
    for (int n = 0; n < d && at + 1 < c.A.size(); n++) {
        one_measure_from_end(c);
        c.A[at]++;
    }
}

void set_following_measures(LayoutCounts& c, short k, short M, short S)
{
    if (k < 1 || k > (short)c.A.size() || M < 1) return;
    regroup(c.A, (size_t)(k - 1), M);
    // The number of systems may have changed, so the pages have to be matched to it again.
    fit_pages(c.B, (int)c.A.size(), S);
}

void set_page_systems(LayoutCounts& c, short page, short S)
{
    if (page < 1 || page > (short)c.B.size() || S < 1) return;
    const size_t at = (size_t)(page - 1);
    const int d = S - c.B[at];
    if (d < 0) {
        c.B[at] = S;
        for (int n = 0; n < -d; n++) one_more_system_at_end(c.B, S);
    }
    // Same principle with pages: {3, 3, 2} with page 1 and S = 4 becomes {4, 3, 1}. A page emptied
    // this way is dropped, and the last page cannot draw from itself.
    for (int n = 0; n < d && at + 1 < c.B.size(); n++) {
        if (--c.B.back() <= 0) c.B.pop_back();
        c.B[at]++;
    }
}

void set_following_systems(LayoutCounts& c, short page, short S)
{
    if (page < 1 || page > (short)c.B.size() || S < 1) return;
    regroup(c.B, (size_t)(page - 1), S);
}

bool apply_layout_request(LayoutCounts& c, short k, short page, const LayoutRequest& r)
{
    bool rebuild = false;
    // Raised to 1 because the regrouping loops need a positive size. S also matters when only
    // measures are changed, as it limits the pages that receive new systems.
    const short M = std::max<short>(r.M, 1), S = std::max<short>(r.S, 1);
    if (r.measures && k >= 1 && k <= (short)c.A.size()) {
        // Scope 2 means this system and those after it; other values mean this one alone, where an
        // unchanged count needs no rebuild.
        if (r.measures_scope == 2) {
            set_following_measures(c, k, M, S);
            rebuild = true;
        } else if (c.A[(size_t)(k - 1)] != M) {
            set_system_measures(c, k, M, S);
            rebuild = true;
        }
    }
    // Comes after the measures, which may have removed pages, so `page` is checked against the
    // list as it now stands.
    if (r.systems && page >= 1 && page <= (short)c.B.size()) {
        if (r.systems_scope == 2)
            set_following_systems(c, page, S);
        else
            set_page_systems(c, page, S);
        rebuild = true;
    }
    return rebuild;
}

// ---- Dialog 15 ----

namespace {

constexpr short kLayoutDialog = 15;
namespace item {
// Each scope entry is the first of two radio buttons, the second having the next number: 5 and 6,
// 10 and 11, 17 and 18.
enum : short {
    Measures = 1,
    MeasureCount = 2,
    Systems = 3,
    SystemCount = 4,
    MeasuresScope = 5,
    SystemsScope = 10,
    Adjust = 16,
    AdjustScope = 17,
    KeepFirst = 19,
    KeepLast = 20,
    Ok = 21,
    Cancel = 22,
    Spread = 23,
};
}

void enable_with(CDialog* d, short box, std::initializer_list<CPanel*> panels)
{
    // A missing box counts as unticked, and panels the dialog lacks are skipped.
    const bool on = d->check(box) && d->check(box)->get_value();
    for (CPanel* p : panels)
        if (p) on ? p->enable() : p->disable();
}

}  // namespace

bool ask_layout(short M, short S, LayoutRequest* out)
{
    CDialog* d = new CDialog("MISC", "MUSIC.RES", kLayoutDialog, default_dialog_handler, 0);
    // Only these three controls are required; without them the answer is the same as a cancel. The
    // others are tested where they are used.
    if (!d->check(item::Measures) || !d->te(item::MeasureCount) || !d->button(item::Ok)) {
        delete d;
        return false;
    }
    Sub_document* sub = doc && doc->sub_doc ? &doc->sub_doc[doc->cur_sub_doc] : nullptr;
    d->te(item::MeasureCount)->set_integer(M);
    if (CTextedit* t = d->te(item::SystemCount)) t->set_integer(S);
    if (CCheck* spread = d->check(item::Spread); spread && sub && sub->repartir_syst) spread->set_value(1);
    const auto refresh = [d] {
        enable_with(d, item::Measures,
                    {d->radio(item::MeasuresScope), d->radio(item::MeasuresScope + 1), d->te(item::MeasureCount)});
        enable_with(d, item::Systems,
                    {d->radio(item::SystemsScope), d->radio(item::SystemsScope + 1), d->te(item::SystemCount)});
        enable_with(d, item::Adjust,
                    {d->radio(item::AdjustScope), d->radio(item::AdjustScope + 1), d->check(item::KeepFirst),
                     d->check(item::KeepLast), d->check(item::Spread)});
    };
    refresh();
    d->show();
    Event ev;
    short result = 0;
    // If `run_modal` ends the loop first, `result` stays 0 and counts as a cancel. Any other
    // control event only updates which controls are enabled.
    while (!result && d->run_modal(&ev)) {
        if (ev.type != EvControl) continue;
        if (ev.item == item::Ok)
            result = 1000;
        else if (ev.item == item::Cancel)
            result = 1001;
        else
            refresh();
    }
    bool ok = result == 1000;
    if (ok) {
        const auto checked = [d](short id) { return d->check(id) && d->check(id)->get_value() != 0; };
        const auto scope = [d](short id) { return d->radio(id) ? d->radio(id)->get_group_value() : (short)1; };
        out->measures = checked(item::Measures);
        out->measures_scope = scope(item::MeasuresScope);
        out->M = d->te(item::MeasureCount)->get_integer();
        out->systems = checked(item::Systems);
        out->systems_scope = scope(item::SystemsScope);
        out->S = d->te(item::SystemCount) ? d->te(item::SystemCount)->get_integer() : S;
        out->adjust = checked(item::Adjust);
        out->adjust_scope = scope(item::AdjustScope);
        out->keep_first = checked(item::KeepFirst);
        out->keep_last = checked(item::KeepLast);
        // -1 means leave the document's setting alone. The box is disabled while Adjust is
        // unticked, so its value is then not taken.
        out->spread =
            d->check(item::Spread) && d->check(item::Spread)->enabled() ? (short)checked(item::Spread) : (short)-1;
    }
    delete d;
    return ok;
}

bool (*layout_dialog)(short M, short S, LayoutRequest* out) = ask_layout;

// ---- The tool ----

short decaler_mesures_systemes(short page, short system, short staff, short /*measure*/, short /*column*/,
                               short /*part*/, float scalex, float scaley, CUserPanel* panel)
{
    if (!doc || page < 1 || page > doc->tot_pag || !doc->pag[page] || !doc->por[staff]) return 0;
    LayoutRequest r;
    if (!layout_dialog || !layout_dialog(doc->por[staff]->tot_mes, doc->pag[page]->tot_sys, &r)) return 0;
    Sub_document& sub = doc->sub_doc[doc->cur_sub_doc];
    doc->modif = 1;  // the score is to be saved again
    if (r.spread >= 0) sub.repartir_syst = r.spread;
    r.M = std::max<short>(r.M, 1);
    r.S = std::max<short>(r.S, 1);
    // The state is recorded for undo after the dialog is accepted and before the layout is
    // touched.
    if (sub.undo) {
        sub.undo->new_level(0, 0);
        sub.undo->set_operation(layout_undo::Layout, layout_undo::kAction);
        enregistrer_undo_general(sub.undo, doc, 0);
    }
    CArrayInt messys, syspag;
    recup_tableaux(&messys, &syspag);
    LayoutCounts c;
    for (short i = 1; i <= messys.total(); i++) c.A.push_back(messys.get(i));
    for (short i = 1; i <= syspag.total(); i++) c.B.push_back(syspag.get(i));
    // The pressed system's rank among all systems, pages in order.
    short k = 0, rank = 0;
    // Example: with 3 systems on page 1, the second system of page 2 gets rank 5. If the system is
    // not found, `k` stays 0 and `apply_layout_request` skips the measures part.
    for (short p = 1; p <= doc->tot_pag && !k; p++)
        for (short s = 1; doc->pag[p] && s <= doc->pag[p]->tot_sys && !k; s++) {
            rank++;
            if (p == page && doc->pag[p]->sys[s] == system) k = rank;
        }
    // The lists are written back only when a count was applied; a request for adjustment alone
    // keeps the current breaks.
    if (apply_layout_request(c, k, page, r)) {
        messys.clear();
        syspag.clear();
        for (short a : c.A) messys.add(a);
        for (short b : c.B) syspag.add(b);
        adapter_mep(&messys, &syspag, page, scalex, scaley, panel, 0, nullptr, 0);
    }
    if (r.adjust && page <= doc->tot_pag) {
        Page* first = doc->pag[page];
        // `column` is the score-wide column of the page's first measure, then advances by the
        // measures of each system: a page starting at 9 with systems of 4 gives 9, 13, 17.
        short column = 1, part = 1;
        if (first && first->tot_sys >= 1) {
            Systeme* s = doc->sys[first->sys[1]];
            if (s && s->tot_por >= 1 && doc->por[s->por[1]]->tot_mes >= 1)
                localiser_mesure(doc->por[s->por[1]]->mes[1], &column, &part);
        }
        const short last = r.adjust_scope == 2 ? doc->tot_pag : page;
        for (short p = page; p <= last; p++) {
            Page* pg = doc->pag[p];
            for (short s = 1; pg && s <= pg->tot_sys; s++) {
                adjust_system_horizontally(pg->sys[s], scalex, scaley, panel, column, nullptr, 0);
                Systeme* sy = doc->sys[pg->sys[s]];
                if (sy && sy->tot_por >= 1) column = (short)(column + doc->por[sy->por[1]]->tot_mes);
            }
            // Done after the systems of the page have been adjusted horizontally.
            adjust_page_vertically(p, r.keep_first, r.keep_last, nullptr);
        }
    }
    return 1;
}

short dispatch_editeur_disposition(Editeur* v, Event* e)
{
    ToolContext c;
    if (!c.begin(v, e) || c.erase || !doc->cur_pag) return tool_result::NotMine;
    ShownMeasure hit;
    const bool found = walk_shown(v, [&](const ShownMeasure& s) {
        const short left = (short)(s.mx - v->ox), top = (short)(s.my - v->oy);
        if (c.x < left || c.x > left + s.mw || c.y < top || c.y >= top + v->scaley * 24 * s.ss) return false;
        hit = s;
        return true;
    });
    if (!found) return tool_result::NotMine;
    short column = 0, part = 0;
    localiser_mesure(hit.index, &column, &part);
    // The offset stays off through the dialog and the new layout, and is put back whether or not
    // the user accepted.
    v->offset = 0;
    const short done = decaler_mesures_systemes(doc->cur_pag, hit.system, hit.staff, hit.index, column, part, v->scalex,
                                                v->scaley, v->up);
    v->offset = 1;
    if (done) {
        v->pag_ok = 0;
        doc->flag_maj = (short)(doc->flag_maj | 1);
        v->adjust_scroll();
        v->up->dirty();
    }
    // A cancelled dialog counts as handled too, so the press is not offered elsewhere; only the
    // redraw is skipped.
    return tool_result::Handled;
}
