#include "framework/CApplication.h"
#include "framework/CDialog.h"

#include "framework/CPanel.h"
#include "framework/CUserPanel.h"
#include "framework/CWindow.h"
#include "framework/CMenu.h"
#include "framework/JoystickManager.h"
#include "framework/TabletManager.h"
#include "framework/ScriptPlayer.h"
#include "framework/UserInput.h"
#include "framework/WindowLookup.h"
#include "platform/Clock.h"
#include "platform/Control.h"
#include "platform/FileSystem.h"
#include "platform/SystemKeys.h"
#include "platform/WindowManager.h"

using namespace platform;

CApplication* application = nullptr;

namespace {

const char* default_document_class()
{
    return "BrindlecotFile";
}
const char* default_executable_name()
{
    return "BRINDLE-COT.exe";
}

// Writes through the global `application`, which must already point to the object when the init
// hook is called.
void default_init()
{
    application->default_help_reference = kDefaultHelpReference;
    application->name.set("BRINDLE-COT");
}

void nothing() {}
void no_command(int32_t) {}
void no_document(char*) {}
short may_stop()
{
    return 1;
}
CMidi* no_midi()
{
    return nullptr;
}
void no_midi_to_delete(CMidi*) {}

}  // namespace

short default_event_filter(CPanel* panel, Event* event)
{
    // Keys are taken before the panel is tested, so a key event with a null panel answers 1, not
    // 0. run() passes such events for characters whose window has no panel.
    if (event->type == EvKey) return 1;
    if (!panel || !panel->event_handler) return 0;
    // Recorded before the handler runs, since the handler may change the panel or the event.
    record_panel_event(panel, event);
    return panel->event_handler(panel, event) ? 1 : 0;
}

AppHooks default_app_hooks()
{
    // The members of CApplication call these pointers without a null test. An entry added to
    // AppHooks needs a default below, as h{} leaves a forgotten one null.
    AppHooks h{};
    h.get_document_class = default_document_class;
    h.get_executable_name = default_executable_name;
    h.init = default_init;
    h.start = nothing;
    h.periodic_task = nothing;
    h.run_script = play_script_step;
    h.event_filter = default_event_filter;
    h.menu_handler = no_command;
    h.menu_enabler = nothing;
    h.open_document = no_document;
    h.stop = may_stop;
    h.stop_unattended = nothing;
    h.keep_unattended = [] { return (short)1; };
    h.tell_unkept = nothing;
    h.quit = nothing;
    h.frame_resized = nothing;
    h.create_midi = no_midi;
    h.delete_midi = no_midi_to_delete;
    return h;
}

// Filled during static initialisation, whose order between source files is not fixed: a static
// object elsewhere should not count on the table yet.
AppHooks app_hooks = default_app_hooks();

CursorHandle cursor_handle(Cursor cursor)
{
    return static_cast<CursorHandle>(cursor) + 1;
}

namespace {

// The cursor of a file of the program folder, or none when the file is missing. The
// display offers a fixed set of shapes: each file stands for the nearest one.
CursorHandle load_cursor(const char* file, Cursor shape)
{
    return file_exists(file) ? cursor_handle(shape) : 0;
}

}  // namespace

CApplication::CApplication(const char* command_line)
{
    uid = 3;
    name.set("My Application");
    cmdline.set(command_line ? command_line : "");
    menu = new CMenu(0);
    load_cursors();
}

void CApplication::load_cursors()
{
    cursor1 = load_cursor("Misc\\Cursor1.cur", Cursor::Hand);
    cursor3 = load_cursor("Misc\\Cursor3.cur", Cursor::SizeAll);
    cursor2 = load_cursor("Misc\\Cursor2.cur", Cursor::Crosshair);
}

CApplication::~CApplication()
{
    if (haccel) destroy_accelerator_table(haccel);
    delete menu;
    // The data members are destroyed after this body, so the pointer is cleared to leave null
    // rather than a freed menu.
    menu = nullptr;
}

void CApplication::add_to_idle(CPanel* panel)
{
    // The list holds the bare address and does not own the panel. A panel must be taken out before
    // it is deleted, or the next idle round calls through a dangling pointer.
    idle_panel.add((intptr_t)panel);
}

void CApplication::remove_from_idle(CPanel* panel)
{
    idle_panel.remove_item((intptr_t)panel);
}

