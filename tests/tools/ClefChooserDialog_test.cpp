// The clef chooser worked by injected clicks: it opens on the clef asked (its inside box
// checked when the clef is asked for inside a measure), a click on a picture of its strip
// chooses that clef, a click on the empty tenth cell changes nothing, the three boxes give the
// answer's options, and Annuler or Escape give nothing. Every clef's picture lies inside its
// cell of the strip. The dialog is written to a PNG.
#include <optional>
#include <gtest/gtest.h>

#include "support/OwnDialogResources.h"
#include "support/DialogScript.h"
#include "framework/CButton.h"
#include "framework/CUserPanel.h"
#include "framework/Dial_res.h"
#include "platform/DrawingTestSupport.h"
#include "platform/MusicFont.h"
#include "score/CMusicalSymbolManager.h"
#include "score/DocumentServices.h"
#include "tools/ScoreDispatchClefs.h"
#include "support/RestoredValue.h"

namespace {

constexpr short kStrip = 100, kInside = 3, kReplace = 5, kReduced = 6;

class ClefChooserDialog : public DialogScript {
public:
    std::string folder_prefix() const override { return "clef-chooser"; }
    void SetUp() override
    {
        DialogScript::SetUp();
        resources.emplace();
        // The strip draws its clefs from the music font.
        std::string error;
        ASSERT_TRUE(platform::MusicFont::load(drawing_test::music_map(), &error)) << error;
        saved_msm = msm;
        msm = &symbols;
        ASSERT_EQ(symbols.load_table("Marcatino"), 1);
    }
    void TearDown() override
    {
        msm = saved_msm;
        resources.reset();
        DialogScript::TearDown();
    }
    // The chooser: its boxes and its strip of clefs.
    CDialog* dialog() { return find_dialog(kInside, kReplace, kStrip); }
    // A click in the middle of cell n (1 to 10) of the strip.
    std::function<void()> cell(short n)
    {
        return [this, n] {
            click(dialog()->find_child(kStrip), kClefCell * (n - 1) + kClefCell / 2, kClefCellHeight / 2);
        };
    }
    std::function<void()> box(short id)
    {
        return [this, id] { click(dialog()->find_child(id), 8, 10); };
    }
    std::function<void()> button(short id)
    {
        return [this, id] { click(dialog()->find_child(id)); };
    }
    bool checked(short id) { return dialog()->check(id)->get_value() != 0; }

    std::optional<OwnDialogResources> resources;
    CMusicalSymbolManager symbols;
    CMusicalSymbolManager* saved_msm = nullptr;
};

}  // namespace

