// What goes away leaves the screen as it was, in the program on a private X server with the
// effects panel and the composition assistant over the play-along score, used with the mouse of
// the X server (xdotool): the assistant's accompaniment mixer closed by its close box; its
// percussion mixer, shown above the effects panel, closed by its close box, nothing of it left
// on the screen nor in what the program draws afresh; its
// destination list of three entries, opened without a scroll bar and closed by a choice; a
// dialog dragged over the effects panel and ended, which leaves the panel in front of the
// assistant. The screenshots are written for a person to look at.
#include "DialogButtons.h"
#include "support/TestPaths.h"
#include "PlayAlongProgram.h"
#include "PlayAlongStart.h"
#include "ShellFixture.h"
#include "framework/XKeys.h"
#include "platform/XClient.h"
#include "platform/TempFolder.h"
#include "platform/XvfbServer.h"
#include "support/OwnPicture.h"
#include "support/ProgramOnX.h"
#include "support/WaitUntil.h"
#include "XWindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace window_traces_on_x {

namespace {

constexpr short kColumns = 8;
constexpr int kPaletteLeft = 690;
constexpr uint32_t kScrollBarFace = 0xE0E0E0;  // the groove of a list's scroll bar
constexpr int kFavourite1 = 41;  // program, 1-based

// A box of the screen, its corners included.
struct Area {
    int x1, y1, x2, y2;
    bool holds(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// How many pixels of two screenshots differ inside `inside` and outside `except`.
size_t differing(const ScreenShot& a, const ScreenShot& b, const Area& inside, const Area& except = {0, 0, -1, -1})
{
    if (a.width != b.width || a.height != b.height) return (size_t)a.width * a.height + 1;
    size_t n = 0;
    for (int y = std::max(0, inside.y1); y <= inside.y2 && y < a.height; y++)
        for (int x = std::max(0, inside.x1); x <= inside.x2 && x < a.width; x++)
            n += a.at(x, y) != b.at(x, y) && !except.holds(x, y);
    return n;
}

// How many pixels of `colour` the area holds.
int pixels_of(const ScreenShot& s, const Area& a, uint32_t colour)
{
    int n = 0;
    for (int y = a.y1; y <= a.y2; y++)
        for (int x = a.x1; x <= a.x2; x++) n += s.at(x, y) == colour;
    return n;
}

constexpr Area kWholeScreen{0, 0, 1023, 767};
// The assistant's controls and windows, where its dialogs place them on a 1024 x 768 screen.
constexpr At kMixerButton{545, 165}, kMixerClose{788, 310};
constexpr Area kMixer{40, 300, 800, 670};
// "Percussions..." and the percussion mixer it shows, kept inside the screen at the right (its
// shipped place is for a wider one), with its close box; its part over the effects panel, where
// its instruments' names are empty, and a point of its face.
constexpr At kPercussionsButton{661, 165}, kPercussionsClose{1008, 310}, kPercussionsFace{612, 360};
constexpr Area kPercussionsOverThePanel{610, 390, 770, 630};
constexpr At kDestinationArrow{807, 405}, kPlayOnlyEntry{700, 425};
constexpr Area kDestinationList{649, 416, 817, 464}, kDestinationBox{645, 393, 820, 417};
// The favourite instruments' dialog (Ctrl+F) in the middle of the screen: a point of its title
// bar and its Annuler; the effects panel where it opens.
constexpr At kFavouritesTitle{400, 223}, kFavouritesCancel{730, 533};
constexpr At kAssistantTitle{300, 53};
// "Thèmes..." of the assistant; the theme window ("Portée des thèmes") at its shipped place
// (50, 350): a point of its staff for the pop-up menu, the menu's one entry, "Jouer..." (partly
// where the effects panel stands) and the close box; the theme bank ("Banque de thèmes") centred
// on the screen, over the effects panel: a line of its list, OK and Annuler.
constexpr At kThemesButton{917, 135};
constexpr At kThemeStaff{354, 424}, kProposeTheme{394, 436}, kThemePlay{789, 506}, kThemeClose{839, 360};
constexpr Area kThemeWindow{50, 350, 850, 530};
constexpr At kBankFirstLine{352, 346}, kBankOk{558, 557}, kBankCancel{666, 557};
// The title bar of the score's window: a click there gives the score the keyboard.
constexpr At kScoreTitle{40, 582};
constexpr Area kEffectsPanel{460, 380, 780, 660};
// How far the dialog is dragged: down over the effects panel and the assistant.
constexpr int kDragX = 100, kDragY = 150;

constexpr int kFrameTitleBottom = 20;  // the frame's own title bar, at the top of the screen
constexpr int kTitleBarHeight = 20;  // a window's title bar, border and all

class WindowTracesOnX : public ShellFixture {
public:
    XWindow frame() const { return largest_shown_window(server.display()); }
    ScreenShot shot(const std::string& name) { return take_screenshot(server.display(), kOutput + "/" + name); }
    // A screenshot that only tells a step apart, kept nowhere.
    ScreenShot look() { return take_screenshot(server.display(), kNoPicture); }
    // Waits until the screen differs from `before` inside `where`.
    bool changed(const ScreenShot& before, const Area& where)
    {
        return wait_until([&] { return differing(before, look(), where) > 0; });
    }
    // Waits until the screen is `before` again, but inside `except`; false with the count of
    // pixels that still differ written in `left`.
    bool as_before(const ScreenShot& before, size_t* left, const Area& inside, const Area& except)
    {
        return wait_until([&] {
            *left = differing(before, look(), inside, except);
            return *left == 0;
        });
    }
    // The play-along program on a score of its own, its synthesizer logging to `log` when one is
    // named (favourite 1 set), with the effects panel and then the assistant (Ctrl+E, Ctrl+C)
    // shown over it.
    void start_with_assistant(const std::string& log = "")
    {
        const std::string score_path = own / "traces.bcc";
        ASSERT_EQ(write_play_along_score(score_path, kColumns, 240, 1), 1);
        make_last_document(own, score_path);
        write_play_along_options(own, favourite_programs({{1, kFavourite1}}));
        pid = start_play_along_program(own, server.display(), log);
        ScreenStaff staff;
        ASSERT_TRUE(wait_for_first_staff(server.display(), kOutput + "/window_traces_score.png", kPaletteLeft, &staff,
                                         [&] { return frame().id != 0; }))
            << "the score is shown";
        for (const char* k : {"e", "c"}) {
            const ScreenShot before = look();
            send_x_key(server.display(), frame().id, k, true);
            ASSERT_TRUE(changed(before, kWholeScreen)) << "Ctrl+" << k;
        }
        ASSERT_TRUE(screen_settled(server.display(), kOutput + "/window_traces_assistant.png"));
    }
    // The program started as above with its synthesizer's log at `log`, then the theme window
    // opened by the assistant's button; `before` is the screen before the click, photographed
    // to `before_png`.
    void open_theme_window(const std::string& log, const std::string& before_png, ScreenShot* before)
    {
        start_with_assistant(log);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(log); })) << "the synthesizer's log is opened";
        *before = shot(before_png);
        ASSERT_TRUE(mouse_click_on(server.display(), kThemesButton));
        ASSERT_TRUE(changed(*before, kThemeWindow)) << "the theme window opens";
    }
    void TearDown() override
    {
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ShellFixture::TearDown();
    }
    XvfbServer server{"1024x768x24"};
    TempFolder own;
    pid_t pid = 0;
};

