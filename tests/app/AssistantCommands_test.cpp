// The assistant's open and close commands over the play-along view of a library score: the
// number of measures the view loops the accompaniment over follows the assistant (20 while it
// is open, 1 once closed) and the loop popup's choice, and the popup shows it; and the computer
// keys that play notes while it is open, a letter beyond ASCII let go releasing its own note only.
#include "TuneInPlayAlong.h"

#include "app/AssistantCommands.h"
#include "app/MenuCommands.h"
#include "app/Parametres.h"
#include "app/ViewBrindlecot.h"
#include "app/ViewMode.h"
#include "chords/CComposer.h"
#include "chords/ComposerParts.h"
#include "support/TestPaths.h"
#include "score/ScoreBuilder.h"
#include "score/DocumentFileSupport.h"
#include "editor/PaletteWindows.h"
#include "framework/CScroll.h"
#include "framework/CSlider.h"
#include "chords/Mixers.h"
#include "framework/CDialog.h"
#include "framework/CList.h"
#include "framework/CTextedit.h"
#include "framework/Event.h"
#include "framework/CWindow.h"
#include "framework/WindowLookup.h"
#include "framework/HeadlessInput.h"
#include "platform/HeadlessBackend.h"
#include "platform/WindowManager.h"
#include "score/ToolNumbers.h"
#include "score/ToolsManager.h"

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

class AssistantCommands : public TuneInPlayAlong {
protected:
    void TearDown() override
    {
        close_assistant();
        TuneInPlayAlong::TearDown();
    }
};

enum class Step { OpenFree, OpenCanvas, Choose, Close };

TEST_F(AssistantCommands, TheViewLoopsOverTwentyMeasuresWhileTheAssistantIsOpenOrOverTheLoopChosen)
{
    EXPECT_EQ(v->play.bouclage, 1) << "one measure without the assistant";
    const struct {
        Step step;
        short entry;  // the popup entry chosen
        short loop;  // the view's loop after the step
        bool open;
    } steps[] = {
        {Step::OpenFree, 0, 20, true}, {Step::Choose, 4, 4, true},      {Step::Choose, 1, 1, true},
        {Step::Choose, 13, 13, true},  {Step::Close, 0, 1, false},      {Step::OpenFree, 0, 20, true},
        {Step::Close, 0, 1, false},    {Step::OpenCanvas, 0, 20, true}, {Step::Choose, 7, 7, true},
        {Step::Close, 0, 1, false},
    };
    for (size_t i = 0; i < std::size(steps); i++) {
        const auto& s = steps[i];
        SCOPED_TRACE(i);
        switch (s.step) {
        case Step::OpenFree: assistant_command(false); break;
        case Step::OpenCanvas: assistant_command(true); break;
        case Step::Close: assistant_command(false); break;
        case Step::Choose: {
            CPopup* loop = composer->popup(CComposer::kLoopPopup);
            ASSERT_NE(loop, nullptr);
            loop->set_cur(s.entry);
            Event e;
            e.type = EvControl;
            e.item = CComposer::kLoopPopup;
            EXPECT_EQ(composer->handle(&e), 1);
            break;
        }
        }
        EXPECT_EQ(compo_active != 0, s.open);
        EXPECT_EQ(v->play.bouclage, s.loop);
        ASSERT_NE(composer, nullptr);
        CPopup* loop = composer->popup(CComposer::kLoopPopup);
        ASSERT_NE(loop, nullptr);
        EXPECT_EQ(loop->get_cur(), s.loop) << "the popup shows the loop";
    }
}

// The assistant closed, by its close box or by its menu command, gives the keys back to the
// score's window, not to a palette that stood under it.
TEST_F(AssistantCommands, ClosedItGivesTheKeysBackToTheScore)
{
    platform::WindowManager* windows = platform::WindowManager::current();
    ASSERT_NE(windows, nullptr);
    for (const bool close_box : {true, false}) {
        SCOPED_TRACE(close_box ? "the close box" : "the menu command");
        assistant_command(false);
        ASSERT_TRUE(compo_active);
        ASSERT_NE(composer, nullptr);
        if (close_box) {
            Event e;
            e.type = EvClose;
            composer->handle(&e);
        } else {
            assistant_command(false);
        }
        EXPECT_FALSE(compo_active);
        ASSERT_NE(v->get_win(), nullptr);
        EXPECT_EQ(windows->focus(), v->get_win()->hwnd);
    }
}

