// The harmonic analysis dialog in the program on a private X server, reached as a user reaches
// it: a copy of "Quand les saints" whose chord of measure 2 carries an analysis (its passage's
// readings and global keys) and shows as a chord symbol over that measure is opened from the
// command line in the score editor. The symbol is found on the screen where the score's own
// layout puts it; a right click on it with the X server's pointer (xdotool) opens the chord's
// menu, whose first item shows the analysis dialog. "Annuler" ends it leaving the score as it
// was; "OK", with the chord symbols asked for on the first staff, ends it, and the score kept
// by "Enregistrer" as a variation holds that choice and the analysis.
#include "ToolBench.h"
#include "support/TestPaths.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/XKeys.h"
#include "platform/XvfbServer.h"
#include "score/CChord.h"
#include "score/CChordProgression.h"
#include "score/DocumentFileSupport.h"
#include "support/AnalysedScore.h"
#include "support/ProgramOnX.h"

namespace chord_analysis_on_x {

namespace {

constexpr int kPaletteLeft = 700;  // the palettes float to the right of it
constexpr short kAnalysedColumn = 2;  // a whole note: nothing but the symbol above the staff
// The analysis dialog: 440 x 320, centred on the screen under its title bar; its check box
// "Symboles d'accords sur :" at (12, 48), its buttons OK at (216, 256) and "Annuler" at
// (328, 256), 100 x 26.
constexpr int kDialogW = 440, kDialogH = 320, kTitleBar = 20;
constexpr int kDialogX = (1024 - kDialogW) / 2, kDialogY = (768 - kDialogH) / 2 + kTitleBar;

// The width of the first staff's measures 1 to 3 of a score, in its units.
std::vector<int> measure_widths(const std::string& path)
{
    std::vector<int> widths;
    Document* d = load_from(path);
    if (!d) return widths;
    Portee* first = d->por[d->sys[1]->por[1]];
    for (short c = 1; c <= 3 && c <= first->tot_mes; c++) widths.push_back(d->mes[first->mes[c]]->width);
    free_loaded(d);
    return widths;
}

// The analysed chord of a saved score and its extract's staff for chord symbols.
struct Analysis {
    short ana_id = -1, names = -1, symbol_staff = -1;
};
Analysis analysis_of(const std::string& path, short column)
{
    Analysis a;
    Document* d = load_from(path);
    if (!d) return a;
    CChordProgression* prog = d->sub_doc[1].chprog;
    if (CChord* c = prog ? prog->get_chord(prog->get_chord_index(column, 0, 1)) : nullptr) {
        a.ana_id = c->ana_id;
        a.names = c->ana_chord_names.total();
    }
    a.symbol_staff = d->sub_doc[1].acc_por_symboles;
    free_loaded(d);
    return a;
}

// The rectangle where two screenshots differ over the page of the score (below the editor's
// title and tool bar, above its status line, left of the palettes, whose title bars change
// colour as a menu or a dialog takes the keyboard); empty when they do not.
constexpr int kPageTop = 90, kPageBottom = 740, kPageRight = 620;
using Changed = ChangedBox;
Changed changed(const ScreenShot& a, const ScreenShot& b)
{
    return changed_box(a, b, kPageTop, kPageBottom, kPageRight);
}

bool dark(uint32_t c)
{
    return ((c >> 16) & 0xFF) < 0x70 && ((c >> 8) & 0xFF) < 0x70 && (c & 0xFF) < 0x70;
}

class ChordAnalysisOnX : public ToolBench, protected ProgramOnX {
protected:
    void TearDown() override
    {
        stop_program(program);
        ToolBench::TearDown();
    }
    std::string png(const std::string& name) const { return kOutput + "/chord_analysis_" + name + ".png"; }
    std::string step_picture() const override { return png("step"); }
    // Pointer moves and buttons of the X server's own pointer, in order.
    void pointer(const std::string& actions) const
    {
        const std::string command =
            "DISPLAY=" + server.display() + " " + XvfbServer::find_program("xdotool") + " " + actions;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    static std::string at(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
    // Whether the analysis dialog shows: most of its area over the page differs from the score.
    bool dialog_shown(const ScreenShot& score) const
    {
        const ScreenShot now = take_screenshot(server.display(), kNoPicture);
        int differing = 0, all = 0;
        for (int y = kDialogY + 10; y < kDialogY + kDialogH - 10; y += 2)
            for (int x = kDialogX + 10; x < kPageRight - 20; x += 2, all++) differing += now.at(x, y) != score.at(x, y);
        return differing * 2 > all;
    }
    // The right click on the symbol at (x, y): the chord's menu opens; its first item, the
    // analysis dialog, clicked. False when the menu or the dialog did not show.
    void open_dialog(const ScreenShot& score, int x, int y, const std::string& name)
    {
        ASSERT_TRUE(menu_opens([&] { ASSERT_NO_FATAL_FAILURE(pointer("mousemove " + at(x, y) + " click 3")); }))
            << "the chord's menu opens";
        ASSERT_FALSE(HasFatalFailure());
        const Changed menu = changed(score, take_screenshot(server.display(), png(name + "_menu")));
        ASSERT_GE(menu.bottom - menu.top, 40) << "the analysis, a separator and the readings";
        ASSERT_NO_FATAL_FAILURE(pointer("mousemove " + at((menu.left + menu.right) / 2, menu.top + 10) + " click 1"));
        ASSERT_TRUE(wait_for([&] { return dialog_shown(score); })) << "the analysis dialog shows";
        ASSERT_TRUE(settled());
        take_screenshot(server.display(), png(name + "_dialog"));
    }
    // Clicks (x, y) of the screen and waits until the screen shows `score` again in full.
    bool closes_on(const ScreenShot& score, int x, int y)
    {
        pointer("mousemove " + at(x, y) + " click 1");
        return wait_for([&] { return changed(score, take_screenshot(server.display(), kNoPicture)).empty(); });
    }

    pid_t program = 0;
};

}  // namespace

TEST_F(ChordAnalysisOnX, ARightClickOnAnAnalysedChordSymbolOpensItsAnalysisWhichOkAndCancelEnd)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    ASSERT_PROGRAM_INSTALLED("xdotool");
    const std::string program_dir = program_folder();
    const std::string score = home / "Saints.bcc";
    ASSERT_EQ(write_analysed_score(program_dir + "/Biblioth\xC3\xA8que d'origine/Quand les saints.bcc", score,
                                   kAnalysedColumn),
              1);
    const Analysis written = analysis_of(score, kAnalysedColumn);
    ASSERT_EQ(written.ana_id, kAnalysedPassage);
    ASSERT_EQ(written.names, 2);
    const std::vector<int> widths = measure_widths(score);
    ASSERT_EQ(widths.size(), 3u);
    program = start_program_on_x(home, server.display(), program_dir, {"--editor", score});

