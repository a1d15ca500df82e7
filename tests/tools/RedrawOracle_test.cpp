// A scripted editing run with the note and notation tools, the pointer going through the
// window system: after every step the screen equals, pixel for pixel, the screen repainted
// from scratch. A difference is an object erased by drawing over it (a grey ghost) or a place
// changed and never drawn again.
#include "ToolBench.h"

#include "framework/CDialog.h"
#include "framework/CWindow.h"
#include "framework/ControlHandlers.h"
#include "framework/Vector.h"
#include "score/CChord.h"
#include "score/CChordLibrary.h"
#include "score/CKeySig.h"
#include "score/CLyrics.h"
#include "score/CTimeSig.h"
#include "score/ScoreItems.h"
#include "support/RedrawOracle.h"
#include "support/ScreenPicture.h"
#include "tools/KeySignatureDialog.h"
#include "tools/ScoreDispatchChordUse.h"
#include "tools/ScoreDispatchClefs.h"
#include "tools/ScoreDispatchNoteHeads.h"
#include "tools/ScoreDispatchTimeSignatures.h"

#include <functional>
#include <memory>

namespace {

constexpr short kKeyTab = 9, kKeyBackspace = 8;
constexpr short kPaletteDialog = 20;  // a dialog of the palettes, from the resource file
// The assistant's accompaniment mixer and its "Percussions" window, shown, moved, hidden, closed.
constexpr short kMixerDialog = 14, kPercussionDialog = 20;

// The chord chooser answering at once with a D chord.
short chosen_d(CChordLibrary*, short*, CChord* chord, short, short)
{
    chord->tonic = 2;
    return 1;
}

// The chord chooser of a dialog that is cancelled after its loop has painted what waited: the
// score panel (`g_painted`) among it. `g_cancelled` counts its runs.
platform::WindowId g_painted = 0;
int g_cancelled = 0;
short painted_then_cancelled(CChordLibrary*, short*, CChord*, short, short)
{
    platform::WindowManager::current()->update_window(g_painted);
    g_cancelled++;
    return 0;
}

// The dialogs of the clef, key, time signature and note head tools, answering at once.
short c_clef_chosen(short)
{
    return encode_clef_choice({4, false, true, false});
}
CKeySig* two_sharps_chosen(CKeySig* k, short, short, short*, short*, short*)
{
    k->value = 2, k->mode = 1, k->type = 1, k->clef = 1;
    k->x.clear(), k->y.clear(), k->alt.clear();
    KeyAccidental acc[7];
    const short n = alterations_standard(-2, 1, acc);
    for (short i = 0; i < n; i++) k->add_accidental(acc[i].x, acc[i].y, acc[i].alt);
    return k;
}
short three_four_chosen(CTimeSig* ts, short* range, short* staff_only)
{
    ts->upper[1] = 3, ts->lower[1] = 4;
    *range = 0, *staff_only = 0;
    return 1;
}
short second_head_chosen(short, short* as_default)
{
    *as_default = 0;
    return 2;
}

class RedrawOracle : public ToolBench {
protected:
    void SetUp() override
    {
        ToolBench::SetUp();
        clef_chooser = c_clef_chosen;
        editer_armure = two_sharps_chosen;
        edit_temps = three_four_chosen;
        choisir_tete = second_head_chosen;
    }
    void TearDown() override
    {
        clef_chooser = saved_clef_chooser;
        editer_armure = saved_key_dialog;
        edit_temps = saved_time_dialog;
        choisir_tete = saved_head_chooser;
        percussion.reset();
        mixer.reset();
        dialog.reset();
        panel.reset();
        chord_services = saved_chord_services;
        if (own_library) {
            delete own_library;
            chord_library = nullptr;
        }
        ToolBench::TearDown();
    }
    // A key as the router gets it from the keyboard.
    void type(short code, short flags = 0)
    {
        Event e;
        e.type = EvKey;
        e.value = code;
        e.flags = flags;
        editor->dispatch(&e);
    }
    void type(const char* text)
    {
        for (const char* p = text; *p; p++) type((short)(unsigned char)*p);
    }
    // A press on the first note of the measure, a little above its head.
    std::function<void()> on_first_note(short t, short column, short staff)
    {
        return [=] {
            pal->set_tool(t, 0);
            const std::vector<CNote*> n = items<CNote>(column, staff);
            ASSERT_FALSE(n.empty());
            click(column, staff, n.front()->x + 1, n.front()->y - 2);
        };
    }
    // The chord symbol of the measure, pressed in the middle of its drawing.
    Gesture on_symbol(short column, short staff)
    {
        const std::vector<CChordUse*> u = items<CChordUse>(column, staff);
        double dx = 1, dy = 1;
        if (Vect_dessin* d = chord_library->create_chord_symbol(nullptr)) {
            dx = -d->ox + (d->x2 - d->x1) / 2.0;
            dy = -d->oy + (d->y2 - d->y1) / 2.0;
            delete_vect_dessin(d);
        }
        return u.empty() ? press(column, staff, 0, 0) : press(column, staff, u.front()->x + dx, u.front()->y + dy);
    }
    // The texts of the measure's syllables.
    std::vector<std::string> syllables(short column, short staff)
    {
        std::vector<std::string> out;
        for (CLyrics* l : items<CLyrics>(column, staff)) out.push_back(l->text[0].get());
        return out;
    }
    std::unique_ptr<CWindow> panel;
    std::unique_ptr<CDialog> dialog;
    std::unique_ptr<CDialog> mixer;
    std::unique_ptr<CDialog> percussion;
    CChordLibrary* own_library = nullptr;
    const ChordServices saved_chord_services = chord_services;
    short (*const saved_clef_chooser)(short) = clef_chooser;
    CKeySig* (*const saved_key_dialog)(CKeySig*, short, short, short*, short*, short*) = editer_armure;
    short (*const saved_time_dialog)(CTimeSig*, short*, short*) = edit_temps;
    short (*const saved_head_chooser)(short, short*) = choisir_tete;
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    // Runs the steps in order, checking the screen after each.
    void run(const std::vector<Step>& steps)
    {
        int n = 0;
        for (const Step& s : steps) {
            s.act();
            pump();
            const RedrawCheck c = check_redraw(*wm, "redraw/step_" + std::to_string(++n));
            EXPECT_EQ(c.differing, 0u) << "step " << n << ", " << s.what << ": " << c.describe();
        }
    }
    std::function<void()> with(short t, short column, short staff, double ux, double uy)
    {
        return [=] {
            pal->set_tool(t, 0);
            click(column, staff, ux, uy);
        };
    }
    std::function<void()> erasing(short t, short column, short staff, double ux, double uy)
    {
        return [=] {
            pal->set_tool(t, 0);
            click(column, staff, ux, uy, EvfShift);
        };
    }
};

TEST_F(RedrawOracle, AnEditingRunWithTheNoteAndNotationToolsPanelsAndDialogs)
{
    make_score(2, 4);
    open(1000, 600);
    chord_services.choose_chord = chosen_d;
    if (!chord_library) chord_library = own_library = new CChordLibrary;
    pump();
    ASSERT_EQ(check_redraw(*wm, "redraw/start").differing, 0u);
    run({
        {"a quarter", with(tool::Quarter, 1, 1, 4, 2)},
        {"an eighth after it", with(tool::Eighth, 1, 1, 40, 4)},
        {"a half note", with(tool::Half, 1, 1, 70, 6)},
        {"a sixteenth", with(tool::Sixteenth, 2, 1, 4, 8)},
        {"a whole note", with(tool::Whole, 3, 1, 10, 4)},
        {"a quarter rest", with(tool::RestQuarter, 2, 2, 10, 4)},
        {"a half rest", with(tool::RestHalf, 2, 2, 60, 4)},
        {"a sharp", with(tool::AccidentalRaise, 1, 1, 4, 2)},
        {"a flat", with(tool::AccidentalLower, 1, 1, 70, 6)},
        {"the accidental removed", with(tool::AccidentalRemove, 1, 1, 4, 2)},
        {"a note dragged up",
         [&] {
             pal->set_tool(tool::Quarter, 0);
             press(1, 1, 40, 4).move(0, -4).release();
         }},
        {"a dot", with(tool::Dot, 1, 1, 4, 2)},
        {"a stem flipped", with(tool::StemFlip, 2, 1, 4, 8)},
        {"a note erased", erasing(tool::Quarter, 1, 1, 70, 6)},
        {"a breve", with(tool::Breve, 4, 1, 10, 6)},
        {"a thirty-second", with(tool::ThirtySecond, 3, 2, 10, 4)},
        {"a sixty-fourth", with(tool::SixtyFourth, 3, 2, 30, 6)},
        {"a hundred-twenty-eighth", with(tool::HundredTwentyEighth, 3, 2, 50, 8)},
        {"an eighth rest", with(tool::RestEighth, 4, 2, 10, 4)},
        {"a sixteenth rest", with(tool::RestSixteenth, 4, 2, 40, 4)},
        {"a whole rest", with(tool::RestWhole, 1, 2, 40, 4)},
        {"a natural", with(tool::AccidentalNatural, 2, 1, 4, 8)},
        {"a double sharp", with(tool::AccidentalDoubleSharp, 3, 1, 10, 4)},
        {"a double flat", with(tool::AccidentalDoubleFlat, 3, 2, 10, 4)},
        {"a note of a chord", with(tool::ChordNote, 3, 1, 10, 8)},
        {"an enharmony", with(tool::Enharmony, 3, 1, 10, 4)},
        {"a beam broken", with(tool::BeamBreak, 3, 2, 30, 6)},
        {"a stem lengthened",
         [&] {
             pal->set_tool(tool::StemLength, 0);
             press(2, 1, 4, 8).move(0, -6).release();
         }},
        {"a rest erased", erasing(tool::RestQuarter, 2, 2, 10, 4)},
        {"the eraser on a note", with(tool::Eraser, 3, 2, 30, 6)},
        {"a quarter dragged down",
         [&] {
             pal->set_tool(tool::Quarter, 0);
             press(1, 1, 4, 2).move(0, 6).release();
         }},
        {"a half note in the second staff", with(tool::Half, 1, 2, 10, 6)},
        {"a syllable typed under a note",
         [&] {
             on_first_note(tool::Lyrics, 1, 1)();
             type("la");
             ASSERT_FALSE(syllables(1, 1).empty());
             EXPECT_EQ(syllables(1, 1).front(), "la");
         }},
        {"Tab to the next syllable, typed",
         [&] {
             type(kKeyTab);
             type("li");
         }},
        {"Shift+Tab back a syllable, typed",
         [&] {
             type(kKeyTab, EvfShift);
             type("x");
             ASSERT_GE(syllables(1, 1).size(), 2u);
             EXPECT_EQ(syllables(1, 1)[0], "lax") << "back on the first syllable";
             EXPECT_EQ(syllables(1, 1)[1], "li");
         }},
        {"a syllable shortened",
         [&] {
             type(kKeyBackspace);
             type(kKeyBackspace);
         }},
        {"a chord symbol placed",
         [&] {
             with(tool::ChordSymbol, 2, 1, 80, -10)();
             EXPECT_EQ(items<CChordUse>(2, 1).size(), 1u);
         }},
        {"the chord symbol dragged up",
         [&] {
             pal->set_tool(tool::ChordSymbol, 0);
             on_symbol(2, 1).move(0, -4).release();
         }},
        {"a second chord symbol", with(tool::ChordSymbol, 4, 1, 40, -10)},
        {"the second chord symbol's dialog opened by a double click and cancelled",
         [&] {
             pal->set_tool(tool::ChordSymbol, 0);
             pump();
             g_painted = editor->up->hwnd;
             g_cancelled = 0;
             chord_services.choose_chord = painted_then_cancelled;
             on_symbol(4, 1).release();
             on_symbol(4, 1).release();
             chord_services.choose_chord = chosen_d;
             EXPECT_EQ(g_cancelled, 1) << "the double click opened the dialog";
             EXPECT_EQ(items<CChordUse>(4, 1).size(), 1u);
         }},
        {"the chord symbol erased",
         [&] {
             pal->set_tool(tool::ChordSymbol, 0);
             on_symbol(2, 1).release();
             type(kKeyBackspace);
             EXPECT_TRUE(items<CChordUse>(2, 1).empty());
         }},
        {"a tuplet bracket", with(tool::Tuplet, 3, 2, 10, 4)},
        {"the step cursor on, placed in a measure",
         [&] {
             pal->choisir_outil(tool::StepCursor);
             ASSERT_EQ(score->d->curseur, 1);
             click(2, 1, 40, 4);
         }},
        {"a note typed at the step cursor", [&] { type('3'); }},
        {"the step cursor off",
         [&] {
             pal->choisir_outil(tool::StepCursor);
             ASSERT_EQ(score->d->curseur, 0);
         }},
        {"a breve rest", with(tool::RestBreve, 4, 2, 60, 4)},
        {"a thirty-second rest", with(tool::RestThirtySecond, 1, 2, 70, 4)},
        {"a sixty-fourth rest", with(tool::RestSixtyFourth, 1, 2, 80, 4)},
        {"a hundred-twenty-eighth rest", with(tool::RestHundredTwentyEighth, 1, 2, 90, 4)},
        {"a tie from a note", on_first_note(tool::Tie, 2, 1)},
        {"a note head changed", on_first_note(tool::NoteHead, 3, 1)},
        {"a C clef at a measure's start",
         [&] {
             with(tool::Clef, 2, 2, 70, 12)();
             EXPECT_FALSE(items<CClef>(2, 2).empty());
         }},
        {"a key of two sharps",
         [&] {
             with(tool::KeySignature, 3, 1, 60, 12)();
             EXPECT_FALSE(items<CKeySig>(3, 1).empty());
         }},
        {"a time signature of three quarters",
         [&] {
             with(tool::TimeSignature, 4, 1, 60, 12)();
             EXPECT_FALSE(items<CTimeSig>(4, 1).empty());
         }},
        {"the pointer on a note", with(tool::Pointer, 1, 1, 4, 2)},
        {"the whole score redrawn", [&] { pal->choisir_outil(tool::RedrawAll); }},
        {"a panel shown over the score",
         [&] {
             panel = std::make_unique<CWindow>(WinTopmost | WinSysMenu);
             panel->set_rect(200, 150, 520, 330);
             panel->show();
         }},
        {"the panel moved", [&] { panel->set_rect(380, 260, 700, 440); }},
        {"the panel hidden", [&] { panel->hide(); }},
        {"the panel shown again", [&] { panel->show(); }},
        {"the panel closed", [&] { panel.reset(); }},
        {"the accompaniment mixer shown",
         [&] {
             mixer =
                 std::make_unique<CDialog>("MISC", "Brindlecot.res", kMixerDialog, default_dialog_handler, WinSysMenu);
             mixer->show();
             ASSERT_TRUE(mixer->hwnd && mixer->vis) << "the mixer is shown";
         }},
        {"the accompaniment mixer hidden", [&] { mixer->hide(); }},
        {"the percussion window shown",
         [&] {
             percussion = std::make_unique<CDialog>("MISC", "Brindlecot.res", kPercussionDialog, default_dialog_handler,
                                                    WinSysMenu);
             percussion->show();
             ASSERT_TRUE(percussion->hwnd && percussion->vis) << "the percussion window is shown";
         }},
        {"the percussion window moved",
         [&] {
             const platform::Rect r = wm->window_rect(percussion->hwnd);
             wm->set_window_rect(percussion->hwnd, {r.left + 90, r.top + 70, r.right + 90, r.bottom + 70});
         }},
        {"the percussion window hidden", [&] { percussion->hide(); }},
        {"the percussion window shown again", [&] { percussion->show(); }},
        {"the percussion window closed", [&] { percussion.reset(); }},
        {"the accompaniment mixer shown again and closed",
         [&] {
             mixer->show();
             mixer.reset();
         }},
        {"a dialog opened over the score",
         [&] {
             dialog = std::make_unique<CDialog>("MISC", "MUSIC.RES", kPaletteDialog, default_dialog_handler, 0);
             // One step of its loop: a message of no meaning lets it show and come back.
             platform::Message nothing;
             nothing.kind = platform::MessageKind::User;
             nothing.window = dialog->hwnd;
             wm->post_message(nothing);
             Event ev;
             ASSERT_EQ(dialog->run_modal(&ev), 1);
         }},
        {"the dialog closed", [&] { dialog.reset(); }},
    });
    EXPECT_TRUE(write_screen_picture(*wm, "redraw/after_the_run.png"));
}

// The oracle sees a drawing that bypassed the paint: pixels put on the panel's window and shown
// without asking for a paint differ from the panel repainted.
TEST_F(RedrawOracle, SeesPixelsLeftOutsideAPaint)
{
    make_score(1, 2);
    open(600, 300);
    pump();
    const platform::PixelBuffer pixels = wm->pixels(editor->up->hwnd);
    ASSERT_GT(pixels.height, 40);
    for (int32_t y = 20; y < 30; y++)
        for (int32_t x = 20; x < 30; x++) pixels.row(y)[x] = platform::opaque(0x808080);
    wm->flush(editor->up->hwnd, {20, 20, 30, 30});
    const RedrawCheck c = check_redraw(*wm, "redraw/ghost");
    EXPECT_EQ(c.differing, 100u) << c.describe();
    EXPECT_EQ(check_redraw(*wm).differing, 0u) << "repainted, it is gone";
}

}  // namespace
