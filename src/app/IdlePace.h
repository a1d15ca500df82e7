#pragma once
// The pace of the periodic task: every 20 ms while something moves or waits on it (a score
// playing or recording, the step-entry or lyrics caret blinking, the play-along view or the
// assistant open, the user at work in the last moments); at rest a few times a second, which
// is enough to take a second start's hand-over file in good time.

#include <cstdint>

#include "framework/CApplication.h"

struct IdleNeeds {
    bool playing = false;  // a score plays or records
    bool caret = false;  // the step-entry cursor is shown, or the lyrics tool is current
    bool play_along = false;  // the play-along view is open
    bool assistant = false;  // the composition assistant is open
    bool script = false;  // a demonstration script is playing
    int64_t since_activity_ms = 0;  // since the last input or other message to the program
};

constexpr int32_t kBusyPeriodMs = CApplication::kFramePeriodMs;
constexpr int32_t kRestPeriodMs = 250;
// How long the busy pace is kept after the last message.
constexpr int64_t kSettleMs = 2000;

int32_t periodic_task_period(const IdleNeeds& needs);
