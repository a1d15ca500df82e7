// The dialog's modal step, its keyboard navigation and the order of its controls.
#include "framework/CApplication.h"
#include "framework/CButton.h"
#include "framework/CDialog.h"
#include "framework/CTextedit.h"
#include "framework/UserInput.h"
#include "framework/WindowLookup.h"
#include "platform/Control.h"
#include "platform/WindowManager.h"

#include <algorithm>
#include <set>

using namespace platform;

DialogCharacter dialog_character(int32_t character, int32_t modifiers)
{
    if (character != KeyReturn && character != KeyEscape) return DialogCharacter::Other;
    if (modifiers & ModControl) return DialogCharacter::MenuKey;
    return character == KeyReturn ? DialogCharacter::Default : DialogCharacter::Cancel;
}

bool closes_dialog(int32_t key, int32_t modifiers)
{
    constexpr int kCloseKey = 4;  // F4
    return key == function_key(kCloseKey) && (modifiers & (ModAlt | ModControl | ModShift)) == ModAlt;
}

bool return_breaks_line(int32_t key, int32_t modifiers, bool in_multi_line_field)
{
    return in_multi_line_field && key == KeyReturn && (modifiers & ModControl) && !(modifiers & ModAlt);
}

short return_item(short focused_button, short default_item)
{
    return focused_button > 0 ? focused_button : default_item;
}

short CDialog::focused_button() const
{
    WindowManager* wm = WindowManager::current();
    CPanel* focused = wm ? get_cpan_from_handle(wm->focus()) : nullptr;
    return focused && focused->parent == this && focused->uid == kButtonUid && focused->en ? focused->item_id : 0;
}

CTextedit* CDialog::focused_multi_line_field() const
{
    WindowManager* wm = WindowManager::current();
    CPanel* focused = wm ? get_cpan_from_handle(wm->focus()) : nullptr;
    if (!focused || focused->parent != this || focused->uid != kTexteditUid) return nullptr;
    CTextedit* field = static_cast<CTextedit*>(focused);
    return field->mul && field->en && !field->read_only ? field : nullptr;
}

void CDialog::close()
{
    WindowManager* wm = WindowManager::current();
    if (!wm || !hwnd) return;
    Message m;
    m.window = hwnd;
    m.kind = MessageKind::Close;
    wm->post_message(m);
}

bool CDialog::take_queued(Event* ev)
{
    if (!tabevt->total()) return false;
    *ev = *(Event*)tabevt->get(1);
    tabevt->remove(1);
    return true;
}

namespace {

void empty_event(Event* ev)
{
    ev->type = 8;
    ev->item = 0;
}

bool is_inside(WindowManager* wm, WindowId window, WindowId ancestor)
{
    for (WindowId w = window; w; w = wm->parent(w))
        if (w == ancestor) return true;
    return false;
}

// Whether the window lies in a top-level window in front of `dialog`.
bool is_above(WindowManager* wm, WindowId window, WindowId dialog)
{
    const WindowId top = wm->top_level(window);
    for (WindowId w : wm->top_level_windows()) {
        if (w == dialog) return false;
        if (w == top) return true;
    }
    return false;
}

// The first button of the radio button's group in the dialog (null when the run has a gap).
CRadio* group_head_of(CDialog* d, CRadio* r)
{
    while (r && r->main == 0) r = d->radio((short)(r->item_id - 1));
    return r;
}

// `id`, or when that control is disabled or hidden (until the owner's choice enables it), the
// first usable one after it in keyboard order: a control that cannot be used would hold the
// keys where Tab and typing do nothing.
short first_usable(CDialog* d, short id)
{
    std::set<CPanel*> visited;
    for (CPanel* c = d->find_child(id); c && visited.insert(c).second; c = d->find_child(c->next_item))
        if (c->en && c->vis) return c->item_id;
    return id;
}

// Whether the window is a drop-down list's box whose list is open.
bool has_open_list(WindowId window)
{
    const auto* combo = dynamic_cast<const ComboControl*>(Control::of(window));
    return combo && combo->dropped();
}

short dialog_mouse_flags(const Message& m, short buttons)
{
    short flags = buttons;
    if (m.modifiers & ModControl) flags |= EvfCtrl;
    if (m.modifiers & ModShift) flags |= EvfShift;
    return flags;
}

short button_bit(int32_t button)
{
    return button == ButtonLeft ? EvfLeft : button == ButtonMiddle ? EvfMiddle : EvfRight;
}

}  // namespace

short checked_in_set(const std::vector<RadioStop>& buttons, short reached)
{
    const auto at = std::find_if(buttons.begin(), buttons.end(), [&](const RadioStop& b) { return b.item == reached; });
    if (at == buttons.end()) return reached;
    for (const RadioStop& b : buttons)
        if (b.set == at->set && b.checked) return b.item;
    return reached;
}

