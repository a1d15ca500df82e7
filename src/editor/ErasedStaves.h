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
