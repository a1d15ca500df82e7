#pragma once
// The passes through a measure that holds a repeat: a play and an export count them alike, and
// each of the first ten passes may send the music on to another column.

// The passes a repeat can send elsewhere; from the next one on, the music goes on to the next
// measure.
constexpr short kRepeatJumps = 10;

// One more pass through a repeat's measure.
struct RepeatPass {
    short passes = 0;  // the passes made, this one counted
    short column = 0;  // the column the music goes on at, 0 for the next one
};

// The pass through a measure whose repeat has made `passes` passes and holds in entries 1 to 10
// of `next` the column each of its first ten passes goes on at (0 for the next measure). After
// the tenth pass it sends the music nowhere: a repeat that sent it back on its tenth pass made a
// play that never ended.
RepeatPass pass_through_repeat(short passes, const short (&next)[kRepeatJumps + 1]);