bool inside_radio_span(const std::vector<int32_t>& chain_sets, int32_t set)
{
    std::vector<size_t> buttons;
    for (size_t i = 1; i < chain_sets.size(); i++)
        if (chain_sets[i] == set) buttons.push_back(i);
    if (buttons.size() < 2) return false;
    // The gap of the round that holds the start, and the widest of the others.
    const size_t around = chain_sets.size() - buttons.back() + buttons.front() - 1;
    size_t widest = 0;
    for (size_t k = 1; k < buttons.size(); k++) widest = std::max(widest, buttons[k] - buttons[k - 1] - 1);
    return around < widest;
}

std::vector<int32_t> CDialog::chain_sets_from(CPanel* start)
{
    std::vector<int32_t> sets;
    std::set<CPanel*> visited;
    for (CPanel* c = start; c && visited.insert(c).second; c = c->next_item ? find_child(c->next_item) : nullptr)
        sets.push_back(c->uid == 12 ? radio_set((CRadio*)c) : 0);
    return sets;
}

int32_t CDialog::radio_set(CRadio* r)
{
    if (r->linked) return -r->linked;  // item numbers are positive: no group head is confused with it
    const CRadio* head = group_head_of(this, r);
    return head ? head->item_id : r->item_id;
}

short CDialog::focus_stop(short id)
{
    CRadio* reached = radio(id);
    if (!reached) return id;
    std::vector<RadioStop> buttons;
    for (short i = 1; i <= children.total(); i++) {
        CPanel* c = (CPanel*)children.get(i);
        if (c->uid != 12) continue;
        CRadio* r = (CRadio*)c;
        buttons.push_back({r->item_id, radio_set(r), r->get_value() != 0});
    }
    return checked_in_set(buttons, id);
}

// Raw keyboard and mouse input offered to the dialog's handler: 1 when it took the message.
short CDialog::raw_input(Message& m)
{
    WindowManager* wm = WindowManager::current();
    Event e;
    bool press = false;
    switch (m.kind) {
    case MessageKind::Character:
        e.type = EvKey;
        e.value = (short)(unsigned char)m.character;
        e.flags = (m.modifiers & ModAlt) ? EvfAlt : 0;
        break;
    case MessageKind::MouseMove:
        e.type = EvMove;
        e.flags = dialog_mouse_flags(m,
                                     (short)(((m.buttons & ButtonLeft) ? EvfLeft : 0) |
                                             ((m.buttons & ButtonMiddle) ? EvfMiddle : 0) |
                                             ((m.buttons & ButtonRight) ? EvfRight : 0)));
        break;
    case MessageKind::ButtonDown:
        e.type = EvPress;
        e.flags = dialog_mouse_flags(m, button_bit(m.button));
        press = true;
        break;
    case MessageKind::ButtonUp:
        e.type = EvRelease;
        e.flags = dialog_mouse_flags(m, button_bit(m.button));
        break;
    case MessageKind::DoubleClick:
        e.type = EvPress;
        e.flags = dialog_mouse_flags(m, (short)(button_bit(m.button) | EvfDouble));
        press = true;
        break;
    default: return 0;
    }
    if (m.kind != MessageKind::Character) {
        const Point p = wm->screen_to_client(hwnd, wm->client_to_screen(m.window, {m.x, m.y}));
        e.x = (short)p.x;
        e.y = (short)p.y;
    }
    const short taken = event_handler(this, &e);
    // The mouse is captured by whoever accepted the press: the dialog when its handler took it,
    // otherwise the control the press goes on to. The release ends only the dialog's own capture.
    if (press && taken && wm->exists(hwnd)) wm->set_capture(hwnd);
    if (m.kind == MessageKind::ButtonUp && wm->capture() == hwnd) wm->release_capture();
    return taken;
}

