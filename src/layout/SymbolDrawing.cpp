// Drawing of musical symbols from their definitions in the tool palettes: bitmaps, vector
// drawings and curves, placed, stretched, tiled or slanted by the symbol's parameters, with
// the texts that depend on the score and the editing marks.
#include <algorithm>
#include <cstring>
#include <string>

#include "framework/CUserPanel.h"
#include "layout/DrawingRules.h"
#include "layout/DrawingServices.h"
#include "layout/ScoreDrawing.h"
#include "score/CMeasure.h"
#include "score/CMusicalSymbolManager.h"
#include "score/Document.h"
#include "score/MusicGlobals.h"
#include "score/MusicSettings.h"
#include "score/OldFormats.h"
#include "framework/Vector.h"
#include "score/SymbolDefinitions.h"
#include "score/TempoMarks.h"
#include "score/ToolNumbers.h"
#include "score/ToolsManager.h"
#include "score/Synthe.h"

namespace {

// Placement of one symbol, worked out once in draw_symbol and read by the helpers. px, py is the
// pen position on entry, x, y the symbol's reference point and w, h its size. s is the vertical
// scale including the staff's own scale, nx, ny the tile counts, and k5, k6 are handed to
// transformer_point as they are.
struct SymbolFrame {
    short px = 0, py = 0;
    float sx = 1, sy = 1, s = 1;
    short x = 0, y = 0, w = 0, h = 0, k5 = 0, k6 = 0;
    short nx = 1, ny = 1;
    bool stretchable = false;  // the definition may be stretched, tiled or slanted
};

// A pair of coordinates, also used for tile offsets and for the positions of curve handles.
struct Corner {
    short u, v;
};

// The corners P1, P2, P3, P4 of a box through the transformer.
void transformed_corners(Corner* c, short x1, short y1, short x2, short y2, short ox, short oy, short ref_w,
                         short ref_h, const SymbolFrame& f)
{
    // P1 and P2 are opposite corners, (x1, y1) and (x2, y2); P3 is (x2, y1) and P4 is (x1, y2).
    // draw_outline and the handle drawn at c[1] depend on this order.
    const short xs[4] = {x1, x2, x2, x1}, ys[4] = {y1, y2, y1, y2};
    for (int i = 0; i < 4; i++) {
        c[i] = {xs[i], ys[i]};
        transformer_point(&c[i].u, &c[i].v, ref_w, ref_h, ox, oy, f.w, f.h, f.k5, f.k6);
    }
}

// The outline P1-P3, P1-P4, P2-P3, P2-P4 of the transformed box, offset by (x, y).
void draw_outline(CUserPanel* p, const Corner* c, short x, short y, short mode)
{
    // Joining P1 and P2 to P3 and P4 gives the four sides and no diagonal.
    const int pairs[4][2] = {{0, 2}, {0, 3}, {1, 2}, {1, 3}};
    for (const auto& pr : pairs)
        p->draw_line((short)(x + c[pr[0]].u), (short)(y + c[pr[0]].v), (short)(x + c[pr[1]].u), (short)(y + c[pr[1]].v),
                     mode);
}

// The offset of tile (i, j) of a tiled graphic.
Corner tile_offset(short i, short j, short tw, short th, const SymbolFrame& f)
{
    Corner c{(short)(i * tw), (short)(j * th)};
    // The reference extent is the whole run of tiles. 100, 100 are passed instead of f.w, f.h
    // because the size has already been turned into nx and ny; only k5 and k6 still displace the
    // tiles.
    transformer_point(&c.u, &c.v, (short)(tw * f.nx), (short)(th * f.ny), 0, 0, 100, 100, f.k5, f.k6);
    return c;
}

// Draws a bitmap symbol once, or nx by ny times when option 0x10 or 0x20 is set. Mode 0 draws the
// image itself, another mode fills the rectangle it covers. With marks, the outline and the corner
// handle follow the transformed box of a single tile.
void draw_bitmap(Definition* def, const SymbolFrame& f, CUserPanel* p, short mode, bool marks)
{
    const char* image = static_cast<const char*>(def->gr);
    short bw, bh;
    // Width and height are 16-bit values inside the raw image data; memcpy reads them without
    // needing the pointer to be aligned.
    std::memcpy(&bw, image + 2, 2);
    std::memcpy(&bh, image + 4, 2);
    short tw = T(bw * f.sx), th = T(bh * f.s);
    if (!(def->options & 0x30)) {
        if (mode == 0)
            draw_image_ptr(p, image, f.x, f.y);
        else
            p->fill_rect(f.x, f.y, (short)(f.x + f.w), (short)(f.y + f.h), mode);
    } else {
        for (short i = 0; i < f.nx; i++)
            for (short j = 0; j < f.ny; j++) {
                Corner o = tile_offset(i, j, tw, th, f);
                short tx = (short)(f.x + o.u), ty = (short)(f.y + o.v);
                if (mode == 0)
                    draw_image_ptr(p, image, tx, ty);
                else
                    p->fill_rect(tx, ty, (short)(tx + tw), (short)(ty + th), mode);
            }
    }
    if (!marks) return;
    Corner c[4];
    transformed_corners(c, 0, 0, tw, th, 0, 0, tw, th, f);
    p->set_color(translate_color(9));
    draw_outline(p, c, f.x, f.y, mode);
    if (f.stretchable)
        p->draw_rect(T(f.x + c[1].u - 6 * f.sx), T(f.y + c[1].v - 6 * f.s), T(f.x + c[1].u + f.sx),
                     T(f.y + c[1].v + f.s), mode);
}

// Name of instrument `number` of the synthesizer that MIDI port 1 plays; false when that
// definition cannot be had.
bool instrument_name(short number, std::string* out)
{
    Synthe* syn = get_synthe(synthe_port(1));
    if (!syn) return false;
    out->clear();
    for (short i = 1; i <= syn->tot_instr; i++)
        if (syn->instr[i].num == number) {
            *out = syn->instr[i].nom;
            break;
        }
    // An unknown number still returns true with an empty name, so the placeholder text is then
    // replaced by an empty one.
    return true;
}

// The score-dependent text that goes into the drawing's first text element (drawing the
// tempo mark's note first); the element's slot and the original, to be put back, or -1.
short replace_text(Definition* def, Vect_dessin* d, CSymbol* sym, const SymbolFrame& f, CUserPanel* p, short mode,
                   void** original)
{
    std::string text;
    short p21 = sym->get_local_param(def, 21);
    bool centre = false;
    if (const TempoMark* mark = tempo_mark_of(def->id)) {
        CNote note;
        note.rythm = mark->rythm;
        note.point = mark->dot;
        // draw_note is given no colour, so the global is set to 0 for this note and put back
        // straight after.
        int32_t saved = couleur_notes;
        couleur_notes = 0;
        // The note stands left of the symbol, further on a larger staff: with sx 1 and staff_scale
        // 1.5 the distance is 14 + 9 = 23.
        p->go_to(T(f.x - 14 * f.sx - (staff_scale - 1) * 18), T(f.y + 3 * f.s));
        draw_note(&note, p, mode, f.sx, f.sy);
        couleur_notes = saved;
        text = "= " + std::to_string(tempo_shown(*mark, p21));
    } else if (def->id == tool::InstrumentSymbol) {
        if (!instrument_name(p21, &text)) return -1;
    } else if (def->id == tool::MultiRestCount) {
        // The low ten bits hold the count only when bit 0x2000 is set: 0x200C gives "12".
        // Otherwise the text stays empty and blanks the placeholder.
        if (cur_mes_draw && (cur_mes_draw->meas & 0x2000)) text = std::to_string(cur_mes_draw->meas & 0x3FF);
        centre = true;
    } else {
        return -1;
    }
    short slot = 0;
    for (short i = 1; i <= d->tot && d->v[i]; i++)
        if (vect_kind(d->v[i]) == VECT_TEXTE) {
            slot = i;
            break;
        }
    // A drawing without a text element is left as it is, though a tempo mark's note has been drawn
    // by then.
    if (slot == 0) return -1;
    Vect_texte* old = static_cast<Vect_texte*>(d->v[slot]);
    Vect_texte* copy = create_vect_texte(text.c_str(), old);
    if (!copy) return -1;
    if (centre) {
        // The font must be set before string_width measures the text. The text is centred on x =
        // 6: a width of 20 gives x = -4.
        p->set_font(old->police, old->taille, old->style);
        copy->x = (short)(6 - p->string_width(text.c_str()) / 2);
    }
    *original = old;
    // The definition belongs to the palette and serves other symbols too, so the caller must put
    // `original` back once the drawing is done.
    d->v[slot] = copy;
    return slot;
}

// Draws a vector symbol with its score-dependent text swapped in for the time of the drawing.
// Without tiling the drawing itself is stretched to w, h and slanted by k5, k6; tiles are drawn
// with 100, 100, 0, 0 and only their offsets carry the slant.
void draw_vector(Definition* def, SymbolFrame& f, CSymbol* sym, CUserPanel* p, short mode, bool marks)
{
    Vect_dessin* d = static_cast<Vect_dessin*>(def->gr);
    void* original = nullptr;
    short slot = replace_text(def, d, sym, f, p, mode, &original);
    if (!(def->options & 0x30)) {
        draw_dessin_etendu(p, d, f.x, f.y, f.w, f.h, f.k5, f.k6, mode, f.sx, f.s);
    } else {
        short tw = T(d->x2 * f.sx), th = T(d->y2 * f.s);
        for (short i = 0; i < f.nx; i++)
            for (short j = 0; j < f.ny; j++) {
                Corner o = tile_offset(i, j, tw, th, f);
                draw_dessin_etendu(p, d, (short)(f.x + o.u), (short)(f.y + o.v), 100, 100, 0, 0, mode, f.sx, f.s);
            }
    }
    // The temporary text is deleted and the palette's own element goes back. This has to come
    // before the return for unmarked drawing, or the definition would keep the replaced text.
    if (slot > 0) {
        delete_vect_element(d->v[slot]);
        d->v[slot] = original;
    }
    if (!marks) return;
    // f is a reference, so this shift by the drawing's origin stays in draw_symbol's frame, and
    // draw_link, called afterwards, ends its line at the shifted point.
    f.x = (short)(f.x - d->ox);
    f.y = (short)(f.y - d->oy);
    Corner c[4];
    transformed_corners(c, d->x1, d->y1, d->x2, d->y2, d->ox, d->oy, T(d->x2 * f.sx), T(d->y2 * f.s), f);
    p->set_color(RED);
    draw_outline(p, c, f.x, f.y, mode);
    if (f.stretchable)
        p->draw_rect((short)(f.x + c[1].u - 6), (short)(f.y + c[1].v - 6), (short)(f.x + c[1].u + 1),
                     (short)(f.y + c[1].v + 1), mode);
}

// Draws a curve through three points taken from the symbol's parameters. They go into a temporary
// curve, so the palette's definition is not altered; a definition with fewer than three points
// draws nothing.
void draw_curve(Definition* def, const SymbolFrame& f, CSymbol* sym, CUserPanel* p, short mode, bool marks)
{
    Courbe* c = static_cast<Courbe*>(def->gr);
    if (!c || c->tot < 3) return;
    const Vect_point first = c->p[1];
    Courbe* drawn = create_courbe(3);
    if (!drawn) return;
    // Point i reads parameters 5 + 2i and 6 + 2i: 7 and 8 for the first point, 9 and 10 for the
    // second, 11 and 12 for the third.
    for (short i = 1; i <= 3; i++) {
        drawn->p[i].x = T(sym->get_local_param(def, (short)(5 + 2 * i)) * f.sx);
        drawn->p[i].y = T(sym->get_local_param(def, (short)(6 + 2 * i)) * f.s);
    }
    // draw_courbe takes no thickness argument, so this global is set first. curve_width counts in
    // tenths: 15 at scale 1 gives 1.5 before T.
    epaisseur_courbe = T(curve_width * 0.1 * f.s);
    draw_courbe(p, drawn, f.x, f.y, mode);
    delete_courbe(drawn);
    if (!marks) return;
    p->set_color(translate_color(9));
    const Corner handles[3] = {{T(first.x * f.sx), T(first.y * f.s)},
                               {T(sym->get_local_param(def, 9) * f.sx), T(sym->get_local_param(def, 10) * f.s)},
                               {T(sym->get_local_param(def, 11) * f.sx), T(sym->get_local_param(def, 12) * f.s)}};
    for (const Corner& h : handles)
        p->draw_rect((short)(f.x + h.u - 3), (short)(f.y + h.v - 3), (short)(f.x + h.u + 3), (short)(f.y + h.v + 3),
                     mode);
}

// The line from the note or rest the symbol belongs to to the symbol's reference point.
void draw_link(CSymbol* sym, const SymbolFrame& f, CUserPanel* p, short mode)
{
    p->set_color(translate_color(6));
    // A symbol bound to no note has no link, but the colour has already been changed.
    if (sym->note_id == 0 || !cur_mes_draw) return;
    for (short i = 1; i <= cur_mes_draw->total(); i++) {
        CNote* n = cur_mes_draw->get_note_item(i);
        CRest* r = cur_mes_draw->get_rest_item(i);
        short ix, iy;
        if (n && n->sid == sym->note_id)
            ix = n->x, iy = n->y;
        else if (r && r->sid == sym->note_id)
            ix = r->x, iy = r->y;
        else
            continue;
        // Item coordinates are relative to the measure's pen position, hence px, py; the search
        // ends at the first item with the matching sid.
        p->draw_line((short)(f.px + T(ix * f.sx)), (short)(f.py + T(iy * f.s)), f.x, f.y, mode);
        return;
    }
}

}  // namespace