// The program's window resized while the assistant is open, larger and smaller: the score's
// window takes the rest of the frame under the assistant, as when it opened there, and the
// palettes stand beside the assistant within the new frame, none over another or over the
// assistant, instead of the score's window keeping the old frame's size (its bars cut off by a
// smaller frame) and the palettes staying piled where the smaller frame pushed them.
TEST_F(AssistantCommands, TheScoreAndThePalettesFollowTheFrameResizedUnderIt)
{
    platform::WindowManager* windows = platform::WindowManager::current();
    ASSERT_NE(windows, nullptr);
    auto& screen_backend = static_cast<platform::HeadlessBackend&>(windows->backend());
    screen_backend.resize_screen({1600, 1000});  // opened on a wide screen
    assistant_command(false);
    ASSERT_TRUE(compo_active);
    ASSERT_NE(composer, nullptr);
    ASSERT_NE(v->get_win(), nullptr);
    size_t palettes = 0;
    for (short s = 1; s <= PALETTE_WINDOW_SLOTS; s++) palettes += pal->win[s] ? 1 : 0;
    ASSERT_GE(palettes, 2u) << "the score's palettes are open";
    const struct {
        const char* what;
        platform::Point screen;
    } sizes[] = {
        {"smaller", {1024, 768}},
        {"larger", {1280, 1024}},
        {"back to its first size", {1600, 1000}},
        {"smaller again", {1024, 768}},
    };
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.what);
        screen_backend.resize_screen(c.screen);
        const platform::Rect area = windows->client_rect(application->hmdi);
        const platform::Rect score = windows->window_rect(v->get_win()->hwnd);
        EXPECT_EQ(score.left, 0);
        EXPECT_EQ(score.top, composer->get_height());
        EXPECT_EQ(score.right, area.right) << "the score's window as wide as the frame";
        EXPECT_EQ(score.bottom, area.bottom) << "its foot, with its bars, at the frame's";
        const platform::Rect frame = windows->screen_window_rect(application->hmdi);
        const platform::Rect assistant = windows->screen_window_rect(composer->hwnd);
        std::vector<platform::Rect> shown;
        for (short s = 1; s <= PALETTE_WINDOW_SLOTS; s++) {
            if (!pal->win[s]) continue;
            const platform::Rect r = windows->screen_window_rect(pal->win[s]->hwnd);
            const std::string title = windows->title(pal->win[s]->hwnd);
            EXPECT_TRUE(r.left >= frame.left && r.top >= frame.top && r.right <= frame.right &&
                        r.bottom <= frame.bottom)
                << title << " within the frame";
            EXPECT_TRUE(r.intersected(assistant).empty()) << title << " beside the assistant";
            for (const platform::Rect& other : shown)
                EXPECT_TRUE(r.intersected(other).empty()) << title << " over another";
            shown.push_back(r);
        }
    }
}

// A palette that a smaller program window pushed under the open assistant is set beside it, and
// goes back to the place the user gave it once the assistant closes and the window has its room
// again, whether the window grows before the assistant closes or after: not to the place the
// smaller window had pushed it to, over the palettes beside it.
TEST_F(AssistantCommands, APalettePushedUnderItByASmallerWindowGoesBackToItsOwnPlace)
{
    platform::WindowManager* windows = platform::WindowManager::current();
    ASSERT_NE(windows, nullptr);
    auto& screen_backend = static_cast<platform::HeadlessBackend&>(windows->backend());
    constexpr platform::Point kFull{1024, 768}, kSmaller{800, 600};
    std::vector<std::pair<std::string, platform::Rect>> before;
    for (short s = 1; s <= PALETTE_WINDOW_SLOTS; s++)
        if (pal->win[s])
            before.emplace_back(windows->title(pal->win[s]->hwnd), windows->screen_window_rect(pal->win[s]->hwnd));
    ASSERT_GE(before.size(), 2u) << "the score's palettes are open";
    enum class Order { GrownThenClosed, ClosedThenGrown };
    for (const Order order : {Order::GrownThenClosed, Order::ClosedThenGrown}) {
        SCOPED_TRACE(order == Order::GrownThenClosed ? "grown, then closed" : "closed, then grown");
        assistant_command(false);
        ASSERT_TRUE(compo_active);
        screen_backend.resize_screen(kSmaller);
        assistant_periodic();  // the program's turns while the window is small
        if (order == Order::GrownThenClosed) {
            screen_backend.resize_screen(kFull);
            assistant_periodic();
            assistant_command(false);
        } else {
            assistant_command(false);
            const platform::Rect frame = windows->screen_window_rect(application->hmdi);
            for (short s = 1; s <= PALETTE_WINDOW_SLOTS; s++) {
                if (!pal->win[s]) continue;
                const platform::Rect r = windows->screen_window_rect(pal->win[s]->hwnd);
                EXPECT_TRUE(r.right <= frame.right && r.bottom <= frame.bottom)
                    << windows->title(pal->win[s]->hwnd) << " within the smaller window";
            }
            screen_backend.resize_screen(kFull);
        }
        ASSERT_FALSE(compo_active);
        size_t i = 0;
        for (short s = 1; s <= PALETTE_WINDOW_SLOTS; s++) {
            if (!pal->win[s]) continue;
            ASSERT_LT(i, before.size());
            const platform::Rect r = windows->screen_window_rect(pal->win[s]->hwnd);
            EXPECT_EQ(r.left, before[i].second.left) << before[i].first;
            EXPECT_EQ(r.top, before[i].second.top) << before[i].first;
            i++;
        }
    }
}

// A new canvas composition chosen while the canvas assistant is open: the assistant stays on
// the screen while the composition is read, the progress box over it, and a new one of the same
// mode stands over the new composition once it is read. Looked at from the loop that the box
// turns while the reading goes on.
TEST_F(AssistantCommands, ANewCompositionIsReadUnderTheAssistantStillShown)
{
    platform::WindowManager* windows = platform::WindowManager::current();
    assistant_command(true);
    ASSERT_TRUE(compo_active);
    struct Look : CPanel {
        Look() : CPanel(NO_PARENT) {}
        int box_turns = 0;  // turns with the progress box open
        int assistant_missing = 0;  // of them, turns without the assistant on the screen
    } look;
    look.event_handler = [](CPanel* panel, Event* e) -> short {
        Look* self = static_cast<Look*>(panel);
        if (e->type != EvIdle || !application->dial_patience) return 0;
        self->box_turns++;
        platform::WindowManager* wm = platform::WindowManager::current();
        if (!compo_active || !composer || !composer->hwnd || !wm->is_shown(composer->hwnd)) self->assistant_missing++;
        return 0;
    };
    application->add_to_idle(&look);
    // The box turns the loop on its first step, and then every 100 ms of the clock.
    static_cast<platform::HeadlessBackend&>(windows->backend()).advance(1000);
    menu_handler(115);  // "Nouvelle composition Canevas..."
    application->remove_from_idle(&look);
    EXPECT_GT(look.box_turns, 0) << "the progress box showed while the composition was read";
    EXPECT_EQ(look.assistant_missing, 0) << "the assistant stays on the screen under the box";
    ASSERT_TRUE(compo_active);
    ASSERT_NE(composer, nullptr);
    EXPECT_TRUE(composer->canvas_mode());
    EXPECT_TRUE(windows->is_shown(composer->hwnd));
    EXPECT_EQ(application->dial_patience, nullptr);
}

