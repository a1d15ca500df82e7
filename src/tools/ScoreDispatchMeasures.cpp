#include "tools/ScoreDispatchMeasures.h"

#include <cstdio>

#include "editor/Editeur.h"
#include "editor/ItemHitTest.h"
#include "editor/StaffFurniture.h"
#include "framework/CFont.h"
#include "framework/CRect.h"
#include "framework/CUndoManager.h"
#include "framework/CUserPanel.h"
#include "framework/Event.h"
#include "framework/MouseTracking.h"
#include "layout/MeasureScaling.h"
#include "layout/UtilitairesPartition.h"
#include "score/CMeasure.h"
#include "score/Document.h"
#include "score/DocumentServices.h"
#include "score/MusicSettings.h"
#include "score/ToolNumbers.h"
#include "tools/ToolContext.h"

namespace {

constexpr short kUndoNumbers = 45;  // undo operations of the three drags
constexpr short kUndoNames = 46;
constexpr short kUndoBarLine = 47;
constexpr short kUndoKindInstruments = 4;  // the record kind of the instrument array
constexpr short kNumberColour = 3;  // entries of the document's colours
constexpr short kNameColour = 4;
constexpr short kBarZone = 10;  // units left of the bar line that grab it
constexpr short kRoomForNotes = 20;  // units a measure keeps besides its head part
constexpr short kPastThePage = 3;  // units a staff line may reach past the page
constexpr short kLinearLargest = 32000;  // pixels

CMeasure* recorded(short id, CUndoManager* undo)
{
    if (undo) undo->add_obj(reinterpret_cast<void**>(&doc->mes[id]), kUndoKindMeasure, 0, 0);
    return doc->mes[id];
}

}  // namespace

LabelArea boite_numero(short lx, short ly, short width, short size, short ox, short oy)
{
    const short left = (short)(lx - ox), bottom = (short)(ly - oy);
    return {left, (short)(bottom - size), (short)(left + width), bottom};
}

LabelArea boite_nom(short nx, short ny, short width, short size, short position_nom, short ox, short oy)
{
    short left = nx;
    if (position_nom == 1)
        left = (short)(nx - width);
    else if (position_nom == 3)
        left = (short)(nx - width / 2);
    left = (short)(left - ox);
    const short bottom = (short)(ny - oy);
    return {left, (short)(bottom - size), (short)(left + width), bottom};
}

LabelOffsets decalage_numero(short lx, short ly, short X, short Y, float scalex, float scaley, float ss)
{
    return {(short)((lx - X) / scalex), (short)((ly - Y) / (scaley * ss))};
}

LabelOffsets decalage_nom(short nx, short ny, short X, short Y, float scalex, float scaley, float ss)
{
    return {(short)((X - nx) / scalex), (short)((ny - Y) / (scaley * ss))};
}

BarLineBounds bornes_barre(const BarLineColumn& c)
{
    const float sx = c.scalex;
    BarLineBounds b;
    b.smallest = (short)(kRoomForNotes * sx + c.front * sx);
    if (!c.page) {
        b.largest = kLinearLargest;
    } else if (!c.adjust || c.k == c.n) {
        short after = 0;
        for (short w : c.widths_after) after = (short)(after + w * sx);
        const short start = (short)(after + c.x * sx);
        b.largest = (short)(kPastThePage * sx + (c.page_width * sx - start));
    } else {
        const short both = (short)((c.width + c.next_width) * sx);
        b.largest = (short)(both - (kRoomForNotes * sx + c.next_front * sx));
    }
    return b;
}

void elargir_colonne(short c0, short k, short n, short d, short old_px, short new_px, float scalex, bool keep_places,
                     bool page, bool take_from_next, CUndoManager* undo)
{
    const short staves = doc && doc->sys && doc->sys[1] ? doc->sys[1]->tot_por : (short)0;
    const short units = (short)(d / scalex);
    for (short p = 1; p <= staves; p++)
        for (short kk = 1; kk <= n; kk++) {
            const short id = column_measure((short)(c0 + kk - 1), p);
            if (!id) break;
            if (kk < k - 1) continue;
            CMeasure* m = recorded(id, undo);
            if (kk == k - 1) {
                m->change_mes_flags(measure_flag::TiesChecked, 0);
            } else if (kk == k) {
                m->width = (short)(m->width + units);
                if (keep_places)
                    m->change_mes_flags(measure_flag::TiesChecked, 0);
                else
                    scale_mesure(id, (short)(old_px / scalex), (short)(new_px / scalex));
                m->pw = (short)(m->width - m->front);
            } else {
                m->x = (short)(m->x + units);
                if (page) m->px = (short)(m->px + units);
                if (kk != k + 1) continue;
                m->change_mes_flags(measure_flag::TiesChecked, 0);
                if (page && take_from_next) {
                    const short before = m->width;
                    m->width = (short)(m->width - units);
                    scale_mesure(id, before, m->width);
                    m->pw = (short)(m->width - m->front);
                    break;  // the measures after it keep their places
                }
            }
        }
}

