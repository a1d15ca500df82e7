#pragma once
// The pace of the periodic task: every 20 ms while something moves or waits on it (a score
// playing or recording, the step-entry or lyrics caret blinking, the play-along view's player
// playing, the assistant open, a joystick to read, anything else on the screen moving by itself
// (framework/Motion.h: the audio export's meters falling back...), the user at work in the
// last moments). At rest there is no timer at all: the message loop sleeps until an X event, a
// timer that some window set, or a second start's hand-over file, which a watch of the user's
// folder reports as a message. Without that watch the task still looks for the file a few
// times a second. A hand-over that came while a file was being opened waits for the task's
// next turn, which the busy pace brings even though its message has been had.

#include <cstdint>

#include "framework/CApplication.h"

struct IdleNeeds {
    bool playing = false;  // a score plays or records
    bool caret = false;  // the step-entry cursor is shown, or the lyrics tool is current
    bool play_along = false;  // the play-along view's player has something to play
    bool assistant = false;  // the composition assistant is open
    bool script = false;  // a demonstration script plays, or a supervisor's screen runs
    bool joystick = false;  // a joystick is read at each turn
    bool moving = false;  // something else on the screen moves by itself (a say in Motion)
    bool hand_over_watched = false;  // the hand-over file comes as a message
    bool hand_over_waiting = false;  // a hand-over waits for a file's opening to end, or its lines their turn
    int64_t since_activity_ms = 0;  // since the last input or other message to the program
};

constexpr int32_t kBusyPeriodMs = CApplication::kFramePeriodMs;
// Without a watch of the hand-over file, the rest pace that finds it in good time.
constexpr int32_t kRestPeriodMs = 250;
// No timer.
constexpr int32_t kNoPeriod = 0;
// How long the busy pace is kept after the last message.
constexpr int64_t kSettleMs = 2000;

// The frame timer's period (kNoPeriod: none).
int32_t periodic_task_period(const IdleNeeds& needs);
