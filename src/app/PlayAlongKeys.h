#pragma once
// The computer keyboard in the play-along: favourite instruments on F1-F8 (F11 and F12 choose
// the series, F9 gives the soloists their own instruments back), the page on the digit keys of
// a score of several pages, Delete and Backspace stop play, and twelve live-control shortcuts
// whose keys parameters 1 to 12 name (volumes, vibrato, transposition, portamento, Start/Stop
// of automatic play, touch play on or off). Keys reach the program as codes: characters as
// typed, PageUp 1, PageDown 2, Delete 4, Home 5, End 6, the arrows 0x1C-0x1F, F1-F15
// 0xF1-0xFF (less 0x10 with Ctrl, less 0x20 with Shift).
//
// The keys work while the play-along view shows the open score. With the tool palette open or an
// editing tool or the step cursor at work (the view edits the score) only the function keys are
// taken here, and Delete and Backspace while a touch or automatic play sounds (they stop it, as
// they do in touch play); the other keys go to the editor, as do keys that no command takes in
// touch play.
// While nothing is played along (no touch, no automatic play, no tablet), the keys the score's
// window answers by itself stay its own whatever the parameters say: Space plays the score, Enter
// records, the arrows and PageUp/PageDown scroll it. The assistant's shortcuts come after the
// function and page keys and before the others. Keys typed in a dialog other than the floating
// panels go to the dialog; keys that a floating panel has no use for go on to the score's window,
// but Enter, which presses a panel's default button or does nothing there.
//
// `play_along_key` decides from plain data; `play_along_key_event` carries the decision out.
//
// Threads: the program's thread only.

#include <cstdint>

class CPanel;
struct Event;

// The number of a key as parameters 1-12 store it: 1 no key, 2 Space, 3-6 the arrows left,
// right, up, down, 7 PageUp, 8 PageDown, 9 "+", 10 "-", 11 "*", 12 "/", 13-22 the digits,
// 23-48 the letters in either case, 49 Escape, 50 Enter; every other code is 1.
short key_number(short code);

struct KeyState {
    bool view = false;  // the play-along view shows a score
    bool editing = false;  // the tool palette is open, an editing tool or the step cursor works
    bool playing = false;  // playing along: touch or automatic play sounds, or the tablet plays
    bool auto_playing = false;  // automatic play runs
    bool sounding = false;  // a touch's accompaniment or automatic play sounds now
    short pages = 1, page = 1;  // the score's page count and the page shown
    short series = 1;  // the favourite series
    short keys[13] = {};  // parameters 1-12 (entry 0 unused)
};

enum class KeyAction : short {
    PassOn,  // not a play-along key here: the window has it
    Nothing,  // taken, no effect
    Favourite,  // favourite `value` (1-16)
    OwnInstruments,  // the soloists' own instruments back
    Series,  // favourite series `value`
    Page,  // page `value`
    StopAutomatic,  // Start/Stop of the effects panel, which stops automatic play
    CancelTouch,  // the notes of touch play stopped
    Controls,  // the shortcuts of the parameters in `entries` (bit e for entry e)
};

struct KeyCommand {
    KeyAction action = KeyAction::PassOn;
    short value = 0;
    uint16_t entries = 0;
    // Whether the assistant's shortcuts are asked first (keys past the function and page keys).
    bool assistant_first = false;
};

KeyCommand play_along_key(short code, const KeyState& s);

// The keys the score's window answers by itself (its transport, recording and scrolling).
bool window_key(short code);

// The state of the program for the keys.
KeyState current_key_state();

// Whether a key that reached a window of a floating panel, of class kind `kind`, goes on to the
// score's window: the panels' focusable controls (button 8, list 9, pop-up list 10, check box 11,
// radio button 12, text field 14) keep their keys; the panel's face, its sliders, labels and
// drawing surfaces use none, so the keyboard is never lost to a panel that the mouse worked.
bool panel_key_goes_to_score(short kind);

// Where a key that reached a window of a floating panel goes.
enum class PanelKeyRoute : short {
    Panel,  // the window keeps it
    Score,  // the score's window takes it
    DefaultButton,  // the panel's default button is pressed
    Nowhere,  // taken, and nothing happens
};

// Where a key event of type `type` (6, 9, 10) and key `value` that reached a window of class kind
// `kind` of a floating panel goes, the panel's default button being item `default_button` (0 for
// none). Enter never goes on to the score, where it would start a recording: typed (type 6) it
// presses the panel's default button, as Return does in a dialog, whatever window of the panel
// has the keyboard; without one, and pressed or released (types 9, 10), it stays with a
// focusable control and is lost on a window that uses no keys. The other keys go as
// panel_key_goes_to_score says.
PanelKeyRoute panel_key_route(short kind, short type, short value, short default_button);

// A press of the mouse on a window of a floating panel that uses no keys (its face, a slider,
// the favourites' drawing) leaves the keys with that window, which hands them on as
// panel_key_route says: the window system gives a window clicked the keys back where they were
// last in it, and a control of the panel that had them (Start/Stop, a pop-up list) would take
// the Space typed next.
void keys_stay_where_pressed(CPanel* panel, const Event* e);

// The panel that a key event (types 6, 9, 10) reaching `panel` is for, by panel_key_route: the
// score's window when `panel` is a floating panel's window that uses no keys (its point then
// moves into the score's window); the panel itself, the event turned into its default button's
// item event (type 100), for Enter on a panel that has one; null for a key that nobody takes
// (Enter on a panel without a default button); else `panel` itself.
CPanel* key_receiver(CPanel* panel, Event* e);

// Events of types 6 (key), 9 and 10 (key pressed and released, with their character) in the
// play-along: -1 when they are not play-along keys (the caller hands them on), else whether
// they were consumed.
short play_along_key_event(CPanel* panel, Event* e);

// Whether the release of a key that holds a note of the musical keyboard can still reach the
// play-along, which lets the note go on it: only while the assistant shows (`assistant_shown`)
// and the keyboard is with the play-along (`keyboard_ours`: the score's window, a floating
// panel, the assistant or the frame). A menu or a dialog opened meanwhile (F10, Alt with a
// letter, Ctrl+F...) takes the keys, its release with them.
bool key_note_release_reaches(bool assistant_shown, bool keyboard_ours);

// Releases the note of a held key whose release can no longer reach the play-along
// (key_note_release_reaches), which would otherwise sound on for good; the periodic task calls it.
void release_unreachable_key_note();

// Whether a key event (types 6, 9, 10) reaching `panel` is one that a palette has no use for:
// `panel` is, or lies in, an open palette's window, and the key is neither Space, Enter nor a
// tool's key (Delete and BackSpace, which lend the eraser while they are held in the score, lend
// nothing in a palette).
bool palette_leaves_key(CPanel* panel, const Event* e);

// A key event that another window hands on to the score, as when the score has the keyboard:
// the play-along's keys first, then the score's window (the event's point moved into it).
// Whether it was consumed.
short score_key_event(Event* e);

// The step of each live-control shortcut (parameters 1-12) and what it moves.
enum class ShortcutTarget : short {
    SoloistVolume,
    AccompanimentVolume,
    Vibrato,
    Transposition,
    Portamento,
    StartStop,
    TouchPlay
};
struct Shortcut {
    ShortcutTarget target;
    short step;
};
Shortcut shortcut_of_entry(short entry);
