// A second start of the program with a score on its command line, while the program runs on a
// private X server: the second start hands the file over and ends at once, and the running
// program opens the score in its own window. The screenshots before and after are written for
// a person to look at.
#include "PlayAlongProgram.h"
#include "support/TestPaths.h"
#include "PlayAlongStart.h"
#include "platform/TempFolder.h"
#include "platform/XvfbServer.h"
#include "support/ProgramOnX.h"
#include "XWindows.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace hand_over_on_x {

namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr int kDrawnScore = 2000;  // black pixels of a drawn score, its staves and notes
constexpr int kPaletteLeft = 690;  // the palettes float to the right of it
// The channels (0-based, as in the status byte) of the melody and of the drums; the others
// play the accompaniment.
constexpr int kMelodyChannel = 0, kDrumChannel = 9;
enum class Part { Melody, Accompaniment };

// Whether the log holds, from its line `from` on, a note-on of `part`.
bool heard_part(const std::string& log, size_t from, Part part)
{
    for (const LoggedMessage& m : logged_messages(log, from)) {
        if ((m.status & 0xF0) != 0x90 || m.d2 == 0) continue;
        const int channel = m.status & 0x0F;
        if (part == Part::Melody ? channel == kMelodyChannel : channel != kMelodyChannel && channel != kDrumChannel)
            return true;
    }
    return false;
}

class HandOverOnX : public ::testing::Test, protected ProgramOnX {
protected:
    // The program a test started, ended on whatever path the test leaves by.
    pid_t program = 0;
    void TearDown() override { stop_program(program); }
    std::string png(const std::string& name) const { return kOutput + "/handover_xvfb_" + name + ".png"; }
    std::string step_picture() const override { return png("step"); }
};

TEST_F(HandOverOnX, AScoreGivenToASecondStartOpensInTheRunningProgram)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    // A melody of the program's library, copied where a user keeps a file.
    const std::string program_dir = program_folder();
    const std::string score = home / "given.bcc";
    std::filesystem::copy_file(std::string(build_data_dir()) + "/Bibliothèque d'origine/Au clair de la lune.bcc",
                               score);

    // The program with no score.
    const pid_t running = start_program_on_x(home, server.display(), program_dir, {});
    ASSERT_TRUE(wait_for([&] { return top_window().id != 0 && !screen_bytes().empty(); })) << "the program shows";
    // The frame is drawn, with no score in it.
    ASSERT_TRUE(wait_for([&] { return take_screenshot(server.display(), png("before")).count(kBlack) < kDrawnScore; }))
        << "the frame shows without a score";
    // And stays so once the program has drawn all it had to.
    EXPECT_TRUE(settled()) << "the drawing is finished";
    ASSERT_LT(take_screenshot(server.display(), png("before")).count(kBlack), kDrawnScore);

    // The second start ends by itself, and the running program shows the score.
    const pid_t second = start_program_on_x(home, server.display(), program_dir, {score});
    EXPECT_TRUE(wait_program_exit(second)) << "the second start ends";
    EXPECT_TRUE(wait_for([&] { return take_screenshot(server.display(), kNoPicture).count(kBlack) > kDrawnScore; }))
        << "the running program opens the score";
    EXPECT_TRUE(settled()) << "the drawing is finished";
    take_screenshot(server.display(), png("after"));
    EXPECT_EQ(::waitpid(running, nullptr, WNOHANG), 0) << "the first program still runs";
    key("q", true);
    EXPECT_TRUE(wait_program_exit(running));
}

// A score named on the command line opens in the play-along view, where a touch plays: a press
// on its measure 3 sounds a melody note and the accompaniment of that measure, which the score
// editor never plays on a press. A score handed over by a second start opens there too. What
// the built-in synthesizer received is read from its message log.
TEST_F(HandOverOnX, AScoreOnTheCommandLineOrHandedOverOpensInThePlayAlongView)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    const std::string program_dir = program_folder();
    const std::string library = program_dir + "/Biblioth\xC3\xA8que d'origine/";
    const std::string first = library + "Au clair de la lune.bcc", second = library + "Menuet en sol.bcc";
    ASSERT_TRUE(std::filesystem::exists(first)) << first;
    ASSERT_TRUE(std::filesystem::exists(second)) << second;
    const std::string log = home / "midi.log";
    ::setenv("BRINDLECOT_MIDI_LOG", log.c_str(), 1);
    program = start_program_on_x(home, server.display(), program_dir, {first});
    ::unsetenv("BRINDLECOT_MIDI_LOG");
    ASSERT_TRUE(wait_for([&] { return top_window().id != 0; })) << "the program shows";
    ASSERT_TRUE(wait_for([&] { return std::filesystem::exists(log); })) << "the synthesizer's log is opened";

    const struct {
        const char* name;
        std::function<void()> open;
    } steps[] = {
        {"command_line", [] {}},
        {"handed_over",
         [&] {
             const pid_t again = start_program_on_x(home, server.display(), program_dir, {second});
             EXPECT_TRUE(wait_program_exit(again)) << "the second start ends";
         }},
    };
    std::vector<int> bars_before;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.open();
        // The score's first staff with its bar lines (other bar lines than the score shown
        // before), a picture kept for a person to look at. Either opening reads, lays out and
        // draws the score, as the program's start does: it is waited for as long as a start.
        ScreenStaff staff;
        ASSERT_TRUE(wait_for(
            [&] {
                cairo_surface_t* image = screen_image(server.display());
                if (!image) return false;
                staff = first_screen_staff(image, kPaletteLeft);
                cairo_surface_destroy(image);
                return staff.lines.size() == 5 && staff.bars.size() >= 4 && staff.bars != bars_before;
            },
            kProgramStartWait))
            << "the score is shown";
        // The staff read again once the score is drawn whole: the one found first may have been
        // caught halfway through its drawing.
        cairo_surface_t* drawn = settled_screen(server.display(), png(step.name));
        ASSERT_NE(drawn, nullptr) << "the drawing is finished";
        staff = first_screen_staff(drawn, kPaletteLeft);
        cairo_surface_destroy(drawn);
        ASSERT_EQ(staff.lines.size(), 5u);
        bars_before = staff.bars;
        const std::vector<std::pair<int, int>> measures = note_wide_measures(staff);
        ASSERT_GE(measures.size(), 3u);

        // A press on measure 3 plays its melody and its accompaniment, as touch play does.
        const XWindow w = largest_shown_window(server.display());
        const int x = measures[2].first + (measures[2].second - measures[2].first) / 3, y = staff.lines[0] + 1;
        const size_t mark = log_lines(log);
        press_button(server.display(), w, x, y);
        EXPECT_TRUE(wait_for([&] { return heard_part(log, mark, Part::Melody); })) << "a melody note";
        EXPECT_TRUE(wait_for([&] { return heard_part(log, mark, Part::Accompaniment); })) << "the accompaniment";
        release_button(server.display(), w, x, y);
    }
    key("q", true);
    EXPECT_TRUE(wait_program_exit(program)) << "the program ends on Ctrl+Q";
    program = 0;
}

}  // namespace

}  // namespace hand_over_on_x