// May run before the frame window exists: the menu and its accelerators are then loaded, and the
// window calls are skipped.
void CApplication::load_menu(short id)
{
    menu->load(id);
    if (hwnd) set_window_menu(hwnd, menu->hmenu);
    // haccel is the handle this object frees the table by, so the old table goes before the handle
    // is overwritten.
    if (haccel) destroy_accelerator_table(haccel);
    haccel = load_accelerators(id);
    if (hwnd) draw_menu_bar(hwnd);
}

void CApplication::keep_shown_accelerators(short id)
{
    if (haccel) destroy_accelerator_table(haccel);
    haccel = load_accelerators(id, menu ? menu->hmenu : 0);
}

void CApplication::bring_to_top()
{
    WindowManager* wm = WindowManager::current();
    if (!wm || !hwnd) return;
    // Setting topmost and clearing it at once raises the window above the others without pinning
    // it there.
    wm->set_topmost(hwnd, true);
    wm->set_topmost(hwnd, false);
    wm->show_window(hwnd, true);
}

// The close message is only queued, so the caller returns before the window handles it. want_quit
// is set at once, even when there is no window to close.
void CApplication::want_to_quit()
{
    WindowManager* wm = WindowManager::current();
    if (wm && hwnd) {
        Message close;
        close.window = hwnd;
        close.kind = MessageKind::Close;
        wm->post_message(close);
    }
    want_quit = 1;
}

void CApplication::show_cursor(CursorHandle c)
{
    WindowManager* wm = WindowManager::current();
    // Undoes the plus one of cursor_handle. A handle of 0, as left by a missing cursor file, keeps
    // the present pointer shape.
    if (wm && c) wm->set_cursor(static_cast<Cursor>(c - 1));
}

void CApplication::set_cursor_finger()
{
    // The handle is stored as well as shown, so the shape stays imposed until another setter runs.
    // If the cursor file was missing this stores 0, which imposes nothing.
    show_cursor(cursor = cursor1);
}
void CApplication::set_cursor_staff()
{
    show_cursor(cursor = cursor2);
}
void CApplication::set_cursor_hand()
{
    show_cursor(cursor = cursor3);
}
void CApplication::set_cursor_no_drop()
{
    show_cursor(cursor = cursor_handle(Cursor::NotAllowed));
}
void CApplication::set_cursor_yes_drop()
{
    show_cursor(cursor = cursor_handle(Cursor::SizeAll));
}
void CApplication::set_cursor_wait()
{
    show_cursor(cursor = cursor_handle(Cursor::Wait));
}

void CApplication::set_cursor_arrow()
{
    // The arrow is shown now but not stored: with `cursor` at 0 the panels choose their own shapes
    // again.
    show_cursor(cursor_handle(Cursor::Arrow));
    cursor = 0;
}

bool CApplication::take_message(Message& m)
{
    // Needs a current window manager, as the pointer is not tested. False means the quit message
    // was taken, and its code is in m.id.
    return WindowManager::current()->get_message(m);
}

void CApplication::idle_events()
{
    // The count is read again for each entry: handlers may add or remove panels.
    for (short i = 1; i <= idle_panel.total(); i++) ((CPanel*)idle_panel.get(i))->send_message(EvIdle, 0, 0, 0, 0);
}

void CApplication::call_idle_handlers()
{
    for (short i = 1; i <= idle_panel.total(); i++) {
        CPanel* p = (CPanel*)idle_panel.get(i);
        if (!p->event_handler) continue;
        Event idle;
        idle.type = EvIdle;
        p->event_handler(p, &idle);
    }
}

// True means the key is used up and the caller must drop the message. Ctrl+A in a text field that
// keeps it gives false before the accelerators are tried, so it goes on to the field by the normal
// dispatch.
bool CApplication::translate_keys(Message& m)
{
    WindowManager* wm = WindowManager::current();
    if (translate_system_keys(*wm, m)) return true;
    if (hmdi && wm->translate_document_keys(hmdi, m)) return true;
    // A text field keeps its own keys: Ctrl+A selects its text, not the whole score.
    if (m.kind == MessageKind::KeyDown &&
        field_keeps_key(static_cast<Key>(m.key), m.modifiers, dynamic_cast<EditControl*>(Control::of(m.window))))
        return false;
    // No accelerator table exists before a menu is loaded (haccel stays 0 until then).
    return haccel && translate_accelerator(hwnd, haccel, m);
}

bool CApplication::tab_in_dialog(Message& m)
{
    // Works on the Character message, not on the key press, so translate_message must have run on
    // the press before.
    if (m.kind != MessageKind::Character || m.character != KeyTab) return false;
    CPanel* control = get_cpan_from_handle(m.window);
    if (control && control->uid == kDialogUid) return static_cast<CDialog*>(control)->tab_into(get_shift() != 0) != 0;
    // Only a direct child of a dialog counts here; a control nested deeper is left to the normal
    // dispatch.
    if (!control || !control->parent || control->parent->uid != kDialogUid) return false;
    return static_cast<CDialog*>(control->parent)->handle_tab(&m, m.window) != 0;
}

