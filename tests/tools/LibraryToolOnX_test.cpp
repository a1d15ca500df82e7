// The library-marker tool in the program on a private X server, as a user works it: "Frère
// Jacques" (a copy of the shipped score, opened from the command line) shows its composition
// library under the melody; the "Librairies" tool chosen on the "Outils" palette, the label
// "M:Dormez-vous" of measure 3 is dragged with the X pointer (xdotool) onto measure 4 of that
// row; dragged with Ctrl onto the melody, which shows no labels, it is drawn back in measure 3;
// "Enregistrer" keeps the score as a variation: read back, measure 4 holds the phrase too and
// measure 3 keeps it.
#include "ToolBench.h"
#include "support/TestPaths.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/XClient.h"
#include "platform/XvfbServer.h"
#include "score/CLibUse.h"
#include "score/DocumentFileSupport.h"
#include "support/ProgramOnX.h"

namespace library_tool_on_x {

namespace {

constexpr int kPaletteLeft = 704;
constexpr uint32_t kLabel = 0x00FFFF;  // the fill of a label of a plain element
// The "Librairies" tool on the "Outils" palette: its third column, third row.
constexpr int kLibraryToolX = 768, kLibraryToolY = 156;
// How far around a label its outline may be drawn while it is dragged.
constexpr int kOutlineRoom = 12;
// The same label drawn in another measure may start a pixel off.
constexpr int kLabelWidthSlack = 2;

class LibraryToolOnX : public ToolBench, protected ProgramOnX {
protected:
    unsigned long window() const { return top_window().id; }
    void click(int x, int y) const { send_x_click(server.display(), window(), x, y); }
    std::string step_picture() const override { return kOutput + "/library_tool_step.png"; }
    // Pointer moves and buttons of the X server's own pointer, in order.
    void pointer(const std::string& actions) const
    {
        const std::string command =
            "DISPLAY=" + server.display() + " " + XvfbServer::find_program("xdotool") + " " + actions;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
};

// The element numbers of the markers of the second staff's measures 1 to `columns` of a saved
// score.
std::vector<std::vector<short>> library_row(const std::string& path, short columns)
{
    std::vector<std::vector<short>> row;
    Document* d = load_from(path);
    if (!d) return row;
    Portee* second = d->por[d->sys[1]->por[2]];
    for (short c = 1; c <= columns && c <= second->tot_mes; c++) {
        CMeasure* m = d->mes[second->mes[c]];
        std::vector<short> ids;
        for (short i = 1; i <= m->total(); i++)
            if (CLibUse* u = m->get_libuse_item(i)) {
                for (short k = 1; k <= u->total(); k++) ids.push_back((short)u->libid.get(k));
                break;
            }
        row.push_back(ids);
    }
    free_loaded(d);
    return row;
}

// A row of markers as text: "{1 2} {} {3} {3}".
std::string row_text(const std::vector<std::vector<short>>& row)
{
    std::string out;
    for (const std::vector<short>& ids : row) {
        out += out.empty() ? "{" : " {";
        for (size_t i = 0; i < ids.size(); i++) out += (i ? " " : "") + std::to_string(ids[i]);
        out += "}";
    }
    return out.empty() ? "nothing readable" : out;
}

// The horizontal runs of `colour` along row y, left to right, as their first and last x.
std::vector<std::pair<int, int>> runs(const ScreenShot& s, int y, uint32_t colour, int right)
{
    std::vector<std::pair<int, int>> out;
    for (int x = 0; x < right; x++) {
        if (s.at(x, y) != colour) continue;
        const int first = x;
        while (x + 1 < right && s.at(x + 1, y) == colour) x++;
        out.push_back({first, x});
    }
    return out;
}

}  // namespace

TEST_F(LibraryToolOnX, ALabelDraggedOntoTheNextMeasureIsCopiedThereAndSaved)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    ASSERT_PROGRAM_INSTALLED("xdotool");
    const std::string program_dir = program_folder();
    const std::string score = home / "Ronde.bcc";
    std::filesystem::copy_file(program_dir + "/Biblioth\xC3\xA8que d'origine/Fr\xC3\xA8re Jacques.bcc", score);
    ASSERT_EQ(library_row(score, 4), (std::vector<std::vector<short>>{{1, 2}, {}, {3}, {}}));
    const pid_t pid = start_program_on_x(home, server.display(), program_dir, {score});

    // The melody's staff and its bar lines, and the first row of labels under it, read from one
    // picture of the score drawn whole: while the program is still drawing, the first staff found
    // may be another system's, with its own row of labels.
    ScreenStaff staff;
    int label_y = -1;
    const auto read_row = [&](cairo_surface_t* image) {
        staff = first_screen_staff(image, kPaletteLeft - 10);
        label_y = -1;
        if (staff.lines.size() != 5 || staff.bars.size() < 3) return false;
        const ScreenShot s = shot_of(image);
        for (int y = staff.lines[4]; y < s.height && label_y < 0; y++)
            if (runs(s, y, kLabel, kPaletteLeft - 10).size() >= 3) label_y = y;
        return label_y > 0;
    };
    ASSERT_TRUE(wait_for([&] {
        cairo_surface_t* image = screen_image(server.display());
        const bool found = image && read_row(image);
        cairo_surface_destroy(image);
        return found;
    })) << "the score and its library row are drawn";
    cairo_surface_t* drawn = settled_screen(server.display(), kOutput + "/library_tool_opened.png");
    ASSERT_NE(drawn, nullptr) << "the score is drawn whole";
    const bool row_found = read_row(drawn);
    const ScreenShot opened = shot_of(drawn);
    cairo_surface_destroy(drawn);
    ASSERT_TRUE(row_found) << "the score drawn whole shows its library row";
    // The third label of the row, "M:Dormez-vous" of measure 3, and measure 4 after it: from the
    // bar line right of the label to the next one.
    const std::vector<std::pair<int, int>> labels = runs(opened, label_y, kLabel, kPaletteLeft - 10);
    ASSERT_GE(labels.size(), 3u);
    const int label_x = (labels[2].first + labels[2].second) / 2;
    int bar = -1, next_bar = -1;
    for (int b : staff.bars) {
        if (b > labels[2].second && bar < 0)
            bar = b;
        else if (bar >= 0 && next_bar < 0 && b > bar + 10)
            next_bar = b;
    }
    ASSERT_GT(next_bar, bar) << "measure 4's bar lines";
    const int target_x = (bar + next_bar) / 2;

