#pragma once
// Which events of a block of music (a pasted block's track, a recorded take) go into a track
// that has room for only so many more. A track that fills up takes no more notes, but every
// note it takes keeps its end: a note struck and never released would sound on through the rest
// of the score and the MIDI export.

#include <cstdint>
#include <vector>

#include "score/Piste.h"

struct FittingEvents {
    std::vector<MidiEvent> events;  // in the block's order, times as in the block
    bool whole = true;  // false when the room left some of the block's events out
};

// The events of `copy` (in time order, times from the block's start) of a block `span` ticks long
// that go into a track with room for `room` more events: those that begin before `span`, each
// note's end with it even past `span` (an end is paired with the earliest
// note of its channel and key not yet ended; an end with no note taken is left out). Room is
// kept for the end of every note taken that the block ends, so that once the track is full no
// further event is taken but the ends that are owed; a note the block never ends (a key still
// held when a recording stopped) takes its own room only.
FittingEvents events_that_fit(const std::vector<MidiEvent>& copy, int32_t span, int room);
