#pragma once
// The play-along view's pop-up menu while the composition assistant is open, and its four
// measure commands on the composition: proposing a chord progression, erasing the score,
// holding the current chord some measures longer (later chords move on) and transposing a span
// of measures with their chord blocks. The dialogs ask the numbers; the work on the document is
// done by the functions below, which the dialogs call on OK. Program's thread only.

#include <cstdint>

class Brindlecot;
class Editeur;
struct Ins;

namespace measure_command {
constexpr short ProposeProgression = 750, EraseScore = 751, HoldChord = 752, Transpose = 753;
}
// The dialogs of "Brindlecot.res" that ask how long to hold a chord (its number field) and
// which measures to transpose (first and last).
namespace hold_dialog {
constexpr short Number = 18, Ok = 1, Cancel = 2, Measures = 4;
}
namespace transpose_dialog {
constexpr short Number = 19, Ok = 1, Cancel = 2, First = 5, Last = 6;
}

// The view's pop-up menu at panel point (x, y): the four commands in their order.
void show_assistant_measure_menu(Brindlecot* v, short x, short y);
// Carries out command 750 to 753 from the menu (1), or 0 for any other command.
short assistant_measure_command(Brindlecot* v, short command);

// The chord in force at column `current` is held `n` columns longer: the chord blocks of the
// columns after it move `n` columns on (those pushed past the last column are dropped), the
// chord progression follows, and the accompaniment is arranged again from `current`. Nothing
// for n < 1.
void hold_current_chord(Brindlecot* v, short current, short n);
// The chord blocks of columns first..last written again transposed by the document's interval
// (as the transposition dialog left it); how many there were.
short transpose_chord_blocks(Editeur* v, short first, short last);
// The "Édition" menu's transposition of view `v`'s selection: when the measures moved are those of
// the first staff, their chord blocks take the same interval and the accompaniment is arranged
// again from the first of them, as the assistant's own transposition does. A block that took the
// band's staves along with the music (a column) has the band arranged again over it too, so that
// it plays the chords shown rather than its own notes moved; a score without chord blocks there
// and without styles keeps its tracks.
void transpose_selection_command(Brindlecot* v);
// The "Édition" menu's paste into view `v`: measures pasted on the first staff bring their chord
// blocks and take those they cover away; when that changes a chord block, the accompaniment is
// arranged again from the first column pasted and plays the chords shown. A paste that changes
// no chord block keeps the tracks.
void paste_selection_command(Brindlecot* v);
// The "Édition" menu's erasing of view `v`'s selection: the chord blocks of the first staff go
// with the measures' contents, and the accompaniment then plays the chord in force before them,
// as after a chord block erased with the text tool. An erase that takes no chord block away
// keeps the tracks.
void erase_selection_command(Brindlecot* v);
// The same, with the block's clefs, key and time signatures too when `all` is set: the selection
// tool's erasing (a press in erase mode, Delete or Backspace over the score).
void erase_selection_block(Brindlecot* v, short all);
// Measures were added to or erased from view `v`'s score, which had `columns_before` columns:
// a band arranged from styles is arranged again through the whole score, so that it plays on
// through the measures added (they were silent) and as the measures now stand. Nothing when the
// count of columns did not change, or for a band of tracks that came otherwise (a MIDI file's).
void follow_measure_count(Brindlecot* v, short columns_before);
// The "Édition" menu's "Ajouter ou effacer des mesures..." in view `v`, the accompaniment
// following (above).
void add_erase_measures_command(Brindlecot* v);
// The last of the first `count` staves of `ins` (1-based) that the play-along plays from their
// notation (bit 0 of `in_roll`: the melody, a left hand), the staves before it with it; 0 when
// none is (then every staff is).
short last_notation_staff(const Ins* ins, short count);
// The "Édition" menu's "Transcrire les pistes" or "Régénérer les pistes" (`command`) in view `v`:
// with nothing selected they take the staves played from their notation (above), whose tracks
// the view makes again from the notation once it plays, and leave the band's tracks, which the
// player plays as they stand (transcribed, the band would be silent until regenerated). The
// soloist tracks first follow the edits the view has not played yet (tracks_follow_edits).
void notation_selection_command(Brindlecot* v, int32_t command);
