// A block of measures dragged with the selection tool, in the program on a private X server and
// with the mouse and keyboard of the X server (xdotool), as a user drags it. In the score editor
// (a melody given on the command line): the block dropped on another measure is copied there;
// with Ctrl held, "Copier les mesures" asks how many times, its OK copies and its Annuler leaves
// the score and the screen as they were; a key typed then reaches the score; the saved score
// holds the copies. In the play-along view (a new composition) a dropped block is not taken: no
// copy, no question, the block stays selected; a Ctrl+click on another measure selects that one
// alone. Each step's screenshot is written for a person to look at.
#include "ToolBench.h"

#include <cairo.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "framework/XKeys.h"
#include "platform/TempFolder.h"
#include "platform/XClient.h"
#include "platform/XvfbServer.h"
#include "score/DocumentFileSupport.h"
#include "support/ProgramOnX.h"
#include "support/TestPaths.h"

namespace block_drop_on_x {

namespace {

constexpr int kScreenW = 1024, kScreenH = 768;
// Bar lines are looked for left of the score editor's page border (the play-along view's staves
// end before it too), and the screen is compared left of the palettes.
constexpr int kStaffRight = 600, kPaletteLeft = 704;
// The selection tool's cell of the "Outils" palette, where the palette opens.
constexpr int kSelectionToolX = 718, kSelectionToolY = 183;
// "Copier les mesures": 260 x 150 centred on the screen; its OK and Annuler, from the window's
// corner.
constexpr int kCountW = 260, kCountH = 150;
constexpr int kCountLeft = (kScreenW - kCountW) / 2, kCountTop = (kScreenH - kCountH) / 2;
constexpr int kCountOkX = kCountLeft + 65, kCountCancelX = kCountLeft + 185, kCountButtonsY = kCountTop + 103;
// The score editor's page, where the score is drawn (its status line, which shows where the
// pointer is, lies below).
constexpr int kPageLeft = 15, kPageTop = 93, kPageRight = 608, kPageBottom = 745;
// A measure inverted by the selection is mostly dark between its staff lines.
constexpr int kInvertedDarkness = 200;
constexpr int kDragSteps = 6;
// Bar lines closer than this are one (a double bar); a staff line runs on this far at least.
constexpr int kLeastMeasure = 10, kLineRun = 10;

// One measure on the screen: between two bar lines of a staff.
struct ShownBox {
    int left = 0, right = 0, top = 0, bottom = 0;
    int x() const { return (left + right) / 2; }
    // A point on its staff's top space, clear of the notes' heads.
    int y() const { return top + (bottom - top) / 8; }
};

// The measures of the staves shown left of the palettes, in reading order. A staff's first
// measure starts where its lines start, with a bar line there (the play-along view) or none (the
// score editor's page).
std::vector<ShownBox> shown_measures(cairo_surface_t* image)
{
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    const auto dark = [&](int x, int y) {
        const uint32_t c = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
        return (c & 0xFF) < 0x80 && ((c >> 8) & 0xFF) < 0x80 && ((c >> 16) & 0xFF) < 0x80;
    };
    std::vector<ShownBox> found;
    for (const ScreenStaff& s : screen_staves(image, kStaffRight)) {
        // Where the lines start: the top and bottom lines run on from there (a page's border
        // crosses them but runs on along neither).
        int start = 0;
        while (start < kStaffRight &&
               !(dark(start, s.lines[0]) && dark(start, s.lines[4]) && dark(start + kLineRun, s.lines[0]) &&
                 dark(start + kLineRun, s.lines[4])))
            start++;
        std::vector<int> bars = s.bars;
        if (bars.empty() || bars.front() - start > kLeastMeasure) bars.insert(bars.begin(), start);
        for (size_t b = 0; b + 1 < bars.size(); b++)
            if (bars[b + 1] - bars[b] > kLeastMeasure) found.push_back({bars[b], bars[b + 1], s.lines[0], s.lines[4]});
    }
    return found;
}

// The mean darkness (0 white, 255 black) of a measure's staff, its bar lines left out.
int darkness_of(const ScreenShot& s, const ShownBox& m)
{
    long sum = 0, n = 0;
    for (int y = m.top + 1; y < m.bottom; y++)
        for (int x = m.left + 4; x < m.right - 4; x++, n++) {
            const uint32_t c = s.at(x, y);
            sum += 255 - (int)((((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3);
        }
    return n ? (int)(sum / n) : 0;
}

bool inverted(const ScreenShot& s, const ShownBox& m)
{
    return darkness_of(s, m) > kInvertedDarkness;
}

// How many pixels of two screenshots differ inside [x1, x2] x [y1, y2].
size_t differing(const ScreenShot& a, const ScreenShot& b, int x1, int y1, int x2, int y2)
{
    if (a.width != b.width || a.height != b.height) return (size_t)a.width * a.height + 1;
    size_t n = 0;
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++) n += a.at(x, y) != b.at(x, y);
    return n;
}

// A measure's notes, pitch and value, in their order.
using Notes = std::vector<std::pair<short, short>>;
std::vector<Notes> notes_by_column(Document* d)
{
    std::vector<Notes> columns;
    Portee* staff = d->por[d->sys[1]->por[1]];
    for (short c = 1; c <= staff->tot_mes; c++) {
        columns.emplace_back();
        CMeasure* m = d->mes[staff->mes[c]];
        for (short i = 1; i <= m->total(); i++)
            if (CNote* n = m->get_note_item(i)) columns.back().push_back({n->pitch, n->rythm});
    }
    return columns;
}

class BlockDropOnX : public ToolBench, protected ProgramOnX {
protected:
    void TearDown() override
    {
        end_program(pid, kOutput + "/block_drop_stderr.txt");
        ToolBench::TearDown();
    }
    std::string step_picture() const override { return kOutput + "/block_drop_step.png"; }
    ScreenShot snap(const std::string& name) const { return take_screenshot(server.display(), kOutput + "/" + name); }
    // Waits until the screen settles showing at least `count` measures, kept as `name`.
    std::vector<ShownBox> measures_settled(const std::string& name, size_t count) const
    {
        std::vector<ShownBox> m;
        std::vector<int> last;
        wait_for([&] {
            cairo_surface_t* image = screenshot(server.display(), kOutput + "/" + name);
            if (!image) return false;
            m = shown_measures(image);
            cairo_surface_destroy(image);
            std::vector<int> edges;
            for (const ShownBox& b : m) edges.insert(edges.end(), {b.left, b.right, b.top});
            const bool same = edges == last;
            last = edges;
            return m.size() >= count && same;
        });
        return m;
    }
    // True when "Copier les mesures" shows: its title strip in the active windows' blue.
    bool count_dialog_shown() const
    {
        const ScreenShot s = take_screenshot(server.display(), kNoPicture);
        const uint32_t c = s.at(kCountLeft + kCountW - 30, kCountTop + 5);
        const int r = (int)(c >> 16) & 0xFF, b = (int)c & 0xFF;
        return b > 0x80 && b > r + 0x40;
    }
    // The selection tool chosen on its palette: its cell drawn chosen (false when it was before).
    bool choose_selection_tool() const
    {
        return picks_cell(kSelectionToolX, kSelectionToolY,
                          [&] { pointer_click_at(server.display(), kSelectionToolX, kSelectionToolY); });
    }
    // A click with the X server's mouse in measure `m`, which then shows inverted.
    bool select(const ShownBox& m) const
    {
        pointer_click_at(server.display(), m.x(), m.y());
        return wait_for([&] { return inverted(take_screenshot(server.display(), kNoPicture), m); });
    }
    // The block dragged by its first cell `from` onto `to`, with `held` ("ctrl") held or none.
    // The press stands farther from the click that selected the block than a double click may.
    void drag(const ShownBox& from, const ShownBox& to, const std::string& held = "") const
    {
        ASSERT_TRUE(
            pointer_drag(server.display(), from.x() + kBeyondDoubleClick, from.y(), to.x(), to.y(), kDragSteps, held));
    }

    pid_t pid = 0;
};

}  // namespace

TEST_F(BlockDropOnX, InTheScoreEditorTheBlockIsCopiedWhereDroppedAndCtrlAsksHowManyTimes)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    ASSERT_PROGRAM_INSTALLED("xdotool");
    const std::string melody = home / "melodie.bcc";
    const std::string original = kOutput + "/block_drop_original.bcc";
    // A melody alone on one staff: two lines of four measures.
    std::filesystem::copy_file(std::string(test_data_dir()) + "/scores/melody.bcc", melody);
    std::filesystem::copy_file(melody, original, std::filesystem::copy_options::overwrite_existing);
    pid = start_program_on_x(home, server.display(), program_folder(), {"--editor", melody});
    std::vector<ShownBox> m = measures_settled("block_drop_0_start.png", 8);
    ASSERT_GE(m.size(), 8u) << "the melody's eight measures";
    ASSERT_TRUE(choose_selection_tool());

    // Measure 2 dropped on measure 7 (the second line's third): copied there, the selection gone.
    ASSERT_TRUE(select(m[1])) << "measure 2 selected";
    snap("block_drop_1_selected.png");
    const ScreenShot selected = take_screenshot(server.display(), step_png());
    drag(m[1], m[6]);
    ASSERT_TRUE(wait_for([&] {
        const ScreenShot s = take_screenshot(server.display(), kNoPicture);
        return !inverted(s, m[1]) && differing(selected, s, m[6].left, m[6].top - 20, m[6].right, m[6].bottom + 20) > 0;
    })) << "measure 7 shows the copy and the selection is cleared";
    m = measures_settled("block_drop_2_copied.png", 8);
    ASSERT_GE(m.size(), 8u);

    // With Ctrl, onto measure 8: the count is asked for; OK copies once.
    ASSERT_TRUE(select(m[1]));
    drag(m[1], m[7], "ctrl");
    ASSERT_TRUE(wait_for([&] { return count_dialog_shown(); })) << "\"Copier les mesures\"";
    ASSERT_TRUE(settled());
    snap("block_drop_3_count.png");
    ASSERT_TRUE(pointer_click_at(server.display(), kCountOkX, kCountButtonsY));
    ASSERT_TRUE(wait_for([&] { return !count_dialog_shown(); })) << "OK ends it";
    ASSERT_TRUE(wait_for([&] { return !inverted(take_screenshot(server.display(), kNoPicture), m[1]); }))
        << "the copy clears the selection";
    m = measures_settled("block_drop_4_copied_with_ok.png", 8);
    ASSERT_GE(m.size(), 8u);

    // With Ctrl, onto measure 6, and Annuler: the score and the screen as before, the block
    // still selected, and as the program draws it afresh.
    ASSERT_TRUE(select(m[1]));
    ASSERT_TRUE(settled());
    const ScreenShot before = snap("block_drop_5_before_cancel.png");
    drag(m[1], m[5], "ctrl");
    ASSERT_TRUE(wait_for([&] { return count_dialog_shown(); })) << "\"Copier les mesures\" again";
    ASSERT_TRUE(settled());
    snap("block_drop_6_count_again.png");
    ASSERT_TRUE(pointer_click_at(server.display(), kCountCancelX, kCountButtonsY));
    ASSERT_TRUE(wait_for([&] { return !count_dialog_shown(); })) << "Annuler ends it";
    // The page under the dialog drawn again shows the score as it was; a busy program may leave
    // it unpainted for longer than the screen takes to look settled, so the page itself is
    // waited for.
    ScreenShot cancelled;
    EXPECT_TRUE(wait_for([&] {
        cancelled = snap("block_drop_7_cancelled.png");
        return differing(before, cancelled, kPageLeft, kPageTop, kPageRight, kPageBottom) == 0;
    })) << "Annuler changes nothing";
    EXPECT_TRUE(inverted(cancelled, m[1])) << "the block stays selected";
    ASSERT_TRUE(cover_x_screen(server.display()));
    EXPECT_TRUE(wait_for([&] {
        return differing(cancelled, snap("block_drop_8_redrawn.png"), kPageLeft, kPageTop, kPageRight, kPageBottom) ==
            0;
    })) << "what the screen shows is what the program draws afresh";

    // The keyboard is the score's: Backspace, typed with the X server's keyboard, empties the
    // selected block and clears the selection.
    ASSERT_TRUE(pointer_at(server.display(), m[1].x(), m[1].bottom + 30, "key BackSpace"));
    ASSERT_TRUE(wait_for([&] { return !inverted(take_screenshot(server.display(), kNoPicture), m[1]); }))
        << "Backspace reaches the score";
    m = measures_settled("block_drop_9_erased.png", 8);

    const std::string saved =
        save_through_menu([&] { send_x_click(server.display(), top_window().id, 30, 32); }, "blocs");
    ASSERT_FALSE(saved.empty()) << "the score is saved";
    std::filesystem::copy_file(saved, kOutput + "/block_drop_saved.bcc",
                               std::filesystem::copy_options::overwrite_existing);
    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid));
    pid = 0;

