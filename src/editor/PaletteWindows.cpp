/*
 * Runs the tool palette windows: grids of cells that the user clicks to pick a tool, drops tools
 * on, and edits through a context menu. A window and its drawing panel share one handler,
 * tool_proc, which passes input to CToolsManager::dispatch and from there to a command function.
 * The manager holds the shared state: its palettes, and slots pairing a palette id with a window,
 * numbered from 1 with id 0 for a free slot. Drawing, hit testing, measuring and help all go
 * through walk_cells, so they agree on where a cell lies. Commands that change a palette refit its
 * windows and write the palettes out.
 */
#include "editor/PaletteWindows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/EditorServices.h"
#include "editor/NoteRestMenus.h"
#include "editor/View.h"
#include "framework/Bitmap.h"
#include "framework/BitmapEditor.h"
#include "framework/CApplication.h"
#include "framework/CButton.h"
#include "framework/CDialog.h"
#include "framework/CList.h"
#include "framework/CMenu.h"
#include "framework/CResFile.h"
#include "framework/CTextedit.h"
#include "framework/CUserPanel.h"
#include "framework/CWindow.h"
#include "framework/Courbe.h"
#include "framework/ControlHandlers.h"
#include "framework/DefaultHandlers.h"
#include "framework/UserInput.h"
#include "framework/Event.h"
#include "framework/VectorDrawing.h"
#include "framework/VectorEditor.h"
#include "framework/WindowLookup.h"
#include "score/Document.h"
#include "score/MusicClasses.h"
#include "score/MusicGlobals.h"
#include "score/ToolNumbers.h"

// The tool that commands 4, 5 and 7 act on, or null. It is a borrowed pointer: the palette owns
// the tool, so whoever frees the tool must clear this as well.
Outil* last_tool_edit = nullptr;

