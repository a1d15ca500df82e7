#pragma once
// How the application object's message boxes reach the user: the box itself (a small dialog
// with the text and OK, or Yes and No), or a responder that answers in its place (tests). On a
// display without screen (headless runs) a box without responder is answered at once: OK, or
// No to a question; its text goes to the standard error. Every box is counted in `shown`.
// Help pages are opened by a viewer: the desktop's browser (xdg-open), or a test's stand-in.

#include "framework/CString.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CPanel;
struct Event;

struct MessageBoxRequest {
    bool question = false;  // Yes and No, else OK
    std::string text;  // the lines joined by carriage returns
    std::string title;  // the box's title bar, empty for none
};

// Answers a box: 1 for OK or Yes, 0 for No.
using MessageBoxResponder = std::function<short(const MessageBoxRequest&)>;
// An empty responder brings back the default.
void set_message_box_responder(MessageBoxResponder responder);
// Shows the box and waits for the user's answer (what the default does on a real display).
// Before the program's window classes exist no box can be made: the text then goes to the
// standard error and the answer is 0.
short show_message_box(const MessageBoxRequest& request);
// Counts the box in the application's `shown` (when there is an application), then has it
// answered by the responder, the box on a real display, or, headless, the standard error.
short tell_user(const MessageBoxRequest& request);

// The lines of a box broken so that each fits `room` pixels as `width` measures a text: a line
// too wide breaks at its last blank that lets it fit (the blank goes), else after its last '/'
// that does (a path breaks between its folders), else at the last character that fits (at
// least one a line).
std::vector<std::string> wrap_box_lines(const std::vector<std::string>& lines, int32_t room,
                                        const std::function<int32_t(const std::string&)>& width);

// Opens a help address ("file#anchor"); false when it cannot be shown.
using HelpViewer = std::function<bool(const std::string& address)>;
// An empty viewer brings back the desktop's browser.
void set_help_viewer(HelpViewer viewer);

// What the message boxes showed: their number and the last text; and how many progress
// boxes were opened.
struct ShownMessages {
    short warnings = 0;  // boxes with OK
    short questions = 0;  // boxes with Yes and No
    CString last_warning;  // the text of the last box of either kind
    short patience_opened = 0;  // progress boxes
};

// What a box says when settings chosen in a dialog could not be written to their file (a full
// disk, a file the user made read-only): `settings` names them ("MIDI", "audio"), and they hold
// until the program ends (Windows-1252).
std::string unwritten_settings_text(const std::string& settings);
// Tells it in a box, with `file`, the settings file as the user names it (Windows-1252). Called
// once the dialog is gone, so that the box stands alone.
void tell_settings_unwritten(const std::string& settings, const std::string& file);
// What a user is told when a dialog's Annuler could not put its settings file back as it was
// before the dialog (full disk or file made read-only): the next start reads the settings the
// user cancelled (Windows-1252).
std::string settings_not_put_back_text(const std::string& settings);
// Tells it in a box, with `file`, once the dialog is gone.
void tell_settings_not_put_back(const std::string& settings, const std::string& file);

// The progress box's handler: item 4 (cancel) asks to cancel; the rest goes to the dialog's
// default handler.
short patience_handler(CPanel* panel, Event* e);