TEST_F(WindowTracesOnX, WhatGoesAwayLeavesTheScreenAsItWas)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    ASSERT_PROGRAM_INSTALLED("xdotool");

    start_with_assistant();
    if (HasFatalFailure()) return;

    struct Case {
        const char* name;
        std::function<void()> open;
        Area shows;  // where the screen changes once it is open
        std::function<void(const ScreenShot&)> check;  // what the open window shows
        std::function<void()> close;
        Area checked;  // where the screen is as before once it is closed
        Area keeps;  // what may stay changed there (the control that keeps the keyboard)
    };
    const Case cases[] = {
        {"mixer",
         [&] { mouse_click_on(server.display(), kMixerButton); },
         kMixer,
         nullptr,
         [&] { mouse_click_on(server.display(), kMixerClose); },
         kWholeScreen,
         {0, 0, -1, -1}},
        // Over the effects panel, whose sliders it hides.
        {"percussions",
         [&] { mouse_click_on(server.display(), kPercussionsButton); },
         kPercussionsOverThePanel,
         [&](const ScreenShot& open) {
             EXPECT_EQ(pixels_of(open, kPercussionsOverThePanel, open.at(kPercussionsFace.x, kPercussionsFace.y)),
                       (kPercussionsOverThePanel.x2 - kPercussionsOverThePanel.x1 + 1) *
                           (kPercussionsOverThePanel.y2 - kPercussionsOverThePanel.y1 + 1))
                 << "the percussion mixer's face hides the effects panel's sliders";
         },
         [&] { mouse_click_on(server.display(), kPercussionsClose); },
         kWholeScreen,
         {0, 0, -1, -1}},
        {"destination_list", [&] { mouse_click_on(server.display(), kDestinationArrow); }, kDestinationList,
         [&](const ScreenShot& open) {
             EXPECT_EQ(pixels_of(open, kDestinationList, kScrollBarFace), 0) << "three entries: no scroll bar";
         },
         // The assistant, clicked, takes the active title from the score.
         [&] { mouse_click_on(server.display(), kPlayOnlyEntry); }, kDestinationList, kDestinationBox},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(screen_settled(server.display(), own_picture(kOutput + "/window_traces_step.png")));
        const ScreenShot before = shot(std::string("window_traces_before_") + c.name + ".png");
        ASSERT_FALSE(before.rgb.empty());
        c.open();
        ASSERT_TRUE(changed(before, c.shows)) << "it shows";
        ASSERT_TRUE(screen_settled(server.display(), own_picture(kOutput + "/window_traces_step.png")));
        const ScreenShot open = shot(std::string("window_traces_") + c.name + ".png");
        if (c.check) c.check(open);
        c.close();
        size_t left = 0;
        EXPECT_TRUE(as_before(before, &left, c.checked, c.keeps)) << left << " pixels differ from the screen before it";
        const ScreenShot after = shot(std::string("window_traces_after_") + c.name + ".png");
        ASSERT_TRUE(cover_x_screen(server.display()));
        EXPECT_TRUE(as_before(after, &left, kWholeScreen, {0, 0, -1, -1}))
            << left << " pixels differ from what the program draws afresh";
    }

    send_x_key(server.display(), frame().id, "q", true);
    EXPECT_TRUE(wait_program_exit(pid)) << "the program ends on Ctrl+Q";
}

