/*
 * Carries a mouse press through the steps the editing tools have in common. begin checks the event
 * and fills in the press; a hit test then yields a measure for touch, which sets the drawing
 * globals and the `at` that the drawing, undo, symbol and sound methods read afterwards. Drawing
 * shifts the panel's origin for the scroll and puts it back. Waiting loops turn the application
 * through modal_turn, while a dialog runs inside a Session that opens it, steps it and closes it.
 */
#include "tools/ToolContext.h"

#include <algorithm>

#include "editor/Editeur.h"
#include "editor/EditorLookups.h"
#include "framework/CDialog.h"
#include "framework/CUndoManager.h"
#include "framework/DefaultHandlers.h"
#include "framework/Dial_res.h"
#include "framework/CRect.h"
#include "framework/CUserPanel.h"
#include "framework/Event.h"
#include "framework/Arrays.h"
#include "layout/PageBreaking.h"
#include "layout/PageFitting.h"
#include "layout/UndoGeneral.h"
#include "layout/UtilitairesPartition.h"
#include "midi/ClickPlayback.h"
#include "score/Document.h"
#include "score/DocumentServices.h"
#include "score/MusicSettings.h"
#include "score/SymbolPlacement.h"
#include "score/ToolsManager.h"

void lay_out_again_from_page(Editeur* v, short p)
{
    // The undo record has to come before adapter_mep, which rebuilds the layout being recorded.
    if (v->undo) enregistrer_undo_general(v->undo, doc, 0);
    CArrayInt messys, syspag;
    recup_tableaux(&messys, &syspag);
    adapter_mep(&messys, &syspag, p, v->scalex, v->scaley, v->up, 1, nullptr, 0);
    v->up->dirty();
}

int32_t note_colour(const Editeur* v, short part)
{
    if (!doc || v->sub_id < 0 || v->sub_id > doc->max_sub_doc) return 0;
    return couleur_des_notes(v->voice, part, v->sub_id);
}

void modal_turn()
{
    const int32_t colour = couleur_notes;
    if (application) application->idle();
    couleur_notes = colour;
}

bool ToolContext::begin(Editeur* view, Event* event)
{
    v = view, e = event;
    // The order matters: set_cur_doc makes the view's document current, and only then is `doc`
    // tested.
    if (!v || !e || !set_cur_doc(v->id, v->sub_id) || !doc || !pal || !v->up) return false;
    tool = pal->get_tool();
    erase = pal->get_erase_tool() != 0;
    marks = pal->get_reperes_tool() != 0;
    // The palette fields are already filled when this refuses an event, so a caller may still read
    // them; the press point, the modifiers and the pen are set only for a left press.
    if (e->type != EvPress || !(e->flags & EvfLeft)) return false;
    x = e->x, y = e->y;
    if (x < 0 || y < 0 || x >= v->up->get_width() || y >= v->up->get_height()) return false;
    ctrl = (e->flags & EvfCtrl) != 0;
    shift = (e->flags & EvfShift) != 0;
    gx = x, gy = y;
    v->up->local_to_global(&gx, &gy);
    v->up->set_color(0);
    return true;
}

EntryPress entry_press(ToolContext& c, ItemFinder own, ItemFinder other, ItemHit* hit)
{
    // An item of the tool's own kind is looked for first, and one in a refused measure ends the
    // search at once. touch runs only for Own and Measure, so after Other or Nothing `at` is still
    // what it was before.
    if (own(c.v, c.x, c.y, hit)) {
        if (is_refused(hit->at.m)) return EntryPress::Nothing;
        c.touch(hit->at);
        return EntryPress::Own;
    }
    ItemHit elsewhere;
    if (other(c.v, c.x, c.y, &elsewhere)) return EntryPress::Other;
    ShownMeasure target;
    if (!target_measure(c.v, c.x, c.y, &target) || is_refused(target.m)) return EntryPress::Nothing;
    c.touch(target);
    return EntryPress::Measure;
}

void ToolContext::touch(const ShownMeasure& s)
{
    at = s;
    // localiser_mesure must run first: it supplies last_pa, from which both the staff scale and
    // the note colour below are taken.
    localiser_mesure(s.index, &last_ma, &last_pa);
    staff_scale = staff_scale_of(last_pa);
    at.ss = staff_scale;
    Portee* staff = doc->por[s.staff];
    // Only the last measure of its staff gets a right limit, its own width; elsewhere the limit is
    // 0.
    limiter_liaison_droite = staff && s.mpos == staff->tot_mes ? s.m->width : 0;
    dessiner_liaison_gauche = s.mpos == 1 ? 1 : 0;
    cur_mes_draw = s.m;
    couleur_notes = note_colour(v, last_pa);
}

