/*
 * Finds a quiet run's end by binary search: busy {3, 8}, from 4, limit 6 gives 7.
 */
#include "midi/QuietColumns.h"

#include <algorithm>

short quiet_run_end(const std::vector<short>& busy, short from, short limit)
{
    auto next = std::lower_bound(busy.begin(), busy.end(), from);
    return next != busy.end() && *next <= limit ? *next : (short)(limit + 1);
}
