#include "midi/QuietColumns.h"

#include <algorithm>

#include "score/CDataObject.h"

bool soundless_item(short kind)
{
    return kind == KIND_REST || kind == KIND_CLEF;
}

bool quiet_measure(bool present, bool soundless, bool own_events)
{
    return present && soundless && !own_events;
}

short quiet_run_end(const std::vector<short>& busy, short from, short limit)
{
    auto next = std::lower_bound(busy.begin(), busy.end(), from);
    return next != busy.end() && *next <= limit ? *next : (short)(limit + 1);
}
