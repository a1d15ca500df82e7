#pragma once
// The clef, key and time signature that measures hand on to one another when columns are added
// or erased. A measure plays and shows its notes in the clef, key and metre in force at its
// start, which the measures before it set; when the measure that set one of them goes, the
// measure after it takes a copy, so that the music after a cut keeps its key and its metre and
// sounds as it is written. A measure put in front of the first one takes over the signatures
// that open the piece. The final bar line stays with the last measure.

#include <vector>

class CKeySig;
class CMeasure;
class CTimeSig;

// What is in force at one point of a staff: the clef id and the key and time signature items
// (null when none is).
struct SignsInForce {
    short clef = 1;
    CKeySig* key = nullptr;
    CTimeSig* time = nullptr;
};

// In force at the start of column ma of master staff pa.
SignsInForce signs_at(short ma, short pa);
// In force after measure m, from what was in force at its start.
SignsInForce signs_after(SignsInForce s, CMeasure* m);

// Which signs a measure must be given to keep what was in force at its start.
struct SignsToCarry {
    bool clef = false, key = false, time = false;
};

// A measure `next` that had `was` in force at its start now follows a place where `now` is in
// force (the columns between them gone): it takes each kind that differs and that it does not
// set at its own start (a clef opening it, a key or a time signature of its own).
SignsToCarry signs_to_carry(const SignsInForce& was, const SignsInForce& now, CMeasure* next);

// Gives `next` copies of the signs of `was` that `what` names, at its start.
void carry_signs(const SignsInForce& was, const SignsToCarry& what, CMeasure* next);

// The band's style is chosen by annotations over the first staff (a hidden style block and its
// label), in force from their measure until the next ones. When measures are erased, the last of
// them that holds such a choice hands it on to the measure after them, unless that one chooses a
// style of its own: the music after the cut is accompanied as it was. Given whether each erased
// measure holds a choice (in order) and whether the next one does, the erased measure whose
// choice goes on (0-based), or -1.
short style_handed_on(const std::vector<bool>& erased_hold_style, bool next_holds_style);

// Whether measure m holds a style choice of the band.
bool holds_style_choice(CMeasure* m);

// Gives `next`, which now stands at column `column`, copies of the style choice that the erased
// first-staff measures `erased` hand on to it (see style_handed_on).
void carry_style(const std::vector<CMeasure*>& erased, CMeasure* next, short column);

// Moves the signatures that open measure `from` (the clefs that open it, and its key and time
// signatures that stand before its music, courtesy signatures left out) into the empty measure
// `to`, which now stands before it.
void move_opening_signs(CMeasure* from, CMeasure* to);

// The kind of bar line that ends a piece (thin, then thick).
constexpr short kFinalBarLine = 4;
constexpr short kPlainBarLine = 1;

// Measures were added after `old_last`, the last one of its staff, up to `new_last`: a final
// bar line of the old end goes to the new one, the old end getting a plain bar line.
void hand_over_final_bar(CMeasure* old_last, CMeasure* new_last);
