#pragma once
// The time-signature tool: a click in a measure opens the time-signature dialog on the time
// signature in force there; on OK the new one is placed at the start of the chosen range on
// every staff (or on the clicked staff only), the one that was in force after the range is put
// back in the first measure after it, and every measure's length is recomputed. Notes stay where
// they are: a measure made shorter keeps them all.
//
// A time signature may be additive: its numerator and denominator each hold up to five terms,
// typed with "+" between them ("3+2+2" over 8 is a measure of seven eighths). Only the first
// denominator term sets the beat.
//
// GUI thread only, inside the router.

#include <string>

class CTimeSig;
class CUndoManager;
class Editeur;
struct Event;

constexpr short kTimeTerms = 5;  // terms of a numerator or a denominator
constexpr short kTimeTermMax = 100;  // the largest term
constexpr short kTimeSumMax = 255;  // the largest sum of the terms: a MIDI file holds it in a byte
constexpr short kTimeTextMax = 19;  // characters of a term text

// Reads a numerator or denominator text into five terms (missing ones 0): digits, "+" and
// blanks only, each term at most 100 and their sum at most 255; an empty text, or a first term of 0, gives 4. False (the
// terms unchanged) when the text is refused.
bool parse_time_terms(const char* text, short terms[kTimeTerms]);
// Whether the measure of a time signature of these terms is no longer than a score keeps: the
// sum of the numerator's terms, in beats of the first denominator term (a longer measure would
// not read back from the saved score as it was written).
bool time_terms_fit(const short upper[kTimeTerms], const short lower[kTimeTerms]);
// The text of five terms: the first, then "+" and each later term that is not 0.
std::string time_terms_text(const short terms[kTimeTerms]);

// The range of a change: 0 the clicked measure only, -1 to the end of the score, n > 0 that
// many measures from the clicked one.
constexpr short kToTheEnd = -1;

// Places `ts` (copies of it) at column `ma` of every staff of the master system (of staff `pa`
// alone with `staff_only`), over `range` columns, and writes back the time signature that was in
// force after the range in the first column after it (4/4 when none was) unless that measure
// holds a time signature of its own, which stays; with automatic
// headers the time signatures inside the range go. Every measure the loop visits, of every
// staff, is recorded in `undo` (may be null). Measure lengths are not recomputed here.
void poser_temps(const CTimeSig& ts, short ma, short pa, short range, bool staff_only, CUndoManager* undo);

// The time-signature dialog on `ts`: 1 after OK with `ts`, `*range` and `*staff_only` set; 0
// after Annuler, nothing changed. Bad terms show the warning and keep the dialog open.
// Replaceable for tests.
extern short (*edit_temps)(CTimeSig* ts, short* range, short* staff_only);

// What the shell does once the tool changed the lengths of measures from column `first` on:
// a band arranged from styles is arranged again, its measures taking their new lengths. Filled
// by the program's wiring; null, the tracks only move with their columns.
struct TimeSignatureHooks {
    void (*measures_changed)(short first) = nullptr;
};
extern TimeSignatureHooks time_signature_hooks;

// What OK in the dialog does in editor `v`: `ts` placed at column `ma` of staff `pa` as
// poser_temps places it, the measures' lengths recomputed, the staves' tracks moved with their
// columns, and the shell told (above).
void apply_time_signature(Editeur* v, const CTimeSig& ts, short ma, short pa, short range, bool staff_only);

// The tool's handler (router table field `temps`).
short dispatch_editeur_temps(Editeur* v, Event* e);
