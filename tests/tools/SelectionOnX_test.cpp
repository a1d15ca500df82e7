// The program on a private X server with a library melody given on its command line: the
// selection tool is chosen with its key and a click selects the second measure, which is shown
// inverted, the others not; the selected measure dragged by the mouse onto the last measure of
// the staff line is copied there, as the saved score shows. The screenshots are written for a
// person to look at.
#include "ToolBench.h"
#include "support/TestPaths.h"

#include <cairo.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "framework/XClose.h"
#include "framework/XKeys.h"
#include "platform/TempFolder.h"
#include "platform/XClient.h"
#include "platform/XvfbServer.h"
#include "support/ProgramOnX.h"

namespace selection_on_x {

namespace {

// The left edge of the palettes on the 1024-wide screen: bar lines are looked for left of it.
constexpr int kSelectionPaletteLeft = 704;
// The top edge of "Outils", and the selection tool's cell in it (first column, fourth row).
constexpr int kToolsTop = 70;
constexpr int kSelectionColumn = 0, kSelectionRow = 3;

class SelectionOnX : public ::testing::Test {
protected:
    unsigned long window()
    {
        std::vector<unsigned long> w = top_level_x_windows(server.display());
        return w.empty() ? 0 : w.back();
    }
    bool wait_for(const std::function<bool()>& done) { return wait_until(done, std::chrono::milliseconds(250)); }
    // Whether "Outils" shows the selection tool's cell drawn chosen.
    bool selection_tool_shown_chosen()
    {
        const ScreenShot s = take_screenshot(server.display(), kNoPicture);
        const int inside = inside_top_under_title(s, kSelectionPaletteLeft + kPaletteBarColumn, kToolsTop);
        if (inside < 0) return false;
        const auto [x, y] =
            palette_cell_middle(kSelectionPaletteLeft, kToolsTop, inside - kToolsTop, kSelectionColumn, kSelectionRow);
        return cell_chosen(s, x, y);
    }
    // "s" chooses the selection tool: done once its palette shows it chosen (it is not before).
    bool choose_selection_tool()
    {
        if (selection_tool_shown_chosen()) return false;
        send_x_key(server.display(), window(), "s");
        return wait_for([&] { return selection_tool_shown_chosen(); });
    }
    // The first staff of a fresh screenshot written to `png`, with the darkness of rectangles.
    ScreenStaff staff_in(const std::string& png)
    {
        ScreenStaff s;
        cairo_surface_t* image = screenshot(server.display(), png);
        if (!image) return s;
        s = first_screen_staff(image, kSelectionPaletteLeft - 10);
        cairo_surface_destroy(image);
        return s;
    }
    int darkness_in(const std::string& png, int x1, int y1, int x2, int y2)
    {
        cairo_surface_t* image = screenshot(server.display(), png);
        if (!image) return -1;
        const int d = screen_darkness(image, x1, y1, x2, y2);
        cairo_surface_destroy(image);
        return d;
    }

    // Starts the program on a copy of a library melody; its first staff as first shown.
    ScreenStaff start_on_melody(const std::string& png)
    {
        const std::string program_dir = home / "program";
        std::filesystem::copy(build_data_dir(), program_dir, std::filesystem::copy_options::recursive);
        std::filesystem::remove(program_dir + "/misc/MIDIWIN.PFR");
        melody = home / "melodie.bcc";
        std::filesystem::copy_file(program_dir + "/Biblioth\xC3\xA8que d'origine/Au clair de la lune.bcc", melody);
        pid = start_program_on_x(home, server.display(), program_dir, {"--editor", melody});
        // Read on the screen at rest: while the score is drawn, the staff found first may be
        // another, or stand elsewhere at the end.
        ScreenStaff staff;
        if (!wait_for_first_staff(server.display(), png, kSelectionPaletteLeft - 10, &staff,
                                  [&] { return window() != 0; }))
            return ScreenStaff{};
        return staff;
    }
    void TearDown() override
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (std::filesystem::exists(home / "stderr.txt"))
            std::filesystem::copy_file(home / "stderr.txt", kOutput + "/selection_xvfb_stderr.txt",
                                       std::filesystem::copy_options::overwrite_existing);
    }

