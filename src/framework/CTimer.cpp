/*
 * Runs a small list of tasks on each tick, either from the ticker's thread through timer_proc or
 * from an outside driver through tick_from_outside. Both paths meet in run_tasks, which holds
 * tick_ for the whole tick; removal and between_ticks use the same lock to wait for a tick to end.
 * Each start gets a fresh id, and a callback carrying another id does nothing.
 */
#include "framework/CTimer.h"

#include <mutex>

namespace {
// Lets remove_timer_task and between_ticks, when called from a task, skip tick_, which their own
// thread already holds.
thread_local bool in_tick = false;  // this thread is running a tick's tasks
}  // namespace

CTimer::CTimer()
{
    uid = 28;
    for (auto& slot : timer_task) slot.store(nullptr);
    for (auto& slot : timer_idle) slot.store(nullptr);
    start();
}

CTimer::~CTimer()
{
    timer_id.store(0);
    ticker_.stop();
}

void CTimer::start()
{
    const uint32_t id = ++last_id_;
    // Stored before the ticker starts, otherwise the first callback could find a different id and
    // be dropped.
    timer_id.store(id);
    ticker_.start(timer_resolution, [id, this] { timer_proc(id, this); });
}

void CTimer::set_timer_resolution(short ms)
{
    timer_id.store(0);
    ticker_.stop();
    timer_resolution = ms > 0 ? ms : 1;
    if (!outside_.load()) start();
}

void CTimer::add_timer_task(TimerTask task, TimerIdle idle)
{
    const short total = total_timer.load();
    if (total >= kMaxTasks) return;
    // The slots are filled before the count grows, so a tick that sees the new count finds the
    // entry complete.
    timer_idle[total + 1].store(idle);
    timer_task[total + 1].store(task);
    total_timer.store((short)(total + 1));
    wake_in_us(0);  // a resting timer runs the new task at once
}

void CTimer::remove_timer_task(TimerTask task)
{
    const short total = total_timer.load();
    for (short i = 1; i <= total; i++) {
        if (timer_task[i].load() != task) continue;
        for (short j = i; j < total; j++) {
            timer_task[j].store(timer_task[j + 1].load());
            timer_idle[j].store(timer_idle[j + 1].load());
        }
        timer_task[total].store(nullptr);
        timer_idle[total].store(nullptr);
        total_timer.store((short)(total - 1));
        // A tick that read the old list may still be running the task: wait for its end.
        if (!in_tick) {
            tick_.lock();
            tick_.unlock();
        }
        return;
    }
}

void CTimer::wake_in_us(int64_t us)
{
    if (outside_.load()) return;
    ticker_.wake_at(std::chrono::steady_clock::now() + std::chrono::microseconds(us > 0 ? us : 0));
}

void CTimer::drive_from_outside()
{
    outside_.store(true);
    timer_id.store(0);
    ticker_.stop();
}

void CTimer::tick_from_outside()
{
    if (!outside_.load()) return;
    run_tasks();
}

bool CTimer::run_tasks()
{
    std::lock_guard<platform::PiMutex> running(tick_);
    in_tick = true;
    for (short i = 1; i <= total_timer.load() && i <= kMaxTasks; i++)
        if (TimerTask task = timer_task[i].load()) task();
    // Questions come after all tasks have run, and the first task with work ends the round. With
    // no tasks at all the answer is true, so the timer rests.
    bool idle = true;
    for (short i = 1; idle && i <= total_timer.load() && i <= kMaxTasks; i++) {
        const TimerIdle question = timer_idle[i].load();
        idle = question && question();
    }
    in_tick = false;
    return idle;
}

void CTimer::between_ticks(const std::function<void()>& f)
{
    if (in_tick) {
        f();
        return;
    }
    std::lock_guard<platform::PiMutex> hold(tick_);
    f();
}

void CTimer::resume_own_ticks()
{
    // Only the call that flips the flag restarts the ticker; a repeated call does nothing.
    if (!outside_.exchange(false)) return;
    start();
}

void CTimer::timer_proc(uint32_t id, CTimer* timer)
{
    if (id != timer->timer_id.load()) return;
    if (timer->run_tasks()) timer->ticker_.rest();
}
