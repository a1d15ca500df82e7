#pragma once
// The chord-symbol tool (2, and the any-object tools): chord symbols are the chord names over a
// staff; a symbol (`CChordUse`) holds only its place and its time in the measure, and shows the
// chord in force there in the extract's chord progression, which all parts share.
//
// - a left press where no symbol is places a symbol at the press, its time taken to the nearest
//   beat, and opens the chord chooser for it (undo 53: the measure and the progression); the
//   symbol then stands over the note or rest of its beat, where there is one;
// - a double click on a symbol opens the chooser for the chord it shows (undo 53);
// - a press on a symbol and a drag moves it; the other symbols of the part follow vertically,
//   of the measure only with Shift, of the staff in this system with Ctrl, none with both
//   (undo 55); the dragged symbol's top stops at the window's top and at the page's, so that it
//   is never cut off;
// - in erase mode a press deletes the symbol, and its chord with it unless another symbol shows
//   that chord at that place (undo 56).
//
// GUI thread, inside the router (tools/ToolContext.h); the chooser and the drag are modal.

class CChord;
class CChordProgression;
class CChordUse;
class CMeasure;
class Editeur;
struct Event;

short dispatch_editeur_chord_use(Editeur* v, Event* e);

// The chord shown by the chord symbol of the page at panel point (x, y), from the current
// extract's chord progression; null when no symbol stands there or it shows no chord.
CChord* chord_of_symbol_at(Editeur* v, short x, short y);
// A right click on a chord symbol whose chord carries a harmonic analysis: its menu, the
// analysis dialog first (command 100), then the chord's candidate names (101 on, the one in
// force checked), for the note and rest menus' command path; 1 when shown, 0 when no such
// symbol lies under the point.
short open_chord_symbol_menu(Editeur* v, Event* e);
// The analysis dialog of the passage `ana_id` of the current extract's chord progression.
void modify_analysis_of_extract(short ana_id, Editeur* v);

// What the shell does once the tool has changed the chord progression from column `column` on
// (a chord chosen, or erased): a composition's chord blocks follow it and its accompaniment is
// arranged again from there; and once a change of key has transposed the music of columns
// first..last (`music_transposed`; the chord progression moved with it when every staff did):
// the chord blocks follow the progression and the accompaniment is arranged again over them.
// Unset: nothing more.
struct ChordSymbolHooks {
    void (*chords_changed)(short column) = nullptr;
    void (*music_transposed)(short first, short last) = nullptr;
};
extern ChordSymbolHooks chord_symbol_hooks;

// Opens the chord chooser for symbol `cu` (`placing` 1 for a symbol being placed) in the chord
// progression `prog`, for the measure column `last_ma`: 1 when confirmed (the chord is stored
// at the chosen time, the symbol's offset set to it), 0 when cancelled (nothing changed).
short edit_chord_use(CChordUse* cu, CChordProgression* prog, short placing);

// The highest panel y a dragged symbol's top may take, the view scrolled by oy pixels: the
// panel's top, or the page's top when the page begins lower.
short highest_symbol_top(short oy);

namespace chord_symbol_undo {
enum : short { Edited = 53, Moved = 55, Erased = 56 };
constexpr short kAction = 1;
constexpr short kKindProgression = 5;
}  // namespace chord_symbol_undo

// ---- Decisions, on plain data ----

// The time of a new symbol from the time `t` found at its place, in a measure of `beats` beats
// of `beat_length` ticks: the nearest beat (half way goes to the later one), at most the end of
// the measure, never below 0.
short chord_symbol_offset(int t, short beat_length, short beats);

// Where a new chord symbol of measure m stands for the chord at tick `offset`: over the note or
// rest that starts there (the leftmost when several do), else at `put_x`, where it was put.
short chord_symbol_x(CMeasure* m, short offset, short put_x);
// Where a symbol put at `put_x` for the beat `put_offset` stands when nothing starts on the beat
// `offset` the chooser gave it: where it was put when the chooser kept that beat, else where the
// measure's spacing puts `offset` (where spacing the measure again will take it).
short chord_symbol_place(CMeasure* m, short offset, short put_offset, short put_x);

// Which other symbols follow a symbol dragged with these keys.
struct SymbolSpread {
    bool measure;  // the other symbols of its measure
    bool staff;  // those of the other measures of its staff in this system
    bool part;  // those of every other measure of its part
};
SymbolSpread spread_for(bool shift, bool ctrl);