void ToolContext::untouch()
{
    last_ma = last_pa = 0;
}

void ToolContext::record(short opid)
{
    // The document counts as changed even when there is no undo level or no touched measure to
    // record.
    doc->modif = 1;
    if (!v->undo || !at.index) return;
    v->undo->set_operation(opid, kUndoActionEdit);
    // The undo level is handed the address of the document's slot, not the measure itself, so
    // at.index must still name the touched measure.
    v->undo->add_obj(reinterpret_cast<void**>(&doc->mes[at.index]), kUndoKindMeasure, 0, 0);
}

void ToolContext::rename(short opid)
{
    if (v->undo) v->undo->set_operation(opid, kUndoActionEdit);
}

short ToolContext::px_x(double units) const
{
    // Truncates toward zero: at a scalex of 1.25, 10 units give 12 pixels and -10 give -12.
    return (short)(units * v->scalex);
}
short ToolContext::px_y(double units) const
{
    // The staff scale applies to heights only; px_x leaves it out.
    return (short)(units * v->scaley * at.ss);
}
short ToolContext::left() const
{
    return (short)(at.mx - v->ox);
}
short ToolContext::top() const
{
    return (short)(at.my - v->oy);
}

ScrolledOrigin::ScrolledOrigin(const Editeur* v) : up(v->up)
{
    // The origin is read first because the shift is added to whatever origin is in force, and the
    // destructor restores exactly that one.
    up->get_origin(&x0, &y0);
    up->set_origin((short)(x0 - v->ox), (short)(y0 - v->oy));
}

ScrolledOrigin::~ScrolledOrigin()
{
    up->set_origin(x0, y0);
}

void ToolContext::draw_item(CDataObject* item, short mode) const
{
    draw_item_in(at.m, item, mode);
}

void ToolContext::draw_item_in(CMeasure* m, CDataObject* item, short mode) const
{
    if (!item || !m) return;
    ScrolledOrigin scrolled(v);
    v->up->go_to((short)(m->x * v->scalex), (short)(m->y * v->scaley));
    // Item drawing reads the current measure from this global, so it is switched to m, which may
    // not be the touched measure, and then put back.
    CMeasure* drawn = cur_mes_draw;
    cur_mes_draw = m;
    item->draw_object(v->up, 1, v, mode, v->scalex, v->scaley);
    cur_mes_draw = drawn;
}

void ToolContext::draw_measure(short mode) const
{
    if (!at.m) return;
    ScrolledOrigin scrolled(v);
    at.m->draw_object(v->up, 1, v, mode, v->scalex, v->scaley);
}

void ToolContext::draw_measure_except(const CDataObject* except) const
{
    if (!at.m) return;
    ScrolledOrigin scrolled(v);
    v->up->go_to(at.mx, at.my);
    at.m->draw(v->up, DrawNormal, v->scalex, v->scaley);
    // A refused measure gets its own drawing but none of its items.
    if (is_refused(at.m)) return;
    CMeasure* drawn = cur_mes_draw;
    cur_mes_draw = at.m;
    for (short i = 1; i <= at.m->total(); i++) {
        CDataObject* item = at.m->get_item(i);
        if (item == except) continue;
        // The pen goes back to the measure's corner before each item, so no item starts from where
        // the previous drawing left it.
        v->up->go_to(at.mx, at.my);
        item->draw_object(v->up, 1, v, DrawNormal, v->scalex, v->scaley);
    }
    cur_mes_draw = drawn;
}

void repaint_measure_band(const Editeur* v, const CMeasure* m, float ss)
{
    if (!m || !v->up) return;
    constexpr short kMargin = 40;  // units above and below the staff: stems, ledger lines, symbols
    const short left = (short)((short)(m->x * v->scalex) - v->ox), top = (short)((short)(m->y * v->scaley) - v->oy);
    // Both distances run from the top of the staff: with scaley 1.5 and ss 1, the band reaches 60
    // pixels above it and (24 + 40) * 1.5 = 96 below.
    const short above = (short)(kMargin * v->scaley * ss), below = (short)((24 + kMargin) * v->scaley * ss);
    CRect band;
    band.init(left, (short)(top - above), (short)(left + (short)(m->width * v->scalex)), (short)(top + below));
    v->up->dirty_rect(&band);
}

void ToolContext::repaint_measure() const
{
    repaint_measure_band(v, at.m, at.ss);
}

