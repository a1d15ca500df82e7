#pragma once
// CDialog: a dialog box described by a text of keyword records (resource type 11), one control
// per line, built hidden with all its controls. The owner fills the controls, runs the dialog
// one step at a time (run_modal), reads the controls back, closes and deletes it.
//
// Header: dialog(width, height, x, y, "title", help page, help anchor); x or y -1 centres it.
// Controls (width, height, x, y, item first, unless said otherwise):
//   button(..., "title", default, visible, enabled, next, cancel)
//   list(..., count, visible, enabled, next)            then items("a", "b", ...)
//   popup(..., count, visible, enabled, current, next)  then items(...)
//   check(-, height, x, y, item, "title", value, visible, enabled, next)
//   radio(-, step, x, y, first item, count, selected, visible, enabled, next)  then items(...)
//   te...(..., multi-line, max characters, visible, enabled, next, wrap)
//   scroll(..., horizontal, min, max, value, small step, large step, visible, enabled)
//   slider(..., horizontal, min, max, value, visible, enabled)
//   label(..., "text", justification, visible)    frame(..., "text", style, visible)
//   bitmap(x, y, item, picture, visible)          progress(..., visible)
//   userpanel(..., visible)                       colorchoice(..., visible)

#include "framework/Arrays.h"
#include "framework/CWindow.h"
#include "platform/Geometry.h"
#include "platform/Message.h"

#include <string>
#include <vector>

class CUserPanel;
class CButton;
class CList;
class CPopup;
class CCheck;
class CRadio;
class CScroll;
class CTextedit;
class CLabel;
class CFrame;
class CSlider;
class CProgress;
class Dial_res;

// The panel kind (uid) of a dialog.
constexpr short kDialogUid = 16;
// The panel kind (uid) of a push button.
constexpr short kButtonUid = 8;
// The panel kind (uid) of a text field.
constexpr short kTexteditUid = 14;

class CDialog : public CWindow {
public:
    // Reads dialog `number` of the resource file `file` in `folder` (a null file builds an empty
    // dialog); `style` is added to the dialog window kind (0, or WinSysMenu for a close box).
    CDialog(const char* folder, const char* file, short number, EventHandler handler, short style);
    ~CDialog() override;

    // The control of that item number and kind, or null.
    CUserPanel* up(short id);
    CButton* button(short id);
    CList* list(short id);
    CPopup* popup(short id);
    CCheck* check(short id);
    CRadio* radio(short id);
    CScroll* scroll(short id);
    CTextedit* te(short id);
    CLabel* label(short id);
    CFrame* frame(short id);
    CSlider* slider(short id);
    CProgress* progress(short id);

    // Posts the close request: the next step returns 0.
    void close();
    // One step of the dialog's modal loop: 1 with `ev` filled (type 100 a control was used, 101
    // a list entry double-clicked, 8 nothing happened), 0 once the dialog is closed or the
    // program quits. A dialog whose description was not found is not shown: its step tells the
    // user so and returns 0, as if it had been cancelled.
    short run_modal(Event* ev);
    // Shows a dialog that runs beside the windows (not modally) because the user asked for it:
    // in front, the active window, the keyboard on its first usable control as when a modal
    // dialog opens. `show` leaves the activation where it is.
    void show_active();
    // Tab and Shift+Tab for a character message addressed to a control of the dialog: 1 when
    // the focus moved (the message is then not to be dispatched).
    short handle_tab(platform::Message* msg, platform::WindowId window);
    // Tab (Shift+Tab: `back`) typed on the dialog itself, none of its controls holding the keys,
    // as when the user activated it by its title bar: the keyboard goes to the control it opens
    // on (Shift+Tab: the one before it). 1 when it moved.
    short tab_into(bool back);

    short id_dial;
    // The set of resource dialogs that built this dialog and binds its controls to the caller's
    // variables (whichever set that is, the shared one or a caller's own); null for the others.
    Dial_res* resource_set = nullptr;
    char* dsp = nullptr;
    short esc_item = 0;
    short enter_item = 0;
    short filter = 0;
    short result = 0;
    short first_focus = 0;
    CArrayElem* tabevt;
    short store_events = 1;
    // What the user is told when the dialog is run without the description it was to be built
    // from (its number missing from the file, or not a dialog's text); empty once built, and for
    // a dialog made without a file.
    std::string missing_description;

    // Where the keyboard lands when it reaches control `id`: the checked button of its set when
    // it is a radio button, else `id` itself.
    short focus_stop(short id);