// With the keyboard in the assistant, the favourite instruments' dialog dragged by its title bar
// with the X server's mouse until it covers the effects panel and the assistant, then ended, by
// Escape or by its Annuler clicked where it went: the screen is as before it opened, the effects
// panel whole in front of the assistant; and what the screen shows is what the program draws
// when it draws everything again (the screen covered by another program's window for a moment).
TEST_F(WindowTracesOnX, ADialogDraggedOverTheEffectsPanelLeavesItInFrontOnceEnded)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    ASSERT_PROGRAM_INSTALLED("xdotool");
    start_with_assistant();
    if (HasFatalFailure()) return;

    struct Ending {
        const char* name;
        std::function<void()> end;
    };
    const Ending endings[] = {
        {"escape", [&] { send_x_key(server.display(), frame().id, "Escape"); }},
        {"annuler",
         [&] {
             mouse_click_on(server.display(), {kFavouritesCancel.x + kDragX, kFavouritesCancel.y + kDragY});
         }},
    };
    // The assistant, clicked on its title bar, takes the keyboard: it gets it back when the dialog ends.
    ASSERT_TRUE(mouse_click_on(server.display(), kAssistantTitle));
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        ASSERT_TRUE(screen_settled(server.display(), own_picture(kOutput + "/window_traces_step.png")));
        const ScreenShot before = shot(std::string("window_traces_before_drag_") + e.name + ".png");
        send_x_key(server.display(), frame().id, "f", true);
        ASSERT_TRUE(changed(before, kWholeScreen)) << "Ctrl+F opens the favourite instruments";
        ASSERT_TRUE(screen_settled(server.display(), own_picture(kOutput + "/window_traces_step.png")));
        const ScreenShot opened = look();
        ASSERT_TRUE(pointer_drag(server.display(), kFavouritesTitle.x, kFavouritesTitle.y, kFavouritesTitle.x + kDragX,
                                 kFavouritesTitle.y + kDragY));
        ASSERT_TRUE(changed(opened, kEffectsPanel)) << "the dialog goes over the effects panel";
        ASSERT_TRUE(screen_settled(server.display(), kOutput + "/window_traces_dragged_" + e.name + ".png"));
        e.end();
        size_t left = 0;
        EXPECT_TRUE(as_before(before, &left, kWholeScreen, {0, 0, -1, -1}))
            << left << " pixels differ from the screen before the dialog";
        const ScreenShot ended = shot(std::string("window_traces_after_drag_") + e.name + ".png");
        EXPECT_EQ(differing(before, ended, kEffectsPanel), 0u) << "the effects panel is whole";
        ASSERT_TRUE(cover_x_screen(server.display()));
        EXPECT_TRUE(as_before(ended, &left, kWholeScreen, {0, 0, -1, -1}))
            << left << " pixels differ from what the program draws afresh";
        shot(std::string("window_traces_redrawn_") + e.name + ".png");
    }
    send_x_key(server.display(), frame().id, "q", true);
    EXPECT_TRUE(wait_program_exit(pid)) << "the program ends on Ctrl+Q";
}

