#include "support/ProgramsAsleep.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <vector>

namespace {

// The fields of a stat line after the command name: the state (field 3 of the line) first, the
// start time (field 22) nineteen fields on.
constexpr size_t kStartTimeAfterState = 19;

// The processes watched on the X servers of this test program.
struct WatchedProcess {
    std::string display;
    pid_t pid;
    unsigned long long start_time;
};
struct WatchedProcesses {
    std::mutex lock;
    std::vector<WatchedProcess> all;
};
WatchedProcesses& watched()
{
    static WatchedProcesses processes;
    return processes;
}

}  // namespace

std::optional<ThreadStat> parse_thread_stat(const std::string& line)
{
    const size_t name_end = line.rfind(')');
    if (name_end == std::string::npos || line.find('(') > name_end) return std::nullopt;
    std::istringstream fields(line.substr(name_end + 1));
    std::vector<std::string> after_name{std::istream_iterator<std::string>(fields),
                                        std::istream_iterator<std::string>()};
    if (after_name.size() <= kStartTimeAfterState || after_name[0].size() != 1) return std::nullopt;
    const std::string& start = after_name[kStartTimeAfterState];
    if (start.empty() || !std::all_of(start.begin(), start.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return ThreadStat{after_name[0][0], std::stoull(start)};
}

ProcessRest process_rest(const std::optional<ThreadStat>& now, unsigned long long watched_start_time)
{
    if (!now || now->start_time != watched_start_time || now->state == 'Z' || now->state == 'X')
        return ProcessRest::gone;
    return now->state == 'S' ? ProcessRest::asleep : ProcessRest::working;
}

std::optional<ThreadStat> main_thread_stat(pid_t pid)
{
    const std::string id = std::to_string(pid);
    std::ifstream in("/proc/" + id + "/task/" + id + "/stat");
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    return parse_thread_stat(line);
}

void watch_process_on_display(const std::string& display, pid_t pid)
{
    const std::optional<ThreadStat> now = main_thread_stat(pid);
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
    bool asleep = true;
    for (auto it = w.all.begin(); it != w.all.end();) {
        const ProcessRest rest =
            it->display == display ? process_rest(main_thread_stat(it->pid), it->start_time) : ProcessRest::asleep;
        asleep = asleep && rest != ProcessRest::working;
        it = rest == ProcessRest::gone ? w.all.erase(it) : it + 1;
    }
    return asleep;
}