namespace {

constexpr short kPaletteStyle = 0x460;  // tool window with a close box and a sizing border

// Walks the cells of a palette from (x0, y0) in a panel of height H (and width W unless
// `no_width_stop`): f(index, x, y) returns true to stop.
template <class F>
void walk_cells(const Palette_outil* p, short x0, short y0, short W, short H, bool no_width_stop, F f)
{
    // Cells fill a column downwards, then move right, with one pixel between neighbours. With h =
    // 20 and H = 62 the cells start at y = 0, 21 and 42; the next would end at 83, so it opens a
    // new column at x0 + w + 1.
    short x = x0, y = y0;
    for (short i = 1; i <= p->tot; i++) {
        // Tested before f is called, so a column that starts inside the panel is visited even when
        // its right part is cut off.
        if (!no_width_stop && x > W) return;
        if (f(i, x, y)) return;
        y = (short)(y + p->h + 1);
        // The test follows the step down, so each column keeps at least one cell however low the
        // panel is, and the walk cannot stall.
        if (y + p->h > H) {
            y = y0;
            x = (short)(x + p->w + 1);
        }
    }
}

// Both halves of the slot must be filled for a match; 0 means that the window shows no palette.
short slot_of(CToolsManager* m, CWindow* window)
{
    for (short s = 1; s <= PALETTE_WINDOW_SLOTS; s++)
        if (m->tid[s] && m->win[s] == window) return s;
    return 0;
}

CUserPanel* panel_of(CWindow* window)
{
    // Child 1 is the drawing panel, numbered so by ouvrir_palette. The cast is unchecked, so that
    // number must stay reserved for a CUserPanel.
    return window ? static_cast<CUserPanel*>(window->find_child(1)) : nullptr;
}

Palette_outil* palette_of(CToolsManager* m, CWindow* window)
{
    short s = slot_of(m, window);
    return s ? m->find_palette(m->tid[s]) : nullptr;
}

// The image of "MUSIC.RES" that stands for a built-in tool; 0 for none.
short builtin_image(short t)
{
    // Runs of tools drawn by consecutive images: the first and last tool, the first's image.
    struct Run {
        short first, last, image;
    };
    // Tool and image numbers rise together inside a run, so the offset in the run is added to its
    // first image: tool::Clef + 3 gives 61 + 0 = 61. Renumbering tools inside a run shifts the
    // images with them.
    static constexpr Run kRuns[] = {
        {tool::Measure, tool::Breve, 1},         {tool::LibraryMarker, tool::LibraryMarker, 84},
        {tool::TimeSignature, tool::Tuplet, 18}, {tool::Tuplet + 1, tool::Clef + 2, 52},
        {tool::Clef + 3, tool::Repeat, 61},      {tool::EditingMarks, tool::Text, 77}};
    for (const Run& r : kRuns)
        if (t >= r.first && t <= r.last) return (short)(r.image + t - r.first);
    return 0;
}

// Draws the symbol of tool `id` centred in the p->w by p->h cell at (x, y); an unknown id or a
// definition without graphics leaves the cell blank.
void draw_definition(CToolsManager* m, CUserPanel* up, short id, short x, short y, const Palette_outil* p)
{
    Definition* d = m->get_definition(id);
    if (!d || !d->gr) return;
    if (d->type == 1) {
        const char* b = static_cast<const char*>(d->gr);
        // Half the spare room goes on each side: a bitmap 16 wide in a cell 40 wide starts 12
        // pixels in. One larger than the cell gets a negative offset and is cut by the clip set in
        // draw.
        draw_image_ptr(up, b, (short)(x + (p->w - bitmap_width(b)) / 2), (short)(y + (p->h - bitmap_height(b)) / 2));
    } else if (d->type == 2) {
        // The drawing is placed by its origin, so ox and oy are added to the centring offset.
        Vect_dessin* v = static_cast<Vect_dessin*>(d->gr);
        draw_dessin(up, v, (short)(x + (p->w - v->x2) / 2 + v->ox), (short)(y + (p->h - v->y2) / 2 + v->oy), 0, 1.0f,
                    1.0f);
    } else if (d->type == 3) {
        Courbe* c = static_cast<Courbe*>(d->gr);
        // The centring below reads points 1 to 3, so a shorter curve is skipped.
        if (c->tot < 3) return;
        // The width is the distance between points 1 and 3, and the height counts as half the
        // distance from point 1 to point 2. In a cell 60 by 20, a width of 40 gives 10 across, and
        // a point 2 lying 12 away gives (20 - 6) / 2 = 7 down.
        draw_courbe(up, c, (short)(x + (p->w - std::abs(c->p[3].x - c->p[1].x)) / 2),
                    (short)(y + (p->h - std::abs(c->p[2].y - c->p[1].y) / 2) / 2), 0);
    }
}

// Repaints every open palette, since the same tool may sit in several of them and draw works out
// the highlighting afresh from the manager's state.
void mark_palettes_dirty(CToolsManager* m)
{
    for (short s = 1; s <= PALETTE_WINDOW_SLOTS; s++)
        if (m->tid[s] && m->win[s])
            if (CUserPanel* up = panel_of(m->win[s])) up->dirty();
}

// Refits the window of every slot that shows palette `id` to its grid.
void refit(CToolsManager* m, short id)
{
    for (short s = 1; s <= PALETTE_WINDOW_SLOTS; s++)
        if (m->tid[s] == id && m->win[s]) {
            if (CUserPanel* up = panel_of(m->win[s])) up->dirty();
            // tool_proc answers this event by measuring the grid with get_limits and resizing the
            // window around it, so the size values sent can be 0.
            m->win[s]->send_message(EvSize, 0, 0, 0, 0);
        }
}

// The index of `tool` in palette p, 0 when it is not one of its tools.
short index_of(const Palette_outil* p, const Outil* tool)
{
    // The null test in the loop condition makes a null `tool` give 0, so callers can pass
    // last_tool_edit unchecked.
    for (short i = 1; tool && i <= p->tot; i++)
        if (p->outil[i] == tool) return i;
    return 0;
}

// Replaces p's tool block by one of tot + 1 tools with `tool` at `at`; returns the new block,
// installed in p's slot of the manager.
Palette_outil* insert_tool(CToolsManager* m, Palette_outil* p, Outil* tool, short at)
{
    // The tools move to the new block by pointer and are not copied. The old block is freed below,
    // so a caller must go on with the returned pointer and drop its own p.
    Palette_outil* grown = create_palette((short)(p->tot + 1), p);
    // k advances only when an old tool is taken. With 3 tools and at = 2 the result is old 1, new,
    // old 2, old 3. `at` must lie in 1..tot + 1, or k would run past the old tools.
    for (short i = 1, k = 1; i <= grown->tot; i++) grown->outil[i] = i == at ? tool : p->outil[k++];
    for (short s = 1; s <= m->max_pal; s++)
        if (m->pal[s] == p) m->pal[s] = grown;
    free_palette_block(p);
    return grown;
}

// ---- Default dialogs ------------------------------------------------------------------------

// True when the name typed in item `item` of d can be written in the palette file; else the
// user is told why and the dialog stays open.
bool typed_name_fits(CDialog* d, short item)
{
    CTextedit* t = d->te(item);
    // A dialog without this field has no name to refuse.
    if (!t) return true;
    CString text;
    t->get_text(&text);
    if (palette_name_fits(text.get())) return true;
    application->warning("Un nom de palette ou d'outil ne peut contenir ni virgule ni retour \xE0 la ligne.");
    return false;
}

// Runs d until OK or Cancel; OK closes it only when the name typed in item `name_item` fits.
short run_ok_cancel(CDialog* d, short name_item = 0)
{
    // The result stays 0 when run_modal ends the loop by itself, so closing the dialog in another
    // way counts as Cancel.
    Event ev;
    short ok = 0;
    while (d->run_modal(&ev)) {
        if (ev.type != EvControl) continue;
        if (ev.item == 1) {
            // Going on with the loop keeps the dialog open, with the text still there to correct.
            if (name_item && !typed_name_fits(d, name_item)) continue;
            ok = 1;
            break;
        }
        if (ev.item == 2) break;
    }
    return ok;
}

// `name` and `entry` supply the first values and are written only after OK. `name` must have room
// for TOOL_NAME_SIZE characters.
short dialog_palette_properties(char* name, short* entry)
{
    CDialog* d = new CDialog("MISC", "MUSIC.RES", 20, default_dialog_handler, 0);
    if (CTextedit* t = d->te(4)) t->set_text(name);
    if (CPopup* p = d->popup(6)) p->set_cur(*entry);
    short ok = run_ok_cancel(d, 4);
    if (ok) {
        CString text;
        // snprintf cuts a long name to the buffer and ends it with a zero; the fixed "%s" keeps a
        // percent sign in the name from being read as a format.
        if (CTextedit* t = d->te(4)) t->get_text(&text), std::snprintf(name, TOOL_NAME_SIZE, "%s", text.get());
        if (CPopup* p = d->popup(6)) *entry = p->get_cur();
    }
    delete d;
    return ok;
}

// Fields are copied to the tool on OK, but the icon button changes type_icone and the icons at
// once. edit_tool_properties undoes the type on Cancel. cell_w and cell_h give the size of a newly
// created icon.
short dialog_tool_properties(Outil* tool, short cell_w, short cell_h)
{
    CDialog* d = new CDialog("MISC", "MUSIC.RES", 21, default_dialog_handler, 0);
    if (CTextedit* t = d->te(4)) t->set_text(tool->nom);
    if (CTextedit* t = d->te(6)) t->set_integer(tool->id);
    if (CPopup* p = d->popup(8)) p->set_cur(tool->type_icone);
    if (CTextedit* t = d->te(11)) t->set_integer(tool->rc1);
    if (CTextedit* t = d->te(13)) t->set_integer(tool->rc2);
    if (CPopup* p = d->popup(15)) p->set_cur(tool->mode);
    // Reads the popup as it stands now, because the tool's own type_icone lags behind until the
    // icon button or OK.
    auto icon_type = [&]() -> short { return d->popup(8) ? d->popup(8)->get_cur() : tool->type_icone; };
    auto enable_edit = [&]() {
        // Type 1 has no icon of its own to edit; types 2 and 3 open the bitmap and the vector
        // editor.
        if (CButton* b = d->button(7)) icon_type() == 1 ? b->disable() : b->enable();
    };
    enable_edit();
    Event ev;
    short ok = 0;
    while (d->run_modal(&ev)) {
        if (ev.type != EvControl) continue;
        if (ev.item == 8) enable_edit();
        if (ev.item == 7) {
            // The type is stored before editing so that the branch below follows the popup and not
            // the type the dialog opened with.
            tool->type_icone = icon_type();
            if (tool->type_icone == 2) {
                if (!tool->bitmap) tool->bitmap = create_bitmap(cell_w, cell_h);
                if (tool->bitmap) edit_bitmap(tool->bitmap);
            } else if (tool->type_icone == 3) {
                if (!tool->dessin) tool->dessin = create_vect_dessin(0, "", 0, 0, cell_w, cell_h, 0, 0);
                // The vector editor hands back the drawing to keep, which may be another pointer,
                // so the result must be stored; the bitmap is edited in place.
                if (tool->dessin) tool->dessin = edit_vect_dessin(tool->dessin);
            }
        }
        // This comes before the closing test, so OK with an unusable name leaves the dialog
        // running while Cancel still gets out.
        if (ev.item == 1 && !typed_name_fits(d, 4)) continue;
        if (ev.item == 1 || ev.item == 2) {
            ok = ev.item == 1;
            break;
        }
    }
    if (ok) {
        CString text;
        if (CTextedit* t = d->te(4)) t->get_text(&text), std::snprintf(tool->nom, TOOL_NAME_SIZE, "%s", text.get());
        if (CTextedit* t = d->te(6)) tool->id = t->get_integer();
        tool->type_icone = icon_type();
        if (CTextedit* t = d->te(11)) tool->rc1 = t->get_integer();
        if (CTextedit* t = d->te(13)) tool->rc2 = t->get_integer();
        if (CPopup* p = d->popup(15)) tool->mode = p->get_cur();
    }
    delete d;
    return ok;
}

// Choices 1 to 3 stand on radio buttons 3 to 5. *choice selects the one lit at first and changes
// only on OK.
short dialog_drop_choice(short* choice)
{
    CDialog* d = new CDialog("MISC", "MUSIC.RES", 19, default_dialog_handler, 0);
    for (short k = 0; k < 3; k++)
        if (CRadio* r = d->radio((short)(3 + k))) r->set_value(k + 1 == *choice ? 1 : 0);
    short ok = run_ok_cancel(d);
    if (ok)
        for (short k = 0; k < 3; k++)
            if (CRadio* r = d->radio((short)(3 + k)); r && r->get_value()) *choice = (short)(k + 1);
    delete d;
    return ok;
}

// Takes four consecutive strings starting at `first`: question(206) uses 206 to 209. Without an
// application the answer is 0, which callers take as a refusal.
short dialog_question(short first)
{
    if (!application) return 0;
    return application->question(gs(first), gs((short)(first + 1)), gs((short)(first + 2)), gs((short)(first + 3)));
}

// ---- The palette commands -------------------------------------------------------------------

const short kCellSizes[9][2] = {{0, 0}, {20, 20}, {40, 20}, {60, 20}, {80, 20}, {20, 40}, {40, 40}, {60, 40}, {80, 40}};

short palette_properties(CToolsManager* m, Palette_outil* p, CWindow* window)
{
    short entry = 0;
    // Finds the popup entry for the present cell size: 1 to 4 are the widths at height 20, and 5
    // to 8 the same widths for other heights, so 40 by 40 gives 6. A width outside the table
    // leaves 0.
    for (short e = 1; e <= 8; e++)
        if (kCellSizes[e][0] == p->w && (e <= 4 ? p->h == 20 : p->h != 20)) entry = e;
    char name[TOOL_NAME_SIZE];
    std::memcpy(name, p->nom, sizeof name);
    // Cancel returns 1 too, because the command has been dealt with and default handling must not
    // follow.
    if (!palette_dialogs.palette_properties(name, &entry)) return 1;
    std::memcpy(p->nom, name, sizeof name);
    p->nom[TOOL_NAME_SIZE - 1] = 0;
    // With entry 0 the cell keeps its size, so a palette with an unlisted width can be renamed
    // without being resized.
    if (entry >= 1 && entry <= 8) p->w = kCellSizes[entry][0], p->h = kCellSizes[entry][1];
    for (short s = 1; s <= PALETTE_WINDOW_SLOTS; s++)
        if (m->tid[s] == p->id && m->win[s]) m->win[s]->set_title(p->nom);
    (void)window;
    // A new cell size changes how many cells fit in a column, so the windows are measured again.
    refit(m, p->id);
    ecrire_palettes();
    return 1;
}

// Order matters: the window goes first, while its palette still exists, then the tools, then the
// block that holds their pointers, and last the entry in the manager's list.
short delete_palette(CToolsManager* m, Palette_outil* p)
{
    if (!palette_dialogs.question(206)) return 1;
    for (short s = 1; s <= PALETTE_WINDOW_SLOTS; s++)
        if (m->tid[s] == p->id) {
            delete m->win[s];  // no place saved
            m->win[s] = nullptr;
            m->tid[s] = 0;
            // One slot is enough to clear, since ouvrir_palette shows an existing window again
            // rather than opening a second.
            break;
        }
    short at = 0;
    for (short i = 1; i <= m->tot_pal; i++)
        if (m->pal[i] == p) at = i;
    for (short i = 1; i <= p->tot; i++) delete_outil(p->outil[i]);
    free_palette_block(p);
    // Closes the gap so that entries 1 to tot_pal stay contiguous, as the loops over palettes
    // expect.
    for (short i = at; at && i < m->max_pal; i++) m->pal[i] = m->pal[i + 1];
    if (at) m->pal[m->max_pal] = nullptr, m->tot_pal--;
    ecrire_palettes();
    ecrire_outils(m->def, m->max_def);
    return 1;
}

// The properties dialog on the tool being edited; true when the user confirmed them.
bool edit_tool_properties(CToolsManager* m, Palette_outil* p)
{
    // A member by member copy that shares the icon pointers, so it serves to restore the fields
    // and must not be used to free anything.
    const Outil before = *last_tool_edit;
    Outil* tool = last_tool_edit;
    const bool confirmed = palette_dialogs.tool_properties(tool, p->w, p->h) != 0;
    // Cleared on both outcomes, so the tool commands are grayed again until another tool is being
    // edited.
    last_tool_edit = nullptr;
    if (!confirmed) {
        // Cancel: the tool as it was, but an icon made meanwhile stays with it.
        char* bitmap = tool->bitmap;
        // The vector editor may have replaced the drawing since `before` was taken, so the present
        // pointers are put back over the old ones.
        Vect_dessin* dessin = tool->dessin;
        *tool = before;
        tool->bitmap = bitmap, tool->dessin = dessin;
    }
    // Needed after Cancel as well, because an icon edited in the dialog is kept and may look
    // different.
    mark_palettes_dirty(m);
    if (confirmed) ecrire_palettes();
    return confirmed;
}

// The palette serves only to give the cell size for a new icon.
short tool_properties(CToolsManager* m, Palette_outil* p)
{
    if (!last_tool_edit) return 0;
    edit_tool_properties(m, p);
    return 1;
}

// Takes tool `at` out of palette p and frees it; its windows shrink to the grid left and the
// palettes are saved.
void remove_tool(CToolsManager* m, Palette_outil* p, short at)
{
    // `at` must be in 1..tot. The tool is freed here, so a caller still holding it in
    // last_tool_edit has to clear that.
    delete_outil(p->outil[at]);
    // With 4 tools and at = 2, tools 3 and 4 move to places 2 and 3, place 4 becomes null and tot
    // drops to 3. The block keeps its size.
    for (short i = at; i < p->tot; i++) p->outil[i] = p->outil[i + 1];
    p->outil[p->tot] = nullptr;
    p->tot--;
    refit(m, p->id);
    ecrire_palettes();
}

short new_tool(CToolsManager* m, Palette_outil* p)
{
    Outil* tool = new Outil;
    CString name;
    gr_string("MISC", "MUSIC.RES", 65, 25, &name);
    std::snprintf(tool->nom, TOOL_NAME_SIZE, "%s", name.get());
    tool->id = m->next_tool_id();
    // p is reassigned because insert_tool frees the old block. The place tot + 1 appends the tool
    // after the last one.
    p = insert_tool(m, p, tool, (short)(p->tot + 1));
    ecrire_palettes();
    // edit_tool_properties takes its tool from here, so this must be set before the call.
    last_tool_edit = tool;
    refit(m, p->id);
    // Annuler takes the new tool back out: the palette stays as it was, on screen and in its
    // file, rather than keeping an empty cell that no command of the palette could remove.
    if (!edit_tool_properties(m, p))
        if (short at = index_of(p, tool)) remove_tool(m, p, at);
    return 1;
}

short delete_tool(CToolsManager* m, Palette_outil* p)
{
    if (!palette_dialogs.question(210)) return 1;
    // index_of gives 0 when the tool being edited is null or belongs to another palette, and then
    // nothing is removed.
    if (short at = index_of(p, last_tool_edit)) remove_tool(m, p, at);
    // remove_tool has just freed that tool, so the pointer must not outlive it.
    last_tool_edit = nullptr;
    ecrire_outils(m->def, m->max_def);
    return 1;
}

// The palette commands offered by a right click on a palette: each item's command is the
// command's number (its text is entry n of list 1060), so the choice comes back to this
// window's drawing panel as that command. The tool commands are grayed while no tool of this
// palette is being edited, since they would do nothing.
short show_palette_menu(Palette_outil* p, CWindow* window, Event* e)
{
    CUserPanel* up = panel_of(window);
    if (!up) return 0;
    CMenu* menu = new_context_menu();
    // This is the order on screen, by command number: the tool commands first, then the two for
    // the palette itself. Each number must have a case in dispatch.
    const short order[] = {8, 4, 5, 7, 0, 1, 2};  // 0: a separator
    short at = 1;
    for (short value : order) {
        CString text;
        if (value)
            gr_string("MISC", "MUSIC.RES", 1060, value, &text);
        else
            text.set("---");
        // `at` counts separators too, as they take up a position in the menu.
        menu->insert_item(text.get(), 0, value, 1, at++);
        if ((value == 4 || value == 5 || value == 7) && !index_of(p, last_tool_edit)) menu->set_enable_state(value, 0);
    }
    menu->track_popup(up, e->x, e->y, 1);
    return 1;
}

// Inserts a copy of the dragged tool and leaves the original to its owner. Returns 0 when nothing
// was dropped, otherwise the choice made, which tool_proc passes back as the result of the event.
short drop_tool(CToolsManager* m, Palette_outil* p, CWindow* window, Event* e)
{
    Outil* dropped = static_cast<Outil*>(e->drag_data);
    if (!dropped) return 0;
    CUserPanel* up = panel_of(window);
    short target = 0, last = 0;
    bool same = false;
    walk_cells(p, 0, 0, up ? up->get_width() : 0, up ? up->get_height() : 0, false, [&](short i, short x, short y) {
        last = i;
        if (e->x >= x && e->x < x + p->w && e->y >= y && e->y < y + p->h) {
            // Dropping a tool on a cell with the same id is ignored, which covers a drag that ends
            // where it began.
            if (p->outil[i]->id == dropped->id) same = true;
            target = i;
            return true;
        }
        return false;
    });
    if (same) return 0;
    // A drop outside the cells aims at the last cell visited; in an empty palette it becomes place
    // 1, the only one insert_tool can accept.
    if (!target) target = last ? last : 1;
    short choice = 1;
    if (!palette_dialogs.drop_choice(&choice)) return 0;
    // The third choice changes nothing here and is only reported back.
    if (choice >= 3) return choice;
    const short own = index_of(p, dropped);
    // When a tool is dragged further along its own palette, the copy goes after the target cell.
    // In A B C D, dropping A on C gives A B C A D; without the step it would be A B A C D.
    if (choice == 1 && own && own < target && target <= p->tot) target++;
    Outil* copy = dupliquer_outil(dropped);
    // With choice 2 a symbol gets a new id and its own copy of the definition, so the two symbols
    // can be changed apart. Otherwise the copy keeps the id, and with it the same definition.
    if (choice == 2 && dropped->id >= tool::SymbolFirst)
        if (Definition* d = m->get_definition(dropped->id)) {
            copy->id = m->next_tool_id();
            m->append_definition(dupliquer_definition(d, copy->id));
        }
    p = insert_tool(m, p, copy, target);
    refit(m, p->id);
    ecrire_palettes();
    ecrire_outils(m->def, m->max_def);
    return choice;
}

// Picks the tool of the cell under the mouse, or puts the current tool away when the click misses
// the cells or choisir_outil returns 0. The press counts as handled in each case.
short click(CToolsManager* m, Palette_outil* p, CWindow* window, Event* e)
{
    CUserPanel* up = panel_of(window);
    short t = 0;
    bool on_cell = false;
    walk_cells(p, 0, 0, up ? up->get_width() : 0, up ? up->get_height() : 0, false, [&](short i, short x, short y) {
        if (e->x >= x && e->x < x + p->w && e->y >= y && e->y < y + p->h) {
            t = p->outil[i]->id;
            on_cell = true;
            return true;
        }
        return false;
    });
    if (on_cell) {
        // The second press of a double click is swallowed, so it does not act on the tool again.
        if (e->flags & EvfDouble) return 1;
        // Editing is left with a true argument unless the hook reports that the step cursor is
        // kept; an absent hook counts as not kept.
        if (tool_leaves_editing(t))
            m->quitter_edition(!palette_window_hooks.step_cursor_kept || !palette_window_hooks.step_cursor_kept());
        if (m->choisir_outil(t)) return 1;
    }
    // Remembered because the redraw at the end needs the old tool after m->tool has been cleared.
    const short before = m->tool;
    if (m->tool != 0) m->inverser_tool(m->tool);
    // Must run before m->tool is cleared, since the test relies on the old value.
    if (m->tool == tool::Selection && palette_window_hooks.empty_all_score_selections)
        palette_window_hooks.empty_all_score_selections();
    m->tool = 0;
    m->redraw_scores_for_selection(before);
    return 1;
}

// The tool number is ignored: repainting all palettes lets draw decide which cells are
// highlighted.
void inverser_cells(CToolsManager* m, short)
{
    mark_palettes_dirty(m);
}

void fermer(CToolsManager* m, short id)
{
    m->fermer_palette(id);
}

void dirty_all_windows()
{
    for (CWindow* w = get_front_window(); w; w = get_next_window(w)) w->dirty(1);
}

// The score panels of the open views (the score editor and the play-along view) drawn again,
// so that the editing marks come and go at once.
void dirty_all_scores()
{
    // Entries of vue may be null, and a view may have no panel, so both are tested.
    for (View* v : vue)
        if (v && v->shows_score() && v->up) v->up->dirty();
}

}  // namespace

