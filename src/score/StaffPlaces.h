#pragma once
// The heights of the staves in a system. Each staff has its vertical offset in its instrument's
// `dy`, and the staves of an extract stand one under the other in their order. Scores saved by
// an older opening of MIDI files keep each staff that continues a long part as a copy of the
// staff it continues, at its height, on top of it; such a staff is given a place under the staff
// above it.

struct Document;
struct Ins;

// The distance from a staff to a new staff added under it.
constexpr short kStaffPlaceStep = 75;

// Gives every staff of `staves` (1-based, `count` of them) that continues an earlier staff (the
// same part on the same channel, at the same height) and whose offset is not below that of the
// staff above it the place `kStaffPlaceStep` under that staff; the others keep theirs, stacked or
// not. Returns the staves moved.
short place_staves_under_each_other(Ins* staves, short count);

// The same for every extract of the document; an extract whose staves moved has its pages marked
// out of date (they were laid out for the staves where they stood). Returns the staves moved.
short place_stacked_staves(Document* d);
