#pragma once
// Whether the processes a display test runs on one X server are asleep: the server and the
// programs started on it, each watched through the state the kernel gives its main thread
// (/proc/PID/task/PID/stat). A screen that shows no change may belong to a program that is still
// working (laying out a score, writing a file) on a busy machine, or to a server that has not
// drawn what it was asked yet; a test that waits for the program to be at rest asks for both
// asleep as well.
//
// The X server is watched from the time it starts (XvfbServer) until it stops, and each program
// from the time a test starts it on that server (start_program_on_x). A program that has ended
// holds nothing up. Threads: any; the watched processes are kept under a lock.

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

// What a test reads of a line of /proc/PID/stat (or /proc/PID/task/TID/stat): the thread's state
// letter ('S' asleep, 'R' running or waiting for a processor, 'Z' a zombie...), the processor
// time it has used and its start time in clock ticks after boot, which tells a process from a
// later one given the same number. The command name between the number and the state is in parentheses and may hold spaces and
// parentheses itself: the state follows the last closing parenthesis. Nothing for a line that is
// not of that form.
struct ThreadStat {
    char state = 0;
    unsigned long long start_time = 0;
    // The processor time it has used, in user and system mode, in clock ticks (of the whole
    // process when read from /proc/PID/stat).
    unsigned long long processor_ticks = 0;
};
std::optional<ThreadStat> parse_thread_stat(const std::string& line);

// How a watched process stands: gone (or a zombie, or a later process of the same number, which
// was not started on the server), asleep, or working.
enum class ProcessRest { gone, asleep, working };
ProcessRest process_rest(const std::optional<ThreadStat>& now, unsigned long long watched_start_time);

// The state of the main thread of process `pid` as the kernel gives it now (nothing when there is
// no such process any more).
std::optional<ThreadStat> main_thread_stat(pid_t pid);

// `pid`, the X server of `display` or a program started on it, watched from now on.
void watch_process_on_display(const std::string& display, pid_t pid);
// Every process watched on `display` forgotten (its server stopped).
void forget_display(const std::string& display);
// True when every process watched on `display` that still runs is seen asleep now; processes
// found gone are forgotten.
bool processes_asleep_on(const std::string& display);

// The processor time each program watched on `display` has used so far, in clock ticks.
using ProgramsUse = std::vector<std::pair<pid_t, unsigned long long>>;
ProgramsUse programs_use_on(const std::string& display);

// What the programs watched on `display` are doing, for the record of a step that waited in vain
// (a dialog still up: a program stuck, busy, or idle with the user's input lost): for each, its
// state, the processor time it used since `since` was read, and its threads' stacks when gdb can
// attach to it.
std::string programs_report_on(const std::string& display, const ProgramsUse& since);