PaletteDialogs default_palette_dialogs()
{
    PaletteDialogs d{};
    d.palette_properties = dialog_palette_properties;
    d.tool_properties = dialog_tool_properties;
    d.drop_choice = dialog_drop_choice;
    d.question = dialog_question;
    return d;
}
// The commands reach their dialogs through this table, so replacing an entry changes what they
// show or lets them run without a real dialog.
PaletteDialogs palette_dialogs = default_palette_dialogs();

// Connects the manager's hooks to the window code. The step_cursor_kept and
// empty_all_score_selections hooks are not set here, which is why click tests them before use.
void install_palette_windows()
{
    palette_window_hooks.inverser_tool = inverser_cells;
    palette_window_hooks.fermer_palette = fermer;
    palette_window_hooks.dirty_all_windows = dirty_all_windows;
    palette_window_hooks.dirty_all_scores = dirty_all_scores;
}

short CToolsManager::ouvrir_palette(short id)
{
    for (short s = 1; s <= PALETTE_WINDOW_SLOTS; s++)
        if (tid[s] == id && win[s]) {
            win[s]->show();
            return 1;
        }
    short slot = 0;
    // Counting down leaves the lowest free slot in `slot`, or 0 when all are taken.
    for (short s = PALETTE_WINDOW_SLOTS; s >= 1; s--)
        if (!tid[s]) slot = s;
    Palette_outil* p = find_palette(id);
    if (!slot || !p) return 0;
    // At the place kept for it, even one off a smaller screen: keep_window_in_frame below shows
    // it within the frame and remembers that place, which closing it writes back, instead of the
    // place a small screen would have pushed it to.
    short x1, y1, x2, y2;
    lire_place_gardee_palette(id, &x1, &y1, &x2, &y2);
    // tool_proc finds the palette through tid and win, so both are filled before the handler is
    // attached.
    tid[slot] = id;
    CWindow* w = new CWindow(kPaletteStyle);
    w->name_for_scripts("palette " + std::to_string(id));
    win[slot] = w;
    w->set_position(x1, y1);
    w->set_dimension((short)(x2 - x1), (short)(y2 - y1));
    w->set_title(p->nom);
    w->event_handler = tool_proc;
    // tool_proc reads the manager from `data`; the window and the panel share the handler, so both
    // must carry it.
    w->data = this;
    w->set_ask_ref_sup_proc(ask_ref_sup_proc_palette);
    w->help_reference = kPaletteHelpReference;
    CUserPanel* up = new CUserPanel(w);
    up->item_id = 1;
    up->set_left_side(0, SidePixels, nullptr);
    up->set_top_side(0, SidePixels, nullptr);
    up->set_right_side(100, SidePercent, nullptr);
    up->set_bottom_side(100, SidePercent, nullptr);
    up->update_size();
    up->show();
    up->data = this;
    up->event_handler = tool_proc;
    // The stored rectangle describes the drawing area, while set_dimension counts the frame. If
    // 100 was wanted and the panel came out 92 wide, the window grows by 8 and the panel is laid
    // out again.
    short dw = (short)(x2 - x1 - up->get_width()), dh = (short)(y2 - y1 - up->get_height());
    if (dw || dh) {
        w->set_dimension((short)(w->get_width() + dw), (short)(w->get_height() + dh));
        up->update_size();
    }
    keep_window_in_frame(w);
    w->show();
    return 1;
}

