#pragma once
// Which staves of a block of measures an erase empties. The pages leave out the staves of a band
// whose tracks play as they stand (no notation makes them again), and a block chosen over the
// staves shown spans those that lie between them: erasing the music shown leaves the band
// playing under it, as a band arranged from styles plays on under measures erased, whether its
// staves lie between the staves chosen or after them.

#include <vector>

// The staves erased, in the block's order, from whether each is played from its notation: every
// staff of a block of band staves alone, else only the staves played from their notation.
std::vector<bool> staves_erased(const std::vector<bool>& played_from_notation);
// The staves of a block that "Transposer..." moves: every staff of a block over every staff (a
// column: the band moves with the music), else those an erase empties, so that the band's staves
// inside a block of the music shown stay as they play whether they lie between the staves chosen
// or after them (one moved and the other not would play a tone apart).
std::vector<bool> staves_transposed(const std::vector<bool>& played_from_notation, bool every_staff);
// The staves of a block that a paste writes over, from whether each staff it lands on is played
// from its notation: those an erase empties, so that the band's staves a block of the music shown
// lands on keep playing what they played, whether they lie between the staves written or after
// them.
std::vector<bool> staves_pasted(const std::vector<bool>& played_from_notation);
