#pragma once
// BoundSymbols: where a symbol bound to a note stands, in staff units from its staff's top line.
// One rule serves the symbol tool when it puts a symbol on a note and the layout when the note
// moves, flips its stem or is laid out again (score/SymbolPlacement.cpp), so that a measure
// spaced again keeps its articulations and dynamics where the tool put them.
//
// Threads: none of its own; the GUI thread's score.

class CMeasure;
class CNote;
class CSymbol;
struct Definition;

// Definition options that decide the geometry.
namespace symbol_option {
enum : short {
    ShearX = 0x0001,
    ShearY = 0x0002,
    StretchX = 0x0004,
    StretchY = 0x0008,
    TileX = 0x0010,
    TileY = 0x0020,
    Resizable = 0x003F,  // any of the above: a resize handle, no staff scale on the width
    KeepClear = 0x0040,  // pushed out of the five lines
    IntoSpace = 0x0080,  // a bound symbol inside the staff goes to the middle of a space
    AltStemDown = 0x0100,  // on a note whose stem direction is 1, the alternate definition
    AltStemUp = 0x0200,  // on a note whose stem direction is 0
    FromStaff = 0x0400,  // a bound symbol's y is its definition's, from the staff, not from its note
    MovableX = 0x0800,
    MovableY = 0x1000,
    OwnRule = 0x2000,
    Invisible = 0x4000,
    Respaces = (short)0x8000,  // the measure is re-justified after a change
};
}  // namespace symbol_option

// The stem direction by which a symbol put on a note picks its definition (the alternate one of
// AltStemDown and AltStemUp): the note's own when it is alone in its measure, the symbol then
// standing away from the stem; when another voice shares the measure, the opposite one, so that
// the upper voice (stems up) carries its symbols above and the lower voice (stems down) below.
short side_direction(short dir, bool shared);

// Whether a definition with `options` takes its alternate on a note of side direction `dir`.
bool takes_alternate(short options, short dir);

// The definition whose alternate is definition `id` (the staccato over a note of the staccato
// under it), null when none has it.
Definition* definition_alternating_to(short id);

// Whether notes or rests of a voice other than `note`'s stand in measure m.
bool shares_measure(CMeasure* m, const CNote* note);

// The middle of a staff space for a bound symbol at k with its note at anchor_y: moved away from
// the note one unit at a time until k is 3 or -3 modulo 6, only inside the staff's reach.
short into_space(short k, short anchor_y);

// A symbol's drawing reaches from `top` to `bottom` staff units about its origin (top negative
// when it reaches above it).
struct SymbolReach {
    short top = 0, bottom = 0;
};

// The note a bound symbol is put on: its y (as kept: its head's middle line is 2 above), which
// way its stem goes and how long it is (0: no stem).
// `above` and `below` are how far the symbols already on the note reach up and down (the
// head's middle line when there are none): a new one stands beyond them.
struct BoundNote {
    short y = 0;
    bool stem_up = true;
    short stem = 0;
    short above = 32767, below = -32768;
};

// Where a symbol bound to a note stands, in staff units from the top line: `k` its origin as
// its definition puts it (the note's y plus dy, or dy alone with FromStaff). On the side of the
// note it stands (above when k < the note's y; with FromStaff, when k is in the staff's upper
// half or above) it keeps a unit clear of the head, and as clear of the end of a stem on that
// side as of a head standing there; with KeepClear it goes out of the five lines on that side when its drawing
// would cross one; with IntoSpace it then goes to the middle of a space away from the note.
short bound_symbol_y(short k, const SymbolReach& reach, const BoundNote& note, short options);

// How far a definition's drawing reaches above and below its origin, in staff units.
SymbolReach symbol_reach(const Definition* def);

// The keep-clear extent of a definition's graphic in staff units: its height `h` and its
// origin's offset `d` (a bitmap's height, a drawing's box bottom and origin at its height
// percent, a curve's span of its own points).
void symbol_extent_units(const Definition* def, short* h, short* d);

// Where symbol `self` of definition `def`, bound to `note` of measure `m`, stands: `k` its y as
// its definition puts it, moved beyond the symbols bound to the same note that come before
// `self` in the measure (all of them when `self` is not yet in it), by `bound_symbol_y`.
short bound_symbol_place(CMeasure* m, const Definition* def, short k, const CNote* note, const CSymbol* self);
