// The program parameters in the real program on a private X server: "Options" > "Paramètres..."
// opens their dialog, score following is unticked and OK writes "Parameters.txt" into the user's
// folder with parameter 24 at 0; the program started again reads that file: its dialog shows the
// box unticked, and OK without a change writes the same bytes (had the file not been read, the
// defaults would be written). The screenshots of both dialogs are written for a person to look at.
#include "platform/TempFolder.h"
#include "support/TestPaths.h"
#include "platform/XvfbServer.h"
#include "support/ProgramOnX.h"
#include "XWindows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace parameters_on_x {

namespace {

// The dialog (640 x 576) stands in the middle of the 1024 x 768 screen; its client area starts
// below its title bar.
constexpr int kClientX = (1024 - 640) / 2 + 1, kClientY = (768 - 576) / 2 + 20;
// "Suivi de la partition" (its box) and OK, in the dialog's client area.
constexpr int kFollowingX = 344, kFollowingY = 298, kOkX = 462, kOkY = 533;
constexpr int kScoreFollowing = 24;

std::string file_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The values of a "Parameters.txt" text: its count first.
std::vector<int> values_of(const std::string& text)
{
    std::istringstream in(text);
    std::vector<int> v;
    for (int x; in >> x;) v.push_back(x);
    return v;
}

class ParametersOnX : public ::testing::Test, protected ProgramOnX {
protected:
    std::string png(const std::string& name) const { return kOutput + "/parameters_xvfb_" + name + ".png"; }
    std::string step_picture() const override { return png("step"); }
    std::string parameters_file() const { return home / "config/brindlecot/Parameters.txt"; }
    // "Options" > "Paramètres...": the third item of the menu.
    void open_dialog()
    {
        ASSERT_TRUE(menu_opens([&] { click_at(150, 32); })) << "the Options menu opens";
        for (int i = 0; i < 3; i++) key("Down");
        shot("parameters_xvfb_menu.png");
        ASSERT_TRUE(dialog_opens([&] { key("Return"); })) << "the dialog opens";
        EXPECT_TRUE(settled()) << "the drawing is finished";
    }
};

TEST_F(ParametersOnX, AChangedParameterIsSavedAndReadAgainAtTheNextStart)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    const std::string program_dir = program_folder();

    pid_t pid = start_program_on_x(home, server.display(), program_dir, {});
    ASSERT_TRUE(wait_for([&] { return top_window().id != 0 && !screen_bytes().empty(); })) << "the program shows";
    EXPECT_TRUE(settled()) << "the drawing is finished";
    open_dialog();
    shot("parameters_xvfb_first.png");
    click_at(kClientX + kFollowingX, kClientY + kFollowingY);
    ASSERT_TRUE(box_ticked(kClientX + kFollowingX, kClientY + kFollowingY, false)) << "the box is unticked";
    shot("parameters_xvfb_changed.png");
    click_at(kClientX + kOkX, kClientY + kOkY);
    std::vector<int> saved;
    ASSERT_TRUE(wait_for([&] {
        saved = values_of(file_text(parameters_file()));
        return saved.size() == 29 && saved[kScoreFollowing] == 0;
    })) << "OK writes the file with score following off:\n"
        << file_text(parameters_file());
    const std::string first = file_text(parameters_file());
    EXPECT_EQ(saved[0], 28);
    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid));

    // The next start reads it: the dialog shows the box unticked, and OK writes the same values.
    std::filesystem::remove(home / "config/brindlecot/LastDoc.txt");
    pid = start_program_on_x(home, server.display(), program_dir, {});
    ASSERT_TRUE(wait_for([&] { return top_window().id != 0 && !screen_bytes().empty(); })) << "the program shows again";
    EXPECT_TRUE(settled()) << "the drawing is finished";
    open_dialog();
    shot("parameters_xvfb_again.png");
    std::filesystem::remove(parameters_file());
    click_at(kClientX + kOkX, kClientY + kOkY);
    ASSERT_TRUE(wait_for([&] { return file_text(parameters_file()).size() == first.size(); }))
        << "OK writes the file again";
    EXPECT_EQ(file_text(parameters_file()), first) << "the values read at start are those written";
    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid));
}

}  // namespace

}  // namespace parameters_on_x
