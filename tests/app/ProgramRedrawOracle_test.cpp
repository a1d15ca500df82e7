// The redraw oracle over the whole program's windows: the play-along view of a composition with
// its floating panels and the composition assistant (its accompaniment mixer and percussion
// windows, its loop and destination, its piano writing into the score). After every step the
// screen equals, pixel for pixel, the screen repainted from scratch.
#include "ShellFixture.h"

#include "app/AssistantCommands.h"
#include "app/FloatingPanels.h"
#include "app/MenuCommands.h"
#include "app/OpenDocument.h"
#include "app/OptionFiles.h"
#include "app/Parametres.h"
#include "app/ViewBrindlecot.h"
#include "chords/CComposer.h"
#include "framework/CDialog.h"
#include "framework/CList.h"
#include "framework/Event.h"
#include "score/CMeasure.h"
#include "score/CNote.h"
#include "score/Document.h"
#include "support/RedrawOracle.h"
#include "support/ScreenPicture.h"

#include <string>

namespace {

// The steps below are lambdas without captures, so the helpers are static and reach the windows
// through the program's globals (panvol, paneffect, composer, doc) and not through the fixture
// object.
class ProgramRedrawOracle : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The parameters are set at both ends of a case, after the shell is up and before it goes
        // down.
        init_param();
        // A failed ASSERT here ends SetUp; the test body is then skipped, but TearDown still runs.
        ASSERT_EQ(load_document((program + "/misc/Compo-1024x768.bcc").c_str(), DocumentShown::PlayAlong), 1);
        v = play_along_view();
        ASSERT_NE(v, nullptr);
        // A running player could change the picture by itself between a step and its comparison.
        v->stop_player();
    }
    void TearDown() override
    {
        // After a full run the assistant is already closed, so this call has to accept that; it
        // matters when a case stopped halfway.
        close_assistant();
        panvol_open = paneffect_open = paninstru_open = 0;
        init_param();
        ShellFixture::TearDown();
    }
    // The assistant's control `item` used, as its dialog hands it on.
    static void use(short item, short entry = 0)
    {
        // An ASSERT in a helper returns from the helper only: the calling step goes on to its next
        // line.
        ASSERT_NE(composer, nullptr);
        // Entry 0 means a control without a choice, such as the mixer button, so an entry numbered
        // 0 cannot be picked through this helper.
        if (entry) {
            CPopup* p = composer->popup(item);
            ASSERT_NE(p, nullptr);
            // The event carries only the item's number, so the popup must hold its new entry
            // before the event is handled.
            p->set_cur(entry);
        }
        Event e;
        e.type = EvControl;
        e.item = item;
        composer->handle(&e);
    }
    // Each panel has its own dispatch function, so the caller passes the one that belongs to `w`.
    static void close_box(CDialog* w, short (*dispatch)(CPanel*, Event*))
    {
        ASSERT_NE(w, nullptr);
        Event e;
        e.type = EvClose;
        dispatch(w, &e);
    }
    static void move_by(CDialog* w, int dx, int dy)
    {
        ASSERT_NE(w, nullptr);
        platform::WindowManager* windows = platform::WindowManager::current();
        const platform::Rect r = windows->window_rect(w->hwnd);
        // Opposite edges shift by the same amount, which keeps the size: dx 60 adds 60 to both
        // left and right, and a negative dx moves the window left.
        windows->set_window_rect(w->hwnd, {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy});
    }
    // The notes of the measure under the score's step cursor.
    static short notes_at_cursor()
    {
        // A curseur_pa of 0 is taken as 1.
        CMeasure* m = mesure_maitre(doc, doc->curseur_ma, doc->curseur_pa ? doc->curseur_pa : 1);
        short n = 0;
        // Items count from 1 up to and including total(); without a measure the loop never starts
        // and the result is 0.
        for (short i = 1; m && i <= m->total(); i++)
            if (m->get_note_item(i)) n++;
        return n;
    }
    Brindlecot* v = nullptr;
};