    // The item number of the dialog's enabled push button that has the keyboard, 0 when none has.
    short focused_button() const;

private:
    CPanel* child_of_kind(short id, short kind);
    // The set a radio button belongs to: its linked buttons, or else its group in the dialog.
    int32_t radio_set(CRadio* r);
    // The keyboard chain read round from `start` along the controls' next items: the radio set
    // of each control (0 for one of no set).
    std::vector<int32_t> chain_sets_from(CPanel* start);
    void build(const char* text);
    // The control the keyboard goes on to from `from` by Tab (`back`: the one whose next item
    // `from` is, passing over what cannot take it), the checked button of a radio set it
    // reaches; null when there is none.
    CPanel* tab_stop_after(CPanel* from, bool back);
    // Where Shift+Tab takes the keyboard from `from`: the stop from which Tab comes to it.
    CPanel* tab_stop_before(CPanel* from);
    // Gives the keyboard to the control a dialog opens on (`first_focus`, or the first usable
    // one after it), its text selected.
    void give_opening_focus();
    // Grows the dialog past an item that sticks out of it, by a margin; centred again on the
    // screen along the axes its description centres it on.
    void fit_items(bool centre_x, bool centre_y);
    static constexpr short kItemMargin = 6;
    short raw_input(platform::Message& m);
    short owner_keys(platform::Message& m, Event* ev, bool* done);
    // The dialog's text field of several lines that has the keyboard, null when none has it.
    CTextedit* focused_multi_line_field() const;
    void route(platform::Message& m);
    bool take_queued(Event* ev);
};

// The item number of the control after `control` in keyboard order: its next_item, or the next
// focusable control in reading order (right along its row, then the next row down from the
// left, then from the top); 0 when there is none.
short find_next_control_tab(CDialog* dialog, CPanel* control);

// The client size that holds every item (rectangles in client coordinates): `client`, grown
// past an item that sticks out on the right or below by `margin`.
platform::Point fitted_client_size(platform::Point client, const std::vector<platform::Rect>& items, int32_t margin);

// What the user is told of a dialog that cannot be built: the file and the number of the
// description that was not found, then what it tells of the installation (two lines).
std::string missing_dialog_text(const char* file, short number);

// A radio button as the keyboard sees it: its item number, the set of buttons it excludes (any
// number shared by the set) and whether it is checked.
struct RadioStop {
    short item;
    int32_t set;
    bool checked;
};
// The checked button of the set of button `reached`: the keyboard lands there, so that the focus
// and the choice shown agree. `reached` when no button of its set is checked or it is not listed.
short checked_in_set(const std::vector<RadioStop>& buttons, short reached);

// Whether the control that starts a keyboard chain lies inside the span of radio button set
// `set`: between two of its buttons, on the shorter side of the chain's round (a field beside
// the middle button of a set). `chain_sets` is the chain read round from that control, each
// entry the set of the control there (0: none). Tab from such a control goes on past the set's
// buttons; landing on the set again would bring it back to the set's checked button, in a loop
// that never reaches the controls after the set.
bool inside_radio_span(const std::vector<int32_t>& chain_sets, int32_t set);

// What a typed character does in a dialog: Return presses the default button, Escape the
// cancel button. The same codes typed as Ctrl chords (Ctrl+M, Ctrl+[) are the keys of menu
// commands, which wait while a dialog runs: they press nothing.
enum class DialogCharacter { Other, Default, Cancel, MenuKey };
DialogCharacter dialog_character(int32_t character, int32_t modifiers);

// Whether a key pressed in a dialog closes it as Escape does, by its cancel button: Alt+F4, the
// key that closes the window in front on the desktop (behind a dialog, it would close nothing).
bool closes_dialog(int32_t key, int32_t modifiers);

// The item Return presses in a dialog: the push button the keyboard has gone to (by Tab or a
// press), else the dialog's default item.
short return_item(short focused_button, short default_item);

// Whether a key pressed in a dialog starts a new line in the text field that has the keyboard:
// the Return key held with Ctrl (and without Alt), in a field of several lines. Return alone
// presses the default button; Ctrl+M, the same code from another key, stays a menu key.
bool return_breaks_line(int32_t key, int32_t modifiers, bool in_multi_line_field);

// Whether a panel kind takes the keyboard focus: buttons, lists, check boxes, radio buttons,
// pop-up lists and text fields.
bool is_focusable_kind(short uid);
