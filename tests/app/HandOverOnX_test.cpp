// A second start of the program with a score on its command line, while the program runs on a
// private X server: the second start hands the file over and ends at once, and the running
// program opens the score in its own window. The screenshots before and after are written for
// a person to look at.
#include "platform/TempFolder.h"
#include "platform/XvfbServer.h"
#include "support/ProgramOnX.h"
#include "XWindows.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace {

const std::string kOutput = BRINDLECOT_TEST_OUTPUT;
constexpr uint32_t kBlack = 0x000000;
constexpr int kDrawnScore = 2000;  // black pixels of a drawn score, its staves and notes

class HandOverOnX : public ::testing::Test, protected ProgramOnX {
protected:
    std::string png(const std::string& name) const { return kOutput + "/handover_xvfb_" + name + ".png"; }
    std::string step_png() const override { return png("step"); }
};

TEST_F(HandOverOnX, AScoreGivenToASecondStartOpensInTheRunningProgram)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    // A melody of the program's library, copied where a user keeps a file.
    const std::string program_dir = program_folder();
    const std::string score = home / "given.bcc";
    std::filesystem::copy_file(std::string(BRINDLECOT_BUILD_DATA) + "/Bibliothèque d'origine/Au clair de la lune.bcc",
                               score);

    // The program with no score.
    const pid_t running = start_program_on_x(home, server.display(), program_dir, {});
    ASSERT_TRUE(wait_for([&] { return top_window().id != 0 && !screen_bytes(step_png()).empty(); }))
        << "the program shows";
    // The frame is drawn, with no score in it.
    ASSERT_TRUE(wait_for([&] { return take_screenshot(server.display(), png("before")).count(kBlack) < kDrawnScore; }))
        << "the frame shows without a score";
    // And stays so once the program has drawn all it had to.
    EXPECT_TRUE(settled()) << "the drawing is finished";
    ASSERT_LT(take_screenshot(server.display(), png("before")).count(kBlack), kDrawnScore);

    // The second start ends by itself, and the running program shows the score.
    const pid_t second = start_program_on_x(home, server.display(), program_dir, {score});
    EXPECT_TRUE(wait_program_exit(second)) << "the second start ends";
    EXPECT_TRUE(wait_for([&] { return take_screenshot(server.display(), png("step")).count(kBlack) > kDrawnScore; }))
        << "the running program opens the score";
    EXPECT_TRUE(settled()) << "the drawing is finished";
    take_screenshot(server.display(), png("after"));
    EXPECT_EQ(::waitpid(running, nullptr, WNOHANG), 0) << "the first program still runs";
    key("q", true);
    EXPECT_TRUE(wait_program_exit(running));
}

}  // namespace
