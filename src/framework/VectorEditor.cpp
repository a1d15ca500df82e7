/*
 * Edits a vector drawing in a modal window: edit_vect_dessin opens it and loops until the close
 * flag is set, while dessin_handler paints the surface and passes presses and keys through
 * dispatch_vecteur to dispatch. A press is tried in turn on the origin and frame markers, the tool
 * strip, the palette, the existing elements and finally the creation of a new element. Drags run
 * in polling loops inside the handler and show inverted outlines, each erased by drawing it a
 * second time. Tool, colours, width, font and selection are shared namespace variables, so one
 * editor can run at a time.
 */
#include "framework/VectorEditor.h"

#include "framework/Bitmap.h"
#include "framework/CApplication.h"
#include "framework/CDialog.h"
#include "framework/CRect.h"
#include "framework/CResFile.h"
#include "framework/CTextedit.h"
#include "framework/CUserPanel.h"
#include "framework/CWindow.h"
#include "framework/Colors.h"
#include "framework/ControlHandlers.h"
#include "framework/DefaultHandlers.h"
#include "framework/EditorWindow.h"
#include "framework/Event.h"
#include "framework/Startup.h"
#include "framework/UserInput.h"
#include "framework/VectorDrawing.h"
#include "platform/TypedNumber.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vector_editor {
// Strip cell of the active tool, 1 to 9. Tool 1 creates nothing, 2 makes text, 3 and 4 rectangles,
// 5 and 6 ellipses, 7 and 8 polygons, 9 lines; 4, 6 and 8 are the filled forms.
short cur_outil = 1;
// Palette index, 0 to 15, for outlines, lines and text. Elements store the result of
// translate_color, not the index.
short cur_col = 0;
// Palette index of the fill. An element without a fill has -1 in col_fill instead of a colour.
short cur_col_sec = 15;
// Pen width given to new elements; selecting an element other than text replaces it with that
// element's width.
short cur_w = 1;
// Slot of the selected element in the drawing's v array, which counts from 1; 0 means no
// selection. Code that reorders or removes slots has to adjust it.
short cur_sel = 0;
// Font given to new text; selecting a text element loads that element's name, size and style here.
CFont cur_font;
short close_vecteur_var = 0;
short inside_dispatch_vecteur = 0;
// Non-null only while edit_vect_dessin runs its modal loop.
CUserPanel* surface = nullptr;
}  // namespace vector_editor

using namespace vector_editor;

namespace {

constexpr int32_t kGrey = 0x808080;
// Image numbers indexed by strip cell. Cells count from 1, so entry 0 is a filler; cell 3 shows
// image 65.
const short kCellImages[15] = {0, 21, 64, 65, 66, 67, 69, 71, 70, 68, 72, 73, 74, 75, 76};

Vect_dessin* drawing_of(CUserPanel* up)
{
    return static_cast<Vect_dessin*>(up->data);
}

CRect area_of(CUserPanel* up)
{
    CRect r;
    r.init(0, 0, up->get_width(), up->get_height());
    return r;
}

// Redraws everything below the strip. A non-zero bol paints the area white first, which is needed
// whenever something already on screen has moved, changed or gone.
void repaint(CUserPanel* up, short bol)
{
    CRect r = area_of(up);
    redraw_it(drawing_of(up), &r, bol, up);
}

// Counts the filled slots up to the first empty one, so the result is also the index of the last
// element in that run: with v[1] and v[2] set and v[3] null it is 2.
short occupied(const Vect_dessin* d)
{
    short n = 0;
    while (n < d->tot && d->v[n + 1]) n++;
    return n;
}

// Cells run down each column and then to the right, two rows by seven columns. Cell 4 gives column
// 1 and row 1, hence the rectangle (21, 20) to (40, 40). tool_strip does the reverse calculation,
// so the two have to stay in step.
void cell_rect(short t, short* x1, short* y1, short* x2, short* y2)
{
    const short c = static_cast<short>((t - 1) / 2), r = static_cast<short>((t - 1) % 2);
    *x1 = static_cast<short>(c ? 20 * c + 1 : 0);
    *y1 = static_cast<short>(20 * r);
    *x2 = static_cast<short>(20 * c + 20);
    *y2 = static_cast<short>(20 * r + 20);
}

// Inverting the same cell twice restores it; callers rely on this to highlight a cell and later
// clear it.
void invert_cell(CUserPanel* up, short t)
{
    short x1, y1, x2, y2;
    cell_rect(t, &x1, &y1, &x2, &y2);
    up->fill_rect(x1, y1, x2, y2, 3);
}

// Shows the fill colour as the large area between strip and palette, with the outline colour as a
// framed square inside it. The fill colour must be painted first or it would cover the square.
void draw_colours(CUserPanel* up)
{
    up->set_color(translate_color(cur_col_sec));
    up->fill_rect(141, 0, 180, 40, 0);
    up->set_color(translate_color(vector_editor::cur_col));
    up->fill_rect(150, 10, 170, 30, 0);
    up->set_color(0);
    up->draw_rect(150, 10, 170, 30, 0);
}

// The pointer in the surface's coordinates.
void vec_pointer(CUserPanel* up, short* x, short* y)
{
    *x = get_mouse_x();
    *y = get_mouse_y();
    up->global_to_local(x, y);
}

// Follows the mouse while the left button is held: `moved` gets the movement since the last
// position and the new position each time it changes.
void track(CUserPanel* up, short x0, short y0, const std::function<void(short, short, short, short)>& moved)
{
    short lx = x0, ly = y0;
    // The loop polls the mouse, so idle() is called on each round to let the application go on
    // working during a drag.
    while (get_mouse_left()) {
        if (application) application->idle();
        // The button may have been released during idle(); a position read after the release is
        // not reported.
        if (!get_mouse_left()) break;
        short x, y;
        vec_pointer(up, &x, &y);
        if (x == lx && y == ly) continue;
        // Movements are relative to the previous report, not to the start: from x 100 over 104 to
        // 101 the callback gets 4 and then -3. Callers can therefore add them up directly.
        moved(static_cast<short>(x - lx), static_cast<short>(y - ly), x, y);
        lx = x, ly = y;
    }
}

// The tolerance of two pixels each way matches the handle squares painted by draw_select.
bool near(short px, short py, short x, short y)
{
    return x >= px - 2 && x <= px + 2 && y >= py - 2 && y <= py + 2;
}

// Leaves the surface set to the element's font, so handles() and hit() change the current font as
// well when they meet a text.
short text_width(CUserPanel* up, const Vect_texte* t)
{
    up->set_font(t->police, t->taille, t->style);
    return up->string_width(t->s);
}

// The handle points of an element, in drawing coordinates.
std::vector<Vect_point> handles(CUserPanel* up, const void* e)
{
    switch (vect_kind(e)) {
    case VECT_RECTANGLE:
    case VECT_ELLIPSE: {
        const Vect_rectangle* b = static_cast<const Vect_rectangle*>(e);
        return {{b->x1, b->y1}, {b->x2, b->y2}, {b->x1, b->y2}, {b->x2, b->y1}};
    }
    case VECT_LIGNE: {
        const Vect_ligne* l = static_cast<const Vect_ligne*>(e);
        return {{l->x1, l->y1}, {l->x2, l->y2}};
    }
    case VECT_TEXTE: {
        const Vect_texte* t = static_cast<const Vect_texte*>(e);
        const short w = text_width(up, t);
        // A text's y is the bottom of its box, which reaches up by the font size; the width has to
        // be measured on the surface because the element does not store it.
        return {{t->x, t->y},
                {t->x, static_cast<short>(t->y - t->taille)},
                {static_cast<short>(t->x + w), t->y},
                {static_cast<short>(t->x + w), static_cast<short>(t->y - t->taille)}};
    }
    case VECT_POLYGONE: {
        const Vect_polygone* p = static_cast<const Vect_polygone*>(e);
        // Polygon points are stored from index 1 to n, so the copy skips p[0].
        return std::vector<Vect_point>(p->p + 1, p->p + 1 + p->n);
    }
    }
    return {};
}

// Which part of the element is at the drawing point (x, y): 0 none; the last test that
// succeeds decides.
short hit(CUserPanel* up, const void* e, short x, short y)
{
    short part = 0;
    switch (vect_kind(e)) {
    case VECT_RECTANGLE:
    case VECT_ELLIPSE: {
        const Vect_rectangle* b = static_cast<const Vect_rectangle*>(e);
        if (near(b->x1, b->y1, x, y)) part = 1;
        if (near(b->x2, b->y1, x, y)) part = 2;
        if (near(b->x1, b->y2, x, y)) part = 3;
        if (near(b->x2, b->y2, x, y)) part = 4;
        // The inside test comes last and includes the border, so it overrides the corners. For a
        // box from (10, 10) to (50, 40), a press on (10, 10) gives 5 and moves the whole box,
        // while one on (9, 9) gives 1 and drags that corner.
        if (x >= std::min(b->x1, b->x2) && x <= std::max(b->x1, b->x2) && y >= std::min(b->y1, b->y2) &&
            y <= std::max(b->y1, b->y2))
            part = 5;
        break;
    }
    case VECT_LIGNE: {
        const Vect_ligne* l = static_cast<const Vect_ligne*>(e);
        if (near(l->x1, l->y1, x, y)) part = 1;
        if (near(l->x2, l->y2, x, y)) part = 2;
        break;
    }
    case VECT_TEXTE: {
        const Vect_texte* t = static_cast<const Vect_texte*>(e);
        if (x >= t->x && x <= t->x + text_width(up, t) && y >= t->y - t->taille && y <= t->y) part = 1;
        break;
    }
    case VECT_POLYGONE: {
        const Vect_polygone* p = static_cast<const Vect_polygone*>(e);
        // The part number is the vertex index itself; where vertices lie close together, the
        // highest index wins.
        for (short i = 1; i <= p->n; i++)
            if (near(p->p[i].x, p->p[i].y, x, y)) part = i;
        break;
    }
    }
    return part;
}

// Runs dialog `number` of "CLASSES.RES" with its text field 4 holding `text`; true on item 1
// with the field's text in `text`.
bool text_dialog(short number, std::string* text)
{
    CDialog* d = new CDialog("MISC", "CLASSES.RES", number, default_dialog_handler, 0);
    CTextedit* field = d->te(4);
    if (!field) {
        delete d;
        return false;
    }
    field->set_text(text->c_str());
    Event ev;
    bool ok = false;
    // Events other than items 1 and 2 keep the dialog open. If run_modal returns zero, ok stays
    // false and the caller's text is left as it was.
    while (d->run_modal(&ev)) {
        if (ev.type != EvControl || (ev.item != 1 && ev.item != 2)) continue;
        ok = ev.item == 1;
        break;
    }
    if (ok) {
        // The field comes from the dialog, so its text is fetched before the dialog is deleted.
        CString typed;
        field->get_text(&typed);
        *text = typed.get() ? typed.get() : "";
    }
    delete d;
    return ok;
}

// Text elements have no case here and are left unchanged.
void set_width(void* e, short w)
{
    switch (vect_kind(e)) {
    case VECT_RECTANGLE:
    case VECT_ELLIPSE: static_cast<Vect_rectangle*>(e)->w = w; break;
    case VECT_LIGNE: static_cast<Vect_ligne*>(e)->w = w; break;
    case VECT_POLYGONE: static_cast<Vect_polygone*>(e)->w = w; break;
    }
}

short width_of(const void* e)
{
    switch (vect_kind(e)) {
    case VECT_RECTANGLE:
    case VECT_ELLIPSE: return static_cast<const Vect_rectangle*>(e)->w;
    case VECT_LIGNE: return static_cast<const Vect_ligne*>(e)->w;
    case VECT_POLYGONE: return static_cast<const Vect_polygone*>(e)->w;
    }
    // Reached for a kind without a pen width, so that assigning the result to cur_w changes
    // nothing.
    return cur_w;
}

// The element stored in the drawing, which becomes the surface's and its window's.
void add_element(CUserPanel* up, void* e, short bol)
{
    // The drawing returned may be a different one from that passed in, so the surface and its
    // parent both get the new pointer. A caller's own drawing pointer must not be used after this
    // call.
    Vect_dessin* d = add_vecteur_dessin(e, drawing_of(up));
    up->data = d;
    if (up->parent) up->parent->data = d;
    // The last filled slot is taken as the new element's, which makes it the selection.
    cur_sel = occupied(d);
    repaint(up, bol);
}

void preview_pen(CUserPanel* up)
{
    // The scale is 1 because the editor also draws the finished elements at scale 1, so the
    // preview has the same thickness.
    up->set_pen_width(vect_pen_pixels(up, cur_w, 1.0f));
}

// Moves one element: `part` as hit() gives it; `whole` moves a line whichever end is pressed.
void move_part(void* e, short part, short dx, short dy, bool whole)
{
    auto add = [](short* v, short d) { *v = static_cast<short>(*v + d); };
    switch (vect_kind(e)) {
    case VECT_RECTANGLE:
    case VECT_ELLIPSE: {
        Vect_rectangle* b = static_cast<Vect_rectangle*>(e);
        // Parts 1 and 3 lie on x1, 2 and 4 on x2; 1 and 2 lie on y1, 3 and 4 on y2. Part 5 takes
        // all four tests and so moves the box without resizing it. Dragging part 2 by (5, -3)
        // changes x2 by 5 and y1 by -3.
        if (part == 1 || part == 3 || part == 5) add(&b->x1, dx);
        if (part == 2 || part == 4 || part == 5) add(&b->x2, dx);
        if (part == 1 || part == 2 || part == 5) add(&b->y1, dy);
        if (part == 3 || part == 4 || part == 5) add(&b->y2, dy);
        break;
    }
    case VECT_LIGNE: {
        Vect_ligne* l = static_cast<Vect_ligne*>(e);
        // With `whole` set both tests succeed, so the line keeps its length and slope.
        if (part == 1 || whole) add(&l->x1, dx), add(&l->y1, dy);
        if (part == 2 || whole) add(&l->x2, dx), add(&l->y2, dy);
        break;
    }
    case VECT_TEXTE: {
        Vect_texte* t = static_cast<Vect_texte*>(e);
        add(&t->x, dx), add(&t->y, dy);
        break;
    }
    case VECT_POLYGONE: {
        Vect_polygone* p = static_cast<Vect_polygone*>(e);
        // Here `part` indexes the vertex, so it must be between 1 and n.
        add(&p->p[part].x, dx), add(&p->p[part].y, dy);
        break;
    }
    }
}

// The outline of an element as dragged, shown at the canvas's offset, inverted.
void outline(CUserPanel* up, const void* e, short part, short ox, short oy)
{
    // The colour is set on each call so that the second drawing, which erases the first, is made
    // under the same conditions.
    up->set_color(0);
    switch (vect_kind(e)) {
    case VECT_RECTANGLE:
    case VECT_ELLIPSE: {
        const Vect_rectangle* b = static_cast<const Vect_rectangle*>(e);
        const short x1 = static_cast<short>(b->x1 + ox), y1 = static_cast<short>(b->y1 + oy);
        const short x2 = static_cast<short>(b->x2 + ox), y2 = static_cast<short>(b->y2 + oy);
        if (vect_kind(e) == VECT_ELLIPSE)
            up->draw_ellipse(x1, y1, x2, y2, 2);
        else
            up->draw_rect(x1, y1, x2, y2, 2);
        break;
    }
    case VECT_LIGNE: {
        const Vect_ligne* l = static_cast<const Vect_ligne*>(e);
        up->draw_line(static_cast<short>(l->x1 + ox), static_cast<short>(l->y1 + oy), static_cast<short>(l->x2 + ox),
                      static_cast<short>(l->y2 + oy), 2);
        break;
    }
    case VECT_TEXTE: {
        const Vect_texte* t = static_cast<const Vect_texte*>(e);
        up->set_font(t->police, t->taille, t->style);
        up->go_to(static_cast<short>(t->x + ox), static_cast<short>(t->y + oy));
        up->draw_string(t->s, 2);
        break;
    }
    case VECT_POLYGONE: {
        const Vect_polygone* p = static_cast<const Vect_polygone*>(e);
        // Only the two edges meeting at the dragged vertex are shown, with the neighbours wrapping
        // round: in a polygon of four points, vertex 1 has neighbours 4 and 2, and vertex 4 has 3
        // and 1.
        const short prev = part > 1 ? static_cast<short>(part - 1) : p->n;
        const short next = part < p->n ? static_cast<short>(part + 1) : 1;
        for (short k : {prev, next})
            up->draw_line(static_cast<short>(p->p[k].x + ox), static_cast<short>(p->p[k].y + oy),
                          static_cast<short>(p->p[part].x + ox), static_cast<short>(p->p[part].y + oy), 2);
        break;
    }
    }
}

void recolour(void* e)
{
    const int32_t col = translate_color(vector_editor::cur_col), fill = translate_color(cur_col_sec);
    switch (vect_kind(e)) {
    case VECT_RECTANGLE:
    case VECT_ELLIPSE: {
        Vect_rectangle* b = static_cast<Vect_rectangle*>(e);
        b->col = col;
        // An unfilled element stays unfilled; the fill colour replaces an existing fill only.
        if (b->col_fill != -1) b->col_fill = fill;
        break;
    }
    case VECT_LIGNE: static_cast<Vect_ligne*>(e)->col = col; break;
    case VECT_TEXTE: static_cast<Vect_texte*>(e)->col = col; break;
    case VECT_POLYGONE: {
        Vect_polygone* p = static_cast<Vect_polygone*>(e);
        p->col = col;
        if (p->col_fill != -1) p->col_fill = fill;
        break;
    }
    }
}

// Carries out cells 10 to 14, which act at once and do not become the current tool. Cell 10 sets
// the pen width, 11 and 12 move the selection one slot down or to the first, 13 and 14 one slot up
// or to the last. tool_strip has already inverted the cell, so each path inverts it once more.
short strip_command(CUserPanel* up, Vect_dessin* d, short t)
{
    const short last = occupied(d);
    bool moved = false;
    if (t == 10) {
        // The highlight is cleared before the dialog opens, because this branch returns without
        // reaching the inversion at the end.
        invert_cell(up, t);
        std::string text = std::to_string(cur_w);
        if (text_dialog(8, &text)) {
            // Text that does not parse as a short leaves cur_w as it was; the selected element
            // then gets that unchanged width.
            if (const std::optional<short> w = platform::typed_short(text)) cur_w = *w;
            if (cur_sel && d->v[cur_sel] && vect_kind(d->v[cur_sel]) != VECT_TEXTE) {
                set_width(d->v[cur_sel], cur_w);
                repaint(up, 1);
            }
        }
        return 1;
    }
    if (t == 11 && cur_sel > 1) {
        std::swap(d->v[cur_sel], d->v[cur_sel - 1]);
        cur_sel--;
        moved = true;
    } else if (t == 12 && cur_sel > 1) {
        void* e = d->v[cur_sel];
        // Shifts the slots below the selection up by one to free slot 1, keeping the others in
        // order: A, B, C with C selected becomes C, A, B. The loop runs downwards so that no slot
        // is overwritten before it is copied.
        for (short i = cur_sel; i > 1; i--) d->v[i] = d->v[i - 1];
        d->v[1] = e;
        cur_sel = 1;
        moved = true;
    } else if (t == 13 && cur_sel && cur_sel < last) {
        std::swap(d->v[cur_sel], d->v[cur_sel + 1]);
        cur_sel++;
        moved = true;
    } else if (t == 14 && cur_sel && cur_sel < last) {
        void* e = d->v[cur_sel];
        // The mirror case: A, B, C with A selected becomes B, C, A, and cur_sel follows to slot 3.
        for (short i = cur_sel; i < last; i++) d->v[i] = d->v[i + 1];
        d->v[last] = e;
        cur_sel = last;
        moved = true;
    }
    if (moved) repaint(up, 1);
    invert_cell(up, t);
    return 1;
}

short tool_strip(Event* e, CUserPanel* up, Vect_dessin* d)
{
    // The limits keep presses on the far edges in the last cell: x = 140 would give column 7 and y
    // = 40 row 2.
    const short c = static_cast<short>(std::min(e->x / 20, 6)), r = static_cast<short>(std::min(e->y / 20, 1));
    // A press at (45, 25) falls in column 2, row 1 and gives cell 6.
    const short t = static_cast<short>(2 * c + r + 1);
    // A double click on the text tool edits the font, provided that tool is already active. A
    // selected text takes the new font too.
    if ((e->flags & EvfDouble) && t == 2 && vector_editor::cur_outil == 2) {
        if (cur_font.edit() && cur_sel && d->v[cur_sel] && vect_kind(d->v[cur_sel]) == VECT_TEXTE) {
            Vect_texte* text = static_cast<Vect_texte*>(d->v[cur_sel]);
            // Clearing the whole field first guarantees a terminating zero, since strncpy is
            // limited to one byte less than the field and adds none when the name fills that
            // space.
            std::memset(text->police, 0, sizeof text->police);
            std::strncpy(text->police, cur_font.name.get() ? cur_font.name.get() : "", sizeof text->police - 1);
            text->taille = cur_font.size;
            text->style = cur_font.style;
            repaint(up, 1);
        }
        return 1;
    }
    if (t == vector_editor::cur_outil) return 0;
    invert_cell(up, t);
    // Commands leave before the old tool's highlight is touched, so the current tool stays marked.
    if (t >= 10) return strip_command(up, d, t);
    invert_cell(up, vector_editor::cur_outil);
    vector_editor::cur_outil = t;
    return 1;
}

short palette(Event* e, CUserPanel* up, Vect_dessin* d)
{
    // Eight columns of 20 pixels starting at x = 180, in two rows; the right edge at 340 would
    // give column 8 and is held at 7. A press at (225, 30) gives column 2, row 1 and so colour 10.
    const short c = static_cast<short>(std::min((e->x - 180) / 20, 7)), r = static_cast<short>(std::min(e->y / 20, 1));
    const short k = static_cast<short>(8 * r + c);
    // The right button or shift picks the fill colour, a plain press the outline colour. A
    // selected element is recoloured in either case.
    if ((e->flags & EvfRight) || (e->flags & EvfShift))
        cur_col_sec = k;
    else
        vector_editor::cur_col = k;
    draw_colours(up);
    if (cur_sel && d->v[cur_sel]) {
        recolour(d->v[cur_sel]);
        repaint(up, 1);
    }
    return 1;
}

short elements(Event* e, CUserPanel* up, Vect_dessin* d)
{
    // Converts the press to drawing coordinates, undoing the canvas offset of (10, 50) and the
    // frame's corner.
    const short x = static_cast<short>(e->x - 10 - d->x1), y = static_cast<short>(e->y - 50 - d->y1);
    // Searches from the highest slot down, so where elements overlap the one in the highest slot
    // is picked.
    for (short i = d->tot; i >= 1; i--) {
        void* el = d->v[i];
        if (!el) continue;
        const short part = hit(up, el, x, y);
        if (!part) continue;
        const bool was_selected = cur_sel == i;
        if (!was_selected) {
            CRect ri = area_of(up);
            // The old handles are erased while cur_sel still names the old element; draw_select
            // finds them through it.
            draw_select(up, d, 10, 50, 0, &ri);
            cur_sel = i;
            // The current font or pen width is taken over from the picked element, so the next one
            // created matches it.
            if (vect_kind(el) == VECT_TEXTE) {
                const Vect_texte* t = static_cast<const Vect_texte*>(el);
                cur_font.name.set(t->police);
                cur_font.size = t->taille;
                cur_font.style = t->style;
            } else {
                cur_w = width_of(el);
            }
            draw_select(up, d, 10, 50, 1, &ri);
        }
        if (vect_kind(el) == VECT_TEXTE && (e->flags & EvfDouble)) {
            Vect_texte* old = static_cast<Vect_texte*>(el);
            std::string text(old->s, static_cast<size_t>(old->n));
            if (text_dialog(7, &text) && !text.empty()) {
                // The old element serves as an argument for building the new one, so it is deleted
                // only after the replacement has been made and stored. If creation fails, the slot
                // keeps the old text.
                Vect_texte* replaced = create_vect_texte(text.c_str(), old);
                if (replaced) {
                    d->v[i] = replaced;
                    delete_vect_element(old);
                }
            }
            repaint(up, 1);
            return 1;
        }
        const short ox = static_cast<short>(10 + d->x1), oy = static_cast<short>(50 + d->y1);
        outline(up, el, part, ox, oy);
        // Each movement erases the outline at the old place, changes the element itself and draws
        // the outline again. The calls before and after the loop supply the first outline and
        // remove the last, so the calls have to stay paired.
        track(up, e->x, e->y, [&](short dx, short dy, short, short) {
            outline(up, el, part, ox, oy);
            // The press that selects a line moves all of it; once it is selected, a press on an
            // end moves that end alone.
            move_part(el, part, dx, dy, !was_selected);
            outline(up, el, part, ox, oy);
        });
        outline(up, el, part, ox, oy);
        repaint(up, 1);
        return 1;
    }
    return -1;  // nothing hit
}

// Builds a polygon by clicks from the start point p; null when nothing is made.
Vect_polygone* build_polygon(CUserPanel* up, short px, short py, short ox, short oy)
{
    // Waits for the press that started the polygon to end, otherwise the loop below would take it
    // for the next click.
    while (get_mouse_left()) {
        if (application) application->idle();
    }
    std::vector<Vect_point> points{{px, py}};
    // Both colours are fixed at the start; tool 7 gives an unfilled polygon.
    int32_t col = translate_color(vector_editor::cur_col),
            fill = vector_editor::cur_outil == 8 ? translate_color(cur_col_sec) : -1;
    short rx = static_cast<short>(px + ox), ry = static_cast<short>(py + oy);  // the rubber line's far end
    up->set_color(0);
    up->draw_line(static_cast<short>(points.back().x + ox), static_cast<short>(points.back().y + oy), rx, ry, 2);
    for (;;) {
        if (application) application->idle();
        short x, y;
        vec_pointer(up, &x, &y);
        if (!get_mouse_left()) {
            // While the button is up, the rubber line is erased at its old end and redrawn to the
            // pointer, and only when the pointer has moved.
            if (x != rx || y != ry) {
                const Vect_point& from = points.back();
                up->set_color(0);
                up->draw_line(static_cast<short>(from.x + ox), static_cast<short>(from.y + oy), rx, ry, 2);
                rx = x, ry = y;
                up->draw_line(static_cast<short>(from.x + ox), static_cast<short>(from.y + oy), rx, ry, 2);
            }
            continue;
        }
        // A press.
        const Vect_point& from = points.back();
        // The rubber line is removed before any of the exits below, so none of them leaves it on
        // screen.
        up->set_color(0);
        up->draw_line(static_cast<short>(from.x + ox), static_cast<short>(from.y + oy), rx, ry, 2);
        const short dx = static_cast<short>(x - ox), dy = static_cast<short>(y - oy);
        bool done = false;
        // A second click exactly on the start point abandons the polygon.
        if (points.size() == 1 && dx == px && dy == py) return nullptr;
        // Clicking less than 3 pixels from the first point in both directions closes the shape
        // without adding a point: from (40, 30), a click at (42, 29) closes it and one at (43, 30)
        // adds a vertex. A shift click also ends it, and its position is not added.
        if (points.size() > 1 && std::abs(dx - points.front().x) < 3 && std::abs(dy - points.front().y) < 3)
            done = true;
        else if (get_shift())
            done = true;
        else {
            up->set_color(translate_color(vector_editor::cur_col));
            preview_pen(up);
            up->draw_line(static_cast<short>(from.x + ox), static_cast<short>(from.y + oy), x, y, 0);
            up->set_pen_width(1);
            // `from` refers into the vector, and this push can move the points, so `from` must not
            // be used after it.
            points.push_back({dx, dy});
        }
        while (get_mouse_left()) {
            if (application) application->idle();
        }
        if (done) break;
        rx = x, ry = y;
        up->set_color(0);
        up->draw_line(static_cast<short>(points.back().x + ox), static_cast<short>(points.back().y + oy), rx, ry, 2);
    }
    Vect_polygone* p = create_vect_polygone(static_cast<short>(points.size()));
    if (!p) return nullptr;
    // The vector counts from 0, the polygon from 1.
    for (size_t i = 0; i < points.size(); i++) p->p[i + 1] = points[i];
    p->w = cur_w, p->col = col, p->col_fill = fill;
    return p;
}

short create(Event* e, CUserPanel* up, Vect_dessin* d)
{
    CRect ri = area_of(up);
    // Handles are erased before the selection is cleared, because draw_select does nothing once
    // cur_sel is 0.
    draw_select(up, d, 10, 50, 0, &ri);
    cur_sel = 0;
    const short ox = static_cast<short>(10 + d->x1), oy = static_cast<short>(50 + d->y1);
    // With the frame's corner at (0, 0), a press at (110, 90) becomes the drawing point (100, 40).
    const short px = static_cast<short>(e->x - ox), py = static_cast<short>(e->y - oy);
    switch (vector_editor::cur_outil) {
    case 3:
    case 4:
    case 5:
    case 6:
    case 9: {
        short ex = e->x, ey = e->y;
        auto rubber = [&] {
            up->set_color(0);
            if (vector_editor::cur_outil == 9)
                up->draw_line(e->x, e->y, ex, ey, 2);
            else if (vector_editor::cur_outil >= 5)
                up->draw_ellipse(e->x, e->y, ex, ey, 2);
            else
                up->draw_rect(e->x, e->y, ex, ey, 2);
        };
        rubber();
        track(up, e->x, e->y, [&](short, short, short x, short y) {
            rubber();
            ex = x, ey = y;
            rubber();
        });
        rubber();
        // A press that ends where it began creates nothing but still counts as used.
        if (ex == e->x && ey == e->y) return 1;
        const short qx = static_cast<short>(ex - ox), qy = static_cast<short>(ey - oy);
        if (vector_editor::cur_outil == 9) {
            Vect_ligne* l = create_vect_ligne();
            if (!l) return 1;
            l->x1 = px, l->y1 = py, l->x2 = qx, l->y2 = qy, l->w = cur_w,
            l->col = translate_color(vector_editor::cur_col);
            add_element(up, l, 0);
        } else {
            // Ellipses are handled through the rectangle type here and in the functions above, so
            // both structs must keep the same layout.
            Vect_rectangle* b = vector_editor::cur_outil <= 4
                ? create_vect_rectangle()
                : reinterpret_cast<Vect_rectangle*>(create_vect_ellipse());
            if (!b) return 1;
            b->x1 = px, b->y1 = py, b->x2 = qx, b->y2 = qy, b->w = cur_w,
            b->col = translate_color(vector_editor::cur_col);
            b->col_fill =
                (vector_editor::cur_outil == 4 || vector_editor::cur_outil == 6) ? translate_color(cur_col_sec) : -1;
            add_element(up, b, 0);
        }
        return 1;
    }
    case 2: {
        std::string text;
        if (!text_dialog(7, &text) || text.empty()) return 1;
        Vect_texte* t = create_vect_texte(text.c_str(), nullptr);
        if (!t) return 1;
        t->x = px, t->y = py, t->justi = 0, t->col = translate_color(vector_editor::cur_col);
        std::strncpy(t->police, cur_font.name.get() ? cur_font.name.get() : "", sizeof t->police - 1);
        t->taille = cur_font.size;
        t->style = cur_font.style;
        add_element(up, t, 0);
        return 1;
    }
    case 7:
    case 8: {
        Vect_polygone* p = build_polygon(up, px, py, ox, oy);
        // The white fill is requested because the preview edges were drawn in plain mode and a
        // second drawing would not erase them.
        if (p) add_element(up, p, 1);
        return 1;
    }
    default: return 0;
    }
}

short markers(Event* e, CUserPanel* up, Vect_dessin* d)
{
    const short x = e->x, y = e->y;
    // The test areas are the 6-pixel squares that redraw_it draws. The origin markers come before
    // the frame corners: with ox at 0, the horizontal marker lies on the frame's top left square
    // and takes the press.
    const bool horizontal = x >= d->ox + 10 && x <= d->ox + 16 && y >= 50 && y <= 56;
    const bool vertical = x >= 10 && x <= 16 && y >= d->oy + 50 && y <= d->oy + 56;
    if (horizontal || vertical) {
        auto line = [&] {
            up->set_color(0);
            if (horizontal)
                up->draw_line(static_cast<short>(d->ox + 10), 50, static_cast<short>(d->ox + 10),
                              static_cast<short>(d->y2 + 50), 2);
            else
                up->draw_line(10, static_cast<short>(d->oy + 50), static_cast<short>(d->x2 + 10),
                              static_cast<short>(d->oy + 50), 2);
        };
        line();
        track(up, x, y, [&](short dx, short dy, short, short) {
            line();
            if (horizontal)
                d->ox = static_cast<short>(d->ox + dx);
            else
                d->oy = static_cast<short>(d->oy + dy);
            line();
        });
        line();
        repaint(up, 1);
        return 1;
    }
    const bool top_left = x >= d->x1 + 10 && x <= d->x1 + 16 && y >= d->y1 + 50 && y <= d->y1 + 56;
    const bool bottom_right = x >= d->x2 + 4 && x <= d->x2 + 10 && y >= d->y2 + 44 && y <= d->y2 + 50;
    if (!top_left && !bottom_right) return 0;
    auto frame = [&] {
        up->set_color(0);
        up->draw_rect(static_cast<short>(d->x1 + 10), static_cast<short>(d->y1 + 50), static_cast<short>(d->x2 + 10),
                      static_cast<short>(d->y2 + 50), 2);
    };
    frame();
    track(up, x, y, [&](short dx, short dy, short, short) {
        frame();
        if (top_left)
            d->x1 = static_cast<short>(d->x1 + dx), d->y1 = static_cast<short>(d->y1 + dy);
        else
            d->x2 = static_cast<short>(d->x2 + dx), d->y2 = static_cast<short>(d->y2 + dy);
        frame();
    });
    frame();
    // Brings the frame's corner back to (0, 0). Sizes are computed first because they need the old
    // corner: with x1 dragged to -15 and x2 at 200, x2 becomes 215, offset_dessin gets +15, and x1
    // is then reset.
    d->x2 = static_cast<short>(d->x2 - d->x1);
    d->y2 = static_cast<short>(d->y2 - d->y1);
    offset_dessin(d, static_cast<short>(-d->x1), static_cast<short>(-d->y1));
    d->x1 = d->y1 = 0;
    repaint(up, 1);
    return 1;
}

short dispatch(Event* e, CUserPanel* up)
{
    Vect_dessin* d = drawing_of(up);
    if (!d) return 0;
    if (e->type == EvKey && e->value == 8 && cur_sel && cur_sel <= d->tot && d->v[cur_sel]) {
        delete_vect_element(d->v[cur_sel]);
        // Closes the gap so that no empty slot is left in the middle; occupied() and the drawing
        // both stop at the first one.
        for (short i = cur_sel; i < d->tot; i++) d->v[i] = d->v[i + 1];
        d->v[d->tot] = nullptr;
        cur_sel = 0;
        repaint(up, 1);
        return 1;
    }
    // Clears the selection but reports the key as unused, so default handling still sees it.
    if (e->type == EvKey && e->value == 27) {
        cur_sel = 0;
        repaint(up, 1);
        return 0;
    }
    if (e->type != EvPress || !(e->flags & (EvfLeft | EvfRight))) return 0;
    if (markers(e, up, d)) return 1;
    if (e->y >= 0 && e->y <= 40 && e->x >= 0 && e->x <= 140) return tool_strip(e, up, d);
    if (e->y >= 0 && e->y <= 40 && e->x >= 180 && e->x <= 340) return palette(e, up, d);
    if (e->y <= 40) return 0;
    // A negative result means that nothing was hit; only then does the press start a new element.
    const short found = elements(e, up, d);
    if (found >= 0) return found;
    return create(e, up, d);
}

}  // namespace

