#pragma once
// New slots in the document's measure, staff and system arrays, and a new track with its
// instrument and staff. The arrays are 1-based; a null slot is free and the lowest free slot
// is handed out first, so the indices of deleted elements come back. Every function that
// hands out a slot reports failure (no room left in a 16-bit count, or no memory) by 0 and
// then leaves the score as it was.

#include <cstdint>

struct Document;

// The counts are 16-bit; an array stops one short of 32767 slots so that a 16-bit index can
// still run past its last slot. A document holds at most this many measures, staves, systems.
constexpr int32_t kSlotLimit = 32766;

// Creates a system record with room for n staves in the first free slot of `sys`, growing the
// array by 20 slots or half its size, whichever is more, when it is full; returns its index, 0
// on failure.
short nouveau_systeme(Document* d, short n);
// The same, the search starting at slot `taken_below`, as `nouvelle_portee_depuis` does.
short nouveau_systeme_depuis(Document* d, short n, short taken_below);
// Creates a staff record with room for n measures in the first free slot of `por`, growing the
// array as `nouveau_systeme` does; returns its index, 0 on failure.
short nouvelle_portee(Document* d, short n);
// The same, the search starting at slot `taken_below`: a caller that adds many staves in a row,
// freeing none, passes the slot after the last one it got, as every slot below it holds a record.
short nouvelle_portee_depuis(Document* d, short n, short taken_below);
// Reserves the first free measure slot, counted in `tot_mes` but left null for the caller to
// fill before it reserves the next one; returns its index, 0 on failure.
short nouvelle_mesure(Document* d);
// Makes sure the measure array has a free slot beyond the used count, growing it by half its
// size (at least 250 slots, never past the 16-bit counts) when it is full and telling the undo
// store of every extract where the slots went. Returns 1, or 0 when it could not grow (the
// array is then unchanged).
short make_measure_space(Document* d);
// The measure array's next capacity: grown by a share of itself, so that a score built measure
// by measure copies each slot a few times only, however long it gets; never past `limit`.
constexpr int32_t kMeasureGrowth = 250;
int32_t grown_measure_capacity(int32_t capacity, int32_t limit);
// Tells the undo store of every extract that a recorded object location moved.
void replace_object_location(Document* d, void** old_slot, void** new_slot);
// Appends one track, one instrument and one staff at the bottom of the current extract's
// master system, with one empty measure per column (at most the columns of the first staff),
// copied from the first staff's measure of that column: width, start of the notes, metre, the
// number and marks every staff of the column shares, and, with automatic measure headers, a copy of its first time and key signatures. The new
// instrument has no program or bank and stands 75 below the one before it. Adds 1 to
// `tot_piste` and to *counter; returns 1, or 0 with nothing changed when a slot or a record
// could not be had.
short ajouter_piste_portee_midi(short* counter, short columns);