TEST_F(AssistantCommands, ItsMixersOpenActiveWithTheKeys)
{
    // Mixage and Percussions open their windows in front, active (their title bars lit) and
    // with the keyboard on their first control, as a window the user asked for; each again
    // after the other.
    platform::WindowManager* windows = platform::WindowManager::current();
    ASSERT_NE(windows, nullptr);
    assistant_command(false);
    ASSERT_NE(composer, nullptr);
    const struct {
        short button;
        CDialog* CComposer::*window;
    } cases[] = {
        {CComposer::kMixerButton, &CComposer::accomp},
        {CComposer::kPercussionButton, &CComposer::percu},
        {CComposer::kMixerButton, &CComposer::accomp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        Event e;
        e.type = EvControl;
        e.item = c.button;
        composer->handle(&e);
        const CDialog* opened = composer->*c.window;
        ASSERT_NE(opened, nullptr);
        EXPECT_TRUE(windows->is_shown(opened->hwnd));
        EXPECT_EQ(windows->active_window(), opened->hwnd);
        const CPanel* keys = get_cpan_from_handle(windows->focus());
        ASSERT_NE(keys, nullptr);
        EXPECT_EQ(keys->parent, opened) << "a control of the window has the keys";
        EXPECT_EQ(keys->item_id, composer_parts::kMixerControllerPopup) << "its first, the popup";
    }
    // Closed by their close boxes, they give the keys back to the score.
    for (CDialog* mixer : {composer->accomp, composer->percu}) {
        Event close;
        close.type = EvClose;
        if (mixer == composer->accomp)
            composer->accomp_event(&close);
        else
            composer->percu_event(&close);
        EXPECT_FALSE(windows->is_shown(mixer->hwnd));
    }
    ASSERT_NE(v->get_win(), nullptr);
    EXPECT_EQ(windows->focus(), v->get_win()->hwnd);
}

// The mixers are the assistant's windows: left open, they close with it, by its command or by
// its close box, and stay closed when it opens again.
TEST_F(AssistantCommands, ItsMixersCloseWithIt)
{
    platform::WindowManager* windows = platform::WindowManager::current();
    ASSERT_NE(windows, nullptr);
    enum class Closing { Command, CloseBox };
    for (Closing closing : {Closing::Command, Closing::CloseBox}) {
        SCOPED_TRACE(closing == Closing::Command ? "by its command" : "by its close box");
        assistant_command(false);
        ASSERT_NE(composer, nullptr);
        for (short button : {CComposer::kMixerButton, CComposer::kPercussionButton}) {
            Event asked;
            asked.type = EvControl;
            asked.item = button;
            composer->handle(&asked);
        }
        ASSERT_TRUE(windows->is_shown(composer->accomp->hwnd));
        ASSERT_TRUE(windows->is_shown(composer->percu->hwnd));
        if (closing == Closing::Command) {
            assistant_command(false);
        } else {
            Event close;
            close.type = EvClose;
            composer->handle(&close);
        }
        ASSERT_EQ(compo_active, 0);
        EXPECT_FALSE(windows->is_shown(composer->accomp->hwnd)) << "the accompaniment mixer";
        EXPECT_FALSE(windows->is_shown(composer->percu->hwnd)) << "the percussion mixer";
        assistant_command(false);
        EXPECT_FALSE(windows->is_shown(composer->accomp->hwnd)) << "the accompaniment mixer, opened again";
        EXPECT_FALSE(windows->is_shown(composer->percu->hwnd)) << "the percussion mixer, opened again";
        assistant_command(false);
    }
}

// The percussion mixer left open over a score shows the levels of the score opened after it,
// not those of the score before.
TEST_F(AssistantCommands, TheOpenPercussionMixerShowsTheLevelsOfTheNextScore)
{
    constexpr short kDrums = 10, kBassDrum = 36, kLevel = 150, kFirstPage = 1;
    constexpr short kRow = kBassDrum - 34;  // page 1 holds the drums 35 to 49
    static_assert(drum_note(kFirstPage, kRow) == kBassDrum);
    assistant_command(false);
    ASSERT_NE(composer, nullptr);
    Event asked;
    asked.type = EvControl;
    asked.item = CComposer::kPercussionButton;
    composer->handle(&asked);
    CSlider* bass_drum = composer->percu->slider((short)(kRow + kSliderOffset));
    ASSERT_NE(bass_drum, nullptr);
    ASSERT_EQ(bass_drum->get_value(), drum_level(doc, kBassDrum));
    ASSERT_NE(drum_level(doc, kBassDrum), kLevel);

    const std::string path = std::string(test_output_dir()) + "/louder_bass_drum.bcc";
    {
        Document* const shown = doc;
        ScoreBuilder next(16, 4);
        next.band_staves();
        next.d->ins[kDrums].map[kBassDrum] = kLevel;
        ASSERT_EQ(save_to(next.d, path), 1);
        doc = shown;
    }
    ASSERT_EQ(load_document(path.c_str(), DocumentShown::PlayAlong), 1);
    ASSERT_EQ(drum_level(doc, kBassDrum), kLevel);
    ASSERT_NE(composer, nullptr);
    ASSERT_NE(compo_active, 0) << "the assistant stays open over the next score";
    EXPECT_EQ(composer->percu->slider((short)(kRow + kSliderOffset))->get_value(), kLevel);
}

// A point of the panel `panel` that no window covers, in screen coordinates; (-1, -1) when none.
platform::Point uncovered_point(platform::WindowManager& wm, const CPanel* panel)
{
    const platform::Rect r = wm.client_rect(panel->hwnd);
    for (int32_t y = r.top + 20; y < r.bottom; y += 20)
        for (int32_t x = r.left + 20; x < r.right; x += 20) {
            const platform::Point at = wm.client_to_screen(panel->hwnd, platform::Point{x, y});
            if (wm.window_at(at) == panel->hwnd) return at;
        }
    return {-1, -1};
}

// With the pointer moved over the score, a tool's key is the score's whatever window of the
// assistant the mouse worked last (a mixer or the themes' staff opened with their first control
// holding the keys, the assistant's own face clicked), as after the floating panels; a text
// field that has the keys keeps its typing.
TEST_F(AssistantCommands, OverTheScoreTheKeysAreTheScoresWhateverAssistantWindowWasActive)
{
    platform::WindowManager* windows = platform::WindowManager::current();
    ASSERT_NE(windows, nullptr);
    assistant_command(false);
    ASSERT_NE(composer, nullptr);
    ASSERT_TRUE(view_plays()) << "the view plays what a finger touches";
    enum class Before { Button, Face, Field };
    const struct {
        const char* what;
        Before before;
        short button;  // the assistant's button pressed
        bool score_takes;  // the score takes the key typed
    } cases[] = {
        {"the percussion mixer opened", Before::Button, CComposer::kPercussionButton, true},
        {"the accompaniment mixer opened", Before::Button, CComposer::kMixerButton, true},
        {"the themes' staff opened", Before::Button, CComposer::kThemesButton, true},
        {"the assistant's face clicked", Before::Face, 0, true},
        {"a field of the percussion mixer typed in", Before::Field, 0, false},
    };
    CTextedit* field = nullptr;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pal->choisir_outil(tool::Pointer);
        v->get_win()->set_focus(0);
        switch (c.before) {
        case Before::Button: {
            const CPanel* button = composer->find_child(c.button);
            ASSERT_NE(button, nullptr);
            const platform::Rect r = windows->client_rect(button->hwnd);
            inject_click(*windows, windows->client_to_screen(button->hwnd, {r.width() / 2, r.height() / 2}));
            run_waiting(*windows);
            break;
        }
        case Before::Face: windows->set_focus(composer->hwnd); break;
        case Before::Field:
            field = new CTextedit(composer->percu, 900, 0, 0, 0);
            field->set_rect(4, 4, 60, 20);
            field->show();
            windows->set_focus(field->hwnd);
            break;
        }
        ASSERT_NE(windows->top_level(windows->focus()), windows->top_level(v->get_win()->hwnd))
            << "another window has the keys";
        const platform::Point over = uncovered_point(*windows, v->up);
        ASSERT_GE(over.x, 0) << "some of the score is in sight";
        windows->inject_mouse_move(over);
        windows->inject_mouse_move({over.x + 3, over.y + 2});
        windows->inject_text("e");
        run_waiting(*windows);
        EXPECT_EQ(pal->get_tool(), c.score_takes ? tool::Eraser : tool::Pointer);
        if (field) {
            CString text;
            field->get_text(&text);
            EXPECT_STREQ(text.get(), "e") << "the field keeps its typing";
        }
    }
    delete field;
    pal->choisir_outil(tool::Pointer);
}

