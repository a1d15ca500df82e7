#pragma once
// The score grid and the lookups along it. The master system (system 1 of the current extract)
// holds one staff per instrument, each with every measure of that instrument, so the measures
// at one position of all its staves form a column. A measure is addressed by its column `ma`
// and its staff `pa` in the master system; the laid-out systems hold the same measure ids
// again, which are always located by their master-system place.
//
// Along a staff: the tie check keeps the tie marks of a measure's notes in line with their
// neighbours, and the lyric walks move the lyric caret to the syllable of the previous or
// next note.
//
// All of these work on the current document (`doc`).

#include "score/MeasureNumbering.h"  // maj_param_measures

class CKeySig;
class CMeasure;
class CNote;
class CTimeSig;

// The number of columns of the master system (those of its first staff); 0 without a score.
short nombre_colonnes();
// True when measure m is the last column of a staff of the master system: the piece ends there.
bool ends_piece(const CMeasure* m);
// The bar line drawn at the end of a measure whose own is of kind `kind`: where the music ends
// (`closes`), a plain one (1) is the final bar (4: thin, then thick); any other kind is drawn as
// set.
short end_bar_shown(short kind, bool closes);
// The bar line drawn at the end of measure m: closing the piece at its end, as above.
short shown_end_bar(const CMeasure* m);
// How far left of its measure's end a closing bar line of kind `kind` reaches, in score units:
// none, plain, thick, double, final (thin, then thick), end of repeat (with its dots).
short end_bar_reach(short kind);
// Where a tie that nothing follows ends at the latest in a measure `width` wide closed by a bar
// line of kind `kind`: clear of that bar line.
short last_tie_end(short width, short kind);
// Writes the address of measure id m (the smallest column, then the smallest staff, holding
// it); (1, 1) when it is in no staff of the master system.
void localiser_mesure(short m, short* ma, short* pa);
// The staff of measure id m in the master system; 1 when it is in none.
short find_abs_staff(short m);
// The id of measure `m` in the score, 0 when it is none of them: looked for first at the
// measure last located (last_ma, last_pa), where the print and the tools place the measure they
// draw, then among every measure.
short id_of_measure(const CMeasure* m);

// What is in force at the start of column ma on staff pa: the rightmost item of that kind in
// the nearest column before it that holds one (courtesy signatures at system ends are passed
// over; a key without accidentals, as C major or A minor, counts with its mode). Column 1 has
// nothing before it.
CTimeSig* get_mesure_start(short ma, short pa);  // null when none
CKeySig* get_armure_start(short ma, short pa);  // null when none
short get_clef_start(short ma, short pa);  // the clef id; 1 when none
// The same at the start of column ma + 1, from what is in force at the start of column ma
// (`*clef`, `*key`, `*time`, as the three above give them): the rightmost items of column ma
// replace them. One step along a staff instead of a walk back to its beginning.
void en_vigueur_suivante(short ma, short pa, short* clef, CKeySig** key, CTimeSig** time);
// The same step over measure m itself, already at hand (null steps over nothing).
void en_vigueur_apres(CMeasure* m, short* clef, CKeySig** key, CTimeSig** time);

// What is in force at the start of column `ma` of one staff, carried along it by a walk that
// goes from column to column (0 before the first use).
struct EnVigueur {
    short ma = 0;
    short clef = 1;
    CKeySig* key = nullptr;
    CTimeSig* time = nullptr;
};
// Moves `v` to the start of column ma of staff pa: one step over column ma - 1 when it stands
// there, nothing when it stands at ma, else a look back. The columns it has stepped over must
// not have changed since (their items are read as the step passes them).
void aller_en_vigueur(EnVigueur& v, short ma, short pa);

// The pitch of the note that begins the tie chain ending at note item i of the measure at
// (ma, pa) (a note of the chain with an accidental of its own begins it anew); -1 when the
// chain begins nowhere.
short find_first_pitch(short ma, short pa, short i);

// Recomputes `length`, `tot_beat` and `length_beat` of every measure of the master system from
// the time signature in force on its staff (4/4 before the first one); measures of free length
// keep theirs. Lengths are 32-bit: a 32/1 measure is 61440 ticks. The current extract's chord
// progression then follows the new lengths.
void maj_duree_mesures();
// The beat of a time signature's denominator, in ticks (a quarter note for an unknown one).
short beat_length(short lower);

// 1 when the measure at (ma, pa) stands in a staff of a system of page p, else 0.
short mesure_in_page(short ma, short pa, short p);

// Checks the ties of the measure at (ma, pa) unless its flags say they are up to date (0x40,
// which it sets): a note asking for a tie (flags 0x1) is tied (0x4) to the nearest following
// note at its staff place, in its voice and at its pitch, in this measure, or else to the first
// note at that place in the next measure, which is marked as the tie's end (0x2 | 0x8); the
// tie's width `tdw` and its height `tdh` (4 or -4) are set. Marks without a partner are cleared.
// Over the bar line a note with an accidental of its own ends the tie only at the tie's pitch. A
// measure whose notes begin or stop continuing a tie is marked for conversion (0x02 cleared):
// what they sound depends on it.
void verifier_tenues_notes(short ma, short pa);
// The same for measure m, the one at column ma of master staff pa, already found.
void verifier_tenues_mesure(CMeasure* m, short ma, short pa);
// The room an accidental of code `alt` (1 double flat, else any) takes left of its note's x, as
// the spacing of a measure keeps it (score units).
short accidental_room(short alt);
// The note of `m` that a tie over its closing bar line leaves from at the line `y`: the last one
// there that ties to the next note; null when there is none (or no measure).
const CNote* last_tie_over_bar_line(CMeasure* m, short y);
// The width of a tie `width` units long that ends on a note showing the accidental `alt` (0
// none, else its code) `dax` units from its usual place: the tie ends a unit before the
// accidental instead of inside it, and keeps at least a short curve. Without an accidental the
// width stays.
short tie_width_before_accidental(int width, short alt, short dax);
// After an edit of pitches in measure `ma` of staff `pa` (its notes converted and their ties
// checked): a tie asked from a note whose partner (the notes of its voice at the next place, in
// the measure or at the start of the next) now stands on another line or sounds another pitch
// is parted for good, so that the page no longer draws it and the score keeps no tie there. A
// tie with nothing after it stays. Returns the number of ties parted.
short rompre_tenues_changees(short ma, short pa);

// Lyric caret walks. On entry (ma, pa, lid) name the syllable being edited; when there is a
// previous (next) note along the staff, *ma and *lid become its column and its syllable id,
// the syllable being created when the note has none. Nothing changes when there is no such
// note or any value is 0. Return 0.
short trouver_paroles_a_gauche(short* ma, short* pa, short* lid);
short trouver_paroles_a_droite(short* ma, short* pa, short* lid);
