// What a display test reads of the kernel's state of a thread, to tell whether the X server and
// the program it started are asleep: the state and start time of a stat line whatever the
// command's name, how a watched process stands, and the processes watched on a display.
#include "support/ProgramsAsleep.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace programs_asleep {

namespace {

// A stat line of the kernel's form for a thread named `name`, in `state`, started at `start`,
// that used `user` ticks of processor in user mode and 3 in system mode.
std::string stat_line(const std::string& name, const std::string& state, const std::string& start,
                      const std::string& user = "12")
{
    return "4242 (" + name + ") " + state + " 1 4242 4242 0 -1 4194560 1309 0 0 0 " + user + " 3 0 0 20 0 4 0 " +
        start + " 123904000 2910 18446744073709551615 1 1 0 0 0 0 0 4096 0 0 0 17 3 0 0 0 0 0";
}

TEST(ThreadStatOfALine, IsTheStateTimesAndStartTimeAfterTheLastParenthesisOfTheName)
{
    struct Case {
        const char* what;
        std::string line;
        bool read;
        char state;
        unsigned long long start;
    } cases[] = {
        {"a plain name", stat_line("brindlecot", "S", "8812"), true, 'S', 8812},
        {"a name with spaces", stat_line("Xvfb main loop", "R", "77"), true, 'R', 77},
        {"a name with parentheses that look like a state", stat_line("a) R (b", "S", "5"), true, 'S', 5},
        {"a name that is a closing parenthesis", stat_line(")", "D", "19"), true, 'D', 19},
        {"a name with a parenthesis and spaces at its end", stat_line("x (y) ) ", "Z", "3"), true, 'Z', 3},
        {"a zombie", stat_line("brindlecot", "Z", "120"), true, 'Z', 120},
        {"no parentheses", "4242 brindlecot S 1 4242", false, 0, 0},
        {"an opening parenthesis only", "4242 (brindlecot S 1 4242", false, 0, 0},
        {"a state of two letters", stat_line("brindlecot", "SR", "8812"), false, 0, 0},
        {"a start time that is not a number", stat_line("brindlecot", "S", "x1"), false, 0, 0},
        {"a processor time that is not a number", stat_line("brindlecot", "S", "8812", "-1"), false, 0, 0},
        {"a line cut short before the start time", "4242 (brindlecot) S 1 4242 4242 0 -1", false, 0, 0},
        {"an empty line", "", false, 0, 0},
    };
    for (const Case& c : cases) {
        const std::optional<ThreadStat> read = parse_thread_stat(c.line);
        ASSERT_EQ(read.has_value(), c.read) << c.what;
        if (!read) continue;
        EXPECT_EQ(read->state, c.state) << c.what;
        EXPECT_EQ(read->start_time, c.start) << c.what;
        EXPECT_EQ(read->processor_ticks, 15u) << c.what;
    }
}

TEST(RestOfAWatchedProcess, IsGoneForAnEndedOrLaterProcessAndAsleepInStateSOnly)
{
    constexpr unsigned long long kStarted = 500;
    struct Case {
        std::optional<ThreadStat> now;
        ProcessRest rest;
    } cases[] = {
        {std::nullopt, ProcessRest::gone},
        {ThreadStat{'S', kStarted + 1}, ProcessRest::gone},  // the number given to a later process
        {ThreadStat{'Z', kStarted}, ProcessRest::gone},
        {ThreadStat{'X', kStarted}, ProcessRest::gone},
        {ThreadStat{'S', kStarted}, ProcessRest::asleep},
        {ThreadStat{'R', kStarted}, ProcessRest::working},
        {ThreadStat{'D', kStarted}, ProcessRest::working},
        {ThreadStat{'T', kStarted}, ProcessRest::working},
    };
    for (const Case& c : cases)
        EXPECT_EQ(process_rest(c.now, kStarted), c.rest) << (c.now ? std::string(1, c.now->state) : "no process");
}

TEST(RestOfAWatchedProcess, ReadsTheKernelsStateOfTheTestsOwnThread)
{
    // This thread is running while it reads its own state.
    const std::optional<ThreadStat> self = main_thread_stat(::getpid());
    ASSERT_TRUE(self.has_value());
    EXPECT_EQ(self->state, 'R');
    EXPECT_GT(self->start_time, 0u);
}

// A child process that sleeps until it is killed, or (`busy`) works until it is.
pid_t child(bool busy)
{
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    if (busy)
        for (volatile unsigned long n = 0;; n = n + 1) {}
    for (;;) ::pause();
}

void end_child(pid_t pid)
{
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

TEST(ProcessesWatchedOnADisplay, AreAsleepWhenEachIsAsleepOrEnded)
{
    const std::string display = ":programs-asleep-test", other = ":programs-asleep-other";
    const pid_t sleeper = child(false);
    ASSERT_GT(sleeper, 0);
    watch_process_on_display(display, sleeper);
    EXPECT_TRUE(wait_until([&] { return processes_asleep_on(display); })) << "a child asleep in pause()";

    // A busy process on another display holds up that display only; it is never seen asleep.
    const pid_t worker = child(true);
    ASSERT_GT(worker, 0);
    watch_process_on_display(other, worker);
    EXPECT_FALSE(processes_asleep_on(other)) << "a child that works";
    EXPECT_TRUE(processes_asleep_on(display)) << "the sleeper's display";

    // Once ended, and reaped, it holds nothing up.
    end_child(worker);
    EXPECT_TRUE(processes_asleep_on(other)) << "an ended child";

    // A display forgotten watches nothing: a busy process started afterwards under the sleeper's
    // number would not be its.
    forget_display(display);
    end_child(sleeper);
    EXPECT_TRUE(processes_asleep_on(display));
}

}  // namespace

}  // namespace programs_asleep
