/*
 * Picks the periodic task's timer period from a snapshot of needs, busy ones first.
 */
#include "app/IdlePace.h"

int32_t periodic_task_period(const IdleNeeds& needs)
{
    // With nothing else set, 1999 ms since activity is still busy; 2000 is rest.
    const bool busy = needs.playing || needs.caret || needs.play_along || needs.assistant || needs.script ||
        needs.joystick || needs.moving || needs.hand_over_waiting || needs.since_activity_ms < kSettleMs;
    if (busy) return kBusyPeriodMs;
    return needs.hand_over_watched ? kNoPeriod : kRestPeriodMs;
}
