// The program at rest with a score open, on a private X server: a melody of the program's
// library is opened from the command line, in the play-along view where such a score opens
// (argument 0) or in the score editor ("--editor", argument 1), and once the program has
// settled its processor time is read over a minute of doing nothing. Reports the share of one core it used (the program
// measured is the build's own, or the one BRINDLECOT_PROGRAM names, to compare two builds).
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "BenchMachine.h"
#include "platform/XvfbServer.h"

namespace {

constexpr auto kSettle = std::chrono::seconds(15);  // the start, the score drawn, the first save
constexpr auto kMeasured = std::chrono::seconds(60);

std::string build_folder()
{
    std::error_code e;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", e);
    return self.parent_path().parent_path().string();  // build/bench/bench_app_idle
}

// User and system time of the process, in seconds.
double cpu_seconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = all.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(all.substr(close + 2));
    std::string f;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; i++) {
        if (i == 14) utime = std::stoull(f);
        if (i == 15) stime = std::stoull(f);
    }
    return (double)(utime + stime) / (double)::sysconf(_SC_CLK_TCK);
}

void BM_IdleWithAScoreOpen(benchmark::State& state)
{
    XvfbServer server("1280x1024x24");
    if (server.display().empty()) {
        state.SkipWithError(server.failure().c_str());
        return;
    }
    const std::string build = build_folder();
    const char* given = std::getenv("BRINDLECOT_PROGRAM");
    const std::string program = given ? given : build + "/src/brindlecot";
    const std::string home = "/tmp/brindlecot-bench-idle-" + std::to_string(::getpid());
    std::filesystem::create_directories(home + "/config");
    const std::string score = home + "/given.bcc";
    std::filesystem::copy_file(build + "/data/Biblioth\xC3\xA8que d'origine/Au clair de la lune.bcc", score);
    const bool editor = state.range(0) == 1;
    double share = 0;
    for (auto _ : state) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("BRINDLECOT_NO_LOGO", "1", 1);
            ::setenv("DISPLAY", server.display().c_str(), 1);
            ::setenv("BRINDLECOT_DATA", (build + "/data").c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
            ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
            if (!std::freopen((home + "/stderr.txt").c_str(), "a", stderr)) ::_exit(126);
            if (editor)
                ::execl(program.c_str(), "brindlecot", "--editor", score.c_str(), static_cast<char*>(nullptr));
            else
                ::execl(program.c_str(), "brindlecot", score.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        std::this_thread::sleep_for(kSettle);
        const double before = cpu_seconds(pid);
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(kMeasured);
        const double used = cpu_seconds(pid) - before;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const bool alive = ::waitpid(pid, nullptr, WNOHANG) == 0;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        if (!alive || before < 0) {
            state.SkipWithError("the program ended before it was measured");
            break;
        }
        share = used / wall;
        state.SetIterationTime(wall);
    }
    std::filesystem::remove_all(home);
    state.counters["percent_of_a_core"] = 100 * share;
    report_machine(state);
}
BENCHMARK(BM_IdleWithAScoreOpen)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
