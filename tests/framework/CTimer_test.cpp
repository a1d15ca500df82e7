// The periodic timer: at most five tasks, removal rules, stale ticks and a new period.
#include "framework/CTimer.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::atomic<int> g_runs[4];
void task1()
{
    g_runs[1]++;
}
void task2()
{
    g_runs[2]++;
}
void task3()
{
    g_runs[3]++;
}

// Tasks whose question to the timer answers what the test sets.
std::atomic<bool> g_idle[4];
bool idle1()
{
    return g_idle[1].load();
}
bool idle2()
{
    return g_idle[2].load();
}

// A task that stays inside until released.
std::atomic<bool> g_inside{false}, g_release{false};
void slow_task()
{
    g_inside = true;
    wait_until([] { return g_release.load(); }, std::chrono::milliseconds(1));
    g_inside = false;
}

// Whether a thread of this process sleeps (waits for a lock or an event), from the state the
// system shows for it.
bool thread_sleeps(pid_t thread)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t name_end = line.rfind(')');  // the name may hold spaces and brackets
    return name_end != std::string::npos && name_end + 2 < line.size() && line[name_end + 2] == 'S';
}

// A task that takes itself off the timer it runs on.
CTimer* g_timer = nullptr;
void self_removing_task()
{
    g_timer->remove_timer_task(self_removing_task);
    g_runs[1]++;
}

class Timer : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (auto& r : g_runs) r = 0;
    }
    // One tick as the current timer sends it.
    void tick() { CTimer::timer_proc(timer.timer_id.load(), &timer); }

    CTimer timer;
};

TEST_F(Timer, StartsAt100MsWithNoTask)
{
    EXPECT_EQ(timer.uid, 28);
    EXPECT_EQ(timer.get_timer_resolution(), 100);
    EXPECT_EQ(timer.total_timer.load(), 0);
    EXPECT_NE(timer.timer_id.load(), 0u);
}

TEST_F(Timer, ASixthTaskIsIgnored)
{
    timer.set_timer_resolution(10000);  // no periodic tick during the test
    for (int i = 0; i < 6; i++) timer.add_timer_task(i < 5 ? task1 : task2);
    EXPECT_EQ(timer.total_timer.load(), 5);
    // Each task taken wakes the timer, which runs the tasks it holds at once: the tick that
    // follows the fifth runs all five, and no tick ever runs the sixth.
    EXPECT_TRUE(wait_until([] { return g_runs[1] >= 5; }, std::chrono::milliseconds(1)));
    EXPECT_EQ(g_runs[2], 0);
}

TEST_F(Timer, RemovalKeepsTheOrderAndTakesTheFirstEntryOnly)
{
    timer.set_timer_resolution(10000);
    timer.add_timer_task(task1);
    timer.add_timer_task(task2);
    timer.add_timer_task(task3);
    timer.remove_timer_task(task2);
    EXPECT_EQ(timer.total_timer.load(), 2);
    EXPECT_EQ(timer.timer_task[1].load(), task1);
    EXPECT_EQ(timer.timer_task[2].load(), task3);
    timer.add_timer_task(task1);
    timer.remove_timer_task(task1);
    EXPECT_EQ(timer.total_timer.load(), 2);
    EXPECT_EQ(timer.timer_task[1].load(), task3);
    EXPECT_EQ(timer.timer_task[2].load(), task1);
    timer.remove_timer_task(task2);  // not registered
    EXPECT_EQ(timer.total_timer.load(), 2);
}

// Once a removal returns the task runs no more, so its owner may free its data: a removal
// waits for a tick that is running the task, except on the timer's own thread.
TEST_F(Timer, ARemovalReturnsOnlyOnceNoTickRunsTheTask)
{
    timer.set_timer_resolution(10000);
    timer.add_timer_task(slow_task);
    g_release = false;
    std::thread ticking([&] { tick(); });
    while (!g_inside) std::this_thread::yield();
    std::atomic<bool> removed{false};
    std::atomic<pid_t> remover{0};
    std::thread removing([&] {
        remover = static_cast<pid_t>(::syscall(SYS_gettid));
        timer.remove_timer_task(slow_task);
        removed = true;
    });
    // The removal either returns or goes to sleep until the tick lets it go on (the threads are
    // let go and joined whatever the outcome).
    EXPECT_TRUE(
        wait_until([&] { return removed || (remover != 0 && thread_sleeps(remover)); }, std::chrono::milliseconds(1)));
    EXPECT_FALSE(removed) << "the removal returned while the task was running";
    g_release = true;
    removing.join();
    ticking.join();
    EXPECT_TRUE(removed);
    EXPECT_EQ(timer.total_timer.load(), 0);

    g_timer = &timer;
    timer.add_timer_task(self_removing_task);
    tick();
    EXPECT_EQ(g_runs[1], 1);
    EXPECT_EQ(timer.total_timer.load(), 0);
}

TEST_F(Timer, ALateTickOfAReplacedTimerRunsNoTask)
{
    timer.set_timer_resolution(10000);
    const uint32_t old_id = timer.timer_id.load();
    timer.add_timer_task(task1);
    // The task's arrival wakes the old timer, which runs it at once: waited for, so that no
    // request of it is left for the new timer to serve.
    ASSERT_TRUE(wait_until([] { return g_runs[1].load() >= 1; }, std::chrono::milliseconds(1)));
    timer.set_timer_resolution(10000);
    EXPECT_NE(timer.timer_id.load(), old_id);
    g_runs[1] = 0;
    CTimer::timer_proc(old_id, &timer);
    EXPECT_EQ(g_runs[1], 0);
    tick();
    EXPECT_EQ(g_runs[1], 1);
}

// The timer rests once every task says it is idle: its ticks stop until someone wakes it, and a
// woken timer runs its tasks once at once; a task with work (or without the question) keeps it
// ticking at its period. A task added to a resting timer runs at once.
TEST_F(Timer, RestsWhileEveryTaskIsIdleAndRunsAtOnceWhenWoken)
{
    struct Case {
        const char* what;
        TimerIdle first, second;  // second: none when null and `two` is false
        bool two;
        bool rests;
    } cases[] = {
        {"one idle task", idle1, nullptr, false, true},
        {"a task without the question", nullptr, nullptr, false, false},
        {"two idle tasks", idle1, idle2, true, true},
        {"an idle task and a busy one", idle1, [] { return false; }, true, false},
        {"an idle task and one without the question", idle1, nullptr, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto& r : g_runs) r = 0;
        g_idle[1] = g_idle[2] = true;
        timer.set_timer_resolution(5);
        timer.add_timer_task(task1, c.first);
        if (c.two) timer.add_timer_task(task2, c.second);
        if (c.rests) {
            ASSERT_TRUE(wait_until([&] { return timer.resting(); }, std::chrono::milliseconds(1)));
            // Woken, it runs the task once and rests again: no periodic tick came meanwhile.
            const int before = g_runs[1];
            timer.wake_in_us(0);
            ASSERT_TRUE(
                wait_until([&] { return g_runs[1] > before && timer.resting(); }, std::chrono::milliseconds(1)));
            EXPECT_EQ(g_runs[1], before + 1);
            // With work to do, the task keeps the timer going at its period.
            g_idle[1] = false;
            timer.wake_in_us(0);
            EXPECT_TRUE(wait_until([&] { return g_runs[1] >= before + 20; }, std::chrono::milliseconds(1)));
            EXPECT_FALSE(timer.resting());
            // Idle again, it rests again; a new task wakes it and runs at once.
            g_idle[1] = true;
            ASSERT_TRUE(wait_until([&] { return timer.resting(); }, std::chrono::milliseconds(1)));
            timer.add_timer_task(task3, idle1);
            EXPECT_TRUE(wait_until([&] { return g_runs[3] >= 1; }, std::chrono::milliseconds(1)));
            timer.remove_timer_task(task3);
        } else {
            EXPECT_TRUE(wait_until([&] { return g_runs[1] >= 20; }, std::chrono::milliseconds(1)));
            EXPECT_FALSE(timer.resting());
        }
        timer.remove_timer_task(task1);
        timer.remove_timer_task(task2);
    }
}

TEST_F(Timer, AShortPeriodRunsTheTasksOften)
{
    timer.add_timer_task(task1);
    timer.set_timer_resolution(5);
    EXPECT_EQ(timer.get_timer_resolution(), 5);
    // Twenty ticks at 5 ms take about 100 ms; at the old 100 ms period they would take two
    // seconds. A loaded machine delays ticks, so only the order of magnitude is checked.
    const auto start = std::chrono::steady_clock::now();
    wait_until([] { return g_runs[1] >= 20; }, std::chrono::milliseconds(1));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    timer.remove_timer_task(task1);
    EXPECT_GE(g_runs[1], 20);
    EXPECT_LT(elapsed, std::chrono::milliseconds(1800));
}

}  // namespace
