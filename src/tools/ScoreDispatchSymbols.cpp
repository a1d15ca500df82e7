/*
 * Handles a mouse press for the symbol tools by collecting the shown measures, then searching them
 * for a placed symbol under the pointer. A hit makes its measure the touched one and goes to the
 * parameter dialog, the eraser or a modal drag, all of which work on that measure through the
 * shared tool context. With no hit, a symbol tool places a new symbol, either bound to a note or
 * rest by a number both carry, or free in the measure. Positions are kept in units relative to the
 * measure's corner, while the pointer and hit tests are in panel pixels, so most steps convert
 * between the two. An undo level is recorded before a measure's content changes.
 */
#include "tools/ScoreDispatchSymbols.h"

#include <algorithm>
#include <vector>

#include "editor/Editeur.h"
#include "framework/Bitmap.h"
#include "framework/CUndoManager.h"
#include "framework/CUserPanel.h"
#include "framework/Courbe.h"
#include "framework/Event.h"
#include "framework/Vector.h"
#include "score/CMeasure.h"
#include "score/CMusicalSymbolManager.h"
#include "score/CNote.h"
#include "score/CSymbol.h"
#include "score/Document.h"
#include "score/MusicSettings.h"
#include "score/ScoreItems.h"
#include "score/SymbolDefinitions.h"
#include "score/ToolNumbers.h"
#include "score/ToolsManager.h"
#include "tools/SymbolDialogs.h"
#include "tools/SymbolGeometry.h"
#include "tools/ToolContext.h"

namespace opt = symbol_option;

