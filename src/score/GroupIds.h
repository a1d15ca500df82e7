#pragma once
// Beam group ids. A group is a run of notes of one measure carrying one id in their `gid`, drawn
// by the beam item of the measure with that id. Ids are 16-bit: 0 is no group, a negative id is
// a group not laid out yet (it may span measures while the user builds it) and a positive id a
// laid-out group. The document counts the positive ids up and the negative ones down; a long
// score or a long session hands out more ids than 16 bits hold, so each counter starts again at
// the first id of its sign after the last, and a new positive id skips the ids the measure's
// notes and beams carry: an id is never 0, never of the other sign, and never that of another
// group of its measure.

struct Document;
class CMeasure;

// The positive id that follows `id`: 1 after the largest (and after 0 or a negative id).
short group_id_after(short id);

// The positive id `k` places on from `first` (positive), starting again at 1 after the largest;
// chord ids count the same way.
short positive_id_from(short first, long k);

// A new laid-out group id for a group of measure `m` (none: the next id as it comes).
short take_group_id(Document* d, CMeasure* m);

// A new temporary (negative) group id.
short take_temporary_group_id(Document* d);
