// The composition assistant in the program on a private X server, as a user works it: a score
// of the library opened, "Aide à la composition libre..." (Ctrl+C) shows the assistant over it,
// a chord is chosen in the grid, a variation of the style previewed, and two notes played on the
// on-screen piano. The screenshots are written for a person to look at.
#include "platform/TempFolder.h"
#include "platform/XvfbServer.h"
#include "framework/XKeys.h"
#include "XWindows.h"
#include "support/ProgramOnX.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kOutput = BRINDLECOT_TEST_OUTPUT;

constexpr uint32_t kBlue = 0x0000FF;  // the current chord and the variation playing

class AssistantOnX : public ::testing::Test, protected ProgramOnX {
protected:
    std::string png(const std::string& name) const { return kOutput + "/assistant_" + name + ".png"; }
};

TEST_F(AssistantOnX, ChordChosenVariationPreviewedAndNotesPlayedOnThePiano)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb runs";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is installed";
    const std::string program_dir = program_folder();
    const std::string score = program_dir + "/Biblioth\xC3\xA8que d'origine/Au clair de la lune.bcc";
    ASSERT_TRUE(std::filesystem::exists(score));
    const pid_t pid = start_program_on_x(home, server.display(), program_dir, {score});
    ASSERT_TRUE(wait_for([&] { return top_window().id != 0; })) << "the program shows";
    ASSERT_TRUE(wait_for([&] { return take_screenshot(server.display(), png("step")).count(0) > 2000; }))
        << "the score is drawn";

    // Ctrl+C: "Aide à la composition libre...". The grid shows its current cell in blue.
    send_x_key(server.display(), top_window().id, "c", true);
    int gx = 0, gy = 0;
    ASSERT_TRUE(wait_for([&] { return take_screenshot(server.display(), png("opening")).first_area(kBlue, &gx, &gy); }))
        << "the assistant shows its chord grid";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ScreenShot opened = take_screenshot(server.display(), png("open"));
    ASSERT_TRUE(opened.first_area(kBlue, &gx, &gy));
    // The grid panel's origin: its first cell stands at (33, 23) in it; the style panel is 186
    // pixels lower and 0 to the left, the piano 482 to the right and 96 lower.
    const int panel_x = gx - 34, panel_y = gy - 24;

    // Cell 5 of the first row (G) chosen: it turns blue, the first cell white.
    const int g_x = panel_x + 33 + 4 * 58 + 29, g_y = panel_y + 23 + 6;
    click(server.display(), top_window(), g_x, g_y);
    EXPECT_TRUE(wait_for([&] { return take_screenshot(server.display(), png("chord")).at(g_x, g_y + 4) == kBlue; }))
        << "the chosen chord is current";
    EXPECT_NE(take_screenshot(server.display(), png("chord")).at(gx + 2, gy + 2), kBlue);

    // The style panel's "Couplet A" (cell 2): it plays, drawn blue.
    const int v_x = panel_x + 2 * 106 + 40, v_y = panel_y + 186 + 7;
    click(server.display(), top_window(), v_x, v_y);
    EXPECT_TRUE(wait_for([&] { return take_screenshot(server.display(), png("variation")).at(v_x, v_y) == kBlue; }))
        << "the variation plays";

    // Two keys of the piano, C4 and E4 (white keys of 24 pixels from F3 at the left edge, C4 96
    // pixels from it), held while the screen is taken: the key is marked and its note lit on the
    // scale staff.
    const int piano_x = panel_x + 482, piano_y = panel_y + 96;
    const int keys[2] = {piano_x + 96 + 12, piano_x + 144 + 12};
    for (int k = 0; k < 2; k++) {
        const ScreenShot before = take_screenshot(server.display(), png("before_key"));
        press_button(server.display(), top_window(), keys[k], piano_y + 70);
        EXPECT_TRUE(wait_for([&] {
            const ScreenShot now = take_screenshot(server.display(), png("key_held"));
            return now.at(keys[k], piano_y + 72) != before.at(keys[k], piano_y + 72);
        })) << "key "
            << k + 1 << " is marked";
        take_screenshot(server.display(), png(k == 0 ? "piano_c" : "piano_e"));
        release_button(server.display(), top_window(), keys[k], piano_y + 70);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    take_screenshot(server.display(), png("played"));

    // Ctrl+C again closes it.
    send_x_key(server.display(), top_window().id, "c", true);
    EXPECT_TRUE(wait_for([&] { return take_screenshot(server.display(), png("closed")).at(g_x, g_y + 4) != kBlue; }))
        << "the assistant closes";
    send_x_key(server.display(), top_window().id, "q", true);
    if (!wait_program_exit(pid)) {
        // Ctrl+Q may ask whether to save: no changes were made, so it should not.
        ADD_FAILURE() << "the program ends on Ctrl+Q";
    }
}

}  // namespace