    // The "Librairies" tool, then the drag with the X server's pointer.
    ASSERT_TRUE(picks_cell(kLibraryToolX, kLibraryToolY, [&] { click(kLibraryToolX, kLibraryToolY); }))
        << "the tool is chosen";
    ASSERT_TRUE(settled());
    // Each step once the program drew the one before: the label's outline, drawn around the
    // label where the pointer holds it, follows the pointer.
    const auto at = [](int x, int y) { return std::to_string(x) + " " + std::to_string(y); };
    const int half = (labels[2].second - labels[2].first) / 2 + kOutlineRoom;
    const auto outline = [&](int x) {
        return ScreenArea{x - half, label_y - kOutlineRoom, x + half, label_y + kOutlineRoom};
    };
    ASSERT_TRUE(draws_in(outline(label_x), [&] { pointer("mousemove " + at(label_x, label_y) + " mousedown 1"); }))
        << "the label's outline is drawn";
    const int halfway = (label_x + target_x) / 2;
    ASSERT_TRUE(draws_in(outline(halfway), [&] { pointer("mousemove " + at(halfway, label_y)); }))
        << "the outline follows the pointer";
    ASSERT_TRUE(draws_in(outline(target_x), [&] { pointer("mousemove " + at(target_x, label_y)); }))
        << "the outline reaches measure 4";
    pointer("mouseup 1");
    // The drop's own result: the labels of the row where they were, the one dragged kept in
    // measure 3, and a copy as wide drawn whole in measure 4. A view that moved under the pointer
    // (a label missed, the page dragged instead) shows the row elsewhere, and the outline that
    // followed the pointer inverts the row's lines, never a label's fill.
    const int label_width = labels[2].second - labels[2].first;
    const auto copied_row = [&](const ScreenShot& s) {
        const std::vector<std::pair<int, int>> now = runs(s, label_y, kLabel, kPaletteLeft - 10);
        const auto kept = [](const std::pair<int, int>& a, const std::pair<int, int>& b) {
            return std::abs(a.first - b.first) <= kLabelWidthSlack && std::abs(a.second - b.second) <= kLabelWidthSlack;
        };
        if (now.size() != labels.size() + 1 || !std::equal(labels.begin(), labels.end(), now.begin(), kept))
            return false;
        const std::pair<int, int> copy = now.back();
        return copy.first > bar && copy.second < next_bar && copy.second - copy.first >= label_width - kLabelWidthSlack;
    };
    ASSERT_TRUE(wait_for([&] { return copied_row(take_screenshot(server.display(), kNoPicture)); }))
        << "the row keeps its labels and shows the copy in measure 4";
    ASSERT_TRUE(settled());
    shot("library_tool_copied_xvfb.png");

    // With Ctrl the label of measure 3 is taken along; dropped on the melody's measure 4, which
    // shows no labels, it goes back and the row is drawn as it was.
    const int melody_y = staff.lines[2];
    const auto label_shown = [&](const ScreenShot& s) {
        for (const std::pair<int, int>& r : runs(s, label_y, kLabel, kPaletteLeft - 10))
            if (std::abs(r.first - labels[2].first) <= kLabelWidthSlack) return true;
        return false;
    };
    pointer("keydown ctrl mousemove " + at(label_x, label_y) + " mousedown 1");
    ASSERT_TRUE(draws_in(ScreenArea{target_x - half, melody_y - kOutlineRoom, target_x + half, melody_y + kOutlineRoom},
                         [&] { pointer("mousemove " + at(target_x, melody_y)); }))
        << "the outline reaches the melody";
    ASSERT_TRUE(wait_for([&] { return !label_shown(take_screenshot(server.display(), kNoPicture)); }))
        << "the label taken along is no longer drawn in measure 3";
    pointer("mouseup 1 keyup ctrl");
    EXPECT_TRUE(wait_for([&] { return copied_row(take_screenshot(server.display(), kNoPicture)); }))
        << "the label is drawn back in measure 3";
    ASSERT_TRUE(settled());
    shot("library_tool_moved_back_xvfb.png");

    // "Fichier" > "Enregistrer": a changed library score is kept as a variation, under the name
    // typed.
    const std::string saved = save_through_menu([&] { click(30, 32); }, "ronde");
    ASSERT_FALSE(saved.empty()) << "the score is saved under its name";
    const std::vector<std::vector<short>> copied = {{1, 2}, {}, {3}, {3}};
    EXPECT_TRUE(wait_for([&] { return library_row(saved, 4) == copied; }))
        << "the copy is saved; the file holds " << row_text(library_row(saved, 4));
    std::printf("saved as %s\n", saved.c_str());
    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid));
}

}  // namespace library_tool_on_x