    XvfbServer server{"1024x768x24"};
    TempFolder home;
    std::string melody;
    pid_t pid = 0;
};

}  // namespace

TEST_F(SelectionOnX, AMeasureSelectedWithTheMouseIsShownInverted)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    const std::string before_png = kOutput + "/selection_xvfb_before.png";
    const ScreenStaff staff = start_on_melody(before_png);
    ASSERT_TRUE(staff.lines.size() == 5 && staff.bars.size() >= 4) << "the melody's first staff with its measures";
    const int top = staff.lines[0], bottom = staff.lines[4];
    // The second measure of the staff, and the last one shown on the staff line.
    const int m2_left = staff.bars[1], m2_right = staff.bars[2];
    const int last_left = staff.bars[staff.bars.size() - 2], last_right = staff.bars.back();
    const auto inside = [&](int l, int r) { return std::pair<int, int>{(l + r) / 2, top + staff.gap() / 2}; };

    // "s": the selection tool; a click in the second measure selects it, shown inverted.
    ASSERT_TRUE(choose_selection_tool()) << "the selection tool is chosen";
    const auto [sx, sy] = inside(m2_left, m2_right);
    send_x_click(server.display(), window(), sx, sy);
    const std::string selected_png = kOutput + "/selection_xvfb_selected.png";
    ASSERT_TRUE(wait_for([&] {
        return darkness_in(selected_png, m2_left + 4, top + 1, m2_right - 4, bottom - 1) > 200;
    })) << "the selected measure is inverted";
    EXPECT_LT(darkness_in(selected_png, last_left + 4, top + 1, last_right - 4, bottom - 1), 200)
        << "the others are not";
}

TEST_F(SelectionOnX, ASelectedMeasureDraggedOntoAnotherIsCopiedThere)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    const ScreenStaff staff = start_on_melody(kOutput + "/selection_xvfb_drag_before.png");
    ASSERT_TRUE(staff.lines.size() == 5 && staff.bars.size() >= 5) << "the melody's first staff with its measures";
    const int top = staff.lines[0], bottom = staff.lines[4];
    const int m2_left = staff.bars[1], m2_right = staff.bars[2];
    const int m4_left = staff.bars[3], m4_right = staff.bars[4];
    const int y = top + staff.gap() / 2;
    const int m4_before =
        darkness_in(kOutput + "/selection_xvfb_drag_before.png", m4_left + 4, top - 20, m4_right - 4, bottom + 20);

    ASSERT_TRUE(choose_selection_tool()) << "the selection tool is chosen";
    send_x_click(server.display(), window(), (m2_left + m2_right) / 2, y);
    ASSERT_TRUE(wait_for([&] {
        return darkness_in(kOutput + "/selection_xvfb_drag_selected.png", m2_left + 4, top + 1, m2_right - 4,
                           bottom - 1) > 200;
    })) << "the second measure is selected";
    // The drag's press stands farther from the click than a double click may, so that it is a
    // press of its own however soon it follows.
    send_x_drag(server.display(), window(), (m2_left + m2_right) / 2 + kBeyondDoubleClick, y, (m4_left + m4_right) / 2,
                y, 8);
    const std::string dropped_png = kOutput + "/selection_xvfb_drag_dropped.png";
    ASSERT_TRUE(wait_for([&] {
        return darkness_in(dropped_png, m2_left + 4, top + 1, m2_right - 4, bottom - 1) < 200;
    })) << "the copy clears the selection";

    // The last measure held one whole note; it now holds the second measure's two half notes with
    // their stems, and the line is spaced again: its bar lines are read anew.
    const std::string copied_png = kOutput + "/selection_xvfb_drag_copied.png";
    ScreenStaff after;
    int m4_after = -1;
    EXPECT_TRUE(wait_for([&] {
        after = staff_in(copied_png);
        if (after.lines != staff.lines || after.bars.size() != staff.bars.size()) return false;
        m4_after = darkness_in(copied_png, after.bars[3] + 4, top - 20, after.bars[4] - 4, bottom + 20);
        return m4_after > m4_before;
    })) << "the last measure shows the copy: darkness "
        << m4_after << " after, " << m4_before << " before";
}

}  // namespace selection_on_x
