// The context menus of the score in the program on a private X server: a right click on a rest
// opens the rest's menu, one a few pixels off a note head the note's. The places come from the
// library score's own file ("Quand les saints": a quarter rest, then three notes) and from the
// staff and bar lines found on the screen. The screenshots are written for a person to look at.
#include "XWindows.h"
#include "support/TestPaths.h"
#include "framework/XKeys.h"
#include "platform/XvfbServer.h"
#include "support/ProgramOnX.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace context_menus_on_x {

namespace {

// Places in the score's units (its file): the first measure starts at 42 and ends at 254, the
// second ends at 320, the third at 486; the rest of the first measure stands at 54 in it, its
// glyph 0 to 7 across and 3 to 21 below the top line; the first note's head at 94 in it, -1 to 7
// across and 20 to 26 below the top line.
constexpr int kFirstBar = 254, kSecondBar = 320, kThirdBar = 486;
constexpr int kMeasureX = 42, kRestX = 54, kNoteX = 94, kNoteY = 23;

// The rectangle where two screenshots differ over the page of the score (below the editor's
// title and tool bar, left of the palettes): the title bars change colour as a menu takes the
// keyboard.
constexpr int kPageTop = 90, kPageBottom = 740, kPageRight = 620;
using Changed = ChangedBox;
Changed changed(const ScreenShot& a, const ScreenShot& b)
{
    return changed_box(a, b, kPageTop, kPageBottom, kPageRight);
}

class ContextMenusOnX : public ::testing::Test, protected ProgramOnX {
protected:
    std::string png(const std::string& name) const { return kOutput + "/context_menu_" + name + ".png"; }
    std::string step_picture() const override { return png("step"); }

    // Right click at (x, y) of the screen: the rectangle of the menu that opened (empty when none
    // did), a screenshot kept under `name`; the menu is closed again with Escape.
    Changed menu_of_right_click(int x, int y, const std::string& name)
    {
        // The screen the menu is told apart from, at rest: a part of it still to be drawn would
        // be taken for the menu.
        const ScreenShot before = settled_shot(server.display(), png("before"));
        Changed menu;
        if (menu_opens([&] { right_click(server.display(), top_window(), x, y); }))
            menu = changed(before, take_screenshot(server.display(), png(name)));
        key("Escape");
        wait_for([&] { return changed(before, take_screenshot(server.display(), kNoPicture)).empty(); });
        take_screenshot(server.display(), png("after"));
        return menu;
    }
};

TEST_F(ContextMenusOnX, ARestAndANoteClickedBesideItsHeadOpenTheirMenus)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb runs";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is installed";
    const std::string program_dir = program_folder();
    const std::string score = program_dir + "/Biblioth\xC3\xA8que d'origine/Quand les saints.bcc";
    const pid_t pid = start_program_on_x(home, server.display(), program_dir, {"--editor", score});
    ASSERT_TRUE(wait_for([&] { return top_window().id != 0; })) << "the program shows";

    // The first staff and, among its bar lines, the ends of the first three measures, read off
    // the screen at rest: found while the window is still being drawn, they may stand elsewhere
    // once it is drawn whole.
    ScreenStaff staff;
    int first = -1;
    double scale = 0;
    const auto three_measures = [&](cairo_surface_t* image) {
        staff = first_screen_staff(image, kPageRight);
        first = -1;
        if (staff.lines.size() != 5) return false;
        scale = (staff.lines[4] - staff.lines[0]) / 24.0;
        for (size_t i = 0; i + 2 < staff.bars.size() && first < 0; i++)
            if (std::abs(staff.bars[i + 1] - staff.bars[i] - (kSecondBar - kFirstBar) * scale) <= 2 &&
                std::abs(staff.bars[i + 2] - staff.bars[i + 1] - (kThirdBar - kSecondBar) * scale) <= 2)
                first = staff.bars[i];
        return first >= 0;
    };
    ASSERT_TRUE(shown_at_rest(server.display(), png("score"), three_measures)) << "the score is drawn";
    const auto X = [&](double units) { return (int)std::lround(first + (units - kFirstBar) * scale); };
    const auto Y = [&](double below_top) { return (int)std::lround(staff.lines[0] + below_top * scale); };

    // The rest: its menu ("Changer le silence") has one item.
    const Changed rest = menu_of_right_click(X(kMeasureX + kRestX + 3.5), Y(12), "rest");
    ASSERT_FALSE(rest.empty()) << "the rest's menu opens";
    EXPECT_GE(rest.height(), 20);
    EXPECT_LT(rest.height(), 36) << "one item: the rest's menu";

    // The note, clicked 4 pixels left of its head: its menu ("Paramètres de jeu...", "Changer la
    // note") has two items.
    const int head_left = X(kMeasureX + kNoteX - 1);
    const Changed note = menu_of_right_click(head_left - 4, Y(kNoteY), "note");
    ASSERT_FALSE(note.empty()) << "the note's menu opens";
    EXPECT_GE(note.height(), 40) << "two items: the note's menu";

    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid));
}

}  // namespace

}  // namespace context_menus_on_x
