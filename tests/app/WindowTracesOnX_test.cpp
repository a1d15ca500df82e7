// What goes away leaves the screen as it was, in the program on a private X server with the
// effects panel and the composition assistant over the play-along score, used with the mouse of
// the X server (xdotool): the assistant's accompaniment mixer closed by its close box; its
// destination list of three entries, opened without a scroll bar and closed by a choice; a
// dialog dragged over the effects panel and ended, which leaves the panel in front of the
// assistant. The screenshots are written for a person to look at.
#include "DialogButtons.h"
#include "PlayAlongProgram.h"
#include "PlayAlongStart.h"
#include "ShellFixture.h"
#include "framework/XKeys.h"
#include "platform/XClient.h"
#include "platform/TempFolder.h"
#include "platform/XvfbServer.h"
#include "support/ProgramOnX.h"
#include "support/WaitUntil.h"
#include "XWindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <string>

#include <sys/wait.h>

namespace {

const std::string kOutput = BRINDLECOT_TEST_OUTPUT;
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
constexpr At kDestinationArrow{807, 405}, kPlayOnlyEntry{700, 425};
constexpr Area kDestinationList{649, 416, 817, 464}, kDestinationBox{645, 393, 820, 417};
// The favourite instruments' dialog (Ctrl+F) in the middle of the screen: a point of its title
// bar and its Annuler; the effects panel where it opens.
constexpr At kFavouritesTitle{400, 223}, kFavouritesCancel{730, 533};
constexpr At kAssistantTitle{300, 53};
constexpr Area kEffectsPanel{460, 380, 780, 660};
// How far the dialog is dragged: down over the effects panel and the assistant.
constexpr int kDragX = 100, kDragY = 150;

class WindowTracesOnX : public ShellFixture {
public:
    XWindow frame() const { return largest_shown_window(server.display()); }
    ScreenShot shot(const std::string& name) { return take_screenshot(server.display(), kOutput + "/" + name); }
    // Waits until the screen differs from `before` inside `where`.
    bool changed(const ScreenShot& before, const Area& where)
    {
        return wait_until([&] { return differing(before, shot("window_traces_step.png"), where) > 0; });
    }
    // Waits until the screen is `before` again, but inside `except`; false with the count of
    // pixels that still differ written in `left`.
    bool as_before(const ScreenShot& before, size_t* left, const Area& inside, const Area& except)
    {
        return wait_until([&] {
            *left = differing(before, shot("window_traces_step.png"), inside, except);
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
            const ScreenShot before = shot("window_traces_step.png");
            send_x_key(server.display(), frame().id, k, true);
            ASSERT_TRUE(changed(before, kWholeScreen)) << "Ctrl+" << k;
        }
        ASSERT_TRUE(screen_settled(server.display(), kOutput + "/window_traces_assistant.png"));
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
        {"destination_list", [&] { mouse_click_on(server.display(), kDestinationArrow); }, kDestinationList,
         [&](const ScreenShot& open) {
             EXPECT_EQ(pixels_of(open, kDestinationList, kScrollBarFace), 0) << "three entries: no scroll bar";
         },
         // The assistant, clicked, takes the active title from the score.
         [&] { mouse_click_on(server.display(), kPlayOnlyEntry); }, kDestinationList, kDestinationBox},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(screen_settled(server.display(), kOutput + "/window_traces_step.png"));
        const ScreenShot before = shot(std::string("window_traces_before_") + c.name + ".png");
        ASSERT_FALSE(before.rgb.empty());
        c.open();
        ASSERT_TRUE(changed(before, c.shows)) << "it shows";
        ASSERT_TRUE(screen_settled(server.display(), kOutput + "/window_traces_step.png"));
        const ScreenShot open = shot(std::string("window_traces_") + c.name + ".png");
        if (c.check) c.check(open);
        c.close();
        size_t left = 0;
        EXPECT_TRUE(as_before(before, &left, c.checked, c.keeps)) << left << " pixels differ from the screen before it";
        shot(std::string("window_traces_after_") + c.name + ".png");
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
        ASSERT_TRUE(screen_settled(server.display(), kOutput + "/window_traces_step.png"));
        const ScreenShot before = shot(std::string("window_traces_before_drag_") + e.name + ".png");
        send_x_key(server.display(), frame().id, "f", true);
        ASSERT_TRUE(changed(before, kWholeScreen)) << "Ctrl+F opens the favourite instruments";
        ASSERT_TRUE(screen_settled(server.display(), kOutput + "/window_traces_step.png"));
        const ScreenShot opened = shot("window_traces_step.png");
        const std::string to_x = std::to_string(kFavouritesTitle.x + kDragX),
                          to_y = std::to_string(kFavouritesTitle.y + kDragY);
        ASSERT_TRUE(xdotool_on(server.display(),
                               "mousemove --sync " + std::to_string(kFavouritesTitle.x) + " " +
                                   std::to_string(kFavouritesTitle.y) + " mousedown 1 mousemove --sync " +
                                   std::to_string(kFavouritesTitle.x + kDragX / 2) + " " +
                                   std::to_string(kFavouritesTitle.y + kDragY / 2) + " mousemove --sync " + to_x + " " +
                                   to_y + " mouseup 1"));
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

}  // namespace
