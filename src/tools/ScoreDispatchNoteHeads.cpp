/*
 * Lets the user change the head of a pressed note through a modal dialog that holds a grid of
 * shapes. The dispatcher finds the note, records its measure and calls `choisir_tete`; the default
 * chooser unpacks the head code into a HeadChoice, lets the dialog and `head_proc` edit it, and
 * packs it again. That working choice sits in the file-level `chooser`, because the grid's event
 * handler receives just a panel and an event, so a single chooser can be open at a time.
 */
#include "tools/ScoreDispatchNoteHeads.h"

#include "editor/Editeur.h"
#include "framework/CButton.h"
#include "framework/CDialog.h"
#include "framework/CUserPanel.h"
#include "framework/Event.h"
#include "score/CMeasure.h"
#include "score/CNote.h"
#include "score/Document.h"
#include "score/ToolNumbers.h"
#include "tools/ToolContext.h"

namespace {

constexpr short kColumns = 5, kRows = 3;
constexpr short kCellWidth = 50, kCellHeight = 30;
constexpr short kEmptyCell = kColumns * kRows;  // the last cell holds no shape
// One pixel more than the cells take, 5 * 50 + 1 = 251 and 3 * 30 + 1 = 91, so that the closing
// lines at x = 250 and y = 90 still fall inside the panel.
constexpr short kGridLeft = 25, kGridTop = 55, kGridWidth = 251, kGridHeight = 91;
constexpr short kGlyphSize = 30;
constexpr short kHeadDialog = 0x9C;

// The chooser's state while it is open: the grid's handler reads and moves it.
struct Chooser {
    HeadChoice choice{1, 0, 0};
    CRadio* standard = nullptr;  // the dialog's radio buttons for `choix`
    CRadio* shaped = nullptr;
};
Chooser chooser;

// Toggles the highlight of a cell: the same call puts it on and takes it off, so each change of
// `te` needs one call for the old shape and one for the new. Shape 8 gives row 7 / 5 = 1 and
// column 7 % 5 = 2, hence the corners (101, 31) and (150, 60). Shape 0, nothing selected, draws
// nothing.
void invert_cell(CPanel* p, short shape)
{
    if (shape < 1 || shape > kHeadShapes) return;
    const short r = (short)((shape - 1) / kColumns), c = (short)((shape - 1) % kColumns);
    static_cast<CUserPanel*>(p)->fill_rect((short)(kCellWidth * c + 1), (short)(kCellHeight * r + 1),
                                           (short)(kCellWidth * c + kCellWidth), (short)(kCellHeight * r + kCellHeight),
                                           3);
}

void paint_grid(CUserPanel* p)
{
    const short right = kColumns * kCellWidth, bottom = kRows * kCellHeight;
    p->set_color(0);
    p->draw_line(0, 0, (short)(right + 1), 0, 0);
    p->draw_line(0, 0, 0, bottom, 0);
    p->draw_line(right, 0, right, bottom, 0);
    for (short c = 0; c < kColumns; c++) p->draw_line((short)(kCellWidth * c), 0, (short)(kCellWidth * c), bottom, 0);
    for (short r = 0; r < kRows; r++)
        p->draw_line(0, (short)(kCellHeight * r + kCellHeight), right, (short)(kCellHeight * r + kCellHeight), 0);
    p->set_font("Marcatino", kGlyphSize, 0);
    for (short r = 0; r < kRows; r++)
        for (short c = 0; c < kColumns; c++) {
            // k counts from 0 and shapes from 1: cell 0 draws 'A' for shape 1, cell 13 draws 'N'
            // for shape 14.
            const short k = (short)(kColumns * r + c);
            if (k + 1 == kEmptyCell) continue;
            p->go_to((short)(kCellWidth * c + 20), (short)(kCellHeight * r + 15));
            p->draw_char((char)('A' + k), 0);
        }
    // Comes last, over the finished cell, and from the stored shape, so a repaint keeps the
    // selection visible.
    invert_cell(p, chooser.choice.te);
}

}  // namespace

// Point (120, 40) lies in column 2, row 1 and gives 5 + 2 + 1 = 8. Both borders count as inside
// and the first match wins, so (50, 30), a corner of four cells, gives shape 1.
short head_cell_at(short x, short y)
{
    for (short c = 0; c < kColumns; c++)
        for (short r = 0; r < kRows; r++) {
            if (x < kCellWidth * c || x > kCellWidth * c + kCellWidth) continue;
            if (y < kCellHeight * r || y > kCellHeight * r + kCellHeight) continue;
            const short k = (short)(kColumns * r + c + 1);
            return k == kEmptyCell ? 0 : k;  // no head at all is not a head shape
        }
    return 0;
}

