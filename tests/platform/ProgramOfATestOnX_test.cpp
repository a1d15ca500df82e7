// The program a display test starts ends with the test program, even one that crashes: the
// program's standard output is the test's, and the test runner reads that output to its end, so
// a program left running would hold it open until the runner's time limit ended the test.
#include "support/ProgramOnX.h"
#include "support/ProgramsAsleep.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace program_of_a_test_on_x {

namespace {

// True while a process of that number runs (a zombie does not).
bool process_runs(pid_t pid)
{
    const std::optional<ThreadStat> stat = main_thread_stat(pid);
    return stat && stat->state != 'Z' && stat->state != 'X';
}

TEST(ProgramOfADisplayTest, EndsWithATestProgramThatCrashesAndLetsItsOutputClose)
{
    // The X server outlives the crash (the test's own), so that only the tie to the test program
    // can end the program.
    XvfbServer server("1024x768x24");
    ASSERT_XVFB_RUNNING(server);
    TempFolder home;
    const std::string program_dir = copy_program_folder(home);
    int output[2], told[2];
    ASSERT_EQ(::pipe(output), 0);
    ASSERT_EQ(::pipe(told), 0);
    const pid_t test_program = ::fork();
    ASSERT_GE(test_program, 0);
    if (test_program == 0) {
        // A test program that starts the program, which shows its window, and then crashes; its
        // output is the pipe, as the runner's.
        ::close(output[0]);
        ::close(told[0]);
        ::dup2(output[1], STDOUT_FILENO);
        ::dup2(output[1], STDERR_FILENO);
        ::close(output[1]);
        const pid_t program = start_program_on_x(home, server.display(), program_dir, {});
        if (::write(told[1], &program, sizeof program) != static_cast<ssize_t>(sizeof program)) ::_exit(2);
        const bool shown = wait_until([&] { return !shown_windows(server.display()).empty(); },
                                      std::chrono::milliseconds(250), kProgramStartWait);
        if (!shown) ::_exit(3);
        ::abort();
    }
    ::close(output[1]);
    ::close(told[1]);
    pid_t program = 0;
    const bool pid_told = ::read(told[0], &program, sizeof program) == static_cast<ssize_t>(sizeof program);
    ::close(told[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(test_program, &status, 0), test_program);
    ASSERT_TRUE(pid_told) << "the test program started the program";
    EXPECT_TRUE(WIFSIGNALED(status)) << "the test program crashed once the program showed its window (exit "
                                     << WEXITSTATUS(status) << ")";
    // The output ends once nothing holds it open any more: the program is gone with the test.
    const bool ended = pipe_ends(output[0]);
    ::close(output[0]);
    EXPECT_TRUE(ended) << "the program of the crashed test still holds its output open";
    EXPECT_TRUE(wait_until([&] { return !process_runs(program); })) << "the program still runs";
    // Left over when the tie failed: ended here (it is no longer this test's child).
    if (process_runs(program)) ::kill(program, SIGKILL);
}

}  // namespace

}  // namespace program_of_a_test_on_x