TEST_F(ProgramRedrawOracle, ThePanelsAndTheAssistantOverThePlayAlongView)
{
    // Compared before any step, so that a difference already present is not blamed on the first
    // panel.
    ASSERT_EQ(check_redraw(*wm, "program_redraw/start").differing, 0u);
    // The lambda handles the waiting messages, which lets a step's pending repaints reach the
    // screen.
    RedrawRun run(*wm, "program_redraw", [&] { handle_waiting_messages(*wm); });
    // Steps build on each other: a panel must be shown before it is moved or closed. The same menu
    // command shows and hides a panel, so showing the effects panel again also requires that its
    // close box recorded it as closed.
    run.group("the floating panels",
              {
                  {"the volumes panel shown", [] { menu_handler(kVolumesCommand); }},
                  {"the effects panel shown", [] { menu_handler(kEffectsCommand); }},
                  {"the instruments panel shown", [] { menu_handler(kInstrumentsCommand); }},
                  {"the volumes panel moved", [] { move_by(panvol, 60, 40); }},
                  {"the accompaniment's volume set", [] { set_accompaniment_volume_from_assistant(40); }},
                  {"the soloist's volume set", [] { set_soloist_volume_from_assistant(90); }},
                  {"the tempo shown", [] { show_tempo(150); }},
                  {"the instruments panel on another category", [] { change_instru_panneau(6, 0); }},
                  {"the effects panel closed by its close box", [] { close_box(paneffect, paneffect_dispatch); }},
                  {"the effects panel shown again", [] { menu_handler(kEffectsCommand); }},
              });
    // The three floating panels stay open through this group, so the assistant is drawn among
    // them.
    run.group(
        "the assistant",
        {
            {"the assistant opened",
             [] {
                 assistant_command(false);
                 ASSERT_TRUE(compo_active);
             }},
            {"a loop of four measures", [] { use(CComposer::kLoopPopup, 4); }},
            {"the accompaniment mixer shown", [] { use(CComposer::kMixerButton); }},
            {"the percussion window shown",
             [] {
                 use(CComposer::kPercussionButton);
                 // Placed for a wider screen, it is brought inside this one, its close box in reach.
                 platform::WindowManager* windows = platform::WindowManager::current();
                 const platform::Rect r = windows->window_rect(composer->percu->hwnd);
                 const platform::Point screen = windows->screen_size();
                 EXPECT_LE(r.right, screen.x) << "the percussion window's right edge";
                 EXPECT_LE(r.bottom, screen.y) << "the percussion window's bottom edge";
             }},
            {"the percussion window moved", [] { move_by(composer->percu, 80, 60); }},
            {"the percussion window hidden", [] { composer->percu->hide(); }},
            {"the accompaniment mixer hidden", [] { composer->accomp->hide(); }},
            {"the assistant writing into the score",
             [] {
                 use(CComposer::kDestinationPopup, CComposer::kToScore);
                 ASSERT_EQ(doc->curseur, 1) << "the score's cursor shows";
             }},
            {"two notes played on the assistant's piano",
             [] {
                 // The cursor may pass to another measure while notes are written, and the two
                 // counts would then concern different measures. So either a changed curseur_ma or
                 // a higher count is accepted: with 2 notes before and the cursor still there, 3
                 // are enough.
                 const short before = notes_at_cursor();
                 const short column = doc->curseur_ma;
                 for (short pitch : {60, 64}) {
                     composer->scale_note_on(pitch, 0);
                     composer->scale_note_off(pitch, 0);
                 }
                 EXPECT_TRUE(doc->curseur_ma != column || notes_at_cursor() > before) << "written";
             }},
            {"the assistant writing into its draft", [] { use(CComposer::kDestinationPopup, CComposer::kToDraft); }},
            {"the assistant moved", [] { move_by(composer, -40, 30); }},
            {"the volumes panel hidden over the assistant", [] { menu_handler(kVolumesCommand); }},
            {"the volumes panel shown again", [] { menu_handler(kVolumesCommand); }},
            {"the assistant closed by its close box",
             [] {
                 Event e;
                 e.type = EvClose;
                 composer->handle(&e);
                 ASSERT_FALSE(compo_active);
             }},
            {"the assistant opened on the canvas",
             [] {
                 assistant_command(true);
                 ASSERT_TRUE(compo_active);
             }},
            {"the assistant closed by its menu command",
             [] {
                 // The command closes the assistant even though it was opened with true.
                 assistant_command(false);
                 ASSERT_FALSE(compo_active);
             }},
        });
    run.group("the floating panels hidden",
              {
                  {"the instruments panel hidden", [] { menu_handler(kInstrumentsCommand); }},
                  {"the volumes panel closed by its close box", [] { close_box(panvol, panvol_dispatch); }},
                  {"the effects panel hidden", [] { menu_handler(kEffectsCommand); }},
              });
    // 10 panel steps, 16 assistant steps and 3 closing steps make 29; a lower number means that
    // part of the run was left out.
    EXPECT_GE(run.steps(), 29);
}

}  // namespace
