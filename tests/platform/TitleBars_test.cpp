// The title bars read off a screenshot, and the decision a display test waits on after a step
// that opens a dialog: a title bar drawn active that was not there, and the frame's drawn inactive.
#include "support/ScreenShot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t kActive = platform::kActiveTitleBarColour;
constexpr uint32_t kInactive = platform::kInactiveTitleBarColour;
constexpr uint32_t kFace = 0xF0F0F0;
constexpr uint32_t kTitleText = 0xFFFFFF;
constexpr int kBarHeight = 18;

// A rectangle of one colour painted on a screen.
struct Paint {
    int x, y, width, height;
    uint32_t colour;
};

// A screen of 240 x 160 pixels of the desktop's grey, with `paints` painted in order.
ScreenShot screen(const std::vector<Paint>& paints)
{
    ScreenShot s;
    s.width = 240;
    s.height = 160;
    s.rgb.assign((size_t)s.width * s.height, 0x506070);
    for (const Paint& p : paints)
        for (int y = p.y; y < p.y + p.height && y < s.height; y++)
            for (int x = p.x; x < p.x + p.width && x < s.width; x++) s.rgb[(size_t)y * s.width + x] = p.colour;
    return s;
}

// A window with a title bar of `bar` colour at (x, y): the bar, its title's letters as short
// strokes of text colour starting `title` pixels in, then the window's face.
std::vector<Paint> window(int x, int y, int width, uint32_t bar, int title = 6)
{
    std::vector<Paint> w{{x, y, width, kBarHeight, bar}, {x, y + kBarHeight, width, 40, kFace}};
    for (int letter = 0; letter < 4; letter++) w.push_back({x + title + letter * 7, y + 4, 4, 10, kTitleText});
    return w;
}

std::vector<Paint> operator+(std::vector<Paint> a, const std::vector<Paint>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<Paint> kFrameActive = window(2, 2, 236, kActive);
const std::vector<Paint> kFrameInactive = window(2, 2, 236, kInactive);

struct BarsCase {
    const char* name;
    std::vector<Paint> paints;
    std::vector<TitleBar> active;
};

TEST(ActiveTitleBars, AreRunsOfTheActiveColourWideAndDeepEnough)
{
    const BarsCase cases[] = {
        {"the frame's, its title across", kFrameActive, {{2, 2, 238}}},
        {"the frame's inactive and a dialog's", kFrameInactive + window(60, 50, 120, kActive), {{60, 50, 180}}},
        {"a document's in the frame's", kFrameActive + window(10, 30, 150, kActive), {{2, 2, 238}, {10, 30, 160}}},
        {"a dialog's with its title from its first pixel",
         kFrameInactive + window(60, 50, 120, kActive, 0),
         {{60, 50, 180}}},
        {"a dialog's over the left of another",
         window(10, 50, 100, kInactive) + window(0, 50, 40, kFace) + window(40, 50, 80, kActive),
         {{40, 50, 120}}},
        {"a dialog's whose letter is wider at its top than below",
         kFrameInactive + window(60, 50, 120, kActive) +
             std::vector<Paint>{{100, 54, 8, 1, kTitleText}, {100, 55, 3, 8, kTitleText}},
         {{60, 50, 180}}},
        {"none", kFrameInactive, {}},
        {"a strip too narrow for a title bar",
         kFrameInactive + std::vector<Paint>{{60, 50, 30, kBarHeight, kActive}},
         {}},
        {"a band too shallow for a title bar", kFrameInactive + std::vector<Paint>{{60, 50, 120, 6, kActive}}, {}},
        {"a title bar drawn down to half its depth",
         kFrameInactive + std::vector<Paint>{{60, 50, 120, 7, kActive}},
         {}},
    };
    for (const BarsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TitleBar> found = active_title_bars(screen(c.paints));
        ASSERT_EQ(found.size(), c.active.size());
        for (size_t i = 0; i < found.size(); i++) {
            EXPECT_EQ(found[i].left, c.active[i].left);
            EXPECT_EQ(found[i].top, c.active[i].top);
            EXPECT_EQ(found[i].right, c.active[i].right);
        }
    }
}

struct CameUpCase {
    const char* name;
    std::vector<Paint> before, after;
    bool came_up;
};

TEST(DialogCameUp, WhenANewTitleBarIsActiveAndTheFramesIsNot)
{
    const std::vector<Paint> dialog = window(60, 50, 120, kActive);
    const std::vector<Paint> document = window(10, 30, 150, kActive);
    const CameUpCase cases[] = {
        {"a dialog over the frame", kFrameActive, kFrameActive + kFrameInactive + dialog, true},
        {"a dialog over a document", kFrameActive + document, kFrameInactive + window(10, 30, 150, kInactive) + dialog,
         true},
        {"a second dialog in place of the first", kFrameInactive + dialog,
         kFrameInactive + window(30, 70, 160, kActive), true},
        {"a second dialog of another title where the first stood", kFrameInactive + dialog,
         kFrameInactive + window(60, 50, 120, kActive, 20), true},
        {"a menu opened over the frame", kFrameActive, kFrameActive + std::vector<Paint>{{10, 22, 80, 60, kFace}},
         false},
        {"the dialog's title bar drawn, the frame's not yet", kFrameActive, kFrameActive + dialog, false},
        {"the frame drawn inactive, the dialog not yet", kFrameActive, kFrameInactive, false},
        {"the dialog drawn down to half its title bar", kFrameActive,
         kFrameInactive + std::vector<Paint>{{60, 50, 120, 7, kActive}}, false},
        {"the same dialog still up", kFrameInactive + dialog, kFrameInactive + dialog, false},
        {"the same dialog with a field changed", kFrameInactive + dialog,
         kFrameInactive + dialog + std::vector<Paint>{{70, 80, 30, 10, kTitleText}}, false},
        {"a dialog gone, the frame active again", kFrameInactive + dialog, kFrameActive, false},
    };
    for (const CameUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dialog_came_up(screen(c.before), screen(c.after)), c.came_up);
    }
}

}  // namespace
