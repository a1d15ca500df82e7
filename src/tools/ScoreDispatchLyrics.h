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
// GUI thread, inside the router or the view's idle step (tools/ToolContext.h).

#include <string>

class Editeur;
struct Event;

short dispatch_editeur_paroles(Editeur* v, Event* e);
// Draws (show 1) or erases (0) the caret at the end of the selected syllable.
void curseur_paroles(Editeur* v, short show);

namespace lyrics_undo {
enum : short { Typed = 36, Added = Typed, Extender = 37, Hyphen = 38 };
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
