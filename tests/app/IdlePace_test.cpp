#include "app/IdlePace.h"

#include <gtest/gtest.h>

// The periodic task runs at the busy pace whenever anything needs it, and slows down only when
// nothing does and the user has left the program alone for a while; with the hand-over file
// watched it then has no timer at all.
TEST(IdlePace, TheTaskSlowsDownOnlyWhenNothingNeedsIt)
{
    auto with = [](void (*set)(IdleNeeds&)) {
        IdleNeeds n;
        n.since_activity_ms = 60000;
        set(n);
        return n;
    };
    struct Case {
        const char* what;
        IdleNeeds needs;
        int32_t period;
    } cases[] = {
        {"nothing at all for a minute", with([](IdleNeeds&) {}), kRestPeriodMs},
        {"a score plays", with([](IdleNeeds& n) { n.playing = true; }), kBusyPeriodMs},
        {"a caret blinks", with([](IdleNeeds& n) { n.caret = true; }), kBusyPeriodMs},
        {"the play-along view's player plays", with([](IdleNeeds& n) { n.play_along = true; }), kBusyPeriodMs},
        {"the assistant is open", with([](IdleNeeds& n) { n.assistant = true; }), kBusyPeriodMs},
        {"a script plays", with([](IdleNeeds& n) { n.script = true; }), kBusyPeriodMs},
        {"a joystick is read", with([](IdleNeeds& n) { n.joystick = true; }), kBusyPeriodMs},
        {"a meter falls back, the file watched", with([](IdleNeeds& n) { n.hand_over_watched = n.moving = true; }),
         kBusyPeriodMs},
        {"nothing, the hand-over file watched", with([](IdleNeeds& n) { n.hand_over_watched = true; }), kNoPeriod},
        {"a score plays, the file watched", with([](IdleNeeds& n) { n.hand_over_watched = n.playing = true; }),
         kBusyPeriodMs},
        {"the user just now, the file watched", with([](IdleNeeds& n) {
             n.hand_over_watched = true;
             n.since_activity_ms = 0;
         }),
         kBusyPeriodMs},
        {"a hand-over waits for an opening to end, the file watched",
         with([](IdleNeeds& n) { n.hand_over_watched = n.hand_over_waiting = true; }), kBusyPeriodMs},
        {"a hand-over waits for an opening to end", with([](IdleNeeds& n) { n.hand_over_waiting = true; }),
         kBusyPeriodMs},
        {"the user was at work just now", with([](IdleNeeds& n) { n.since_activity_ms = 0; }), kBusyPeriodMs},
        {"the user left a moment ago", with([](IdleNeeds& n) { n.since_activity_ms = kSettleMs - 1; }), kBusyPeriodMs},
        {"the user left long enough ago", with([](IdleNeeds& n) { n.since_activity_ms = kSettleMs; }), kRestPeriodMs},
    };
    for (const Case& c : cases) EXPECT_EQ(periodic_task_period(c.needs), c.period) << c.what;
    EXPECT_EQ(kBusyPeriodMs, 20);
    EXPECT_LE(kRestPeriodMs, 250);  // a second start's file is still taken within a quarter second
}
