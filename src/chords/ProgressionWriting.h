#pragma once
// Writing a progression of the composition assistant into the score: one chord a measure from
// a first measure on, as the measures' chord blocks and into the main extract's chord
// progression. Each block stands over its measure's first beat, so that over a measure that
// opens a line it clears the clef, key and time signatures the line starts with.
//
// GUI thread; the writing works on the open document.

#include <cstdint>
#include <string>
#include <vector>

#include "layout/SystemHeaders.h"

struct Document;

// The colour of a measure's chord block (0x00BBGGRR: red), its height and its font size.
constexpr int32_t kChordBlockColour = 0x0000FF;
constexpr short kChordBlockY = -30, kChordBlockFontSize = 10;

// A chord's name as a chord block shows it: without the blanks that end the name of a plain
// triad, whose type's name is empty.
std::string shown_chord_name(std::string name);

// A chord block to write: its measure, where it stands in it, and the chord it names.
struct ProgressionBlock {
    short measure = 0;
    short x = 0;
    std::string name;
    bool operator==(const ProgressionBlock& o) const { return measure == o.measure && x == o.x && name == o.name; }
};

// The blocks of `chords` written one a measure from `first` (1 when below) on, `openings`
// holding how each measure of the first staff opens (entry 0 for measure 1): chords past the
// last measure are dropped, and each block stands over its measure's first beat.
std::vector<ProgressionBlock> progression_blocks(short first, const std::vector<std::string>& chords,
                                                 const std::vector<MeasureOpening>& openings);

// Writes `chords` from measure `first` (1 when below) of the first staff of the master system
// on, one a measure, into each measure's first red block (made when there is none) and into the
// first extract's chord progression at offset 0. Chords past the last measure are dropped.
// Returns the number of measures written.
short write_progression(Document* d, short first, const std::vector<std::string>& chords);
