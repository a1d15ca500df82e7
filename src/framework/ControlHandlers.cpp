/*
 * Turns the events of controls into calls of their procedures and updates of their bound
 * variables, and gives dialogs their standard reactions. Both handlers find the control from the
 * event's item number; control_event_handler also needs the kind, since the matching uid is what
 * the cast to a control class relies on. In default_dialog_handler the order of the tests matters,
 * because an event that an earlier test returns on is never queued.
 */
#include "framework/ControlHandlers.h"

#include "framework/CButton.h"
#include "framework/CDialog.h"
#include "framework/CList.h"
#include "framework/CScroll.h"
#include "framework/CSlider.h"
#include "framework/CTextedit.h"

namespace {

// The control of that item number among the panel's children, of that kind.
CPanel* control(CPanel* panel, short id, short kind)
{
    for (short i = 1; i <= panel->children.total(); i++) {
        CPanel* c = (CPanel*)panel->children.get(i);
        if (c->item_id == id && c->uid == kind) return c;
    }
    return nullptr;
}

void store(short* variable, short value)
{
    if (variable) *variable = value;
}

void run_procedure(CPanel* c)
{
    if (c->execute_proc) c->execute_proc(c);
}

void control_used(CPanel* panel, short id)
{
    if (CPanel* l = control(panel, id, 9)) {
        if (l->clic_proc) l->clic_proc();
    } else if (CButton* b = (CButton*)control(panel, id, 8)) {
        short* pressed = b->var_ptr;  // the button's action may close its dialog
        run_procedure(b);
        store(pressed, 1);
    } else if (CPanel* r = control(panel, id, 12)) {
        run_procedure(r);
    } else if (CCheck* c = (CCheck*)control(panel, id, 11)) {
        run_procedure(c);
        // Here and in the branches below, the value is read after the procedure returns, so a
        // change the procedure makes to the control is stored too.
        store(c->var_ptr, c->get_value());
    } else if (CPopup* p = (CPopup*)control(panel, id, 10)) {
        run_procedure(p);
        store(p->var_ptr, p->get_cur());
    } else if (CSlider* s = (CSlider*)control(panel, id, 23)) {
        run_procedure(s);
        store(s->var_ptr, s->get_value());
    } else if (CScroll* sb = (CScroll*)control(panel, id, 13)) {
        run_procedure(sb);
        store(sb->var_ptr, sb->get_value());
    }
}

}  // namespace

short control_event_handler(CPanel* panel, Event* e)
{
    switch (e->type) {
    case EvControl: control_used(panel, e->item); break;
    case EvListDouble:
        if (CPanel* l = control(panel, e->item, 9); l && l->double_clic_proc) l->double_clic_proc();
        break;
    case EvTextChanged:
        if (CTextedit* t = (CTextedit*)control(panel, e->item, 14)) {
            run_procedure(t);
            t->copy_to_buffer();
        }
        break;
    default: break;
    }
    return 0;
}

short default_dialog_handler(CPanel* panel, Event* e)
{
    if (e->type == EvKey) return e->value == 9 ? 1 : 0;
    CDialog* d = (CDialog*)panel;
    // This applies to whatever event carries these items, apart from keys, and such an event is
    // not queued.
    if (e->item >= 1000 && e->item <= 1002) {
        d->result = e->item;
        d->close();
        return 1;
    }
    if (CRadio* clicked = d->radio(e->item)) {
        // The group starts at its head: a run of radio buttons may hold several groups, and a
        // place counted from an earlier group's head would uncheck the clicked button.
        short first = e->item;
        for (CRadio* r = clicked; r->main == 0 && first > 1;) {
            r = d->radio((short)(first - 1));
            if (!r) break;
            first--;
        }
        // With buttons 5, 6 and 7 headed by 5, a click on 7 walks first back to 5 and sets place 7
        // - 5 + 1 = 3. Item numbers within a group must be consecutive, as a gap ends the walk.
        clicked->set_group_value((short)(e->item - first + 1));
    }
    if (d->store_events) {
        d->tabevt->add(e);
        return 1;
    }
    return 0;
}