// The theme window, a window of the assistant's that stays open beside it, and the theme bank
// it opens, with the effects panel over the assistant: each stands above the panel, its buttons
// drawn whole and working by click (the bank's Annuler leaves the staff empty, its OK shows the
// theme chosen; "Jouer..." plays it); the theme window closed by its close box leaves the
// screen as it was, and F1 typed once the score's window is clicked sends the first favourite.
TEST_F(WindowTracesOnX, TheThemeWindowAndItsBankStandAboveThePanelsAndTheKeysComeBack)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    ASSERT_PROGRAM_INSTALLED("xdotool");
    const std::string log = own / "midi.log";
    ScreenShot before;
    open_theme_window(log, "window_traces_before_themes.png", &before);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(screen_settled(server.display(), own_picture(kOutput + "/window_traces_step.png")));
    const ScreenShot empty = shot("window_traces_theme_window.png");
    EXPECT_TRUE(button_around(empty, kThemePlay)) << "\"Jouer...\" stands above the effects panel";

    // The bank, twice: Annuler, then OK on its first line.
    for (const At button : {kBankCancel, kBankOk}) {
        const bool ok = button.x == kBankOk.x;
        SCOPED_TRACE(ok ? "OK" : "Annuler");
        ASSERT_TRUE(menu_opens_on(server.display(), [&] {
            right_click(server.display(), frame(), kThemeStaff.x, kThemeStaff.y);
        })) << "the staff's pop-up menu";
        ASSERT_TRUE(mouse_click_on(server.display(), kProposeTheme));
        ASSERT_TRUE(wait_until([&] {
            const ScreenShot s = look();
            return button_around(s, kBankOk) && button_around(s, kBankCancel);
        })) << "the bank's OK and Annuler stand above the effects panel";
        ASSERT_TRUE(screen_settled(server.display(), own_picture(kOutput + "/window_traces_step.png")));
        if (ok) {
            const ScreenShot listed = look();
            ASSERT_TRUE(mouse_click_on(server.display(), kBankFirstLine));
            ASSERT_TRUE(changed(listed, kWholeScreen)) << "a line of the bank is chosen";
            ASSERT_TRUE(screen_settled(server.display(), own_picture(kOutput + "/window_traces_step.png")));
        }
        shot(std::string("window_traces_bank_") + (ok ? "ok" : "cancel") + ".png");
        ASSERT_TRUE(mouse_click_on(server.display(), button));
        size_t left = 0;
        if (!ok) {
            EXPECT_TRUE(as_before(empty, &left, kThemeWindow, {0, 0, -1, -1}))
                << left << " pixels differ from the empty theme window";
            shot("window_traces_bank_cancelled.png");
            continue;
        }
        EXPECT_TRUE(wait_until([&] {
            const ScreenShot s = look();
            return !button_around(s, kBankOk) && differing(empty, s, kThemeWindow) > 400;
        })) << "the bank closes and the theme is on the staff";
    }
    ASSERT_TRUE(screen_settled(server.display(), kOutput + "/window_traces_theme_shown.png"));

    // "Jouer...": the theme's notes reach the synthesizer.
    size_t mark = log_lines(log);
    ASSERT_TRUE(mouse_click_on(server.display(), kThemePlay));
    EXPECT_TRUE(wait_until([&] {
        int notes = 0;
        for (const LoggedMessage& m : logged_messages(log, mark)) notes += (m.status & 0xF0) == 0x90 && m.d2 > 0;
        return notes >= 2;
    })) << "the theme plays";
    shot("window_traces_theme_playing.png");

    // The close box: the screen as before the theme window opened, but for the assistant's
    // "Thèmes..." button, which keeps the focus frame.
    ASSERT_TRUE(mouse_click_on(server.display(), kThemeClose));
    size_t left = 0;
    EXPECT_TRUE(as_before(before, &left, kThemeWindow, {0, 0, -1, -1}))
        << left << " pixels differ from the screen before the theme window";
    shot("window_traces_theme_closed.png");

    // The score's window clicked, F1 sends the first favourite.
    ASSERT_TRUE(mouse_click_on(server.display(), kScoreTitle));
    mark = log_lines(log);
    send_x_key(server.display(), frame().id, "F1");
    EXPECT_TRUE(wait_until([&] { return program_change(log, mark, kFavourite1); })) << "F1 sends the favourite";

    send_x_key(server.display(), frame().id, "q", true);
    EXPECT_TRUE(wait_program_exit(pid)) << "the program ends on Ctrl+Q";
}

