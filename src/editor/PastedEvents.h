#pragma once
// Which events of a copied track a paste writes into a track that has room for only so many
// more. A track that fills up during a paste takes no more notes, but every note it takes keeps
// its end: a note struck and never released would sound on through the rest of the score and
// the MIDI export.

#include <cstdint>
#include <vector>

#include "score/Piste.h"

struct PastedEvents {
    std::vector<MidiEvent> events;  // in the copy's order, times as in the copy
    bool whole = true;  // false when the room left some of the block's events out
};

// The events of `copy` (in time order, times from the block's start) that a paste of a block
// `span` ticks long writes into a track with room for `room` more events: those that begin
// before `span`, each note's end with it even past `span` (an end is paired with the earliest
// note of its channel and key not yet ended; an end with no note taken is left out). Room is
// kept for the end of every note taken, so that once the track is full no further event is
// taken but the ends that are owed.
PastedEvents events_to_paste(const std::vector<MidiEvent>& copy, int32_t span, int room);