short CToolsManager::fermer_palette(short id)
{
    for (short s = 1; s <= PALETTE_WINDOW_SLOTS; s++) {
        if (tid[s] != id || !win[s]) continue;
        CWindow* w = win[s];
        // The slot is emptied before the window is deleted, so an event arriving during the
        // deletion no longer finds a palette.
        tid[s] = 0;
        win[s] = nullptr;
        // A window marked aside is saved at its home corner; otherwise kept_place supplies the
        // corner.
        short left = home_x[s], top = home_y[s];
        if (!aside[s]) kept_place(w, &left, &top);  // not where a small frame pushed it
        aside[s] = false;
        // The client size is stored, without the frame, to match what ouvrir_palette restores.
        ecrire_position_palette(id, left, top, (short)(left + w->get_client_width()),
                                (short)(top + w->get_client_height()));
        delete w;
    }
    return 1;
}

short CToolsManager::is_palette_open(short id)
{
    for (short s = 1; s <= PALETTE_WINDOW_SLOTS; s++)
        if (tid[s] == id && win[s]) return 1;
    return 0;
}

// Returns the palette's id rather than a plain yes, and 0 for a null window or one that shows no
// palette.
short CToolsManager::is_window_palette(CWindow* window)
{
    short s = window ? slot_of(this, window) : 0;
    return s ? tid[s] : 0;
}

