#pragma once
// CTimer: a periodic timer running up to five task functions on a thread of its own,
// independently of the message loop (the MIDI scheduler and the play-along task run on it).
//
// Tasks are added and removed on the GUI thread while ticks may be running: the task list is a
// fixed array of atomic slots, never reallocated, so a tick sees either the old or the new
// entry. Once `remove_timer_task` returns, the task runs no more (a tick that had picked it up
// has ended), so its owner may free what it uses. Keeping the tasks' own data consistent while
// they run is their owners' business.
//
// At rest: a task may come with a question, asked on the timer's thread after each tick,
// whether it has anything to do before someone asks for it (`TimerIdle`). When every task
// answers no (a task without the question always has work), the timer rests: its thread
// sleeps until `wake_in_us` or a new resolution. Whoever gives a resting task work wakes the
// timer: the MIDI layer when a message is queued, the play-along view at a touch or any input.
//
// Threads: the GUI thread adds and removes tasks and sets the resolution; any thread may wake
// the timer; the tasks and their questions run on the timer's thread (or on the offline
// drive's, see below), one tick at a time.

#include "framework/CObject.h"
#include "platform/PeriodicTimer.h"
#include "platform/PiMutex.h"

#include <functional>

#include <atomic>
#include <cstdint>

using TimerTask = void (*)();
// True when the task has nothing to do until someone wakes the timer.
using TimerIdle = bool (*)();

class CTimer : public CObject {
public:
    static constexpr short kMaxTasks = 5;

    // 100 ms, no task, running from now on.
    CTimer();
    ~CTimer() override;
    CTimer(const CTimer&) = delete;
    CTimer& operator=(const CTimer&) = delete;

    short get_timer_resolution() const { return timer_resolution; }
    // Replaces the running timer by one of period `ms` (restarted even for the same period);
    // a late tick of the replaced timer runs no task.
    void set_timer_resolution(short ms);
    // A sixth task is ignored; the same task may stand twice and then runs twice per tick.
    // `idle` (none: the task always has work) lets the timer rest, see above.
    void add_timer_task(TimerTask task, TimerIdle idle = nullptr);
    // Removes the first entry holding the task; an absent task changes nothing. Called off the
    // timer's thread, it returns once no tick is running the task.
    void remove_timer_task(TimerTask task);
    // One more tick, `us` microseconds from now, when that comes before the next one (a task
    // that knows when it is next due asks for it).
    void wake_in_us(int64_t us);

    // An offline drive (an audio export rendered faster than real time) takes the ticks over:
    // the timer's thread stops (a running tick ends first) and the drive calls
    // `tick_from_outside` on its own thread for each period of the time it renders; the
    // resolution can still be set meanwhile. `resume_own_ticks` starts the thread again.
    void drive_from_outside();
    void tick_from_outside();
    // Runs `f` on the calling thread between two ticks, so that no task runs meanwhile (at once
    // when called from a task). For the program's thread when it changes what a task reads.
    void between_ticks(const std::function<void()>& f);
    void resume_own_ticks();
    bool driven_from_outside() const { return outside_.load(); }
    // True while the timer's thread sleeps because every task is idle.
    bool resting() const { return !outside_.load() && ticker_.resting(); }

    // One tick of the timer `id`: runs the tasks when `id` is the current timer.
    static void timer_proc(uint32_t id, CTimer* timer);

    short timer_resolution = 100;
    std::atomic<TimerTask> timer_task[kMaxTasks + 1];  // 1..total_timer; 0 unused
    std::atomic<TimerIdle> timer_idle[kMaxTasks + 1];  // each task's question, or null
    std::atomic<short> total_timer{0};
    std::atomic<uint32_t> timer_id{0};

private:
    void start();
    // Runs every task once (the tick lock held); true when every task then says it is idle.
    bool run_tasks();

    platform::PiMutex tick_;  // held by a tick while it runs the tasks; outlives the ticker
    platform::PeriodicTimer ticker_;
    uint32_t last_id_ = 0;
    std::atomic<bool> outside_{false};
};
