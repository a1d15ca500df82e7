// The composition assistant in the program on a private X server, as a user works it: a score
// of the library opened, "Aide à la composition libre..." (Ctrl+C) shows the assistant over it,
// a chord is chosen in the grid, a variation of the style previewed, and two notes played on the
// on-screen piano; and a theme taken from the bank ("Banque de thèmes") through the theme
// staff's pop-up menu, shown on its staff and played, which the built-in synthesizer's log hears.
// The screenshots are written for a person to look at.
#include "platform/TempFolder.h"
#include "platform/XvfbServer.h"
#include "framework/XKeys.h"
#include "XWindows.h"
#include "support/ProgramOnX.h"
#include "PlayAlongProgram.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kOutput = BRINDLECOT_TEST_OUTPUT;

constexpr uint32_t kBlue = 0x0000FF;  // the current chord and the variation playing

// A window's title bar, above its client area.
constexpr int kTitleBar = 20;

class AssistantOnX : public ::testing::Test, protected ProgramOnX {
protected:
    std::string png(const std::string& name) const { return kOutput + "/assistant_" + name + ".png"; }
    std::string step_png() const override { return png("step"); }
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

// A theme from the bank, shown and played in the free mode's theme window: "Thèmes..." opens the
// window, the staff's pop-up menu "Proposer un thème..." the bank, whose second filter lists the
// lullabies and nursery songs; "BC Frère Jacques" is taken with OK, shown on the staff and played
// with "Jouer...", and its first notes (C, D, E, C) reach the synthesizer.
TEST_F(AssistantOnX, ThemeFromTheBankShownAndPlayed)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb runs";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is installed";
    const std::string program_dir = program_folder();
    const std::string score = program_dir + "/Biblioth\xC3\xA8que d'origine/Au clair de la lune.bcc";
    ASSERT_TRUE(std::filesystem::exists(program_dir + "/Banque de th\xC3\xA8mes/BC Fr\xC3\xA8re Jacques.mid"));
    const std::string log = home / "midi.log";
    ::setenv("BRINDLECOT_MIDI_LOG", log.c_str(), 1);
    const pid_t pid = start_program_on_x(home, server.display(), program_dir, {score});
    ::unsetenv("BRINDLECOT_MIDI_LOG");
    ASSERT_TRUE(wait_for([&] { return top_window().id != 0; })) << "the program shows";
    ASSERT_TRUE(wait_for([&] { return take_screenshot(server.display(), png("step")).count(0) > 2000; }))
        << "the score is drawn";
    send_x_key(server.display(), top_window().id, "c", true);
    int gx = 0, gy = 0;
    ASSERT_TRUE(wait_for([&] { return take_screenshot(server.display(), png("step")).first_area(kBlue, &gx, &gy); }))
        << "the assistant shows its chord grid";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(take_screenshot(server.display(), png("step")).first_area(kBlue, &gx, &gy));
    const int dialog_x = gx - 34 - 4, dialog_y = gy - 24 - 28;

    // "Thèmes...": the theme window, its staff still empty.
    const ScreenShot without = take_screenshot(server.display(), png("step"));
    ASSERT_TRUE(changes([&] { click_at(dialog_x + 874 + 55, dialog_y + 60 + 12); })) << "the theme window opens";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const ScreenShot empty = take_screenshot(server.display(), png("theme_window"));
    // The window at its shipped place (50, 350) of the screen, its staff panel (item 3) at (4, 4)
    // of its client area.
    const int staff_x = 50 + 4, staff_y = 350 + kTitleBar + 4;
    EXPECT_NE(without.at(staff_x + 400, staff_y + 60), empty.at(staff_x + 400, staff_y + 60));

    // Its pop-up menu, "Proposer un thème...": the bank.
    ASSERT_TRUE(changes([&] { right_click(server.display(), top_window(), staff_x + 300, staff_y + 50); }))
        << "the menu shows";
    const ScreenShot menu = take_screenshot(server.display(), png("theme_menu"));
    // The menu stands left of the pointer, its one entry just below it.
    ASSERT_TRUE(changes([&] { click_at(staff_x + 300 - 40, staff_y + 50 + 12); })) << "the bank opens";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const ScreenShot bank = take_screenshot(server.display(), png("bank"));
    // The bank, 440 x 400, centred on the 1024 x 768 screen.
    const int bank_x = (1024 - 440) / 2, bank_y = (768 - 400) / 2 + kTitleBar;
    EXPECT_NE(bank.at(bank_x + 250, bank_y + 352), empty.at(bank_x + 250, bank_y + 352)) << "its OK button";
    // The second filter, then the list's fourth entry: "Ah vous dirai-je maman", "Au clair de
    // la lune", "Berceuse de Brahms", "Frère Jacques", in the order of their names.
    ASSERT_TRUE(changes([&] { click_at(bank_x + 16 + 8, bank_y + 34 + 24 + 10); })) << "the lullabies are listed";
    take_screenshot(server.display(), png("bank_lullabies"));
    ASSERT_TRUE(changes([&] { click_at(bank_x + 60, bank_y + 134 + 8); })) << "a line is selected";
    key("Down");
    key("Down");
    key("Down");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    take_screenshot(server.display(), png("bank_chosen"));
    click_at(bank_x + 216 + 50, bank_y + 340 + 13);
    // The bank closes and the theme's notes are on the staff.
    ASSERT_TRUE(wait_for([&] {
        const ScreenShot s = take_screenshot(server.display(), png("theme_shown"));
        int differing = 0;
        for (int y = staff_y + 20; y < staff_y + 100; y++)
            for (int x = staff_x + 30; x < staff_x + 780; x++) differing += s.at(x, y) != empty.at(x, y);
        return differing > 400 && s.at(bank_x + 250, bank_y + 352) == empty.at(bank_x + 250, bank_y + 352);
    })) << "the theme's notes are on the staff";
    (void)menu;

    // "Jouer...": the theme plays; its first notes reach the synthesizer.
    const size_t from = log_lines(log);
    click_at(staff_x + 680 + 55, staff_y + 120 + 12);
    std::vector<int> heard;
    EXPECT_TRUE(wait_for([&] {
        heard.clear();
        for (const LoggedMessage& m : logged_messages(log, from))
            if ((m.status & 0xF0) == 0x90 && m.d2 > 0) heard.push_back(m.d1);
        return heard.size() >= 4;
    })) << "the theme plays";
    take_screenshot(server.display(), png("theme_playing"));
    ASSERT_GE(heard.size(), 4u);
    EXPECT_EQ(std::vector<int>(heard.begin(), heard.begin() + 4), (std::vector<int>{60, 62, 64, 60}));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    take_screenshot(server.display(), png("theme_played"));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace
