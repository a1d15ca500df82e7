// What goes away leaves the screen as it was, in the program on a private X server with the
// effects panel and the composition assistant over the play-along score, used with the mouse of
// the X server (xdotool): the assistant's accompaniment mixer closed by its close box; its
// destination list of three entries, opened without a scroll bar and closed by a choice. The
// screenshots are written for a person to look at.
#include "DialogButtons.h"
#include "PlayAlongProgram.h"
#include "PlayAlongStart.h"
#include "ShellFixture.h"
#include "framework/XKeys.h"
#include "platform/TempFolder.h"
#include "platform/XvfbServer.h"
#include "support/ProgramOnX.h"
#include "support/WaitUntil.h"
#include "XWindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

const std::string kOutput = BRINDLECOT_TEST_OUTPUT;
constexpr short kColumns = 8;
constexpr int kPaletteLeft = 690;
constexpr uint32_t kScrollBarFace = 0xE0E0E0;  // the groove of a list's scroll bar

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
    XvfbServer server{"1024x768x24"};
    TempFolder own;
};

TEST_F(WindowTracesOnX, WhatGoesAwayLeavesTheScreenAsItWas)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    ASSERT_PROGRAM_INSTALLED("xdotool");

    const std::string score_path = own / "traces.bcc";
    ASSERT_EQ(write_play_along_score(score_path, kColumns, 240, 1), 1);
    make_last_document(own, score_path);
    write_play_along_options(own, favourite_programs());
    const pid_t pid = start_play_along_program(own, server.display());
    ScreenStaff staff;
    ASSERT_TRUE(wait_for_first_staff(server.display(), kOutput + "/window_traces_score.png", kPaletteLeft, &staff, [&] {
        return frame().id != 0;
    })) << "the score is shown";

    // The effects panel, then the assistant (Ctrl+E, Ctrl+C).
    for (const char* k : {"e", "c"}) {
        const ScreenShot before = shot("window_traces_step.png");
        send_x_key(server.display(), frame().id, k, true);
        ASSERT_TRUE(changed(before, kWholeScreen)) << "Ctrl+" << k;
    }
    ASSERT_TRUE(screen_settled(server.display(), kOutput + "/window_traces_assistant.png"));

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

}  // namespace