void draw_select(CUserPanel* up, Vect_dessin* d, short x, short y, short bol, CRect*)
{
    if (!cur_sel || cur_sel > d->tot || !d->v[cur_sel]) return;
    up->set_color(bol ? 0 : up->get_back_color());
    for (const Vect_point& p : handles(up, d->v[cur_sel]))
        up->fill_rect(static_cast<short>(x + p.x - 2), static_cast<short>(y + p.y - 2), static_cast<short>(x + p.x + 2),
                      static_cast<short>(y + p.y + 2), 0);
    // Erasing the handles also wipes parts of the elements beneath them, so the drawing is painted
    // again.
    if (!bol) draw_dessin(up, d, static_cast<short>(d->ox + x), static_cast<short>(d->oy + y), 0, 1.0f, 1.0f);
}

void redraw_it(Vect_dessin* d, CRect* ri, short bol, CUserPanel* up)
{
    if (!d) return;
    // Clipping starts one pixel below the strip's bottom line at y = 40, so that elements reaching
    // up there cannot draw over the tools.
    up->set_clip_rect(ri->x1, static_cast<short>(ri->y1 + 41), ri->x2, ri->y2);
    if (bol) {
        up->set_color(0xFFFFFF);
        up->fill_rect(ri->x1, static_cast<short>(ri->y1 + 41), ri->x2, ri->y2, 0);
    }
    const short bx = static_cast<short>(ri->x1 + 10), by = static_cast<short>(ri->y1 + 50);
    draw_dessin(up, d, static_cast<short>(d->ox + bx), static_cast<short>(d->oy + by), 0, 1.0f, 1.0f);
    draw_select(up, d, bx, by, 1, ri);
    up->set_color(kGrey);
    auto S = [](int v) { return static_cast<short>(v); };
    up->draw_rect(S(d->ox + bx), by, S(d->ox + bx + 6), S(by + 6), 0);
    up->draw_line(S(d->ox + bx), by, S(d->ox + bx), S(d->y2 + by), 0);
    up->draw_rect(bx, S(d->oy + by), S(bx + 6), S(d->oy + by + 6), 0);
    up->draw_line(bx, S(d->oy + by), S(d->x2 + bx), S(d->oy + by), 0);
    up->draw_rect(bx, by, S(d->x2 + bx), S(d->y2 + by), 0);
    up->draw_rect(bx, by, S(bx + 6), S(by + 6), 0);
    up->draw_rect(S(d->x2 + bx - 6), S(d->y2 + by - 6), S(d->x2 + bx), S(d->y2 + by), 0);
    // Opens the clip again; otherwise the strip could not be repainted afterwards.
    up->set_clip_rect(0, 0, 5000, 5000);
}