// Return, Escape, the arrows of radio groups and F1. 1 when the step is to return now with
// `ev`; `done` tells that the message was used up.
short CDialog::owner_keys(Message& m, Event* ev, bool* done)
{
    WindowManager* wm = WindowManager::current();
    *done = false;
    if (m.kind == MessageKind::KeyDown && (m.key == KeyReturn || m.key == KeyEscape) && has_open_list(m.window)) {
        // An open drop-down list keeps Return and Escape: they close it, and no character
        // follows them for the dialog's default or cancel button.
        wm->dispatch_message(m);
        *done = true;
        return 0;
    }
    if (m.kind == MessageKind::KeyDown) {
        CTextedit* field = focused_multi_line_field();
        if (return_breaks_line(m.key, m.modifiers, field != nullptr)) {
            // The field types its line break as for a Return of its own; no character follows
            // the key for the dialog's buttons or the menus.
            Message line_break = m;
            line_break.kind = MessageKind::Character;
            line_break.window = field->hwnd;
            line_break.character = KeyReturn;
            line_break.modifiers = 0;
            wm->dispatch_message(line_break);
            *done = true;
            return 0;
        }
    }
    const DialogCharacter typed =
        m.kind == MessageKind::Character ? dialog_character(m.character, m.modifiers) : DialogCharacter::Other;
    if (typed == DialogCharacter::MenuKey) {
        *done = true;
        return 0;
    }
    const bool close_key = m.kind == MessageKind::KeyDown && closes_dialog(m.key, m.modifiers);
    if (typed != DialogCharacter::Other || close_key) {
        const short item = typed == DialogCharacter::Default ? return_item(focused_button(), enter_item) : esc_item;
        if (!item || !event_handler) return 0;
        Event e;
        e.type = EvControl;
        e.item = item;
        event_handler(this, &e);
        *done = true;
        return 0;
    }
    if (m.kind != MessageKind::KeyDown) return 0;
    if (m.key == KeyUp || m.key == KeyDown) {
        CPanel* focused = get_cpan_from_handle(wm->focus());
        if (!focused || focused->parent != this || focused->uid != 12) return 0;
        const short id = (short)(focused->item_id + (m.key == KeyUp ? -1 : 1));
        CRadio* neighbour = radio(id);
        if (!neighbour || neighbour->main == -1 || !neighbour->en) return 0;
        // The neighbour becomes the checked button of its own group. Counting from the group's
        // current value would miss it when the neighbour heads a group of its own (every radio
        // button of a resource dialog does) or belongs to the group before.
        const CRadio* head = group_head_of(this, neighbour);
        neighbour->set_group_value((short)(id - (head ? head->item_id : id) + 1));
        set_focus(id);
        ev->type = EvControl;
        ev->item = id;
        *done = true;
        return 1;
    }
    if (m.key == KeyF1) {
        if (application) application->help(help_reference);
        empty_event(ev);
        *done = true;
        return 1;
    }
    return 0;
}

void CDialog::route(Message& m)
{
    WindowManager* wm = WindowManager::current();
    const bool pass = m.kind == MessageKind::Paint ||
        (m.window && wm->exists(m.window) &&
         (is_above(wm, m.window, hwnd) ||
          (is_inside(wm, m.window, hwnd) && (m.window == hwnd || !handle_tab(&m, m.window)))));
    if (!pass) return;  // input for the windows behind the dialog is lost while it runs
    wm->translate_message(m);
    wm->dispatch_message(m);
}

void CDialog::give_opening_focus()
{
    const short focus = focus_stop(first_usable(this, first_focus));
    set_focus(focus);
    if (CTextedit* t = te(focus)) t->select_all();
}

void CDialog::show_active()
{
    show();
    WindowManager* wm = WindowManager::current();
    if (!wm || !hwnd || !wm->exists(hwnd)) return;
    wm->activate_window(hwnd);
    if (wm->active_window() == hwnd) give_opening_focus();
}

short CDialog::run_modal(Event* ev)
{
    WindowManager* wm = WindowManager::current();
    if (!wm || !application) return 0;
    if (!missing_description.empty()) {
        // Nothing to show nor to answer: waiting would hang the program on an empty window.
        MessageBoxRequest box;
        box.text = missing_description;
        tell_user(box);
        empty_event(ev);
        return 0;
    }
    application->periodic_task();
    if (hwnd) wm->begin_modal(hwnd);  // nothing after the first step
    if (store_events == 1) {
        show();
        application->set_cursor_arrow();
        give_opening_focus();
        store_events = 2;
    } else if (store_events == 0 && !vis) {
        show();
        application->set_cursor_arrow();
    }
    if (store_events && take_queued(ev)) return 1;
    for (;;) {
        Message m;
        if (!wm->get_message(m)) {
            wm->post_quit(m.id);  // the program's own loop ends on it too
            return 0;
        }
        application->call_idle_handlers();
        application->run_script();
        const bool mine = m.window && wm->exists(m.window) && is_inside(wm, m.window, hwnd);
        bool done = filter && event_handler && mine && raw_input(m);
        if (!done) {
            if (m.window == hwnd && m.kind == MessageKind::Close) return 0;
            if (owner_keys(m, ev, &done)) return 1;
            if (!done) route(m);
        }
        if (store_events) {
            if (!take_queued(ev)) empty_event(ev);
            return 1;
        }
    }
}

