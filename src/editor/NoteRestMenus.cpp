/*
 * Opens a pop-up menu for the note or rest nearest a click and later carries out the command
 * chosen from it. The two halves run in separate calls, so the target travels between them in
 * `note_to_edit`, `rest_to_edit` and `measure_to_edit`, and the command half looks the object up
 * again in its measure before touching it. Edits that change a value, a dot or the kind of item
 * run between `begin_edit`, which records the undo copy and erases, and `end_edit`, which redraws
 * and forgets the target. Play parameters take a path of their own, since a cancelled dialog must
 * drop its undo level again.
 */
#include "editor/NoteRestMenus.h"

#include "editor/ItemHitTest.h"

#include <cmath>

#include "editor/Editeur.h"
#include "framework/CApplication.h"
#include "framework/CMenu.h"
#include "framework/CUndoManager.h"
#include "framework/CUserPanel.h"
#include "framework/Event.h"
#include "layout/UtilitairesGroupesAccords.h"
#include "layout/UtilitairesPartition.h"
#include "score/CChord.h"
#include "score/CMeasure.h"
#include "score/ScoreItems.h"
#include "score/Document.h"
#include "score/MusicClasses.h"
#include "score/MusicGlobals.h"
#include "score/MusicSettings.h"

CNote* note_to_edit = nullptr;
CRest* rest_to_edit = nullptr;
// Index in `doc->mes`; 0 means that no menu target is pending.
short measure_to_edit = 0;
CChord* chord_to_change = nullptr;
NoteMenuHooks note_menu_hooks = {};

namespace {
CMenu* context_menu_shown = nullptr;  // kept while it may be on screen
}

CMenu* new_context_menu()
{
    delete context_menu_shown;
    context_menu_shown = new CMenu(1);
    return context_menu_shown;
}

namespace {

// Returns the 1-based place of `o`, 0 when it is not there or `m` is null. `o` is compared by
// address and never followed, so it may point to an object already destroyed.
short item_of(CMeasure* m, CDataObject* o)
{
    for (short i = 1; m && i <= m->total(); i++)
        if (m->get_item(i) == o) return i;
    return 0;
}

void draw_measure(Editeur* v, CMeasure* m, short mode)
{
    if (!v->up) return;
    short x0, y0;
    // The drawing needs the scroll offset in the panel's origin: with origin 0 and `ox` 40 it
    // becomes -40. The old origin is put back afterwards, as other drawing on the panel shares it.
    v->up->get_origin(&x0, &y0);
    v->up->set_origin((short)(x0 - v->ox), (short)(y0 - v->oy));
    m->draw_object(v->up, 1, v, mode, v->scalex, v->scaley);
    v->up->set_origin(x0, y0);
}

void clear_menu()
{
    note_to_edit = nullptr;
    rest_to_edit = nullptr;
    measure_to_edit = 0;
}

// Opens the undo level of an edit of the measure and erases it.
void begin_edit(Editeur* v, CMeasure* m, short code)
{
    // The undo entry names the measure's slot and must be made before any item changes. Erasing
    // comes before the change too, because it draws the items at their old places and shapes.
    if (v->undo) {
        v->undo->new_level(code, 1);
        v->undo->add_obj(reinterpret_cast<void**>(&doc->mes[measure_to_edit]), 2, 0, 0);
    }
    draw_measure(v, m, 1);
}

void end_edit(Editeur* v, CMeasure* m)
{
    draw_measure(v, m, 0);
    doc->modif = 1;
    // Forgetting the target here also drops the pointer to an item that the edit has replaced and
    // deleted.
    clear_menu();
}

void rebuild_group(Editeur* v, CMeasure* m, short gid)
{
    if (gid) calcul_groupe(m, &gid, v->scalex, v->scaley, v->up);
}

void change_value(Editeur* v, CMeasure* m, short r)
{
    CNote* n = note_to_edit;
    CRest* rest = rest_to_edit;
    const short o = n ? n->rythm : rest->rythm;
    const short nmask = n ? n->nmask : rest->nmask;
    const short voice = n ? n->voice : rest->voice;
    // Difference in length between the two values, counted from 0xF00 (3840) for value 0 and
    // halved at each step: from value 3 (480) to value 2 (960) it is +480, the other way -480.
    int32_t d = (0xF00 >> r) - (0xF00 >> o);
    // Each tuplet whose mask covers the item scales the difference in turn, so nested tuplets
    // multiply. With `n1` 3 and `n2` 2, 480 becomes 480 * 2 / 3 = 320; multiplying first keeps the
    // integer division from losing more than the last fraction. A tuplet with `n1` 0 is passed
    // over.
    if (nmask)
        for (short i = 1; i <= m->total(); i++)
            if (CNolet* t = m->get_nolet_item(i); t && (t->mask & nmask) && t->n1) d = d * t->n2 / t->n1;
    // Asked before `begin_edit`, so a refused change leaves neither an undo level nor an erased
    // measure.
    if (!m->permettre_ajout_voix(voice, (short)d, 1)) {
        clear_menu();
        return;
    }
    begin_edit(v, m, 0x49);
    if (rest) {
        rest->rythm = r;
        rest->adjust();
    } else {
        // The recorded length follows the written one in proportion: from value 3 to value 4 the
        // factor is 0.5, and 400 becomes 200. A `rec_length` of 32000 is kept unscaled.
        const float f = (float)(0xF00 >> r) / (float)(0xF00 >> o);
        auto retime = [&](CNote* x) {
            x->rythm = r;
            if (x->rec_length != 32000) x->rec_length = (short)(x->rec_length * f);
        };
        if (n->cid == 0) {
            retime(n);
        } else {
            // Notes sharing a `cid` form one chord and take the new value together.
            for (short i = 1; i <= m->total(); i++)
                if (CNote* x = m->get_note_item(i); x && x->cid == n->cid) retime(x);
        }
        // The group id is read before the note leaves its group, so that the group it left can
        // still be laid out again. Values below 4 do not stay in a group.
        short gid = n->gid;
        if (gid && r < 4) n->gid = 0;
        rebuild_group(v, m, gid);
    }
    end_edit(v, m);
}

}  // namespace

