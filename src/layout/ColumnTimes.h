#pragma once
// Where each column of measures starts in time, and the tracks' events moved with their columns
// when the lengths of measures change (a new time signature): a band recorded in a staff's track
// keeps its place in every measure after the change, as the notation does.

#include <cstdint>
#include <vector>

class CUndoManager;
struct Document;
struct MidiEvent;

// Where each column of the score starts, in ticks from the start of the score: entry c - 1 for
// column c, and a last entry where the score ends. A column lasts as long as its longest
// measure, as the score plays.
std::vector<int32_t> column_times(Document* d);

// Where an event at `time` goes when the columns that started at `before` start at `after`
// (both as column_times gives them, for the same columns): it keeps its distance from the start
// of its column; before the first column it stays, past the end it keeps its distance from the end.
int32_t time_in_columns(int32_t time, const std::vector<int32_t>& before, const std::vector<int32_t>& after);

// Moves events 1 to `count` of a track so that each keeps its place in its column. A note that
// its column's new length would end before it begins (it sounded past the end of a measure made
// shorter) keeps its length. Returns whether any event moved; their order is left to the caller.
bool move_with_columns(MidiEvent* events, short count, const std::vector<int32_t>& before,
                       const std::vector<int32_t>& after);

// After the measures' lengths changed from those of `before`: the tracks of the staves of the
// master system move with their columns, are sorted and linked to their measures again. Each
// track that moves is recorded in `undo` (may be null) first.
void tracks_follow_columns(const std::vector<int32_t>& before, CUndoManager* undo);