CPanel* CDialog::tab_stop_after(CPanel* from, bool back)
{
    // A radio group is one stop: the walk passes over the other buttons of the group it
    // leaves, and lands on the checked button of a group it reaches.
    const bool leaves_set = from && from->uid == 12;
    const int32_t set = leaves_set ? radio_set((CRadio*)from) : 0;
    // Forward from a field that stands between the buttons of a set, the set's other buttons
    // are passed over too: the set was left from its checked button before the field.
    auto passed_over = [&](CPanel* c) {
        if (c->uid != 12) return false;
        const int32_t reached = radio_set((CRadio*)c);
        if (leaves_set) return reached == set;
        return !back && from && inside_radio_span(chain_sets_from(from), reached);
    };
    // Disabled controls are passed over, and so are those not shown, where the focus would
    // vanish. A chain that only meets such controls ends where it comes back on itself.
    CPanel* current = from;
    std::set<CPanel*> visited;
    do {
        if (!current || !visited.insert(current).second) return nullptr;
        if (!back) {
            current = current->next_item ? find_child(current->next_item) : nullptr;
        } else {
            CPanel* before = nullptr;
            for (short i = 1; i <= children.total() && !before; i++) {
                CPanel* c = (CPanel*)children.get(i);
                if (c != current && is_focusable_kind(c->uid) && c->next_item == current->item_id) before = c;
            }
            current = before;
        }
        if (!current) return nullptr;
    } while (!current->en || !current->vis || passed_over(current));
    return current->uid == 12 ? find_child(focus_stop(current->item_id)) : current;
}

CPanel* CDialog::tab_stop_before(CPanel* from)
{
    // Shift+Tab undoes Tab: the stop before `from` is the last one of the round Tab makes from
    // it. Several controls may lead on to the same one (a list the order reaches only by its
    // place, the buttons of a set): their round tells which of them Tab comes from.
    std::set<CPanel*> seen;
    CPanel* last = nullptr;
    for (CPanel* c = tab_stop_after(from, false); c && seen.insert(c).second; c = tab_stop_after(c, false)) {
        if (c == from) return last;
        last = c;
    }
    // Off the round (a control Tab never comes back to): the control that leads on to it.
    return tab_stop_after(from, true);
}

short CDialog::handle_tab(Message* msg, WindowId)
{
    if (msg->kind != MessageKind::Character) return 0;
    CPanel* current = get_cpan_from_handle(msg->window);
    if (application && application->script.recording)
        application->script.record_event(14, script_id, current ? current->item_id : 0,
                                         (short)(unsigned char)msg->character);
    if (msg->character != 9) return 0;
    CPanel* const to = get_shift() != 0 ? tab_stop_before(current) : tab_stop_after(current, false);
    if (!to) return 0;
    const short target = to->item_id;
    set_focus(target);
    if (CTextedit* t = te(target)) t->select_all();
    return 1;
}

short CDialog::tab_into(bool back)
{
    CPanel* first = find_child(focus_stop(first_usable(this, first_focus)));
    if (!first || !is_focusable_kind(first->uid) || !first->en || !first->vis) return 0;
    CPanel* to = back ? tab_stop_before(first) : first;
    if (!to) to = first;
    set_focus(to->item_id);
    if (CTextedit* t = te(to->item_id)) t->select_all();
    return 1;
}

short find_next_control_tab(CDialog* dialog, CPanel* control)
{
    if (control->next_item) return control->next_item;
    const short cx = control->get_x(), cy = control->get_y();
    CPanel* best = nullptr;
    short best_x = 10000, best_y = 10000;
    auto candidates = [&](auto visit) {
        for (short i = 1; i <= dialog->children.total(); i++) {
            CPanel* c = (CPanel*)dialog->children.get(i);
            if (c != control && is_focusable_kind(c->uid)) visit(c, c->get_x(), c->get_y());
        }
    };
    // Along the same row, to the right.
    candidates([&](CPanel* c, short x, short y) {
        if (x > cx && y >= cy - 8 && y <= cy + 8 && x <= best_x) best = c, best_x = x;
    });
    if (!best) {  // the next row down, from its left
        best_x = best_y = 10000;
        candidates([&](CPanel* c, short x, short y) {
            if (y < cy + 8) return;
            if (y < best_y - 8)
                best = c, best_x = x, best_y = y;
            else if (y < best_y + 8 && x <= best_x)
                best = c, best_x = x, best_y = y;
        });
    }
    if (!best) {  // back to the top left
        best_x = best_y = 10000;
        candidates([&](CPanel* c, short x, short y) {
            if (y <= best_y - 8)
                best = c, best_x = x, best_y = y;
            else if (y <= best_y + 8 && x <= best_x - 8)
                best = c, best_x = x, best_y = y;
        });
    }
    return best ? best->item_id : 0;
}
