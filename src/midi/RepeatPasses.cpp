#include "midi/RepeatPasses.h"

#include <algorithm>

RepeatPass pass_through_repeat(short passes, const short (&next)[kRepeatJumps + 1])
{
    // A count of passes out of bounds (a score file's) counts as none or as all.
    const short made = std::clamp<short>(passes, 0, kRepeatJumps);
    if (made == kRepeatJumps) return {made, 0};
    const short pass = (short)(made + 1);
    return {pass, next[pass] > 0 ? next[pass] : (short)0};
}