// The palettes' places against those expected, one by one.
void expect_places(const std::vector<platform::Point>& places, const std::vector<platform::Point>& expected,
                   const char* what)
{
    ASSERT_EQ(places.size(), expected.size()) << what;
    for (size_t i = 0; i < places.size(); i++) {
        EXPECT_EQ(places[i].x, expected[i].x) << what << " " << i;
        EXPECT_EQ(places[i].y, expected[i].y) << what << " " << i;
    }
}

}  // namespace

// Where the palettes stand beside the assistant: those it covers go into the band under it,
// side by side from left to right against the frame's right edge; the others stay.
TEST(PalettePlaces, ThePalettesTheAssistantCoversGoIntoTheBandUnderIt)
{
    using platform::Point;
    using platform::Rect;
    const Rect assistant{0, 40, 1000, 570}, frame{0, 40, 1024, 768};
    struct Case {
        const char* what;
        std::vector<Rect> palettes;
        std::vector<Point> places;
    };
    const Case cases[] = {
        {"none covered", {{10, 600, 84, 700}, {900, 580, 974, 660}}, {{10, 600}, {900, 580}}},
        {"one covered", {{704, 70, 803, 204}, {10, 600, 84, 700}}, {{1024 - 99, 570}, {10, 600}}},
        {"a column read left to right, then top to bottom",
         {{704, 232, 778, 393}, {704, 70, 803, 204}, {876, 70, 975, 123}},
         {{1024 - 272 + 99, 570}, {1024 - 272, 570}, {1024 - 99, 570}}},
        {"a row wider than the frame goes on in a second row",
         {{0, 100, 600, 200}, {100, 100, 700, 150}},
         {{1024 - 600, 570}, {1024 - 600, 670}}},
        {"a palette wider than the frame starts at its left edge", {{0, 100, 2000, 200}}, {{0, 570}}},
        {"a palette under the row joins it",
         {{704, 70, 803, 204}, {876, 582, 950, 687}, {10, 700, 84, 760}},
         {{1024 - 173, 570}, {1024 - 74, 570}, {10, 700}}},
    };
    for (const Case& c : cases) {
        expect_places(palette_places_beside(c.palettes, assistant, frame), c.places, c.what);
    }
}

