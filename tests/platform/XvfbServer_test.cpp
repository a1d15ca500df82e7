// The private X server of a display test ends with the test program, even one that crashes: the
// test runner reads the program's output to its end, and a server left running would hold that
// output open until the runner's time limit ended the test.
#include "platform/XvfbServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

TEST(XvfbServerOfATest, EndsWithATestProgramThatCrashesAndLetsItsOutputClose)
{
    ASSERT_FALSE(XvfbServer::find_program("Xvfb").empty()) << "Xvfb is not installed";
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        // A test program with its server, which crashes: its output is the pipe, as the runner's.
        ::close(output[0]);
        ::dup2(output[1], STDOUT_FILENO);
        ::dup2(output[1], STDERR_FILENO);
        ::close(output[1]);
        XvfbServer server("320x240x24");
        if (server.display().empty()) ::_exit(2);
        ::abort();
    }
    ::close(output[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(program, &status, 0), program);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the program crashed once its server ran (exit " << WEXITSTATUS(status) << ")";
    // The output ends once nothing holds it open any more: the server is gone with the program.
    const bool ended = pipe_ends(output[0]);
    ::close(output[0]);
    EXPECT_TRUE(ended) << "the crashed program's X server still holds its output open";
}