// Measures the grid for the panel's present height. Five 20 by 20 tools in a height of 62 make
// columns of 3 and 2, hence 41 by 62. An empty palette gets one cell plus a pixel, and a window
// without a palette 20 by 20.
void CToolsManager::get_limits(short* width, short* height, CWindow* window)
{
    *width = *height = 20;
    Palette_outil* p = palette_of(this, window);
    CUserPanel* up = panel_of(window);
    if (!p || !up) return;
    short wmax = 0, hmax = 0;
    // The width stop is off because the width is what is being measured; the 0 passed for W has no
    // effect.
    walk_cells(p, 0, 0, 0, up->get_height(), true, [&](short, short x, short y) {
        wmax = std::max<short>(wmax, (short)(x + p->w));
        hmax = std::max<short>(hmax, (short)(y + p->h));
        return false;
    });
    *width = wmax < 1 ? (short)(p->w + 1) : wmax;
    *height = hmax < 1 ? (short)(p->h + 1) : hmax;
}

void CToolsManager::draw(CWindow* window)
{
    Palette_outil* p = palette_of(this, window);
    CUserPanel* up = panel_of(window);
    if (!p || !up) return;
    walk_cells(p, 0, 0, up->get_width(), up->get_height(), false, [&](short i, short x, short y) {
        Outil* t = p->outil[i];
        // The clip includes the extra pixel at the right and bottom where the separating lines go,
        // and keeps a large icon out of the next cell.
        up->set_clip_rect(x, y, (short)(x + p->w + 1), (short)(y + p->h + 1));
        up->set_color(0);
        // The tool's own icon comes first, then the symbol's definition, then the built-in image.
        // An icon type whose graphics are absent falls through to the later cases.
        if (t->type_icone == 2 && t->bitmap) {
            draw_image_ptr(up, t->bitmap, x, y);
        } else if (t->type_icone == 3 && t->dessin) {
            draw_dessin(up, t->dessin, (short)(x + p->w / 2), (short)(y + p->h / 2), 0, 1.0f, 1.0f);
        } else if (tool::is_symbol(t->id)) {
            draw_definition(this, up, t->id, x, y, p);
        } else if (short image = builtin_image(t->id)) {
            draw_image_res(up, "MISC", "MUSIC.RES", image, x, y);
        }
        // While a shortcut is in effect, the highlight stays on the tool held before it.
        const short shown = dans_raccourci ? tool_avant : tool;
        // Each reason to highlight adds one inverting fill, so two at once cancel out: a toggle
        // that is on and is also the current tool looks plain.
        int inverts = (t->id == tool::EraseToggle && erase_tool) + (t->id == tool::EditingMarks && reperes_tool) +
            (t->id == tool::StepCursor && doc && doc->curseur) + (shown != tool::None && t->id == shown);
        for (int k = 0; k < inverts; k++) up->fill_rect(x, y, (short)(x + p->w), (short)(y + p->h), 3);
        up->set_color(0);
        up->set_pen_width(1);
        up->draw_line(x, (short)(y + p->h), (short)(x + p->w), (short)(y + p->h), 0);
        up->draw_line((short)(x + p->w), y, (short)(x + p->w), (short)(y + p->h), 0);
        return false;
    });
    // Opens the clip wide again, or later drawing in this panel would be confined to the last
    // cell.
    up->set_clip_rect(0, 0, 10000, 10000);
}

