#pragma once
// Where a track of one staff has nothing to render. A long part written on many staves gives
// every staff a measure in every column, and most of them hold rests alone: the export keeps,
// for each staff, the columns whose measure holds something else (a note, a sign, some of the
// staff's own track's events), so that a track passes over a run of the others at once
// instead of column by column.

#include <vector>

// Whether a measure renders nothing in the track of its staff by what it holds: rests alone
// and none of the staff's own events. A column without a measure is not quiet.
bool quiet_measure(bool present, bool rests_only, bool own_events);

// The end of the run of quiet columns that starts at `from`: the first column of `busy` (the
// staff's other columns, ascending) at `from` or after it, `limit` + 1 when none is up to
// `limit`.
short quiet_run_end(const std::vector<short>& busy, short from, short limit);