namespace {

// A staff of the page shown, as the label drags draw it: its first measure's walk place.
using ShownStaff = ShownMeasure;

// What a press grabbed.
enum class Grab { None, Number, Name, BarLine };
struct Grabbed {
    Grab what = Grab::None;
    ShownMeasure s;  // the measure hit (the staff's first for a name)
    short v = 0;  // the instrument whose numbers are dragged
    bool full = false;  // the name shown is the full one
    short lx = 0, ly = 0;  // the label's view place
};

// The text of a measure number.
void number_text(const CMeasure* m, char (&text)[12])
{
    std::snprintf(text, sizeof text, "%hd", (short)(m->number & 0x3FFF));
}

// The text of the name shown beside a staff, or null when none.
const char* name_text(short q, bool full)
{
    if (q < 1 || q > doc->tot_ins) return nullptr;
    const char* text = full ? doc->ins[q].nom : doc->ins[q].abrege;
    return text[0] ? text : nullptr;
}

// The view place of a measure's number under instrument v's numbering.
void number_place(const Editeur* v, const ShownMeasure& s, short ins, short* lx, short* ly)
{
    *lx = (short)(s.m->x * v->scalex + doc->ins[ins].num_dx * v->scalex);
    *ly = (short)(s.m->y * v->scaley + doc->ins[ins].num_dy * v->scaley * s.ss);
}

// The view place of staff q's name beside its first measure s.
void name_place(const Editeur* v, const ShownMeasure& s, short* nx, short* ny)
{
    const Ins& placed = doc->ins[doc->position_nom == 0 ? s.part : 1];
    *nx = (short)(s.m->x * v->scalex - placed.x_nom * v->scalex);
    *ny = (short)(s.m->y * v->scaley + doc->ins[s.part].y_nom * v->scaley * s.ss);
}

bool hits_number(Editeur* v, const ToolContext& c, const ShownMeasure& s, Grabbed* g)
{
    const short ins = instrument_numerotant(s.ppos, s.part);
    if (!porte_numero(ins, s.mpos, s.m) || !doc->num_font) return false;
    char text[12];
    number_text(s.m, text);
    v->up->set_font(doc->num_font, v->scaley * s.ss);
    short lx = 0, ly = 0;
    number_place(v, s, ins, &lx, &ly);
    // The number is drawn moved clear of what stands around it; the press is taken there, the
    // offsets still measured from the place they give.
    short dx = 0, dy = 0;
    decalage_numero(v->up, s.m, ins, s.mpos, v->scalex, v->scaley, s.ss, mesure_au_dessus(s.system, s.ppos, s.mpos),
                    &dx, &dy);
    const LabelArea box = boite_numero((short)(lx + dx), (short)(ly + dy), v->up->string_width(text),
                                       v->up->get_font()->get_size(), v->ox, v->oy);
    if (!box.holds(c.x, c.y)) return false;
    *g = Grabbed{Grab::Number, s, ins, false, lx, ly};
    return true;
}

bool hits_name(Editeur* v, const ToolContext& c, const ShownMeasure& s, Grabbed* g)
{
    const bool full = s.spos == 1 && doc->cur_pag < 2;
    const char* text = name_text(s.part, full);
    if (s.mpos != 1 || !text || !doc->nom_font || !nom_au_clair(s.system, s.ppos)) return false;
    v->up->set_font(doc->nom_font, v->scaley * s.ss);
    short nx = 0, ny = 0;
    name_place(v, s, &nx, &ny);
    const LabelArea box =
        boite_nom(nx, ny, v->up->string_width(text), v->up->get_font()->get_size(), doc->position_nom, v->ox, v->oy);
    if (!box.holds(c.x, c.y)) return false;
    *g = Grabbed{Grab::Name, s, 0, full, nx, ny};
    return true;
}

bool hits_bar_line(const Editeur* v, const ToolContext& c, const ShownMeasure& s, Grabbed* g)
{
    const short right = (short)(s.mx - v->ox + s.mw), top = (short)(s.my - v->oy);
    if (c.x < right - kBarZone * v->scalex || c.x >= right) return false;
    if (c.y < top || c.y >= top + 24 * v->scaley * s.ss) return false;
    *g = Grabbed{Grab::BarLine, s, 0, false, 0, 0};
    return true;
}

// The first thing under the press, in the page's order.
Grabbed find_grab(Editeur* v, const ToolContext& c)
{
    Grabbed g;
    walk_shown(v, [&](const ShownMeasure& s) {
        return hits_number(v, c, s, &g) || hits_name(v, c, s, &g) || hits_bar_line(v, c, s, &g);
    });
    return g;
}

// The first measures of the other staves of the grabbed one's system.
std::vector<ShownStaff> other_staves(const Editeur* v, const ShownMeasure& grabbed)
{
    std::vector<ShownStaff> others;
    walk_shown(v, [&](const ShownMeasure& s) {
        if (s.system == grabbed.system && s.ppos != grabbed.ppos && s.mpos == 1) others.push_back(s);
        return false;
    });
    return others;
}

// Every number of staff st, drawn in `mode` at the present offsets.
void draw_numbers(const Editeur* v, const ShownStaff& st, short mode)
{
    Portee* staff = doc->por[st.staff];
    ScrolledOrigin scrolled(v);
    staff_scale = st.ss;
    for (short t = 1; t <= staff->tot_mes; t++) {
        CMeasure* m = doc->mes[staff->mes[t]];
        if (m)
            dessiner_numero_mesure(v->up, m, st.ppos, st.part, t, v->scalex, v->scaley, doc->col[kNumberColour], mode,
                                   mesure_au_dessus(st.system, st.ppos, t));
    }
}

// The name of staff st, drawn in `mode` at its present place.
void draw_name(const Editeur* v, const ShownStaff& st, bool full, short mode)
{
    ScrolledOrigin scrolled(v);
    staff_scale = st.ss;
    dessiner_nom_instrument(v->up, st.m, st.part, full, v->scalex, v->scaley, doc->col[kNameColour], mode);
}

// Until the left button is up: one turn of the application, then the pointer's move since the
// last turn. turn(dx, dy, first, last) runs on the first turn, on every turn with a move and on
// the turn that finds the button up.
template <class Turn> void label_drag(const ToolContext& c, Turn turn)
{
    short px = c.gx, py = c.gy;
    for (bool first = true;; first = false) {
        modal_turn();
        const bool down = get_mouse_left() != 0;
        const short mx = get_mouse_x(), my = get_mouse_y();
        const short dx = (short)(mx - px), dy = (short)(my - py);
        px = mx, py = my;
        if (first || dx || dy || !down) turn(dx, dy, first, !down);
        if (!down) return;
    }
}

// The label drags record the whole instrument array.
void record_instruments(Editeur* v, short opid)
{
    if (v->undo) {
        v->undo->set_operation(opid, kUndoActionEdit);
        v->undo->add_obj(reinterpret_cast<void**>(&doc->ins), kUndoKindInstruments, 0, doc->tot_ins);
    }
    doc->max_ins = doc->tot_ins;
}

short drag_number(Editeur* v, const ToolContext& c, const Grabbed& g)
{
    record_instruments(v, kUndoNumbers);
    // With Shift the other numbered staves follow; a staff numbered by the same instrument
    // follows anyway, its numbers drawn from the same offsets.
    std::vector<ShownStaff> followers;
    std::vector<short> moved;  // their instruments whose offsets change with the grabbed one's
    for (const ShownStaff& o : other_staves(v, g.s)) {
        const short ins = instrument_numerotant(o.ppos, o.part);
        if (!ins || (!c.shift && ins != g.v)) continue;
        followers.push_back(o);
        bool known = ins == g.v;
        for (short k : moved) known = known || k == ins;
        if (!known) moved.push_back(ins);
    }
    ShownStaff own = g.s;
    own.m = doc->mes[doc->por[g.s.staff]->mes[1]];
    short lx = g.lx, ly = g.ly;
    Ins& grabbed = doc->ins[g.v];
    label_drag(c, [&](short dx, short dy, bool first, bool last) {
        const short off = first ? DrawErase : DrawInvert, on = last ? DrawNormal : DrawInvert;
        draw_numbers(v, own, off);
        for (const ShownStaff& o : followers) draw_numbers(v, o, off);
        lx = (short)(lx + dx), ly = (short)(ly + dy);
        const LabelOffsets at = decalage_numero(lx, ly, g.s.mx, g.s.my, v->scalex, v->scaley, g.s.ss);
        const short ddx = (short)(at.dx - grabbed.num_dx), ddy = (short)(at.dy - grabbed.num_dy);
        grabbed.num_dx = at.dx, grabbed.num_dy = at.dy;
        for (short k : moved) {
            doc->ins[k].num_dx = (short)(doc->ins[k].num_dx + ddx);
            doc->ins[k].num_dy = (short)(doc->ins[k].num_dy + ddy);
        }
        draw_numbers(v, own, on);
        for (const ShownStaff& o : followers) draw_numbers(v, o, on);
    });
    localiser_mesure(own.index, &last_ma, &last_pa);
    doc->modif = 1;
    v->up->dirty(1);
    return tool_result::Handled;
}

short drag_name(Editeur* v, const ToolContext& c, const Grabbed& g)
{
    record_instruments(v, kUndoNames);
    const bool shared = doc->position_nom != 0;
    std::vector<ShownStaff> followers;
    if (c.shift || shared) followers = other_staves(v, g.s);
    short nx = g.lx, ny = g.ly;
    Ins& across = doc->ins[shared ? 1 : g.s.part];
    Ins& grabbed = doc->ins[g.s.part];
    label_drag(c, [&](short dx, short dy, bool first, bool last) {
        const short off = first ? DrawErase : DrawInvert, on = last ? DrawNormal : DrawInvert;
        draw_name(v, g.s, g.full, off);
        for (const ShownStaff& o : followers) draw_name(v, o, g.full, off);
        nx = (short)(nx + dx), ny = (short)(ny + dy);
        const LabelOffsets at = decalage_nom(nx, ny, g.s.mx, g.s.my, v->scalex, v->scaley, g.s.ss);
        const short ddx = (short)(at.dx - across.x_nom);
        across.x_nom = at.dx, grabbed.y_nom = at.dy;
        if (!shared)
            for (const ShownStaff& o : followers) doc->ins[o.part].x_nom = (short)(doc->ins[o.part].x_nom + ddx);
        draw_name(v, g.s, g.full, on);
        for (const ShownStaff& o : followers) draw_name(v, o, g.full, on);
    });
    localiser_mesure(g.s.index, &last_ma, &last_pa);
    doc->modif = 1;
    if (doc->cur_pag == 0)
        v->lin_ok = 0;
    else
        v->pag_ok = 0;
    v->up->dirty(1);
    return tool_result::Handled;
}

short drag_bar_line(Editeur* v, ToolContext& c, const ShownMeasure& hit)
{
    c.touch(hit);
    Systeme* sys = doc->sys[hit.system];
    Portee* line = doc->por[sys->por[1]];
    Portee* last = doc->por[sys->por[sys->tot_por]];
    CMeasure* first_of_line = doc->mes[line->mes[1]];
    CMeasure* first_of_last = doc->mes[last->mes[1]];
    short c0 = 1, p0 = 1;
    localiser_mesure(line->mes[1], &c0, &p0);
    const float last_ss = staff_scale_of(find_abs_staff(last->mes[1]));
    const Sub_document& sub = doc->sub_doc[doc->cur_sub_doc];

    BarLineColumn col;
    col.scalex = v->scalex;
    col.page = doc->cur_pag != 0;
    col.adjust = sub.adjust_horiz != 0;
    col.k = hit.mpos, col.n = line->tot_mes;
    col.x = hit.m->x, col.width = hit.m->width, col.front = hit.m->front;
    Portee* own = doc->por[hit.staff];
    if (hit.mpos < own->tot_mes) {
        CMeasure* next = doc->mes[own->mes[hit.mpos + 1]];
        col.next_width = next->width, col.next_front = next->front;
    }
    for (short k = (short)(hit.mpos + 1); k <= own->tot_mes; k++)
        col.widths_after.push_back(doc->mes[own->mes[k]]->width);
    col.page_width = sub.mx;
    const BarLineBounds bounds = bornes_barre(col);

    CRect r;
    const short x1 = (short)(hit.mx - v->ox);
    r.init(x1, (short)(first_of_line->y * v->scaley - v->oy), (short)(x1 + (short)(hit.m->width * v->scalex)),
           (short)(first_of_last->y * v->scaley + 24 * v->scaley * last_ss - v->oy));
    const short w0 = (short)(r.x2 - r.x1);
    v->up->local_to_global(&r.x1, &r.y1);
    v->up->local_to_global(&r.x2, &r.y2);
    resize_rect(&r, 0, 0, 1, 0, bounds.smallest, bounds.largest, 0, 0, c.gx, c.gy, 1);
    const short w1 = (short)(r.x2 - r.x1), d = (short)(w1 - w0);
    // Released where it started: nothing changed.
    if (d == 0) return tool_result::Handled;
    if (v->undo) v->undo->set_operation(kUndoBarLine, kUndoActionEdit);
    elargir_colonne(c0, hit.mpos, col.n, d, w0, w1, v->scalex, c.ctrl, col.page, col.adjust, v->undo);
    doc->modif = 1;
    v->dirty_page_lin();
    v->adjust_scroll();
    v->up->dirty(1);
    return tool_result::Handled;
}

}  // namespace

short dispatch_editeur_mesure(Editeur* v, Event* e)
{
    ToolContext c;
    if (!c.begin(v, e) || c.erase) return tool_result::NotMine;
    const Grabbed g = find_grab(v, c);
    switch (g.what) {
    case Grab::Number: return drag_number(v, c, g);
    case Grab::Name: return drag_name(v, c, g);
    case Grab::BarLine: return drag_bar_line(v, c, g.s);
    case Grab::None: break;
    }
    return tool_result::NotMine;
}