// Gives the global position of the centre of the first visible cell holding the tool. When it
// returns 0, *x and *y are unchanged.
short CToolsManager::localize_tool(CWindow* window, short tool_id, short* x, short* y)
{
    Palette_outil* p = palette_of(this, window);
    CUserPanel* up = panel_of(window);
    if (!p || !up) return 0;
    short found = 0;
    walk_cells(p, 0, 0, up->get_width(), up->get_height(), false, [&](short i, short cx, short cy) {
        if (p->outil[i]->id != tool_id) return false;
        *x = (short)(cx + p->w / 2), *y = (short)(cy + p->h / 2);
        up->local_to_global(x, y);
        found = 1;
        return true;
    });
    return found;
}

// A result of 0 means not handled, and tool_proc then runs the default handler.
short CToolsManager::dispatch(Event* e, CWindow* window)
{
    Palette_outil* p = palette_of(this, window);
    if (!p) return 0;
    switch (e->type) {
    case EvKey: {
        // Space and Enter play and record, as in the score.
        if (e->value == 32 || e->value == 13) return editeur_hooks.transport_key(e);
        // The shortcut is cancelled straight after the lookup, and only the results -1 and 51
        // count as handled.
        short r = get_tool_raccourci(e->value);
        annuler_raccourci();
        return r == -1 || r == 51 ? 1 : 0;
    }
    case EvDragStart: return 1;
    // Only drag type 1 is accepted, here and on the drop itself, because drop_tool casts the drag
    // data to Outil.
    case EvDropQuery: return e->drag_type == 1 ? 1 : 0;
    case EvDrop: return e->drag_type == 1 ? drop_tool(this, p, window, e) : 0;
    case EvMenuCommand:
        switch (e->value) {
        case 1: return palette_properties(this, p, window);
        case 2: return delete_palette(this, p);
        case 8: return new_tool(this, p);
        case 4: return tool_properties(this, p);
        case 5:
        case 6:
            // Commands 5 and 6 end the editing of a tool of this palette and leave their answer in
            // the event's flags, cleared for 5 and with Ctrl added for 6, beside the nonzero
            // result.
            if (!index_of(p, last_tool_edit)) return 0;
            last_tool_edit = nullptr;
            e->flags = e->value == 5 ? 0 : (short)(e->flags | EvfCtrl);
            return 1;
        case 7: return delete_tool(this, p);
        default: return 0;
        }
    case EvPress:
        // The right press is only consumed; the menu opens on the release below.
        if (e->flags & EvfRight) return 1;
        if (e->flags & EvfLeft) return click(this, p, window, e);
        return 0;
    case EvRelease: return (e->flags & EvfRight) ? show_palette_menu(p, window, e) : 0;
    default: return 0;
    }
}

void CToolsManager::ask_ref_sup_proc(CPanel* panel, short* ref, short* sub)
{
    *ref = 490, *sub = 0;
    short s = 0;
    // The request may come from the window or from its drawing panel, so either one identifies the
    // slot.
    for (short k = 1; k <= PALETTE_WINDOW_SLOTS; k++)
        if (win[k] && (win[k] == panel || panel_of(win[k]) == panel)) s = k;
    Palette_outil* p = s ? find_palette(tid[s]) : nullptr;
    CUserPanel* up = s ? panel_of(win[s]) : nullptr;
    if (!p || !up) return;
    // The topic depends on the cell under the mouse at this moment, so the global position is
    // converted to the panel's coordinates first.
    short mx = get_mouse_x(), my = get_mouse_y();
    up->global_to_local(&mx, &my);
    // The help topic (reference, sub-reference) of each tool.
    static const short table[][3] = {{tool::Measure, 150, 1},
                                     {tool::ChordSymbol, 534, 1},
                                     {tool::TimeSignature, 350, 1},
                                     {tool::StemFlip, 200, 1},
                                     {tool::Pointer, 280, 1},
                                     {tool::BeamBreak, 200, 2},
                                     {tool::StemLength, 240, 4},
                                     {tool::ChordNote, 220, 1},
                                     {tool::Dot, 220, 2},
                                     {tool::AccidentalMove, 240, 2},
                                     {tool::LibraryMarker, 620, 2},
                                     {tool::Enharmony, 270, 3},
                                     {tool::KeySignature, 370, 1},
                                     {tool::Tuplet, 270, 1},
                                     {tool::Clef, 300, 1},
                                     {tool::StepCursor, 250, 3},
                                     {tool::Tie, 240, 3},
                                     {tool::Repeat, 520, 1},
                                     {tool::EditingMarks, 470, 4},
                                     {tool::Selection, 380, 1},
                                     {tool::Lyrics, 530, 1},
                                     {tool::LyricsSpacingNarrow, 530, 3},
                                     {tool::LyricsSpacingWide, 530, 2},
                                     {tool::Layout, 470, 3},
                                     {tool::Text, 500, 1},
                                     {tool::VoiceHide, 540, 1},
                                     {tool::NoteHead, 220, 3},
                                     {tool::MultiRestCount, 395, 2}};
    walk_cells(p, 0, 0, up->get_width(), up->get_height(), false, [&](short i, short x, short y) {
        if (mx < x || mx >= x + p->w || my < y || my >= y + p->h) return false;
        const short t = p->outil[i]->id;
        // The ranges are tried first and a table row can then override them. A tool found in
        // neither keeps the general topic 490, 0.
        if (tool::is_note_value(t) || tool::is_rest_value(t))
            *ref = 180, *sub = 1;
        else if (tool::is_accidental(t))
            *ref = 240, *sub = 1;
        for (const auto& row : table)
            if (row[0] == t) *ref = row[1], *sub = row[2];
        return true;
    });
}