    // The first staff, and measure 2 on it: the bar lines whose distances are measures 2 and
    // 3's widths at the staff's scale (24 units between its outer lines).
    // They and the score's pixels are read off the screen at rest: a staff found while the window
    // is still being drawn may stand elsewhere once it is drawn whole.
    ScreenStaff staff;
    int bar = -1, next_bar = -1;
    double scale = 0;
    const auto measure_two = [&](cairo_surface_t* image) {
        staff = first_screen_staff(image, kPaletteLeft);
        bar = next_bar = -1;
        if (staff.lines.size() != 5) return false;
        scale = (staff.lines[4] - staff.lines[0]) / 24.0;
        for (size_t i = 0; i + 2 < staff.bars.size() && bar < 0; i++)
            if (std::abs(staff.bars[i + 1] - staff.bars[i] - widths[1] * scale) <= 3 &&
                std::abs(staff.bars[i + 2] - staff.bars[i + 1] - widths[2] * scale) <= 3)
                bar = staff.bars[i], next_bar = staff.bars[i + 1];
        return bar >= 0;
    };
    ASSERT_TRUE(found_on_screen(server.display(), measure_two)) << "the score is drawn";
    cairo_surface_t* at_rest = settled_screen(server.display(), png("score"));
    ASSERT_TRUE(at_rest) << "the drawing is finished";
    const bool found_again = measure_two(at_rest);
    const ScreenShot shown = shot_of(at_rest);
    cairo_surface_destroy(at_rest);
    ASSERT_TRUE(found_again) << "measure 2 where the drawing finished";

    // The symbol's ink: the dark pixels above the staff around where the layout puts it.
    const int expect_x = bar + (int)std::lround(kAnalysedSymbolX * scale),
              expect_y = staff.lines[0] + (int)(kAnalysedSymbolY * scale);
    int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
    for (int y = expect_y - 20; y < staff.lines[0] - 1; y++)
        for (int x = std::max(bar + 2, expect_x - 20); x < std::min(next_bar - 1, expect_x + 60); x++)
            if (dark(shown.at(x, y))) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, left) << "the chord symbol is drawn over measure 2";
    const int symbol_x = (left + right) / 2, symbol_y = (top + bottom) / 2;
    std::printf("measure 2 from %d to %d, symbol at %d..%d x %d..%d\n", bar, next_bar, left, right, top, bottom);

    // "Annuler": the dialog goes, the score is shown as it was.
    ASSERT_NO_FATAL_FAILURE(open_dialog(shown, symbol_x, symbol_y, "cancel"));
    EXPECT_TRUE(closes_on(shown, kDialogX + 328 + 50, kDialogY + 256 + 13)) << "Annuler ends the dialog";

    // "OK" with the chord symbols asked for on the first staff: the dialog goes, and the score
    // saved keeps the choice.
    ASSERT_NO_FATAL_FAILURE(open_dialog(shown, symbol_x, symbol_y, "ok"));
    pointer("mousemove " + at(kDialogX + 12 + 6, kDialogY + 48 + 10) + " click 1");
    ASSERT_TRUE(box_ticked(kDialogX + 12 + 6, kDialogY + 48 + 10)) << "the check box is ticked";
    take_screenshot(server.display(), png("ok_ticked"));
    pointer("mousemove " + at(kDialogX + 216 + 50, kDialogY + 256 + 13) + " click 1");
    EXPECT_TRUE(wait_for([&] { return !dialog_shown(shown); })) << "OK ends the dialog";
    ASSERT_TRUE(settled());
    take_screenshot(server.display(), png("ok_done"));
    // "Fichier" > "Enregistrer": the score, a copy of a library score, is kept as a variation
    // under the name typed.
    const std::string saved = save_through_menu([&] { click_at(30, 32); }, "saints");
    ASSERT_FALSE(saved.empty()) << "the score is saved under its name";
    EXPECT_TRUE(wait_for([&] {
        const Analysis kept = analysis_of(saved, kAnalysedColumn);
        return kept.symbol_staff == 1 && kept.ana_id == kAnalysedPassage && kept.names == 2;
    })) << "the chord symbols' staff chosen in the dialog is kept with the analysis";
    take_screenshot(server.display(), png("saved"));
}

}  // namespace chord_analysis_on_x
