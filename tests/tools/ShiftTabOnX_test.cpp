// Shift+Tab typed on the X keyboard (xdotool) in the program on a private X server: the step
// cursor goes back a measure. Two quarters are typed in the first measure of a new score, Tab
// takes the cursor to the second, where a quarter is typed; Shift+Tab takes it back to the first,
// where a third quarter goes. The score is saved and read back. The lyrics tool, on the first of
// two notes: "la", Tab to the next note, "li", Shift+Tab back to the first, "x" added there,
// Return to the second again, " y" added there. A
// score opened in the score editor with its first measure full: no more notes go in there.
#include "ToolBench.h"
#include "support/TestPaths.h"

#include <cairo.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/XKeys.h"
#include "platform/TempFolder.h"
#include "platform/XClient.h"
#include "platform/XvfbServer.h"
#include "score/CLyrics.h"
#include "score/DocumentFileSupport.h"
#include "support/ProgramOnX.h"

namespace shift_tab_on_x {

namespace {

constexpr int kPaletteLeft = 704;

class ShiftTabOnX : public ToolBench, protected ProgramOnX {
protected:
    unsigned long window() const { return top_window().id; }
    void click(int x, int y) const { send_x_click(server.display(), window(), x, y); }
    std::string step_picture() const override { return kOutput + "/shift_tab_step.png"; }
    // Keys typed with xdotool on the program's window, in order.
    void type(const std::string& keys) const
    {
        const std::string command = "DISPLAY=" + server.display() + " " + XvfbServer::find_program("xdotool") +
            " windowfocus --sync " + std::to_string(window()) + " key " + keys;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
};

// The notes of each of the first columns of the first staff of a saved score.
std::vector<size_t> notes_per_measure(const std::string& path, short columns)
{
    std::vector<size_t> counts;
    Document* d = load_from(path);
    if (!d) return counts;
    Portee* first = d->por[d->sys[1]->por[1]];
    for (short c = 1; c <= columns && c <= first->tot_mes; c++) {
        CMeasure* m = d->mes[first->mes[c]];
        size_t n = 0;
        for (short i = 1; i <= m->total(); i++) n += m->get_note_item(i) != nullptr;
        counts.push_back(n);
    }
    free_loaded(d);
    return counts;
}

// The syllables of the first measure of the first staff of a saved score, in the order of
// their notes.
std::vector<std::string> syllables_of_first_measure(const std::string& path)
{
    std::vector<std::string> out;
    Document* d = load_from(path);
    if (!d) return out;
    CMeasure* m = d->mes[d->por[d->sys[1]->por[1]]->mes[1]];
    for (short i = 1; i <= m->total(); i++)
        if (CNote* n = m->get_note_item(i))
            for (short k = 1; k <= m->total(); k++) {
                CLyrics* l = object_as<CLyrics>(m->get_item(k));
                if (l && l->lid == n->lid && n->lid) out.push_back(l->text[0].get());
            }
    free_loaded(d);
    return out;
}

}  // namespace

TEST_F(ShiftTabOnX, ShiftTabTakesTheLyricsToolBackASyllable)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    ASSERT_PROGRAM_INSTALLED("xdotool");
    const std::string program_dir = program_folder();
    const pid_t pid = start_program_on_x(home, server.display(), program_dir, {});
    ASSERT_TRUE(wait_for([&] { return window() != 0 && !screen_bytes().empty(); }));

    // "Fichier" > "Nouvelle composition libre...", the assistant over it closed.
    ASSERT_TRUE(new_free_composition()) << "a new composition, the assistant over it closed";
    ScreenStaff staff;
    ASSERT_TRUE(empty_staff_shown(kOutput + "/shift_tab_lyrics_before.png", kPaletteLeft - 10, &staff))
        << "an empty staff with its measures";
    ASSERT_TRUE(settled());
    const ScreenShot empty = take_screenshot(server.display(), kNoPicture);

    // Two quarters typed at the step cursor, which is then put away: the heads are where the
    // screen changed in the staff, two runs of columns in the first measure.
    const auto changed_in_first = [&](const ScreenShot& now) {
        return changed_columns(empty, now, staff.lines[0] - 2 * staff.gap(), staff.lines[4] + 2 * staff.gap(),
                               staff.bars[1]);
    };
    type("p 3 3 p");
    ASSERT_TRUE(wait_for([&] {
        return column_runs(changed_in_first(take_screenshot(server.display(), kNoPicture))) == 2;
    })) << "the two notes are drawn, the step cursor gone";
    ASSERT_TRUE(settled());
    const ScreenShot notes = take_screenshot(server.display(), kNoPicture);
    const std::vector<int> changed = changed_in_first(notes);
    ASSERT_EQ(column_runs(changed), 2u) << "the notes are on the screen";
    // The last column of the run of changed columns that starts at `start`.
    const auto run_end = [&](int start) {
        while (std::find(changed.begin(), changed.end(), start + 1) != changed.end()) start++;
        return start;
    };
    const int first_end = run_end(changed.front());
    const int head_x = (changed.front() + first_end) / 2;
    const int second_start = *std::upper_bound(changed.begin(), changed.end(), first_end);
    const int second_x = (second_start + run_end(second_start)) / 2;

