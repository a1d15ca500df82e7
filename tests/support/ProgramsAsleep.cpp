/*
 * Tells whether the processes started on an X display have come to rest, by reading the stat lines
 * Linux keeps under /proc. A process is registered with its start time in one list shared by the
 * whole program and guarded by a mutex. Each later poll reads its main thread again, compares it
 * with that entry and drops it once gone. The usage and report functions copy the pids out of the
 * list first, then read the stat of the whole process instead of the main thread's.
 */
#include "support/ProgramsAsleep.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <vector>

namespace {

// The fields of a stat line after the command name: the state (field 3 of the line) first, the
// start time (field 22) nineteen fields on.
constexpr size_t kStartTimeAfterState = 19;
// The user and system times (fields 14 and 15) after the state.
constexpr size_t kUserTimeAfterState = 11, kSystemTimeAfterState = 12;

// The processes watched on the X servers of this test program.
struct WatchedProcess {
    std::string display;
    pid_t pid;
    // Together with the pid this identifies the process, since the kernel may hand the same pid to
    // a later one.
    unsigned long long start_time;
};
struct WatchedProcesses {
    std::mutex lock;
    std::vector<WatchedProcess> all;
};
WatchedProcesses& watched()
{
    // Built on the first call, which C++ makes safe when several threads arrive at once.
    static WatchedProcesses processes;
    return processes;
}

}  // namespace

std::optional<ThreadStat> parse_thread_stat(const std::string& line)
{
    const size_t name_end = line.rfind(')');
    // With no '(' at all, find gives npos, which is greater than any position, so that line is
    // refused too.
    if (name_end == std::string::npos || line.find('(') > name_end) return std::nullopt;
    std::istringstream fields(line.substr(name_end + 1));
    std::vector<std::string> after_name{std::istream_iterator<std::string>(fields),
                                        std::istream_iterator<std::string>()};
    // At least 20 fields must follow the name, so indexes 11, 12 and 19 below are all in range.
    if (after_name.size() <= kStartTimeAfterState || after_name[0].size() != 1) return std::nullopt;
    // Checked before std::stoull, which would throw on a word and accept a minus sign.
    const auto number = [](const std::string& field) {
        return !field.empty() && std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    const std::string& start = after_name[kStartTimeAfterState];
    const std::string& user = after_name[kUserTimeAfterState];
    const std::string& system = after_name[kSystemTimeAfterState];
    if (!number(start) || !number(user) || !number(system)) return std::nullopt;
    // User time 120 and system time 30 give 150 ticks.
    return ThreadStat{after_name[0][0], std::stoull(start), std::stoull(user) + std::stoull(system)};
}

ProcessRest process_rest(const std::optional<ThreadStat>& now, unsigned long long watched_start_time)
{
    if (!now || now->start_time != watched_start_time || now->state == 'Z' || now->state == 'X')
        return ProcessRest::gone;
    // Only 'S' counts as rest; a thread in disk wait ('D') or stopped ('T') is reported as
    // working.
    return now->state == 'S' ? ProcessRest::asleep : ProcessRest::working;
}

namespace {

// The stat line of the file at `path` read (nothing when there is no such file any more).
std::optional<ThreadStat> stat_of(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    return parse_thread_stat(line);
}

// The whole process's, its threads' times summed.
std::optional<ThreadStat> process_stat(pid_t pid)
{
    return stat_of("/proc/" + std::to_string(pid) + "/stat");
}

// The programs watched on `display`.
std::vector<pid_t> watched_on(const std::string& display)
{
    // A copy, so the lock is free again before callers do slow work such as running gdb.
    std::vector<pid_t> programs;
    WatchedProcesses& w = watched();
    std::lock_guard<std::mutex> hold(w.lock);
    for (const WatchedProcess& p : w.all)
        if (p.display == display) programs.push_back(p.pid);
    return programs;
}

}  // namespace

std::optional<ThreadStat> main_thread_stat(pid_t pid)
{
    const std::string id = std::to_string(pid);
    return stat_of("/proc/" + id + "/task/" + id + "/stat");
}

void watch_process_on_display(const std::string& display, pid_t pid)
{
    const std::optional<ThreadStat> now = main_thread_stat(pid);
    // A process that has already ended has no start time to record and is never listed.
    if (!now) return;
    WatchedProcesses& w = watched();
    std::lock_guard<std::mutex> hold(w.lock);
    w.all.push_back({display, pid, now->start_time});
}

void forget_display(const std::string& display)
{
    WatchedProcesses& w = watched();
    std::lock_guard<std::mutex> hold(w.lock);
    w.all.erase(
        std::remove_if(w.all.begin(), w.all.end(), [&](const WatchedProcess& p) { return p.display == display; }),
        w.all.end());
}

bool processes_asleep_on(const std::string& display)
{
    WatchedProcesses& w = watched();
    std::lock_guard<std::mutex> hold(w.lock);
    // Stays true when nothing is watched on the display.
    bool asleep = true;
    for (auto it = w.all.begin(); it != w.all.end();) {
        // Entries of other displays are passed off as asleep, so they neither hold up the answer
        // nor get erased.
        const ProcessRest rest =
            it->display == display ? process_rest(main_thread_stat(it->pid), it->start_time) : ProcessRest::asleep;
        // No early exit once one is working: the loop goes on so that every gone process is still
        // removed.
        asleep = asleep && rest != ProcessRest::working;
        // erase returns the entry after the removed one, so none is skipped.
        it = rest == ProcessRest::gone ? w.all.erase(it) : it + 1;
    }
    return asleep;
}

namespace {

// What `command` writes, its errors with it.
std::string output_of(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return "(could not run: " + command + ")\n";
    std::array<char, 4096> buffer;
    // Appends just the n bytes read; zero means end of output or an error.
    for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) out.append(buffer.data(), n);
    ::pclose(pipe);
    return out;
}

}  // namespace

ProgramsUse programs_use_on(const std::string& display)
{
    ProgramsUse use;
    // A process whose stat can't be read is left out of the result.
    for (pid_t pid : watched_on(display))
        if (const std::optional<ThreadStat> stat = process_stat(pid)) use.emplace_back(pid, stat->processor_ticks);
    return use;
}

std::string programs_report_on(const std::string& display, const ProgramsUse& since)
{
    std::ostringstream report;
    // A double, so the divisions below keep fractions: at 100 ticks per second, 250 ticks print as
    // 2.5 s.
    const double ticks_per_second = (double)::sysconf(_SC_CLK_TCK);
    for (pid_t pid : watched_on(display)) {
        const std::optional<ThreadStat> now = process_stat(pid);
        if (!now) {
            report << "process " << pid << ": gone\n";
            continue;
        }
        const auto before = std::find_if(since.begin(), since.end(), [&](const auto& p) { return p.first == pid; });
        report << "process " << pid << ": state " << now->state << ", " << now->processor_ticks / ticks_per_second
               << " s of processor in all";
        // A process with no entry in `since` gets only its total.
        if (before != since.end())
            report << ", " << (now->processor_ticks - before->second) / ticks_per_second << " s since the step began";
        report << "\n"
               << output_of("gdb -batch -nx -p " + std::to_string(pid) + " -ex 'thread apply all bt 30'") << "\n";
    }
    return report.str();
}