TEST_F(ClefChooserDialog, GivesTheClefPickedWithItsOptionsOrNothing)
{
    struct Case {
        const char* what;
        short asked;
        std::function<Steps(ClefChooserDialog*)> steps;
        ClefChoice chosen;  // when the answer is not 0
        short answer;  // 0 for nothing, else 1
    };
    const Case cases[] = {
        {"OK on the clef asked",
         3,
         [](ClefChooserDialog* f) { return Steps{f->button(1)}; },
         {3, false, true, false},
         1},
        {"the bass clef picked",
         1,
         [](ClefChooserDialog* f) {
             return Steps{f->cell(4), f->button(1)};
         },
         {4, false, true, false},
         1},
        {"the last clef picked",
         1,
         [](ClefChooserDialog* f) {
             return Steps{f->cell(9), f->button(1)};
         },
         {9, false, true, false},
         1},
        {"the empty tenth cell keeps the clef in hand",
         2,
         [](ClefChooserDialog* f) {
             return Steps{f->cell(10), f->button(1)};
         },
         {2, false, true, false},
         1},
        {"inside, reduced, without re-placing",
         1,
         [](ClefChooserDialog* f) {
             return Steps{f->cell(6), f->box(kInside), f->box(kReplace), f->box(kReduced), f->button(1)};
         },
         {6, true, false, true},
         1},
        {"asked inside: the box is checked",
         -5,
         [](ClefChooserDialog* f) { return Steps{f->button(1)}; },
         {5, true, true, false},
         1},
        {"picked, then Annuler",
         1,
         [](ClefChooserDialog* f) {
             return Steps{f->cell(4), f->button(2)};
         },
         {},
         0},
        {"picked, then Escape",
         1,
         [](ClefChooserDialog* f) {
             return Steps{f->cell(4), [f] { f->escape(); }};
         },
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool inside_shown = false, replace_shown = false;
        Steps steps = c.steps(this);
        steps.insert(steps.begin(), [&] { inside_shown = checked(kInside), replace_shown = checked(kReplace); });
        short result = -1;
        run(
            {steps}, [this] { return dialog() != nullptr; }, [&] { result = choix_clef(c.asked); });
        EXPECT_EQ(inside_shown, c.asked < 0);
        EXPECT_TRUE(replace_shown) << "re-placing the notes is offered";
        EXPECT_EQ(gdr->tot, 0) << "the dialog is closed";
        if (!c.answer) {
            EXPECT_EQ(result, 0);
            continue;
        }
        ASSERT_NE(result, 0);
        const ClefChoice got = decode_clef_choice(result);
        EXPECT_EQ(got.id, c.chosen.id);
        EXPECT_EQ(got.inside, c.chosen.inside);
        EXPECT_EQ(got.replace, c.chosen.replace);
        EXPECT_EQ(got.reduced, c.chosen.reduced);
    }
}

TEST_F(ClefChooserDialog, ShowsTheNineClefsWithTheOneAskedHighlighted)
{
    short result = -1;
    run(
        {{[&] { snapshot(dialog(), "clef_chooser.png"); }, cell(4),
          [&] { snapshot(dialog(), "clef_chooser_bass.png"); }, button(2)}},
        [this] { return dialog() != nullptr; }, [&] { result = choix_clef(1); });
    EXPECT_EQ(result, 0);
}

TEST_F(ClefChooserDialog, EveryClefsPictureLiesInsideItsCell)
{
    // Each picture drawn alone on white, the strip's corner well inside the panel, so that ink
    // running past the cell on any side is on the panel to be seen.
    const RestoredValue<short> every_clef(working_mode, 2);  // every clef is offered
    CWindow window(WinNormal);
    wm->set_window_rect(window.hwnd, {0, 0, 400, 200});
    window.show();
    CUserPanel* panel = new CUserPanel(&window);
    constexpr short kCorner = 40, kWidth = 300, kHeight = 150;
    panel->set_rect(0, 0, kWidth, kHeight);
    panel->show();
    for (short id = 1; id <= 9; id++) {
        SCOPED_TRACE(id);
        panel->fill_rect(0, 0, kWidth, kHeight, 1);
        draw_clef_picture(panel, id, kCorner, kCorner);
        const platform::Box ink = drawing_test::ink_box(*panel->get_dc());
        // Inside the cell's frame lines, which the strip draws around it.
        const platform::Box cell{kCorner + kClefCell * (id - 1) + 1, kCorner + 1, kCorner + kClefCell * id,
                                 kCorner + kClefCellHeight - 1};
        EXPECT_GE(ink.left, cell.left) << ink;
        EXPECT_GE(ink.top, cell.top) << ink;
        EXPECT_LE(ink.right, cell.right) << ink;
        EXPECT_LE(ink.bottom, cell.bottom) << ink;
    }
}

TEST_F(ClefChooserDialog, EveryClefsPictureIsTheSameInEveryWorkingMode)
{
    // The chooser offers the nine clefs whatever the working mode: an imported MIDI composition
    // (8) and the MIDI settings (4) see the pictures that normal editing (2) sees.
    CWindow window(WinNormal);
    wm->set_window_rect(window.hwnd, {0, 0, 400, 200});
    window.show();
    constexpr short kWidth = kClefCell * kClefCells + 2, kHeight = kClefCellHeight + 2;
    auto make_panel = [&](short top) {
        CUserPanel* panel = new CUserPanel(&window);
        panel->set_rect(0, top, kWidth, (short)(top + kHeight));
        panel->show();
        return panel;
    };
    CUserPanel* editing = make_panel(0);
    CUserPanel* other = make_panel(kHeight + 10);
    const short other_modes[] = {4, 8};
    for (const short other_mode : other_modes)
        for (short id = 1; id <= 9; id++) {
            SCOPED_TRACE(testing::Message() << "mode " << other_mode << ", clef " << id);
            for (CUserPanel* panel : {editing, other}) panel->fill_rect(0, 0, kWidth, kHeight, 1);
            {
                const RestoredValue<short> mode(working_mode, 2);
                draw_clef_picture(editing, id, 0, 0);
            }
            const RestoredValue<short> mode(working_mode, other_mode);
            draw_clef_picture(other, id, 0, 0);
            EXPECT_EQ(drawing_test::count_differences(*editing->get_dc(), *other->get_dc()), 0);
        }
}
