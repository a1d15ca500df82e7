// The "Édition" menu in the program on a private X server: "Copier les mesures" with nothing
// selected only rings the bell; it leaves no mark on the score, nor on the next score opened
// (handed over by a second start), which shows as it does in a program that never copied. The
// screenshots are written for a person to look at.
#include "framework/XKeys.h"
#include "support/TestPaths.h"
#include "platform/XvfbServer.h"
#include "support/ProgramOnX.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace edit_menu_on_x {

namespace {

// The score's page on the screen: below the menu bar and the editor's tool strip, left of the
// palettes.
constexpr int kPageLeft = 0, kPageTop = 90, kPageRight = 700, kPageBottom = 740;

// Whether a pixel is red: a frame or mark drawn in red, which no black-and-white score has.
bool red(uint32_t c)
{
    const int r = (int)(c >> 16) & 0xFF, g = (int)(c >> 8) & 0xFF, b = (int)c & 0xFF;
    return r > 0xB0 && g < 0x70 && b < 0x70;
}

// The red pixels of the page area of a screenshot.
int red_on_page(const ScreenShot& s)
{
    int n = 0;
    for (int y = kPageTop; y < kPageBottom; y++)
        for (int x = kPageLeft; x < kPageRight; x++) n += red(s.at(x, y));
    return n;
}

// The pixels of the page area where two screenshots differ.
int differences_on_page(const ScreenShot& a, const ScreenShot& b)
{
    int n = 0;
    for (int y = kPageTop; y < kPageBottom; y++)
        for (int x = kPageLeft; x < kPageRight; x++) n += a.at(x, y) != b.at(x, y);
    return n;
}

class EditMenuOnX : public ::testing::Test, protected ProgramOnX {
protected:
    std::string png(const std::string& name) const { return kOutput + "/edit_menu_" + name + ".png"; }
    std::string step_picture() const override { return png("step"); }
    std::string library_score(const std::string& name) const
    {
        return program_folder() + "/Biblioth\xC3\xA8que d'origine/" + name + ".bcc";
    }
    // The screen once the score shown has stopped changing: two screenshots in a row alike.
    ScreenShot settled(const std::string& name) const
    {
        ScreenShot before = take_screenshot(server.display(), png(name));
        wait_for([&] {
            ScreenShot now = take_screenshot(server.display(), png(name));
            const bool same = now.rgb == before.rgb;
            before = std::move(now);
            return same;
        });
        return before;
    }
    // Whether a staff or more is on the screen.
    bool staves_shown() const
    {
        cairo_surface_t* image = screen_image(server.display());
        if (!image) return false;
        const size_t staves = screen_staves(image, kPageRight).size();
        cairo_surface_destroy(image);
        return staves >= 1;
    }
    // Starts the program on `score`, once its staves are drawn.
    pid_t start_on(const std::string& score) const
    {
        const pid_t pid = start_program_on_x(home, server.display(), program_folder(), {score});
        EXPECT_TRUE(wait_for([&] { return top_window().id != 0 && staves_shown(); })) << "the score shows";
        return pid;
    }
};

TEST_F(EditMenuOnX, CopyingWithNothingSelectedLeavesNoMarkOnThisScoreOrTheNext)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    const std::string first = library_score("Quand les saints"), next = library_score("Au clair de la lune");

    // What the next score looks like in a program that copied nothing.
    pid_t pid = start_on(next);
    const ScreenShot reference = settled("reference");
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);

    pid = start_on(first);
    const ScreenShot before = settled("before");
    // "Édition", the last title of the menu bar (Left from "Fichier"), then its first item.
    ASSERT_TRUE(menu_opens([&] { click_at(30, 32); })) << "the menu opens";
    ASSERT_TRUE(menu_opens([&] { key("Left"); })) << "Édition opens";
    ASSERT_TRUE(menu_down(1)) << "its first item lit";
    shot("edit_menu_copy.png");
    ASSERT_TRUE(menu_closes([&] { key("Return"); })) << "the menu closes";
    const ScreenShot copied = settled("copied");
    // The library's scores show their chord names in red: no red beyond them.
    EXPECT_EQ(red_on_page(copied), red_on_page(before)) << "no frame on the score";
    EXPECT_EQ(differences_on_page(before, copied), 0) << "the score shows as before";

    // The next score, handed over by a second start, shows as in the program that never copied.
    const pid_t second = start_program_on_x(home, server.display(), program_folder(), {next});
    EXPECT_TRUE(wait_program_exit(second)) << "the second start hands the score over";
    // Opening it shows a box of its progress over the first score for a while, which a screen at
    // rest may show too: the step ends once the next score is drawn whole.
    ScreenShot after;
    EXPECT_TRUE(wait_for([&] {
        after = settled("next");
        return differences_on_page(reference, after) == 0;
    })) << "the next score opens and shows as in a program that never copied";
    EXPECT_EQ(red_on_page(after), red_on_page(reference)) << "no frame stays on the next score";
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace

}  // namespace edit_menu_on_x