// Serves both the palette window and its drawing panel, so it first works out which of the two it
// was called for.
short tool_proc(CPanel* panel, Event* e)
{
    CToolsManager* m = static_cast<CToolsManager*>(panel->data);
    if (!m) return default_event_handler(panel, e);
    const bool drawing_panel = panel->uid == 7 && panel->item_id == 1;
    CWindow* window = drawing_panel ? static_cast<CWindow*>(panel->parent) : static_cast<CWindow*>(panel);
    if (e->type == EvPaint && drawing_panel) {
        m->draw(window);
        return default_event_handler(panel, e);
    }
    // fermer_palette deletes the window, so this returns at once without touching the panel or
    // running the default handler on it.
    if (e->type == EvClose) {
        short s = slot_of(m, window);
        if (!s) return 1;
        m->fermer_palette(m->tid[s]);
        return 1;
    }
    if (!drawing_panel && panel->is_window()) {
        if (e->type == EvSize) {
            // The default handling runs first so that the panel has its new height, which
            // get_limits reads to lay out the columns.
            default_event_handler(panel, e);
            short w, h;
            m->get_limits(&w, &h, window);
            CWindow* win = static_cast<CWindow*>(panel);
            // Adds the difference between grid and client area to the outer size, which leaves the
            // frame out of it: outer 50, client 42 and grid 41 give 49.
            win->set_dimension((short)(win->get_width() + w - win->get_client_width()),
                               (short)(win->get_height() + h - win->get_client_height()));
            // Runs a second time so that the contents follow the corrected size.
            default_event_handler(panel, e);
            return 1;
        }
        // Keys that reach the window itself get the same treatment as those sent to its panel.
        if (e->type == EvKey) return m->dispatch(e, window) ? 1 : default_event_handler(panel, e);
        return default_event_handler(panel, e);
    }
    if (drawing_panel) {
        short r = m->dispatch(e, window);
        // The value is returned as it is, not reduced to 1, so the choice made on a drop gets back
        // to the sender.
        return r ? r : default_event_handler(panel, e);
    }
    return default_event_handler(panel, e);
}

// Here `pal` is the global manager, not its palette array of the same name. Without a manager,
// *ref and *sub keep what the caller put in them.
void ask_ref_sup_proc_palette(CPanel* panel, short* ref, short* sub)
{
    if (pal) pal->ask_ref_sup_proc(panel, ref, sub);
}

void ouvrir_palettes_partition()
{
    if (!pal) return;
    // Palette 16 is opened first so that it gets a slot even when there are more palettes than
    // slots; ouvrir_palette returns 0 for those left over.
    pal->ouvrir_palette(16);
    for (short i = 1; i <= pal->tot_pal; i++)
        if (pal->pal[i] && pal->pal[i]->id != 16) pal->ouvrir_palette(pal->pal[i]->id);
}

// Goes through fermer_palette so that each window's place is saved before it is deleted.
void fermer_palettes_partition()
{
    if (!pal) return;
    for (short s = 1; s <= PALETTE_WINDOW_SLOTS; s++)
        if (pal->tid[s] && pal->win[s]) pal->fermer_palette(pal->tid[s]);
}