// On a short screen (1280 x 720) the band under the assistant is lower than the tallest
// palettes, whose last cells the frame's foot would cut off: they go into the column right of
// the assistant, one under the other, while there is room there; the others keep to the band.
TEST(PalettePlaces, APaletteTallerThanTheBandUnderTheAssistantGoesBesideIt)
{
    using platform::Point;
    using platform::Rect;
    const Rect assistant{0, 44, 1000, 572}, short_frame{0, 44, 1276, 716}, narrow_frame{0, 44, 1020, 716};
    struct Case {
        const char* what;
        Rect frame;
        std::vector<Rect> palettes;
        std::vector<Point> places;
    };
    const Case cases[] = {
        {"the notes beside it, a short palette under it",
         short_frame,
         {{704, 234, 782, 414}, {876, 72, 955, 126}},
         {{1276 - 78, 44}, {1276 - 79, 572}}},
        {"two tall palettes one under the other",
         short_frame,
         {{704, 70, 808, 224}, {704, 234, 782, 414}},
         {{1276 - 104, 44}, {1276 - 78, 44 + 154}}},
        {"a palette just as tall as the band stays in it", short_frame, {{704, 70, 803, 214}}, {{1276 - 99, 572}}},
        {"no room beside it: the band as before", narrow_frame, {{704, 234, 782, 414}}, {{1020 - 78, 572}}},
        {"a column full: the band as before",
         short_frame,
         {{704, 70, 808, 570}, {704, 400, 782, 580}},
         {{1276 - 104, 44}, {1276 - 78, 572}}},
    };
    for (const Case& c : cases) {
        expect_places(palette_places_beside(c.palettes, assistant, c.frame), c.places, c.what);
    }
}

// The rows of palettes under the assistant end where the vertical scroll bar of the view under
// it begins: a row ending at the frame's edge lay over the bar's top.
TEST(PalettePlaces, TheRowsUnderTheAssistantEndLeftOfTheViewsScrollBar)
{
    using platform::Point;
    using platform::Rect;
    const Rect assistant{0, 44, 1000, 572}, frame{0, 44, 1276, 716};
    struct Case {
        const char* what;
        int32_t bar;
        std::vector<Rect> palettes;
        std::vector<Point> places;
    };
    const Case cases[] = {
        {"no bar: against the frame's edge", 0, {{876, 72, 955, 126}}, {{1276 - 79, 572}}},
        {"a bar of 16", 16, {{876, 72, 955, 126}}, {{1276 - 16 - 79, 572}}},
        {"two in a row left of the bar",
         16,
         {{700, 72, 779, 126}, {876, 72, 955, 126}},
         {{1276 - 16 - 158, 572}, {1276 - 16 - 79, 572}}},
        {"a bar as wide as the frame: against its edge", 1276, {{876, 72, 955, 126}}, {{1276 - 79, 572}}},
    };
    for (const Case& c : cases) {
        expect_places(palette_places_beside(c.palettes, assistant, frame, c.bar), c.places, c.what);
    }
}

