// The program on a private X server started with a settings folder that cannot keep anything (a
// file stands where the folder should be, or above it): a box says so once the frame shows,
// before the user sets anything, and the program goes on as usual once it is closed. The
// screenshots are written for a person to look at.
#include "framework/XKeys.h"
#include "platform/XvfbServer.h"
#include "support/ProgramOnX.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace settings_folder_on_x {

namespace {

class SettingsFolderOnX : public ::testing::Test, protected ProgramOnX {};

TEST_F(SettingsFolderOnX, AFolderThatCannotKeepTheSettingsIsToldAtTheStart)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb runs";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is installed";
    const struct {
        const char* what;
        std::string file;  // the file that stands in a folder's place
    } cases[] = {
        {"a file where the settings folder should be", home / "config/brindlecot"},
        {"a file where the folder above it should be", home / "config"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(home / "config");
        std::filesystem::create_directories(std::filesystem::path(c.file).parent_path());
        std::ofstream(c.file) << "not a folder";
        const std::string program = program_folder();
        const pid_t pid = start_program_on_x(home, server.display(), program, {});
        ASSERT_TRUE(wait_for([&] { return top_window().id != 0; }, kProgramStartWait)) << "the program shows";
        EXPECT_TRUE(
            wait_for([&] { return dialog_up(take_screenshot(server.display(), kNoPicture)); }, kProgramStartWait))
            << "the box that says the settings will not be kept";
        shot("settings_folder_told.png");
        EXPECT_TRUE(dialog_closes([&] { key("Return"); })) << "OK closes it";
        // The program goes on: its menus open and it ends from the keyboard as usual.
        EXPECT_TRUE(menu_opens([&] { click_at(30, 32); })) << "the \"Fichier\" menu opens";
        key("Escape");
        send_x_alt_key(server.display(), top_window().id, "F4");
        EXPECT_TRUE(wait_program_exit(pid));
        stop_program(pid);
    }
}

}  // namespace

}  // namespace settings_folder_on_x