void ToolContext::move_bound_symbols(short sid, short old_x, short old_y, short old_h, short old_d, short index,
                                     short eff, short aff) const
{
    if (!sid || !at.m) return;
    short x0 = 0, y0 = 0;
    v->up->get_origin(&x0, &y0);
    // left() and top() already have the scroll taken off, so a ScrolledOrigin here would subtract
    // it twice.
    v->up->set_origin((short)(x0 + left()), (short)(y0 + top()));
    v->up->go_to(0, 0);
    deplacer_symbole(sid, at.m, old_x, old_y, old_h, old_d, index, eff, aff, v->up, v);
    v->up->set_origin(x0, y0);
}

void ToolContext::delete_bound_symbols(short sid) const
{
    if (!sid || !at.m) return;
    // Runs from the last item down, so a removal does not renumber the items still to be visited.
    // Each symbol leaves the measure before it is deleted, so the measure never holds a dead
    // pointer.
    for (short i = at.m->total(); i >= 1; i--) {
        CSymbol* s = at.m->get_symbol_item(i);
        if (!s || s->note_id != sid) continue;
        at.m->remove(i);
        delete s;
    }
}

void ToolContext::draw_guides(short sid, short px, short py) const
{
    if (!sid || !at.m || !marks || !pal) return;
    for (short i = 1; i <= at.m->total(); i++) {
        CSymbol* s = at.m->get_symbol_item(i);
        if (!s || s->note_id != sid) continue;
        Definition* def = pal->get_definition(s->tool_id);
        if (!def) continue;
        const short sx = px_x(s->get_local_param(def, 1)), sy = px_y(s->get_local_param(def, 2));
        v->up->draw_line((short)(left() + sx), (short)(top() + sy), (short)(left() + px), (short)(top() + py), 1);
    }
}

bool ToolContext::held_then_moved() const
{
    for (;;) {
        if (get_mouse_x() != gx || get_mouse_y() != gy) return true;
        if (!get_mouse_left()) return false;  // already let go: nothing more will come
        modal_turn();
        // The button is read again because its release may have arrived during the turn.
        if (!get_mouse_left()) return false;
    }
}

void ToolContext::play(CNote* n, short on) const
{
    if (n && at.index) play_note_clic(on, n, last_ma, last_pa, at.index);
}

void ToolContext::sound(CNote* n) const
{
    play(n, 1);
    // The click's release and what follows it are kept for the message loop: a dropped release
    // would leave the pointer captured and lose the user's next click.
    wait_ms_keeping_input(100);
    play(n, 0);
}

namespace tool_dialog_detail {

Session::Session(short n, void** table) : number(n)
{
    // The dialog manager is created only when none exists, and `own` makes the destructor delete
    // just that one.
    if (!gdr) {
        gdr = new Dial_res;
        gdr->create();
        own = true;
    }
    // The slots are copied before opening, and the first one to hold a different, non-null pointer
    // afterwards is the new dialog. If opening fails, `dialog` stays null, which is how the caller
    // learns of it.
    CDialog* before[Dial_res::kSlots + 1];
    std::copy(gdr->dial, gdr->dial + Dial_res::kSlots + 1, before);
    if (!gdr->ouvrir("MISC", "MUSIC.RES", number, table, 0)) return;
    for (short s = 1; s <= Dial_res::kSlots && !dialog; s++)
        if (gdr->dial[s] && gdr->dial[s] != before[s]) dialog = gdr->dial[s];
}

Session::~Session()
{
    if (dialog) {
        // Typed values reach the variables bound through the table only here, so those variables
        // must outlive the session and should be read after it ends.
        gdr->update_var();
        gdr->fermer(number);
    }
    if (own) {
        delete gdr;
        gdr = nullptr;
    }
}

bool Session::step()
{
    Event ev;
    if (!dialog->run_modal(&ev)) return false;
    default_event_handler(dialog, &ev);
    return true;
}

}  // namespace tool_dialog_detail

bool work_tool_dialog(short number, void** table, const short* accept, const short* cancel)
{
    return work_tool_dialog(
        number, table, accept, cancel, [](CDialog*) {}, [] {});
}

short column_measure(short c, short p)
{
    return mesure_maitre_id(doc, c, p);
}

short part_count()
{
    return doc && doc->max_sys >= 1 && doc->sys[1] ? doc->sys[1]->tot_por : 0;
}

short column_count()
{
    if (part_count() < 1) return 0;
    // part_count has already shown that sys[1] exists. Its por[1] is an index into the document's
    // staves, hence the range and null checks before use.
    const short staff = doc->sys[1]->por[1];
    return staff >= 1 && staff <= doc->max_por && doc->por[staff] ? doc->por[staff]->tot_mes : 0;
}
