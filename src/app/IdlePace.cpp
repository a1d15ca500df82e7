#include "app/IdlePace.h"

int32_t periodic_task_period(const IdleNeeds& needs)
{
    const bool busy = needs.playing || needs.caret || needs.play_along || needs.assistant || needs.script ||
        needs.since_activity_ms < kSettleMs;
    return busy ? kBusyPeriodMs : kRestPeriodMs;
}
