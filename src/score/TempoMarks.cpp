/*
 * Finds a tempo mark by its symbol id in a fixed table and converts tempos with that entry's
 * factor.
 */
#include "score/TempoMarks.h"

#include "score/ToolNumbers.h"

#include <algorithm>

namespace {

const TempoMark kTempoMarks[] = {
    {tool::TempoQuarter, 3, 0, 1.0},    {tool::TempoQuarter2, 3, 0, 1.0},
    {tool::TempoQuarter3, 3, 0, 1.0},   {tool::TempoQuarter4, 3, 0, 1.0},
    {tool::TempoQuarter5, 3, 0, 1.0},   {tool::TempoQuarter6, 3, 0, 1.0},
    {tool::TempoQuarter7, 3, 0, 1.0},   {tool::TempoHalf, 2, 0, 2.0},
    {tool::TempoDottedHalf, 2, 1, 3.0}, {tool::TempoDottedQuarter, 3, 1, 1.5},
    {tool::TempoEighth, 4, 0, 0.5},     {tool::TempoDottedEighth, 4, 1, 0.75},
    {tool::TempoSixteenth, 5, 0, 0.25}, {tool::TempoDottedSixteenth, 5, 1, 0.375},
};

}  // namespace

const TempoMark* tempo_mark_of(short id)
{
    for (const TempoMark& m : kTempoMarks)
        if (m.id == id) return &m;
    return nullptr;
}

int tempo_shown(const TempoMark& mark, int stored)
{
    // A dotted quarter storing 100 shows 66, and 66 entered again stores 99.
    return (int)(stored / mark.factor);
}

short tempo_stored(const TempoMark& mark, int shown)
{
    // Held to the range before the cast, which is undefined for a double that a short cannot hold.
    return (short)std::max(-32768.0, std::min(32767.0, shown * mark.factor));
}