void draw_vecteur(CUserPanel* up)
{
    for (short t = 1; t <= 14; t++) {
        short x1, y1, x2, y2;
        cell_rect(t, &x1, &y1, &x2, &y2);
        draw_image_res(up, "MISC", "MUSIC.RES", kCellImages[t], static_cast<short>((t - 1) / 2 * 20), y1);
    }
    for (short k = 0; k < 16; k++) {
        up->set_color(translate_color(k));
        up->fill_rect(static_cast<short>(180 + 20 * (k % 8)), static_cast<short>(20 * (k / 8)),
                      static_cast<short>(200 + 20 * (k % 8)), static_cast<short>(20 + 20 * (k / 8)), 0);
    }
    draw_colours(up);
    up->set_color(0);
    up->draw_line(0, 40, 340, 40, 0);
    up->draw_line(0, 20, 140, 20, 0);
    up->draw_line(180, 20, 340, 20, 0);
    for (short x = 20; x <= 140; x = static_cast<short>(x + 20)) up->draw_line(x, 0, x, 40, 0);
    for (short x = 180; x <= 340; x = static_cast<short>(x + 20)) up->draw_line(x, 0, x, 40, 0);
    // The highlight is an inversion, so it has to follow the cell images and the grid lines.
    if (vector_editor::cur_outil >= 1 && vector_editor::cur_outil <= 9) invert_cell(up, vector_editor::cur_outil);
    repaint(up, 0);
}