short ouvrir_menu_note_silence(Editeur* v, Event* e)
{
    // The nearest note or rest within reach of the click; the note on a tie.
    ItemHit note_hit, rest_hit;
    float note_distance = 0, rest_distance = 0;
    const float reach = context_menu_reach(v->scalex);
    const bool near_note = find_note_near(v, e->x, e->y, reach, &note_hit, &note_distance) != 0;
    const bool near_rest = find_rest_near(v, e->x, e->y, reach, &rest_hit, &rest_distance) != 0;
    if (!near_note && !near_rest) return 0;
    // A distance counts only when its own search succeeded, hence the tests of `near_note` and
    // `near_rest` before the comparison.
    const bool on_note = near_note && (!near_rest || note_distance <= rest_distance);
    const ItemHit& hit = on_note ? note_hit : rest_hit;
    const short measure = hit.at.index, item = hit.item;
    CMeasure* m = doc->mes[measure];
    note_to_edit = on_note ? m->get_note_item(item) : nullptr;
    rest_to_edit = on_note ? nullptr : m->get_rest_item(item);
    measure_to_edit = measure;
    localiser_mesure(measure, &last_ma, &last_pa);
    CMenu& menu = *new_context_menu();
    short top = 1;
    if (on_note) menu.insert_item(gs(0xEC), 0, 1, 1, top++);
    const short sub = top;
    menu.insert_item(gs(on_note ? 0xED : 0xFA), 1, 0, 1, top++);
    // `sub` keeps the row of the submenu's parent while `top` has already moved on; `at` numbers
    // the rows inside the submenu.
    short at = 1;
    // A note belonging to a chord is not offered the change into a rest; a rest can always become
    // a note.
    if (!on_note || note_to_edit->cid == 0) menu.insert_item(gs(on_note ? 0xEE : 0xFB), 0, 3, 2, sub, at++);
    // Ids 4 to 12 stand for values 0 to 8, and the command half subtracts the 4 again. The texts
    // run in step: for a note, id 4 takes string 0xEF and id 12 string 0xF7.
    for (short k = 4; k <= 12; k++) menu.insert_item(gs((short)((on_note ? 0xEF : 0xFC) + k - 4)), 0, k, 2, sub, at++);
    if (on_note ? note_to_edit->point != 0 : rest_to_edit->point != 0) menu.insert_item(gs(0xF8), 0, 13, 1, top++);
    menu.track_popup(v->up, e->x, e->y, 1);
    return 1;
}