namespace {

constexpr short kNoteHeadGlyph = 11;
constexpr short kFreePointer = 10000;  // the pointer's reach where nothing limits it

SymbolZoom zoom_of(const Editeur* v, float ss)
{
    return {v->scalex, v->scaley, ss};
}

bool resizable(const Definition* def)
{
    return (def->options & opt::Resizable) != 0;
}

short answer_for(const Definition* def)
{
    return (def->options & opt::Respaces) ? tool_result::HandledRespace : tool_result::Handled;
}

// A definition without a graphic gives a default shape. A curve gives only its type, because its
// points are parameters of each symbol and not part of the definition.
SymbolShape shape_of(const Definition* def)
{
    SymbolShape g;
    if (!def->gr) return g;
    if (def->type == GraphicBitmap) {
        g.type = GraphicBitmap;
        g.bitmap_w = bitmap_width(static_cast<const char*>(def->gr));
        g.bitmap_h = bitmap_height(static_cast<const char*>(def->gr));
    } else if (def->type == GraphicDrawing) {
        const Vect_dessin* d = static_cast<const Vect_dessin*>(def->gr);
        g.type = GraphicDrawing;
        g.x1 = d->x1, g.y1 = d->y1, g.x2 = d->x2, g.y2 = d->y2, g.ox = d->ox, g.oy = d->oy;
    } else if (def->type == GraphicCurve) {
        g.type = GraphicCurve;
    }
    return g;
}

// Parameters 1 to 12 of a symbol.
void read_params(CSymbol* s, Definition* def, short p[13])
{
    // Slot 0 is a filler, so the array index equals the parameter number.
    p[0] = 0;
    for (short n = 1; n <= 12; n++) p[n] = s->get_local_param(def, n);
}

float head_width(const Editeur* v)
{
    // Without a symbol manager the width is 0, so callers need no check of their own.
    return msm ? (float)msm->width(kNoteHeadGlyph, v->scalex, v->up) : 0.0f;
}

// The measure's top-left corner in panel pixels.
short panel_mx(const Editeur* v, const ShownMeasure& s)
{
    // Measure places include the scrolled distance, so the view's offset is taken off to reach
    // panel pixels.
    return (short)(s.mx - v->ox);
}
short panel_my(const Editeur* v, const ShownMeasure& s)
{
    return (short)(s.my - v->oy);
}

SymbolFrame frame_of(const Editeur* v, const ShownMeasure& s, CSymbol* sym, Definition* def)
{
    short p[13];
    read_params(sym, def, p);
    return symbol_frame(panel_mx(v, s), panel_my(v, s), p, sym->note_id != 0, resizable(def), head_width(v),
                        zoom_of(v, s.ss));
}

// The measures of the page in the order a press looks for a symbol: the pressed one, the same
// column in the other staves of its system, then every other measure.
std::vector<ShownMeasure> search_order(const Editeur* v, const ShownMeasure& pressed,
                                       const std::vector<ShownMeasure>& all)
{
    // Measures are compared by pointer, so each one is tried once. The order decides which symbol
    // wins when symbols of several measures overlap under the pointer.
    std::vector<ShownMeasure> order{pressed};
    for (const ShownMeasure& s : all)
        if (s.system == pressed.system && s.mpos == pressed.mpos && s.m != pressed.m) order.push_back(s);
    for (const ShownMeasure& s : all)
        if (std::none_of(order.begin(), order.end(), [&](const ShownMeasure& o) { return o.m == s.m; }))
            order.push_back(s);
    (void)v;
    return order;
}

// Keep-clear extent (h, d) of a graphic in pixels at this zoom: a bitmap's height times
// `percent`, a drawing's box bottom and origin times `percent` at this zoom, a curve's span of
// the symbol's own points.
void extent_pixels(Definition* def, CSymbol* sym, short percent, const SymbolZoom& z, int32_t* h, int32_t* d)
{
    *h = *d = 0;
    if (!def->gr) return;
    if (def->type == GraphicBitmap) {
        *h = (int32_t)(bitmap_height(static_cast<const char*>(def->gr)) * z.unit_y()) * percent / 100;
    } else if (def->type == GraphicDrawing) {
        const Vect_dessin* g = static_cast<const Vect_dessin*>(def->gr);
        // Percent and zoom are merged and truncated to whole percents first: 100 percent at a
        // vertical unit of 0.5 gives 50, and a box bottom of 40 then becomes 20 pixels.
        const short scaled = (short)(percent * z.unit_y());
        *h = (int32_t)g->y2 * scaled / 100;
        *d = (int32_t)g->oy * scaled / 100;
    } else if (def->type == GraphicCurve) {
        // The three points' y values are parameters 8, 10 and 12, and `percent` plays no part.
        // With y values of 10, -5 and 20 at a unit of 1, the span h is 25 and d is 25 - 10 = 15.
        short lo = 0, hi = 0, first = 0;
        for (short k = 1; k <= 3; k++) {
            const short y = (short)(sym->get_local_param(def, (short)(6 + 2 * k)) * z.unit_y());
            if (k == 1) lo = hi = first = y;
            lo = std::min(lo, y), hi = std::max(hi, y);
        }
        *h = hi - lo;
        *d = *h - first;
    }
}

// ---- Pressing a placed symbol ----

struct Pressed {
    // Still owned by its measure; only the eraser takes it out and deletes it.
    CSymbol* sym;
    Definition* def;
    short index;  // in its measure
    SymbolHit hit;
    // The frame as it was at the press. It is not refreshed during a drag, which takes its grab
    // offset and shear dimensions from it.
    SymbolFrame frame;
};

short edit_pressed(ToolContext& c, const Pressed& p)
{
    // Kept so that a cancelled dialog can put the document's modified flag back as it was before
    // the press.
    const short modif = doc->modif;
    // The level has to be opened before the dialog, since the dialog writes straight into the
    // symbol's parameters; a cancel then removes it.
    c.record(symbol_undo::Edited);
    if (!edit_local_param(p.sym, p.def, 1, 0)) {
        if (c.v->undo) c.v->undo->remove_level();
        doc->modif = modif;
        ToolContext::untouch();
        return tool_result::Handled;
    }
    c.v->up->dirty();
    doc->modif = 1;
    return tool_result::Handled;
}

short erase_pressed(ToolContext& c, const Pressed& p)
{
    CMeasure* m = c.at.m;
    // Recording and erasing from the screen both come before the removal, while the symbol is
    // still in its measure.
    c.record(symbol_undo::Erased);
    c.draw_item(p.sym, DrawErase);
    // Copied out because the symbol is deleted before the number is looked up among the others.
    const short sid = p.sym->note_id;
    m->remove(p.index);
    delete p.sym;
    // Several symbols can be bound to one note through the same number. It is cleared from the
    // notes and rests only when no remaining symbol of the measure uses it, otherwise those
    // symbols would lose their anchor.
    bool shared = false;
    for (short i = 1; i <= m->total(); i++)
        if (CSymbol* o = m->get_symbol_item(i); o && sid && o->note_id == sid) shared = true;
    if (sid && !shared)
        for (short i = 1; i <= m->total(); i++) {
            if (CNote* n = m->get_note_item(i); n && n->sid == sid) n->sid = 0;
            if (CRest* r = m->get_rest_item(i); r && r->sid == sid) r->sid = 0;
        }
    c.draw_measure(DrawNormal);
    c.repaint_measure();
    return answer_for(p.def);
}

// The keep-clear rule after a drag.
void keep_clear_after_drag(ToolContext& c, const Pressed& p)
{
    if (!(p.def->options & opt::KeepClear)) return;
    const SymbolZoom z = zoom_of(c.v, c.at.ss);
    // Parameter 2 is the vertical position and parameter 4 the vertical percentage, which scales
    // the extent to be kept clear.
    const short p2 = p.sym->get_local_param(p.def, 2), p4 = p.sym->get_local_param(p.def, 4);
    int32_t h = 0, d = 0;
    extent_pixels(p.def, p.sym, p4, z, &h, &d);
    // A symbol that cannot move vertically is measured from its definition's offset instead of its
    // own position.
    const short y = (p.def->options & opt::MovableY) ? p2 : p.def->dy;
    const short now = keep_clear_pixels(p2, (int32_t)(y * z.unit_y()), d, h, z.unit_y());
    if (now != p2) p.sym->set_local_param(2, now);
}

// One step of a drag: (sx, sy) the pointer, clamped and locked, (dx, dy) the step in units and
// (tx, ty) the total movement in units.
void apply_step(ToolContext& c, const Pressed& p, short px, short py, short dx, short dy, short tx, short ty)
{
    // Body and point moves add the step since the last turn, while a curve's middle after a
    // last-point move, and both resize and shear, are computed anew from the total movement or the
    // pointer. Mixing the two would apply a movement twice.
    CSymbol* s = p.sym;
    Definition* def = p.def;
    const SymbolZoom z = zoom_of(c.v, c.at.ss);
    auto add = [&](short n, short by) { s->set_local_param(n, (short)(s->get_local_param(def, n) + by)); };
    switch (p.hit.kind) {
    case GrabBody:
    case GrabFirst: add(1, dx), add(2, dy); break;
    case GrabMiddle: add(9, dx), add(10, dy); break;
    case GrabLast: {
        add(11, dx), add(12, dy);
        // The middle point follows the last one: it is worked out from the whole movement since
        // the press and the offsets noted at the hit, then overwritten and not added to.
        const Point2 mid = middle_after_last(tx, ty, p.hit.ox2, p.hit.oy2, z);
        s->set_local_param(9, mid.x);
        s->set_local_param(10, mid.y);
        break;
    }
    case GrabResize:
    case GrabShear: {
        const short mx = panel_mx(c.v, c.at), my = panel_my(c.v, c.at);
        // The pointer, corrected by where in the handle it was grabbed, is measured in pixels from
        // the symbol's origin. The origin is read from the current parameters.
        const int32_t X = (int32_t)(px + p.hit.del_x - (mx + s->get_local_param(def, 1) * z.scalex));
        const int32_t Y = (int32_t)(py + p.hit.del_y - (my + s->get_local_param(def, 2) * z.unit_y()));
        const ShapeSize size = shape_size(shape_of(def), z);
        if (p.hit.kind == GrabResize) {
            const Percent2 r = resize_percent(X, Y, size, s->get_local_param(def, 5), s->get_local_param(def, 6),
                                              s->get_local_param(def, 3), s->get_local_param(def, 4));
            // Only the axes the definition allows are written; the other percentage keeps its
            // value.
            if (def->options & (opt::StretchX | opt::TileX)) s->set_local_param(3, r.a);
            if (def->options & (opt::StretchY | opt::TileY)) s->set_local_param(4, r.b);
        } else {
            const Percent2 r = shear_percent(X, Y, size, p.frame.fw, p.frame.fh, s->get_local_param(def, 5),
                                             s->get_local_param(def, 6));
            if (def->options & opt::ShearX) s->set_local_param(5, r.a);
            if (def->options & opt::ShearY) s->set_local_param(6, r.b);
        }
        break;
    }
    default: break;
    }
}

short drag_pressed(ToolContext& c, const Pressed& p)
{
    Editeur* v = c.v;
    const short modif = doc->modif;
    c.record(symbol_undo::Moved);
    // A private copy of the starting state, compared with the symbol at the end and deleted here;
    // it never enters the measure.
    CSymbol* before = static_cast<CSymbol*>(p.sym->duplicate());
    c.draw_item(p.sym, DrawErase);
    // The background is redrawn without the symbol before the first inverted drawing, so that
    // inverting again at the same place restores it cleanly.
    c.draw_measure_except(p.sym);
    c.draw_item(p.sym, DrawInvert);

    // The pointer's limits: a bitmap keeps its origin inside the measure, whatever is grabbed; a
    // drawing by its body and a curve by its first point do the same.
    const short mx = panel_mx(v, c.at);
    // The distance from the symbol's frame to the pointer turns limits on the symbol into limits
    // on the pointer. With a measure at 100 that is 200 wide, a frame at 150 and a press at 160,
    // the pointer may go from 110 to 310, which keeps the frame's x between 100 and 300.
    const short g = (short)(c.x - p.frame.x);
    short lo_x = -kFreePointer, hi_x = kFreePointer;
    const short kind = p.hit.kind;
    if (p.def->type == GraphicBitmap || (p.def->type == GraphicCurve && kind == GrabFirst)) {
        lo_x = (short)(mx + g), hi_x = (short)(mx + g + c.at.mw);
    } else if (p.def->type == GraphicDrawing && kind == GrabBody) {
        // A drawing's own origin offset, in pixels, moves both limits by the same amount.
        const short shift = (short)(static_cast<const Vect_dessin*>(p.def->gr)->ox * v->scalex * c.at.ss);
        lo_x = (short)(mx + g - shift), hi_x = (short)(mx + g + c.at.mw - shift);
    }
    // Which coordinate may move.
    const short o = p.def->options;
    // Resize and shear have their own permissions per axis; the body and all three curve points
    // share the movable ones.
    bool move_x, move_y;
    if (kind == GrabResize)
        move_x = o & (opt::StretchX | opt::TileX), move_y = o & (opt::StretchY | opt::TileY);
    else if (kind == GrabShear)
        move_x = o & opt::ShearX, move_y = o & opt::ShearY;
    else
        move_x = o & opt::MovableX, move_y = o & opt::MovableY;

    const float unit_y = v->scaley * c.at.ss;
    short last_xi = 0, last_yi = 0;
    bool moved = false;
    while (get_mouse_left()) {
        // Gives the program a turn on each pass of this modal loop.
        modal_turn();
        short x = get_mouse_x(), y = get_mouse_y();
        v->up->global_to_local(&x, &y);
        x = std::max(lo_x, std::min(hi_x, x));
        // A locked coordinate is held at its press value, so its step is always 0.
        if (!move_x) x = c.x;
        if (!move_y) y = c.y;
        // The total since the press is converted to units, and the step is its difference from the
        // last total, so truncation never accumulates. At a scale of 2, pointer offsets of 1, 3
        // and 5 pixels give totals of 0, 1 and 2, hence steps of 0, 1 and 1.
        const short xi = (short)((x - c.x) / v->scalex), yi = (short)((y - c.y) / unit_y);
        const short dx = (short)(xi - last_xi), dy = (short)(yi - last_yi);
        if (!dx && !dy) continue;
        // Inverting at the old place removes the image and inverting after the change shows it at
        // the new one. The two calls must stay paired around the parameter change.
        c.draw_item(p.sym, DrawInvert);
        apply_step(c, p, x, y, dx, dy, xi, yi);
        c.draw_item(p.sym, DrawInvert);
        last_xi = xi, last_yi = yi;
        moved = true;
    }
    // Takes away the last inverted image before the keep-clear rule may shift the symbol, since
    // afterwards it would be inverted at another place.
    c.draw_item(p.sym, DrawInvert);
    if (moved) keep_clear_after_drag(c, p);
    // Compares the parameter lists after the keep-clear rule has run, so a shift made by that rule
    // counts as a change, while a drag brought back to its start need not.
    bool changed = p.sym->param.total() != before->param.total();
    for (short i = 1; !changed && i <= before->param.total(); i++)
        changed = p.sym->param.get(i) != before->param.get(i) || p.sym->value.get(i) != before->value.get(i);
    delete before;
    c.draw_item(p.sym, DrawNormal);
    c.repaint_measure();
    if (!changed) {
        // Back where it started: nothing to undo, nothing changed.
        if (v->undo) v->undo->remove_level();
        doc->modif = modif;
        ToolContext::untouch();
        return tool_result::Handled;
    }
    doc->modif = 1;
    return answer_for(p.def);
}

// Looks for a symbol under the press in the measures of the page, in search order.
bool find_pressed(ToolContext& c, const std::vector<ShownMeasure>& order, ShownMeasure* where, Pressed* found)
{
    // The first hit ends the search, and `where` and `found` are written only then.
    for (const ShownMeasure& s : order) {
        if (is_refused(s.m)) continue;
        for (short i = 1; i <= s.m->total(); i++) {
            CSymbol* sym = s.m->get_symbol_item(i);
            Definition* def = sym ? pal->get_definition(sym->tool_id) : nullptr;
            if (!def || !def->gr) continue;
            // A symbol whose definition lets it move on neither axis does not react to a plain
            // press, which can then reach another symbol or place a new one. Ctrl and the eraser
            // still find it.
            if (!(def->options & (opt::MovableX | opt::MovableY)) && !c.ctrl && !c.erase) continue;
            // Invisible symbols can be pressed only while the document shows them.
            if ((def->options & opt::Invisible) && !doc->voir_symboles_invisibles) continue;
            short p[13];
            read_params(sym, def, p);
            const SymbolFrame f = frame_of(c.v, s, sym, def);
            const SymbolHit hit =
                grab_symbol(shape_of(def), f, p, resizable(def), c.ctrl, c.x, c.y, zoom_of(c.v, s.ss));
            if (hit.kind == GrabNone) continue;
            *where = s;
            *found = {sym, def, i, hit, f};
            return true;
        }
    }
    return false;
}

// ---- Placing a new symbol ----

// The anchor of a bound symbol: the note (or the chord's note) or rest that carries it.
struct Anchor {
    // Exactly one of the two pointers is set before the anchor is used; x and y are the point the
    // definition's offsets are added to.
    CNote* note = nullptr;
    CRest* rest = nullptr;
    short x = 0, y = 0;
};

short binding_number(CMeasure* m, Anchor& a)
{
    // A note or rest that already carries a number shares it with the new symbol. Otherwise it
    // gets one more than the highest in the measure, counting symbols, notes and rests: with 2, 5
    // and 4 in use it gets 6, and in a measure without any it gets 1.
    short* sid = a.note ? &a.note->sid : &a.rest->sid;
    if (*sid) return *sid;
    short top = 0;
    for (short i = 1; i <= m->total(); i++) {
        if (CSymbol* s = m->get_symbol_item(i)) top = std::max(top, s->note_id);
        if (CNote* n = m->get_note_item(i)) top = std::max(top, n->sid);
        if (CRest* r = m->get_rest_item(i)) top = std::max(top, r->sid);
    }
    *sid = (short)(top + 1);
    return *sid;
}

// Where a new bound symbol stands, from k, the y its definition (or its parameter dialog) gave,
// beyond the symbols already bound to the same note in measure m.
short bound_y(CMeasure* m, Definition* def, short k, const Anchor& a)
{
    // A rest gets no stacking over other bound symbols: k is only pushed clear when the definition
    // asks for it, and is otherwise returned as it came.
    if (!a.note) {
        short h, d;
        symbol_extent_units(def, &h, &d);
        return (def->options & opt::KeepClear) ? keep_clear_units(k, d, h) : k;
    }
    return bound_symbol_place(m, def, k, a.note, nullptr);
}

short place_bound(ToolContext& c, Definition* def, const ItemHit& hit, bool on_note)
{
    CMeasure* m = hit.at.m;
    if (is_refused(m) || c.erase) return tool_result::NotMine;
    // The note or rest found may lie in another measure than the pressed one, so its own measure
    // becomes the touched one before the undo record is taken.
    c.touch(hit.at);
    c.record(symbol_undo::Inserted);
    Anchor a;
    short id = def->id;
    if (on_note) {
        CNote* n = m->get_note_item(hit.item);
        // The note's side may call for the definition's counterpart. Both `def` and `id` are
        // switched, so that the offsets used below and the tool number stored in the symbol agree;
        // if the counterpart is not found, the original stays.
        const bool alt = takes_alternate(def->options, side_direction(n->dir, shares_measure(m, n)));
        if (alt && def->sym_id)
            if (Definition* other = pal->get_definition(def->sym_id)) def = other, id = other->id;
        a.note = n;
        // In a chord the symbol is bound to an outer note, whichever one was pressed. For notes at
        // y 10, 20 and 30, a `pos_acc` of 1 picks the note at 10 and other values pick the one at
        // 30.
        if (n->cid) {
            for (short i = 1; i <= m->total(); i++) {
                CNote* k = m->get_note_item(i);
                if (!k || k->cid != n->cid) continue;
                if (def->pos_acc == 1 ? k->y < a.note->y : k->y > a.note->y) a.note = k;
            }
            a.x = a.note->x, a.y = a.note->y;
        } else {
            a.x = n->x, a.y = n->y;
            // The anchor moves from the head by the note's height, towards smaller y when `dir` is
            // 0. A note at y 40 with height 30 gives 10, or 70 for another direction.
            if (def->pos_ver == 3) a.y = (short)(n->dir == 0 ? n->y - n->height : n->y + n->height);
        }
    } else {
        a.rest = m->get_rest_item(hit.item);
        a.x = a.rest->x, a.y = a.rest->y;
    }
    CSymbol* s = new CSymbol;
    s->tool_id = id;
    s->note_id = binding_number(m, a);
    s->set_local_param(1, (short)(a.x + def->dx));
    // With this option the vertical offset counts from the measure's own origin, so the note's
    // height on the staff has no effect.
    s->set_local_param(2, (def->options & opt::FromStaff) ? def->dy : (short)(a.y + def->dy));
    doc->modif = 1;
    if (c.ctrl) {
        edit_local_param(s, def, 1, 0);
        c.v->up->dirty();
    }
    // Runs after the dialog, to start from the y it may have set, and before the symbol is added,
    // so the symbol is not among those already in the measure that it must clear.
    s->set_local_param(2, bound_y(m, def, s->get_local_param(def, 2), a));
    // The measure holds the symbol from here on, and drawing follows once it is in place.
    m->add(s);
    c.draw_item(s, DrawNormal);
    m->sort_symbols();
    return answer_for(def);
}

short place_free(ToolContext& c, Definition* def, const ShownMeasure& at)
{
    if (is_refused(at.m)) return tool_result::NotMine;
    // A definition of this kind that cannot move horizontally has no place without a note or rest,
    // so the press is declined before anything is touched or recorded.
    if (def->pos_hor == 3 && !(def->options & opt::MovableX)) return tool_result::NotMine;
    c.touch(at);
    c.record(symbol_undo::Inserted);
    const SymbolZoom z = zoom_of(c.v, at.ss);
    CSymbol* s = new CSymbol;
    s->tool_id = c.tool;
    // 0 marks the symbol as bound to nothing.
    s->note_id = 0;
    // Only movable axes take the pointer's place, converted to units from the measure's corner: 60
    // pixels to the right at a scale of 2 is stored as 30. A fixed axis is left unset.
    if (def->options & opt::MovableX) s->set_local_param(1, (short)((c.x - panel_mx(c.v, at)) / z.scalex));
    if (def->options & opt::MovableY) s->set_local_param(2, (short)((c.y - panel_my(c.v, at)) / z.unit_y()));
    if (c.ctrl) {
        edit_local_param(s, def, 1, 0);
        c.v->up->dirty();
    }
    if (def->options & opt::KeepClear) {
        int32_t h = 0, d = 0;
        // The percentage comes from the definition here, and a bitmap counts at full height.
        extent_pixels(def, s, def->type == GraphicBitmap ? 100 : def->dh, z, &h, &d);
        const short p2 = s->get_local_param(def, 2);
        const short now = keep_clear_pixels(p2, (int32_t)(p2 * z.unit_y()), d, h, z.unit_y());
        if (now != p2) s->set_local_param(2, now);
    }
    at.m->add(s);
    c.draw_item(s, DrawNormal);
    return answer_for(def);
}

short place_pressed_symbol(ToolContext& c, const ShownMeasure& pressed)
{
    // The pointer and the eraser act only on symbols already there, so they stop here without
    // creating one.
    if (c.tool == tool::Pointer || c.erase || !tool::is_symbol(c.tool)) return tool_result::NotMine;
    Definition* def = pal->get_definition(c.tool);
    if (!def) return tool_result::NotMine;
    if (is_refused(pressed.m)) return tool_result::NotMine;
    // Definitions that can attach look for a note first, then for a rest; a press on neither falls
    // through to free placement.
    if (def->pos_hor == 3 || def->pos_ver != 1) {
        ItemHit hit;
        if (find_note_at(c.v, c.x, c.y, &hit)) return place_bound(c, def, hit, true);
        if (find_rest_at(c.v, c.x, c.y, &hit)) return place_bound(c, def, hit, false);
    }
    return place_free(c, def, pressed);
}

}  // namespace

