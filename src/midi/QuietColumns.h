#pragma once
// Where a track of one staff has nothing to render. A long part written on many staves gives
// every staff a measure in every column, and most of them hold a rest alone, or with the clef
// that starts a line: the export keeps, for each staff, the columns whose measure holds
// something else (a note, a signature, a symbol, some of the staff's own track's events), so
// that a track passes over a run of the others at once instead of column by column.

#include <vector>

#include "score/CDataObject.h"
#include "score/CMeasure.h"

// Whether an item of a measure, of this kind (CDataObject.h), renders nothing into a track: a
// rest, or a clef (which changes only how the staff's later notes are read). Asked of every
// item of every measure of a long score: inline.
inline bool soundless_item(short kind)
{
    return kind == KIND_REST || kind == KIND_CLEF;
}

// Whether a measure holds soundless items alone (or none), from its counts of items, without
// reading them: its rests and clefs are all its items, an empty slot being neither.
inline bool soundless_items_alone(CMeasure& m)
{
    return m.count_of_kind(KIND_REST) + m.count_of(KIND_CLEF) == m.total();
}

// Whether a measure renders nothing in the track of its staff by what it holds: soundless
// items alone and none of the staff's own events. A column without a measure is not quiet.
inline bool quiet_measure(bool present, bool soundless, bool own_events)
{
    return present && soundless && !own_events;
}

// The end of the run of quiet columns that starts at `from`: the first column of `busy` (the
// staff's other columns, ascending) at `from` or after it, `limit` + 1 when none is up to
// `limit`.
short quiet_run_end(const std::vector<short>& busy, short from, short limit);