bool CApplication::character_to_text_field(Message& m, bool copy_back)
{
    CPanel* panel = get_cpan_from_handle(m.window);
    if (!panel || panel->uid != 14 || !panel->event_handler) return false;
    Event e;
    e.type = EvKey;
    // The cast through unsigned char keeps the value in 0 to 255: character 0xE9 becomes 233, not
    // -23.
    e.value = (short)(unsigned char)m.character;
    if (script.recording) {
        CPanel* owner = panel->parent;
        const int32_t window = owner && owner->is_window() ? ((CWindow*)owner)->script_id : 0;
        script.record_event(14, window, panel->item_id, e.value);
    }
    if (panel->event_handler(panel, &e)) return true;
    // The handler may have replaced the character in the event. run() asks for the replacement to
    // be dispatched; idle() dispatches the character as typed.
    if (copy_back) m.character = (unsigned char)e.value;
    return false;
}

void CApplication::pace_frame_timer(int32_t period_ms)
{
    // Without a window the period is not stored, so a later call with the same value still takes
    // effect. As frame_period_ starts at 20, a first call with 20 sets no timer.
    if (period_ms == frame_period_ || !hwnd) return;
    frame_period_ = period_ms;
    if (period_ms > 0)
        WindowManager::current()->set_timer(hwnd, kFrameTimer, period_ms);
    else
        WindowManager::current()->kill_timer(hwnd, kFrameTimer);
}

short CApplication::run()
{
    WindowManager* wm = WindowManager::current();
    Message m;
    while (take_message(m)) {
        // Timer ticks and paints are left out, or the timer would count as activity itself and the
        // pace could never slow down at rest.
        if (m.kind != MessageKind::Timer && m.kind != MessageKind::Paint) {
            last_activity_ms_ = platform::real_milliseconds();
            pace_frame_timer(kFramePeriodMs);
        }
        if (do_idle) periodic_task();
        run_script();
        idle_events();
        run_sup();
        poll_joystick();
        poll_tablet();
        // Comes before translate_message, so a key taken as a command does not also produce a
        // character.
        if (translate_keys(m)) continue;
        wm->translate_message(m);
        if (tab_in_dialog(m)) continue;
        if (m.kind == MessageKind::Character) {
            if (!get_cpan_from_handle(m.window)) {
                // The frame's own procedure hands its characters to the filter: once is enough.
                if (m.window != hwnd) {
                    Event e;
                    e.type = EvKey;
                    e.value = (short)(unsigned char)m.character;
                    event_filter(nullptr, &e);
                }
            } else if (character_to_text_field(m, true)) {
                continue;
            }
        }
        if (m.kind == MessageKind::Timer) {
            wm->dispatch_message(m);
        } else {
            // The mark ends with this block, before the next message is taken.
            const HandlingMessage handling(*this);
            wm->dispatch_message(m);
        }
    }
    // m still holds the quit message that ended the loop.
    return (short)m.id;
}

void CApplication::idle()
{
    WindowManager* wm = WindowManager::current();
    // Cleared first, so that after the call a non-zero last_char is a character from this very
    // step.
    last_char = 0;
    Message m;
    if (!take_message(m)) {
        wm->post_quit(m.id);  // for the loop that waits for it
        return;
    }
    run_script();
    if (do_idle) periodic_task();
    idle_events();
    run_sup();
    poll_joystick();
    poll_tablet();
    if (translate_keys(m)) return;
    wm->translate_message(m);
    if (tab_in_dialog(m)) return;
    // With the left button held, the arrow keys move the pointer one step instead of reaching the
    // window, which allows fine dragging from the keyboard.
    if (m.kind == MessageKind::KeyDown && (wm->mouse_buttons() & ButtonLeft)) {
        switch (m.key) {
        case KeyLeft: move_mouse(-1, 0); return;
        case KeyRight: move_mouse(1, 0); return;
        case KeyUp: move_mouse(0, -1); return;
        case KeyDown: move_mouse(0, 1); return;
        default: break;
        }
    }
    if (m.kind == MessageKind::Character) {
        last_char = (char)m.character;
        if (character_to_text_field(m, false)) return;
    }
    // No HandlingMessage here: a call made from within a handler of run() keeps the mark that loop
    // has set.
    wm->dispatch_message(m);
}