    Document* was = load_from(original);
    Document* is = load_from(saved);
    ASSERT_NE(was, nullptr);
    ASSERT_NE(is, nullptr);
    const std::vector<Notes> old_notes = notes_by_column(was), new_notes = notes_by_column(is);
    ASSERT_EQ(old_notes.size(), 8u);
    ASSERT_EQ(new_notes.size(), 8u) << "a copy lands on measures, it adds none";
    ASSERT_FALSE(old_notes[1].empty());
    std::vector<Notes> expected = old_notes;
    expected[1].clear();  // erased by Backspace
    expected[6] = old_notes[1];  // the plain drop
    expected[7] = old_notes[1];  // Ctrl and OK
    for (size_t c = 0; c < expected.size(); c++) EXPECT_EQ(new_notes[c], expected[c]) << "measure " << c + 1;
    free_loaded(was);
    free_loaded(is);
}

TEST_F(BlockDropOnX, InThePlayAlongViewADroppedBlockIsNotTaken)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    ASSERT_PROGRAM_INSTALLED("xdotool");
    pid = start_program_on_x(home, server.display(), program_folder(), {});
    ASSERT_TRUE(wait_for([&] { return top_window().id != 0; }));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(new_free_composition()) << "a new composition, the assistant closed";
    std::vector<ShownBox> m = measures_settled("block_drop_play_along_0_start.png", 8);
    ASSERT_GE(m.size(), 8u) << "two lines of four empty measures at least";
    ASSERT_TRUE(choose_selection_tool());
    ASSERT_TRUE(select(m[1])) << "measure 2 selected";
    ASSERT_TRUE(settled());
    const ScreenShot selected = snap("block_drop_play_along_1_selected.png");

    // Dropped on the second line's third measure, plain or with Ctrl: nothing is copied, nothing
    // asked, the block stays selected; the screen is as before the drag.
    for (const char* held : {"", "ctrl"}) {
        SCOPED_TRACE(*held ? held : "plain");
        drag(m[1], m[6], held);
        ASSERT_TRUE(settled());
        const ScreenShot after = snap(std::string("block_drop_play_along_2_dropped") + (*held ? "_ctrl" : "") + ".png");
        EXPECT_FALSE(count_dialog_shown());
        EXPECT_EQ(differing(selected, after, 0, 0, kPaletteLeft - 10, kScreenH - 1), 0u);
    }

    // Ctrl+click on measure 4: that one alone is selected, measure 2 is no longer shown
    // inverted, on the screen and in what the program draws afresh.
    ASSERT_TRUE(pointer_at(server.display(), m[3].x(), m[3].y(), "keydown ctrl click 1 keyup ctrl"));
    ASSERT_TRUE(wait_for([&] { return inverted(take_screenshot(server.display(), kNoPicture), m[3]); }))
        << "measure 4 selected";
    ASSERT_TRUE(settled());
    const ScreenShot clicked = snap("block_drop_play_along_3_ctrl_click.png");
    EXPECT_FALSE(inverted(clicked, m[1])) << "measure 2 is not selected any more";
    ASSERT_TRUE(cover_x_screen(server.display()));
    ASSERT_TRUE(settled());
    const ScreenShot redrawn = snap("block_drop_play_along_4_redrawn.png");
    EXPECT_EQ(differing(clicked, redrawn, 0, 0, kPaletteLeft - 10, kScreenH - 1), 0u)
        << "what the screen shows is what the program draws afresh";
    EXPECT_FALSE(inverted(redrawn, m[1]));
    EXPECT_TRUE(inverted(redrawn, m[3]));
    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid));
    pid = 0;
}

}  // namespace block_drop_on_x