void editor_symbol_scale(Editeur* v, float* sx, float* sy)
{
    // Without a view the caller's scales keep the values they came with.
    if (!v) return;
    *sx = v->scalex;
    *sy = v->scaley;
}

short dispatch_editeur_symbole(Editeur* v, Event* e)
{
    ToolContext c;
    if (!c.begin(v, e)) return tool_result::NotMine;
    std::vector<ShownMeasure> all;
    walk_shown(v, [&](const ShownMeasure& s) {
        // Returning false keeps the walk going, so that the whole page is gathered.
        all.push_back(s);
        return false;
    });
    if (all.empty()) return tool_result::NotMine;
    ShownMeasure pressed;
    // A press outside the measures still needs a starting point, since a symbol may stick out of
    // its measure; the first measure shown serves, and a new free symbol goes there.
    if (!target_measure(v, c.x, c.y, &pressed)) pressed = all.front();
    ShownMeasure where;
    Pressed p{};
    if (find_pressed(c, search_order(v, pressed, all), &where, &p)) {
        // The edit, erase and drag steps work on the context's measure, so it has to be the one
        // holding the symbol, which may differ from the pressed one.
        c.touch(where);
        // Ctrl is tested before the eraser, and on the shear corner it starts a drag instead of
        // opening the dialog.
        if (c.ctrl && p.hit.kind != GrabShear) return edit_pressed(c, p);
        if (c.erase) return erase_pressed(c, p);
        return drag_pressed(c, p);
    }
    return place_pressed_symbol(c, pressed);
}