short dispatch_vecteur(Event* e, CUserPanel* up)
{
    // Drags and dialogs inside dispatch keep the application running and can bring further events
    // here. Those are reported as used and dropped, so that a second action cannot change the
    // drawing during the first.
    if (inside_dispatch_vecteur) return 1;
    inside_dispatch_vecteur = 1;
    const short used = up ? dispatch(e, up) : 0;
    inside_dispatch_vecteur = 0;
    return used;
}

short dessin_handler(CPanel* pan, Event* e)
{
    const bool is_surface = !pan->is_window();
    // Painting and closing are handled before the guarded dispatch, so they still work while a
    // drag or dialog is in progress.
    if (e->type == EvPaint && is_surface) {
        draw_vecteur(static_cast<CUserPanel*>(pan));
        return 1;
    }
    if ((e->type == EvKey && (e->value == 3 || e->value == 13)) || e->type == EvClose) {
        close_vecteur_var = 1;
        return 1;
    }
    // Events can arrive at the window or at the surface; for the window, the surface is looked up
    // as child 1.
    CUserPanel* up = is_surface ? static_cast<CUserPanel*>(pan) : static_cast<CUserPanel*>(pan->find_child(1));
    if (dispatch_vecteur(e, up)) return 1;
    return default_event_handler(pan, e);
}

Vect_dessin* edit_vect_dessin(Vect_dessin* dessin)
{
    // `dessin` must not be null. The margins leave room for the strip and the canvas offset, and
    // 350 keeps the palette, which ends at x = 340, in view: an x2 of 200 gives 350, one of 400
    // gives 426.
    const short width = static_cast<short>(std::max(dessin->x2 + 26, 350));
    const short height = static_cast<short>(dessin->y2 + 86);
    CUserPanel* up = open_editor_window(width, height, 1, kDrawingEditorHelpReference, dessin, dessin_handler);
    CWindow* window = static_cast<CWindow*>(up->parent);
    vector_editor::cur_outil = 1;
    vector_editor::cur_col = 0;
    cur_col_sec = 15;
    cur_w = 1;
    cur_sel = 0;
    close_vecteur_var = 0;
    inside_dispatch_vecteur = 0;
    vector_editor::surface = up;
    while (!close_vecteur_var) window->run_modal();
    vector_editor::surface = nullptr;
    // Read before the window is deleted. Adding elements may have replaced the drawing, so the
    // caller must go on with the returned pointer instead of the one it passed in.
    Vect_dessin* result = static_cast<Vect_dessin*>(up->data);
    delete window;
    return result;
}
