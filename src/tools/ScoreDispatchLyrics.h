#pragma once
// The lyrics tool (tool 58): a press on a note selects its syllable (giving the note a lyrics
// item when it has none); the keyboard then types into the current verse of the selected
// syllable (29 characters at most), Return, Tab and the side arrows move to the next or
// previous note of the staff, the up and down arrows change the verse (1 to 8), "-" sets or
// removes the hyphen after the syllable and "_" its extender line. A caret at the end of the
// syllable blinks from the view's idle step. A character the program's 8-bit texts
// (Windows-1252) cannot hold is refused with a beep, and "|" (the verse separator of the files)
// is never typed. Undo 36 (typed, or a syllable added to a note), 37 (extender), 38 (hyphen).
//
// The selection lives in the document (`par_mes`, `par_por`, `par_id`, `par_h`); one that points
// past the columns or staves of the score (after measures or staves were removed) is dropped
// before it is used. Every lyrics item that a click, a move along the staff, the re-spacing of
// hyphens or the caret adds to a note is recorded for undo and changes the document.
//
// The spacing tools drag what exists, by presses only (no keys, the selection stays):
// - tool 59, a vertical drag on a syllable's verse moves that verse line and the verses below it
//   (never above verse 0, never closer than 8 staff units under the verse above); the same move
//   goes to the measure's other syllables with Shift, to the staff's other measures of the
//   system with Ctrl, to every measure of the part without either, and nowhere with both.
//   Undo 35, every measure changed recorded. Verses moved onto the staff under theirs or onto
//   the next system lay the pages out again from the first page where they meet, in that level.
// - tool 60, a horizontal drag on the end of an extender line changes its length (5 units at
//   least). Undo 34.
// A press that finds nothing answers 0. Nothing is re-spaced horizontally.
//
// GUI thread, inside the router or the view's idle step (tools/ToolContext.h).

#include <string>

class Editeur;
struct Event;

short dispatch_editeur_paroles(Editeur* v, Event* e);
// Draws (show 1) or erases (0) the caret at the end of the selected syllable.
void curseur_paroles(Editeur* v, short show);

namespace lyrics_undo {
enum : short { ExtenderLength = 34, VerseHeight = 35, Typed = 36, Added = Typed, Extender = 37, Hyphen = 38 };
}

// ---- Decisions, on plain data ----

// What a key does to the selected syllable.
enum class LyricsKey {
    NotMine,
    Nothing,
    Next,
    Previous,
    VerseUp,
    VerseDown,
    Backspace,
    Hyphen,
    Extender,
    Character,
    Unstorable,  // a character without a Windows-1252 form: refused with a beep
};
LyricsKey lyrics_key_action(short value, short flags);

// Typing stops at this many characters of a verse.
constexpr int kLyricsTypedMax = 29;
// The verse text after a character is typed (dropped when the text already holds 29) or after
// Backspace (the last character goes). A longer text read from a file is kept whole.
std::string lyrics_typed(const std::string& text, LyricsKey key, unsigned char c);
// The hyphen's and extender's toggles: -1 (none) becomes 10 and 8, anything else -1.
short toggled_hyphen(short d);
short toggled_extender(short l);
// Whether a selection's column and staff lie inside the score (columns, staves).
bool lyrics_selection_in_range(short par_mes, short par_por, short columns, short staves);

// ---- The spacing tools (59 the verse height, 60 the extender length) ----

// Tool 60 takes the end of an extender line: view point (px, py) lies from xl (the line's
// length after the middle of its text) to 6 units right of it, and within 3 staff units of the
// verse's baseline y0 (s the view scale, ss the staff scale; bounds included).
bool extender_handle_holds(float xl, float y0, float px, float py, float s, float ss);
// Tool 59 takes a verse in a box as wide as its text (w pixels, at least 4 units), centred on
// x0, from 10 staff units above the baseline y0 down to it.
bool verse_box_holds(float x0, float y0, short w, float px, float py, float s, float ss);
// The drag of an extender whose length was `start` pixels: the movement dx kept so that the
// line stays at least 5 units long, and the length in units after the movement `last`.
short extender_drag_offset(short dx, short start, float s);
short extender_length_after(short last, short start, float s);
// The drag of verse `verse` (1 to 8) whose verses started at start[0..7] pixels below the
// staff (unit: pixels a staff unit): verse 1 stops at 0, a lower verse 8 staff units under
// the verse above it.
short verse_drag_offset(short dy, short verse, const short* start, float unit);
// The other syllables a verse move reaches, by the modifiers held at the press.
enum class VerseSpread {
    Syllable,  // Shift and Ctrl: none
    Measure,  // Shift: the other syllables of the measure
    System,  // Ctrl: and those of the staff's other measures in the same system
    Part,  // none: and those of every measure of the part
};
VerseSpread verse_spread_of(short flags);