// Code 0x8003 opens as small 1, te 3, choix 2; code 0 as small 0, te 0, choix 1.
HeadChoice head_choice_of(short head)
{
    HeadChoice c;
    c.small = (head & kSmallHead) ? 1 : 0;
    c.te = (short)(head & 0x7FFF);
    if (c.te > kHeadShapes) c.te = 0;  // a shape the grid does not offer is shown as none
    c.choix = c.te ? 2 : 1;
    return c;
}

short head_code_of(const HeadChoice& c)
{
    short code = c.choix == 1 ? 0 : c.te;
    if (c.small) code = (short)(code | kSmallHead);
    return code;
}

short head_proc(CPanel* panel, Event* e)
{
    if (e->type == EvPaint) {
        paint_grid(static_cast<CUserPanel*>(panel));
        return 1;
    }
    if (e->type != EvPress || !(e->flags & EvfLeft)) return 0;
    const short k = head_cell_at(e->x, e->y);
    if (k && k != chooser.choice.te) {
        // The old highlight must go while `te` still names it. The radio buttons are then set by
        // hand, since a click in the grid does not pass through them.
        static_cast<CUserPanel*>(panel)->set_color(0);
        invert_cell(panel, chooser.choice.te);
        invert_cell(panel, k);
        chooser.choice.te = k;
        if (chooser.standard) chooser.standard->set_value(0);
        if (chooser.shaped) chooser.shaped->set_value(1);
        chooser.choice.choix = 2;
    }
    return 1;
}

short choisir_tete_dialog(short head, short* as_default)
{
    // Filled before the dialog opens: the table below points into `chooser.choice`, and the grid's
    // first paint reads the selected shape from it.
    chooser = Chooser{};
    chooser.choice = head_choice_of(head);
    short accept = 0, cancel = 0, current = 0;
    // Cells 0, 6 and 7 receive the dialog's preview area and its two radio buttons.
    void* table[8] = {nullptr,  &accept, &cancel, &chooser.choice.choix, &chooser.choice.small,
                      &current, nullptr, nullptr};
    CUserPanel* grid = nullptr;
    const bool shown = work_tool_dialog(
        kHeadDialog, table, &accept, &cancel,
        [&](CDialog* d) {
            chooser.standard = static_cast<CRadio*>(table[6]);
            chooser.shaped = static_cast<CRadio*>(table[7]);
            CPanel* area = table[0] ? static_cast<CPanel*>(table[0]) : d;
            grid = new CUserPanel(area);
            grid->set_position(kGridLeft, kGridTop);
            grid->set_dimension(kGridWidth, kGridHeight);
            grid->event_handler = head_proc;
            grid->show();
        },
        [] {});
    chooser.standard = chooser.shaped = nullptr;
    const HeadChoice chosen = chooser.choice;
    if (!shown || !accept || cancel) {
        *as_default = 0;
        // No confirmed choice can give -1: its low 15 bits would be 0x7FFF, while `te` stays
        // within 0 to 14.
        return -1;
    }
    *as_default = current ? 1 : 0;
    // The grid offers no shape until one is clicked: "a grid shape" with none is the standard.
    HeadChoice c = chosen;
    if (c.choix == 2 && !c.te) c.choix = 1;
    return head_code_of(c);
}

short (*choisir_tete)(short head, short* as_default) = choisir_tete_dialog;

short dispatch_editeur_tetes(Editeur* v, Event* e)
{
    ToolContext c;
    if (!c.begin(v, e) || c.erase) return tool_result::NotMine;
    ItemHit hit;
    if (!find_note_at(v, c.x, c.y, &hit) || is_refused(hit.at.m)) return tool_result::NotMine;
    CNote* n = hit.at.m->get_note_item(hit.item);
    if (!n) return tool_result::NotMine;
    c.touch(hit.at);
    c.record(head_undo::Changed);
    v->offset = 0;
    short as_default = 0;
    const short code = choisir_tete(n->head, &as_default);
    if (code == -1) {
        v->offset = 1;
        return tool_result::Handled;
    }
    if (as_default == 1) doc->tete_courante = code;
    doc->modif = 1;
    c.touch(hit.at);
    // The erasing pass needs the old head still in the note, so the new code is stored between the
    // two drawings.
    c.draw_measure(DrawErase);
    n->head = code;
    c.draw_measure(DrawNormal);
    c.repaint_measure();
    v->offset = 1;
    return tool_result::Handled;
}