// The theme bank opened from the pop-up menu of the theme window's staff, then ended by its
// Annuler or by its OK: the keyboard goes back to the window that had it when the bank opened
// (the staff's press gives it to the score): the frame is the one active top-level window, its
// title bar and its front document's (the score's) the only active ones, and F1 typed on the X
// keyboard sends the first favourite.
TEST_F(WindowTracesOnX, TheBankOpenedFromTheStaffsMenuGivesTheKeysBackWhenItEnds)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    ASSERT_PROGRAM_INSTALLED("xdotool");
    const std::string log = own / "midi.log";
    ScreenShot before;
    open_theme_window(log, own_picture("window_traces_step.png"), &before);
    if (HasFatalFailure()) return;

    for (const At button : {kBankCancel, kBankOk}) {
        const bool ok = button.x == kBankOk.x;
        SCOPED_TRACE(ok ? "OK" : "Annuler");
        ASSERT_TRUE(screen_settled(server.display(), own_picture(kOutput + "/window_traces_step.png")));
        bool clicked = false;
        ASSERT_TRUE(menu_opens_on(server.display(), [&] {
            clicked = pointer_at(server.display(), kThemeStaff.x, kThemeStaff.y, "click 3");
        })) << "the staff's pop-up menu";
        ASSERT_TRUE(clicked);
        ASSERT_TRUE(mouse_click_on(server.display(), kProposeTheme));
        ASSERT_TRUE(wait_until([&] { return button_around(look(), kBankOk); })) << "the bank";
        ASSERT_TRUE(screen_settled(server.display(), own_picture(kOutput + "/window_traces_step.png")));
        if (ok) {
            const ScreenShot listed = look();
            ASSERT_TRUE(mouse_click_on(server.display(), kBankFirstLine));
            ASSERT_TRUE(changed(listed, kWholeScreen)) << "a line of the bank is chosen";
        }
        ASSERT_TRUE(mouse_click_on(server.display(), button));
        ASSERT_TRUE(wait_until([&] { return !button_around(look(), kBankOk); })) << "the bank closes";
        ASSERT_TRUE(screen_settled(server.display(), own_picture(kOutput + "/window_traces_step.png")));
        const ScreenShot ended = shot(std::string("window_traces_bank_from_menu_") + (ok ? "ok" : "cancel") + ".png");
        // One top-level window shows an active title, the frame, and inside it its front document.
        std::string corners;
        int frame_bars = 0, score_bars = 0;
        for (const TitleBar& bar : active_title_bars(ended)) {
            corners += " " + std::to_string(bar.left) + "," + std::to_string(bar.top);
            frame_bars += bar.top < kFrameTitleBottom;
            score_bars += bar.top <= kScoreTitle.y && bar.top > kScoreTitle.y - kTitleBarHeight;
        }
        EXPECT_EQ(frame_bars, 1) << "active title bars at" << corners;
        EXPECT_EQ(score_bars, 1) << "active title bars at" << corners;
        EXPECT_EQ(frame_bars + score_bars, (int)active_title_bars(ended).size()) << "active title bars at" << corners;
        const size_t mark = log_lines(log);
        ASSERT_TRUE(xdotool_on(server.display(), "key F1"));
        EXPECT_TRUE(wait_until([&] { return program_change(log, mark, kFavourite1); })) << "F1 sends the favourite";
    }
    send_x_key(server.display(), frame().id, "q", true);
    EXPECT_TRUE(wait_program_exit(pid)) << "the program ends on Ctrl+Q";
}

}  // namespace

}  // namespace window_traces_on_x
