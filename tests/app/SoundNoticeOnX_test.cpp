// The program on a private X server, which has no sound: the window says so at the right end of
// its menu bar, where it blocks nothing, as the synthesizer says on the standard error where its
// sound goes. The screenshot is written for a person to look at.
#include "framework/XKeys.h"
#include "support/TestPaths.h"
#include "platform/XvfbServer.h"
#include "support/ProgramOnX.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace sound_notice_on_x {

namespace {

class SoundNoticeOnX : public ::testing::Test, protected ProgramOnX {
protected:
    std::string png(const std::string& name) const { return kOutput + "/sound_notice_" + name + ".png"; }
    // Dark red pixels in the top rows of the screen (title and menu bars), from x = `from` on.
    int notice_pixels(int from) const
    {
        const ScreenShot s = take_screenshot(server.display(), kNoPicture);
        int n = 0;
        for (int y = 0; y < 60 && y < s.height; y++)
            for (int x = from; x < s.width; x++) {
                const uint32_t c = s.at(x, y);
                n += (c >> 16) >= 0x90 && ((c >> 8) & 0xFF) < 0x60 && (c & 0xFF) < 0x60;
            }
        return n;
    }
    // The synthesizer's line on the program's standard error: where its sound goes.
    std::string synth_line() const
    {
        std::ifstream in(home / "stderr.txt");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("Brindlecot : ", 0) == 0 && line.find("synth") != std::string::npos) return line;
        return std::string();
    }
};

TEST_F(SoundNoticeOnX, TheMenuBarSaysTheSoundIsNotHeard)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb runs";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is installed";
    const pid_t pid = start_program_on_x(home, server.display(), program_folder(), {});
    ASSERT_TRUE(wait_for([&] { return top_window().id != 0; })) << "the program shows";
    ASSERT_TRUE(wait_for([&] { return !synth_line().empty(); })) << "the synthesizer opened";
    const std::string line = synth_line();
    // The program's audio server is looked for in a runtime folder of the test's own: none
    // answers, and only a sound card could.
    if (line.find("sans sortie audio") != std::string::npos) {
        EXPECT_TRUE(wait_for([&] { return notice_pixels(512) > 100; })) << "the notice in the menu bar";
        EXPECT_EQ(notice_pixels(0) - notice_pixels(512), 0) << "nothing over the menu titles";
    } else {
        EXPECT_EQ(notice_pixels(0), 0) << line;
    }
    shot("sound_notice.png");

    // The notice asks nothing: the menus open and the program ends from the keyboard as usual.
    EXPECT_TRUE(menu_opens([&] { click_at(30, 32); })) << "the \"Fichier\" menu opens";
    key("Escape");
    send_x_alt_key(server.display(), top_window().id, "F4");
    EXPECT_TRUE(wait_program_exit(pid));
}

}  // namespace

}  // namespace sound_notice_on_x