    // The lyrics tool ("l"), a click on the first note, and the syllables.
    type("l");
    const int middle = (staff.lines[0] + staff.lines[4]) / 2;
    int head_y = middle;
    for (int y = staff.lines[0] - 3 * staff.gap(); y <= staff.lines[4] + 3 * staff.gap(); y++)
        if (notes.rgb[(size_t)(y * notes.width + head_x)] != empty.rgb[(size_t)(y * notes.width + head_x)]) {
            head_y = y;
            break;
        }
    // The letters of the syllable under the note whose head's middle is at `x`: below the head,
    // from before the note to before the next one's syllable.
    const auto syllable = [&](int x) {
        return ScreenArea{x - 2 * staff.gap(), head_y + staff.gap() + 2, x + 2 * staff.gap(), head_y + 4 * staff.gap()};
    };
    click(head_x, head_y + 2);
    ASSERT_TRUE(caret_blinks_in(syllable(head_x))) << "the syllable is selected";
    ASSERT_TRUE(writes_in(syllable(second_x), [&] { type("l a Tab l i"); })) << "the second syllable is drawn";
    ASSERT_TRUE(writes_in(syllable(head_x), [&] { type("shift+Tab x"); })) << "a letter more in the first";
    // Return goes on to the next note and a space is typed, neither taken by the player.
    ASSERT_TRUE(writes_in(syllable(second_x), [&] { type("Return space y"); })) << "a space and a letter in the second";
    ASSERT_TRUE(settled());
    shot("shift_tab_lyrics_xvfb.png");

    const std::string saved = save_through_menu([&] { click(30, 32); }, "paroles");
    ASSERT_FALSE(saved.empty()) << "the score is saved under its name";
    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid));

    EXPECT_EQ(syllables_of_first_measure(saved), (std::vector<std::string>{"lax", "li y"}))
        << "the x went to the first syllable, where Shift+Tab took the tool, the space and the y to the second";
}

TEST_F(ShiftTabOnX, ShiftTabTakesTheStepCursorBackAMeasure)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    ASSERT_PROGRAM_INSTALLED("xdotool");
    const std::string program_dir = program_folder();
    const pid_t pid = start_program_on_x(home, server.display(), program_dir, {});
    ASSERT_TRUE(wait_for([&] { return window() != 0 && !screen_bytes().empty(); }));

    // "Fichier" > "Nouvelle composition libre...", the assistant over it closed.
    ASSERT_TRUE(new_free_composition()) << "a new composition, the assistant over it closed";
    ScreenStaff staff;
    ASSERT_TRUE(empty_staff_shown(kOutput + "/shift_tab_xvfb_before.png", kPaletteLeft - 10, &staff))
        << "an empty staff with its measures";
    ASSERT_TRUE(settled());
    const ScreenShot empty = take_screenshot(server.display(), kNoPicture);

    // Three quarters end in the first measure and one in the second: at least three runs of
    // changed columns left of the first measure's end, and one more left of the second's.
    type("p 3 3 Tab 3 shift+Tab 3");
    const auto runs_in = [&](const ScreenShot& now, int measure) {
        return column_runs(changed_columns(empty, now, staff.lines[0] - 2 * staff.gap(),
                                           staff.lines[4] + 2 * staff.gap(), staff.bars[(size_t)measure]));
    };
    ASSERT_TRUE(wait_for([&] {
        const ScreenShot now = take_screenshot(server.display(), kNoPicture);
        return runs_in(now, 1) >= 3 && runs_in(now, 2) >= 4;
    })) << "the notes are drawn";
    ASSERT_TRUE(settled());
    shot("shift_tab_xvfb.png");

    // "Enregistrer" asks for a name.
    const std::string saved = save_through_menu([&] { click(30, 32); }, "melo");
    ASSERT_FALSE(saved.empty()) << "the score is saved under its name";
    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid));

    EXPECT_EQ(notes_per_measure(saved, 2), (std::vector<size_t>{3, 1}))
        << "the third quarter went to the first measure, where Shift+Tab took the cursor";
}

// A score whose first measure is full, as it was saved (its notes with their voice), opened in
// the score editor: a quarter typed at the step cursor in that measure is refused, one typed
// after Tab goes to the next measure.
TEST_F(ShiftTabOnX, AFullMeasureOfAScoreOpenedInTheEditorTakesNoMoreNotes)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    ASSERT_PROGRAM_INSTALLED("xdotool");
    Document* d = make_score(1, 4);
    score->clef(1, 1, 1);
    for (int q = 0; q < 4; q++) ASSERT_EQ(score->note(1, 1, 32, 3)->voice, 1);
    d->sub_doc[d->cur_sub_doc].rpar = CRect{};
    d->sub_doc[d->cur_sub_doc].rpar.x2 = -1;  // maximised
    const std::string path = home / "full.bcc";
    ASSERT_EQ(save_to(d, path), 1);
    const std::string program_dir = program_folder();
    const pid_t pid = start_program_on_x(home, server.display(), program_dir, {"--editor", path});
    ASSERT_TRUE(wait_for([&] { return window() != 0 && !screen_bytes().empty(); }));
    ASSERT_TRUE(settled());

    // The cursor comes at the start of the first measure; its quarter is refused. Tab, and the
    // second measure takes one. The keys are taken in the order they come, before the press on
    // the menu that saves.
    type("p 3 Tab 3");
    ASSERT_TRUE(settled());
    shot("full_measure_xvfb.png");

    const std::string saved = save_through_menu([&] { click(30, 32); }, "kept");
    ASSERT_FALSE(saved.empty()) << "the score is saved under its name";
    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid));

    EXPECT_EQ(notes_per_measure(saved, 2), (std::vector<size_t>{4, 1}))
        << "the full measure kept its four quarters; the next took the quarter typed after Tab";
}

}  // namespace shift_tab_on_x