// The assistant dragged down by its title bar: the palettes it covers go to the frame's foot, their
// title bars on the frame, no lower; they went under it, off the frame, out of reach once it came
// back up, until it closed.
TEST(PalettePlaces, ThePalettesUnderTheAssistantDraggedDownStayAtTheFramesFoot)
{
    using platform::Point;
    using platform::Rect;
    const Rect frame{0, 44, 796, 597};
    struct Case {
        const char* what;
        Rect assistant;
        std::vector<Rect> palettes;
        std::vector<Point> places;
    };
    const Case cases[] = {
        {"at its place: the row under it, its title bars on the frame",
         {0, 44, 1000, 575},
         {{690, 70, 790, 230}},
         {{796 - 100, 575}}},
        {"dragged down: at the frame's foot", {0, 344, 1000, 875}, {{10, 575, 110, 735}}, {{796 - 100, 577}}},
        {"dragged down: a row at the frame's foot, side by side",
         {0, 344, 1000, 875},
         {{10, 575, 110, 735}, {110, 575, 210, 655}},
         {{796 - 200, 577}, {796 - 100, 577}}},
        {"dragged just low enough for the title bars", {0, 64, 1000, 577}, {{690, 70, 790, 230}}, {{796 - 100, 577}}},
        {"dragged a row lower", {0, 65, 1000, 578}, {{690, 70, 790, 230}}, {{796 - 100, 577}}},
    };
    for (const Case& c : cases) {
        expect_places(palette_places_beside(c.palettes, c.assistant, frame), c.places, c.what);
    }
}

namespace {

// The library tune on a short screen, the score's palettes open.
class AssistantOnAShortScreen : public AssistantCommands {
protected:
    AssistantOnAShortScreen() { screen = {1280, 720}; }
};

}  // namespace

// On a short screen the palettes that the assistant covers go under it, over the play-along
// view, and leave its vertical scroll bar clear: the last of them lay over the bar's top, its
// arrow out of reach.
TEST_F(AssistantOnAShortScreen, ThePalettesUnderTheAssistantLeaveTheViewsScrollBarClear)
{
    platform::WindowManager* windows = platform::WindowManager::current();
    ASSERT_NE(windows, nullptr);
    ASSERT_NE(pal, nullptr);
    ouvrir_palettes_partition();
    assistant_command(false);
    ASSERT_TRUE(composer && composer->vis);
    ASSERT_TRUE(v->ver && v->ver->visible()) << "the view under the assistant shows its vertical bar";
    const platform::Point at = windows->client_to_screen(v->ver->hwnd, platform::Point{0, 0});
    const platform::Rect bar{at.x, at.y, at.x + v->ver->get_width(), at.y + v->ver->get_height()};
    const platform::Rect under{0, windows->screen_window_rect(composer->hwnd).bottom, 1280, 720};
    int beside = 0;
    for (short s = 1; s <= PALETTE_WINDOW_SLOTS; s++) {
        if (!pal->win[s]) continue;
        const platform::Rect palette = windows->screen_window_rect(pal->win[s]->hwnd);
        if (!palette.intersected(under).empty()) beside++;
        EXPECT_TRUE(palette.intersected(bar).empty())
            << "palette " << pal->tid[s] << " at " << palette.left << "," << palette.top << " to " << palette.right
            << "," << palette.bottom << " over the bar at " << bar.left << "," << bar.top;
    }
    EXPECT_GT(beside, 0) << "palettes went under the assistant";
}

// Where the score's window stands under the assistant: in the band the assistant leaves when
// that band holds a staff, else over the whole frame behind it, never under the frame's foot.
TEST(ViewUnderAssistant, TheScoreTakesTheBandUnderItOrTheWholeFrameBehindIt)
{
    using platform::Rect;
    constexpr int32_t kAssistant = 550;
    struct Case {
        const char* what;
        Rect area;
        Rect place;
    };
    const Case cases[] = {
        {"a tall screen: the band under it", {0, 0, 1280, 960}, {0, kAssistant, 1280, 960}},
        {"a short wide screen: the band under it", {0, 0, 1280, 655}, {0, kAssistant, 1280, 655}},
        {"a band just high enough",
         {0, 0, 1024, kAssistant + kSmallestViewUnderAssistant},
         {0, kAssistant, 1024, kAssistant + kSmallestViewUnderAssistant}},
        {"a band a row too low: the whole frame",
         {0, 0, 1024, kAssistant + kSmallestViewUnderAssistant - 1},
         {0, 0, 1024, kAssistant + kSmallestViewUnderAssistant - 1}},
        {"a screen of 800 x 600: the whole frame", {0, 0, 794, 553}, {0, 0, 794, 553}},
        {"a frame lower than the assistant: the whole frame", {0, 0, 640, 400}, {0, 0, 640, 400}},
    };
    for (const Case& c : cases) {
        const Rect place = view_place_under_assistant(c.area, kAssistant);
        EXPECT_EQ(place.left, c.place.left) << c.what;
        EXPECT_EQ(place.top, c.place.top) << c.what;
        EXPECT_EQ(place.right, c.place.right) << c.what;
        EXPECT_EQ(place.bottom, c.place.bottom) << c.what;
    }
}