short commande_menu_note_silence(Editeur* v, Event* e)
{
    const short value = e->value;
    if (value >= 100 && value <= 200) {
        if (!chord_to_change) return 1;
        Sub_document& extract = doc->sub_doc[doc->cur_sub_doc];
        if (value == 100) {
            if (note_menu_hooks.modify_analyse) note_menu_hooks.modify_analyse(chord_to_change->ana_id, v);
        } else if (value - 100 <= chord_to_change->ana_chord_names.total()) {
            // The chord names are 1-based, so command 103 picks the third. The undo entry must
            // precede `set_chord_name` to hold the old name.
            if (extract.undo) {
                extract.undo->new_level(0x35, 1);
                extract.undo->add_obj(reinterpret_cast<void**>(&extract.chprog), 5, 0, 0);
            }
            chord_to_change->set_chord_name(chord_to_change->ana_chord_names.get((short)(value - 100))->get());
            chord_to_change->ana_chord_index = (short)(value - 100);
            if (extract.acc_por_notes && note_menu_hooks.menu_chord_notes) note_menu_hooks.menu_chord_notes(v);
        }
        if (value != 100 && v->up) v->up->dirty();
        chord_to_change = nullptr;
        return 1;
    }
    if (value > 200 && value <= 217 && value != 210) {
        // Id 210 has no command, so the ids after it shift down by one: 209 gives index 9, 211
        // gives 10 and 217 gives 16.
        short command = standard_command[value <= 209 ? value - 200 : value - 201];
        if (command && application) application->menu_handler(command);
        return 1;
    }
    if (!measure_to_edit || measure_to_edit > doc->max_mes || !doc->mes[measure_to_edit]) return 1;
    CMeasure* m = doc->mes[measure_to_edit];
    // The object must still be in its measure (a menu left open over an edit finds it gone).
    CDataObject* object = note_to_edit ? static_cast<CDataObject*>(note_to_edit) : rest_to_edit;
    const short item = item_of(m, object);
    if (!item) {
        clear_menu();
        return 1;
    }
    localiser_mesure(measure_to_edit, &last_ma, &last_pa);
    // `staff_scale` is a global that the drawing and layout below rely on; a staff size of 75
    // gives 0.75, and a staff out of range counts as full size.
    staff_scale = last_pa >= 1 && last_pa <= doc->tot_ins ? doc->ins[last_pa].staff_size / 100.0f : 1.0f;
    CNote* n = note_to_edit;
    CRest* r = rest_to_edit;
    switch (value) {
    case 1:
        if (!n) return 1;
        // The level is opened before the dialog because the dialog may change the note directly;
        // on cancel it is removed, so no empty undo step remains.
        if (v->undo) {
            v->undo->new_level(0x46, 1);
            v->undo->add_obj(reinterpret_cast<void**>(&doc->mes[measure_to_edit]), 2, 0, 0);
        }
        if (!note_menu_hooks.edit_play_parameters || !note_menu_hooks.edit_play_parameters(n)) {
            if (v->undo) v->undo->remove_level();
            clear_menu();
            return 1;
        }
        doc->modif = 1;
        doc->flag_maj |= 4;
        // The other notes of the chord take over bits 0xE0 of the edited note and keep the rest of
        // their flags: 0x05 with 0x60 from the edited note becomes 0x65.
        if (n->cid)
            for (short i = 1; i <= m->total(); i++)
                if (CNote* x = m->get_note_item(i); x && x != n && x->cid == n->cid)
                    x->flags = (short)((x->flags & ~0xE0) | (n->flags & 0xE0));
        clear_menu();
        return 1;
    case 3:
        if (n) {
            begin_edit(v, m, 0x47);
            CRest* rest = new CRest;
            rest->x = n->x, rest->y = n->y, rest->rythm = n->rythm, rest->point = n->point;
            rest->dpx = n->dpx, rest->dpy = n->dpy, rest->voice = n->voice, rest->start = n->start;
            rest->length = n->length, rest->sid = n->sid, rest->nmask = n->nmask;
            rest->adjust();
            m->set_item(item, rest);
            // Read before `delete n`; the group is rebuilt only once the rest stands in the note's
            // slot, so that it is laid out without the note.
            short gid = n->gid;
            delete n;
            rebuild_group(v, m, gid);
        } else {
            begin_edit(v, m, 0x48);
            CNote* note = new CNote;
            note->x = r->x, note->y = r->y, note->rythm = r->rythm, note->point = r->point;
            note->dpx = r->dpx, note->dpy = r->dpy, note->voice = r->voice, note->start = r->start;
            note->length = r->length, note->sid = r->sid, note->nmask = r->nmask;
            note->adjust();
            m->set_item(item, note);
            delete r;
        }
        end_edit(v, m);
        return 1;
    case 13:
        begin_edit(v, m, 0x59);
        if (r) {
            if (r->point > 0) r->point--;
        } else {
            // A recorded note plays as long as its written value now lasts.
            const auto undot = [](CNote* x) {
                if (x->point <= 0) return;
                // The new length needs the old and the new dot count, so it is computed before
                // `point` goes down.
                x->rec_length = recorded_length_with_dots(x->rec_length, x->rythm, x->point, (short)(x->point - 1));
                x->point--;
            };
            if (n->cid == 0) {
                undot(n);
            } else {
                for (short i = 1; i <= m->total(); i++)
                    if (CNote* x = m->get_note_item(i); x && x->cid == n->cid) undot(x);
            }
        }
        end_edit(v, m);
        return 1;
    default:
        // Ids that match no case and lie outside 4 to 12 change nothing.
        if (value >= 4 && value <= 12) change_value(v, m, (short)(value - 4));
        return 1;
    }
}