// Looks up the symbol's definition, fills the frame from its parameters and hands it to the
// drawing for the definition's type. A tool id without a definition draws nothing.
void draw_symbol(CSymbol* sym, CUserPanel* p, short mode, float sx, float sy)
{
    Definition* def = pal ? pal->get_definition(sym->tool_id) : nullptr;
    if (!def) return;
    // A non-zero parameter 13 makes the symbol invisible: it is drawn only on screen, and only
    // while the document shows invisible symbols.
    if (sym->get_local_param(def, 13) != 0 && !(doc && doc->voir_symboles_invisibles && on_screen(p))) return;
    bool marks = marks_shown(p);
    SymbolFrame f;
    // The pen position is the origin of the whole placement and is restored at the end, since the
    // drawing in between may move it.
    p->get_pc(&f.px, &f.py);
    f.sx = sx;
    f.sy = sy;
    f.s = sy * staff_scale;
    f.stretchable = (def->options & 0x3F) != 0;
    f.x = T(f.px + sym->get_local_param(def, 1) * sx);
    if (sym->note_id != 0 && !f.stretchable) f.x = T(f.x + bound_symbol_shift(msm->width(11, sx, p), staff_scale));
    f.y = T(f.py + sym->get_local_param(def, 2) * f.s);
    short p3 = sym->get_local_param(def, 3);
    // The width of a stretchable symbol follows the horizontal scale alone, while others also grow
    // with the staff: p3 = 100 at sx 1 and staff_scale 1.5 gives 100 or 150.
    f.w = f.stretchable ? T(p3 * sx) : T(p3 * sx * staff_scale);
    f.h = T(sym->get_local_param(def, 4) * f.s);
    f.k5 = sym->get_local_param(def, 5);
    f.k6 = sym->get_local_param(def, 6);
    // One tile per 100 units of the parameter, at least one, whatever the zoom: p3 = 300 at sx 2
    // gives w = 600 and 600 / 200 = 3 tiles.
    if (def->options & 0x10) f.nx = T(std::max(1.0, f.w / (sx * 100.0)));
    if (def->options & 0x20) f.ny = T(std::max(1.0, f.h / (f.s * 100.0)));
    if (def->gr && def->type == 1)
        draw_bitmap(def, f, p, mode, marks);
    else if (def->gr && def->type == 2)
        draw_vector(def, f, sym, p, mode, marks);
    else if (def->gr && def->type == 3)
        draw_curve(def, f, sym, p, mode, marks);
    // Drawn even when the definition has no graphic, so a bound symbol still shows what it belongs
    // to.
    if (marks) draw_link(sym, f, p, mode);
    p->go_to(f.px, f.py);
}