namespace {

// The library tune on a screen of 800 x 600, lower than the assistant and a staff under it.
class AssistantOnASmallScreen : public AssistantCommands {
protected:
    AssistantOnASmallScreen() { screen = {800, 600}; }
};

}  // namespace

// On a screen of 800 x 600 the score's window stands within the frame, behind the assistant,
// whose title bar drags it off the score: it stood under the frame's foot, out of reach.
TEST_F(AssistantOnASmallScreen, TheScoreStandsWithinTheFrameBehindTheAssistant)
{
    platform::WindowManager* windows = platform::WindowManager::current();
    ASSERT_NE(windows, nullptr);
    assistant_command(false);
    ASSERT_TRUE(composer && composer->vis);
    ASSERT_NE(v->get_win(), nullptr);
    const platform::Rect area = windows->client_rect(application->hmdi);
    const platform::Rect score = windows->window_rect(v->get_win()->hwnd);
    EXPECT_EQ(score.left, area.left);
    EXPECT_EQ(score.top, area.top) << "from the frame's top, behind the assistant";
    EXPECT_EQ(score.right, area.right);
    EXPECT_EQ(score.bottom, area.bottom) << "its foot, with its bars, at the frame's";
}

namespace {

std::vector<short> g_released_notes;

void note_sounds(short) {}
void note_released(short note)
{
    g_released_notes.push_back(note);
}

}  // namespace

// The computer keys that play notes while the assistant is open, pressed and let go on the
// keyboard: a letter beyond ASCII (é, which a French keyboard types without Shift) let go
// releases its own note only, never the note of another key still held.
TEST_F(AssistantCommands, ANoteKeyBeyondAsciiLetGoReleasesOnlyItsOwnNote)
{
    platform::WindowManager* windows = platform::WindowManager::current();
    ASSERT_NE(windows, nullptr);
    assistant_command(false);
    ASSERT_TRUE(composer && composer->vis);
    ASSERT_NE(v->get_win(), nullptr);
    windows->set_focus(v->get_win()->hwnd);
    const KeyEquivalentHooks saved = key_equivalent_hooks;
    key_equivalent_hooks = {note_sounds, note_released};
    constexpr unsigned char kW = 'w', kEAcute = 0xE9;
    constexpr short kWNote = 53, kEAcuteNote = 77;  // positions 1 and 25 of the layout
    std::memset(eqcla, 0, sizeof eqcla);
    eqmod = 1;
    playing_note = 0;
    eqcla[1][kWNote - kFirstKeyNote + 1] = (char)kW;
    eqcla[1][kEAcuteNote - kFirstKeyNote + 1] = (char)kEAcute;
    const auto stroke = [&](bool down, unsigned char c) {
        // "w" has a key of its own; "é" one of the display's layout, beyond the built-in keys.
        const platform::Key key =
            c == kW ? static_cast<platform::Key>(platform::KeyA + ('W' - 'A')) : platform::KeyOther;
        windows->inject_key(key, down, c);
    };
    struct Stroke {
        bool down;
        unsigned char c;
    };
    const struct {
        const char* what;
        std::vector<Stroke> strokes;
        short sounding;  // the note still sounding afterwards
        std::vector<short> released;
    } cases[] = {
        {"é let go while w is held", {{true, kEAcute}, {true, kW}, {false, kEAcute}}, kWNote, {kEAcuteNote}},
        {"w let go while é is held", {{true, kW}, {true, kEAcute}, {false, kW}}, kEAcuteNote, {kWNote}},
        {"é pressed and let go", {{true, kEAcute}, {false, kEAcute}}, 0, {kEAcuteNote}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_released_notes.clear();
        for (const Stroke& s : c.strokes) stroke(s.down, s.c);
        run_waiting(*windows);
        EXPECT_EQ(playing_note, c.sounding);
        EXPECT_EQ(g_released_notes, c.released);
        for (const unsigned char held : {kW, kEAcute}) {
            bool down = false;
            for (const Stroke& s : c.strokes)
                if (s.c == held) down = s.down;
            if (down) stroke(false, held);
        }
        run_waiting(*windows);
        EXPECT_EQ(playing_note, 0) << "every key let go";
    }
    key_equivalent_hooks = saved;
    std::memset(eqcla, 0, sizeof eqcla);
    playing_note = 0;
}
