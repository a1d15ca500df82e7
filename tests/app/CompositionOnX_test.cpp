// The user's compositions in the program on a private X server: a composition whose first
// measures carry a style label and chord blocks opens (as the last document) scrolled so that
// they show whole above its first staff; the composition assistant open over it stays open when
// another composition is taken from "Mes compositions", and goes when a score of the program's
// library is taken. The screenshots are written for a person to look at.
#include "PlayAlongStart.h"
#include "support/TestPaths.h"
#include "ShellFixture.h"
#include "app/ViewBrindlecot.h"
#include "framework/XKeys.h"
#include "platform/TempFolder.h"
#include "platform/XvfbServer.h"
#include "support/ProgramOnX.h"
#include "support/WaitUntil.h"
#include "XWindows.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace composition_on_x {

namespace {

constexpr int kPaletteLeft = 690;  // the palettes float to the right of it
constexpr uint32_t kWhite = 0xFFFFFF;  // the page
constexpr uint32_t kGridCell = 0x0000FF;  // the assistant's current chord cell

// The labels' ink on the page: the style label pure blue, the chord blocks pure red, their
// edges blended with the page's white (which keeps the two other components equal, where the
// title bars' blue does not).
bool blue_ink(uint32_t c)
{
    const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return b > 200 && r == g && r < 160;
}
bool red_ink(uint32_t c)
{
    const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return r > 200 && g == b && g < 160;
}

// The box of the pixels of one colour above row `bottom` and left of `right` (empty when none).
struct Ink {
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    bool found() const { return right >= 0; }
};
Ink ink_above(const ScreenShot& s, int bottom, int right, bool (*colour)(uint32_t))
{
    Ink ink;
    for (int y = 0; y < std::min(bottom, s.height); y++)
        for (int x = 0; x < std::min(right, s.width); x++)
            if (colour(s.at(x, y))) {
                ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

// What the screen shows of a composition: its first staff, its labels' ink above it and whether
// they show whole (the two rows above their topmost ink the page's white across their columns:
// nothing of them cut by the top of the view), the assistant's chord grid, and under the
// assistant the chord blocks' ink in the score's window.
struct CompositionShown {
    ScreenStaff staff;
    Ink style, chords;
    bool labels_whole = false;
    bool assistant = false;
    bool chords_under_assistant = false;
};
// The score's window under the open assistant: from this far below the top of the grid's
// current cell (past the assistant and the score window's title bar) down, left of the palettes
// that float beside the assistant.
constexpr int kScoreUnderGrid = 470, kScoreUnderAssistantRight = 170;

bool labels_whole_on(const ScreenShot& s, const Ink& style, const Ink& chords)
{
    if (!style.found() || !chords.found()) return false;
    const int top = std::min(style.top, chords.top);
    const int left = std::min(style.left, chords.left), right = std::max(style.right, chords.right);
    if (top < 2) return false;
    for (int y = top - 2; y < top; y++)
        for (int x = left; x <= right; x++)
            if (s.at(x, y) != kWhite) return false;
    return true;
}

// What one look at the screen, `image`, shows of a composition.
CompositionShown composition_on(cairo_surface_t* image)
{
    CompositionShown c;
    const ScreenShot s = shot_of(image);
    c.staff = first_screen_staff(image, kPaletteLeft);
    int x = 0, y = 0;
    c.assistant = s.first_area(kGridCell, &x, &y);
    if (c.assistant)
        for (int j = y + kScoreUnderGrid; j < s.height && !c.chords_under_assistant; j++)
            for (int i = 0; i < kScoreUnderAssistantRight && !c.chords_under_assistant; i++)
                c.chords_under_assistant = red_ink(s.at(i, j));
    if (c.staff.lines.size() != 5) return c;
    c.style = ink_above(s, c.staff.lines[0], kPaletteLeft, blue_ink);
    c.chords = ink_above(s, c.staff.lines[0], kPaletteLeft, red_ink);
    c.labels_whole = labels_whole_on(s, c.style, c.chords);
    return c;
}

class CompositionOnX : public ShellFixture {
protected:
    void TearDown() override
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ShellFixture::TearDown();
    }
    XWindow frame() const { return largest_shown_window(server.display()); }
    std::string png(const std::string& name) const { return kOutput + "/composition_" + name + ".png"; }
    // What the screen shows of the composition once it is at rest, kept as the PNG `name`;
    // nothing after a generous wait. A look taken before may show a part of the window not yet
    // drawn again where the assistant or a menu stood.
    std::optional<CompositionShown> at_rest(const std::string& name) const
    {
        cairo_surface_t* image = settled_screen(server.display(), png(name));
        if (!image) return std::nullopt;
        const CompositionShown c = composition_on(image);
        cairo_surface_destroy(image);
        return c;
    }
    // Keys sent to the frame, `n` of them.
    void frame_keys(const char* name, int n) const
    {
        for (int i = 0; i < n; i++) send_x_key(server.display(), frame().id, name);
    }
    // "Fichier" > the library submenu `library` (0 to 3) > its entry `entry` (0 first).
    void open_from_library(int library, int entry) const
    {
        ASSERT_TRUE(menu_opens_on(server.display(), [&] {
            click(server.display(), {frame().id, 0, 0, 0, 0}, 30, 32);
        })) << "the file menu opens";
        ASSERT_TRUE(menu_lights_on(server.display(), library, [&] { frame_keys("Down", library + 1); }))
            << "the library lit";
        // Right opens its sub-menu, its first entry lit.
        ASSERT_TRUE(menu_opens_on(server.display(), [&] { frame_keys("Right", 1); })) << "the library's scores";
        ASSERT_TRUE(menu_lights_on(server.display(), entry, [&] { frame_keys("Down", entry); })) << "the score lit";
        send_x_key(server.display(), frame().id, "Return");
    }
    // True once what the screen shows satisfies `done`, looked at four times a second.
    bool wait_shown(const std::function<bool(const CompositionShown&)>& done) const
    {
        return found_on_screen(
            server.display(), [&](cairo_surface_t* image) { return done(composition_on(image)); }, kProgramStartWait);
    }

    XvfbServer server{"1024x768x24"};
    TempFolder own;
    pid_t pid = 0;
};

TEST_F(CompositionOnX, ItsLabelsShowWholeAndTheAssistantStaysForTheUsersCompositions)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    // Two compositions of the user's: one arranged with the "Pop" style's "Couplet" from
    // measure 1 and the chords C and G7 on measures 1 and 2, made by the headless program of the
    // fixture as the assistant makes it; the other the empty composition model.
    const std::string folder = own / "data/brindlecot/Mes compositions";
    std::filesystem::create_directories(folder);
    const std::string arranged = folder + "/Arrangement.bcc";
    {
        ASSERT_EQ(load_document((program + "/misc/Compo-1024x768.bcc").c_str(), DocumentShown::PlayAlong), 1);
        Brindlecot* v = play_along_view();
        ASSERT_NE(v, nullptr);
        CStyleFile* pop = find_style("Pop");
        ASSERT_NE(pop, nullptr);
        ASSERT_EQ(v->drop_style(1, pop, {2}, false), 1);
        ASSERT_EQ(v->drop_chord(1, "C"), 1);
        ASSERT_EQ(v->drop_chord(2, "G7"), 1);
        ASSERT_EQ(save_to(doc, arranged), 1);
        discard_document();
    }
    std::filesystem::copy_file(program + "/misc/Compo-1024x768.bcc", folder + "/Brouillon.bcc");
    make_last_document(own, arranged);
    pid = start_play_along_program(own, server.display());

    // The arranged composition opens as the last document, its first staff under its labels:
    // the style label and the chord blocks whole, page white above them.
    ASSERT_TRUE(wait_shown([](const CompositionShown& c) {
        return c.staff.lines.size() == 5 && c.style.found() && c.chords.found();
    })) << "the composition shows its labels over its first staff";
    {
        const std::optional<CompositionShown> c = at_rest("labels");
        ASSERT_TRUE(c) << "the drawing is finished";
        EXPECT_TRUE(c->labels_whole) << "the labels show whole";
        ASSERT_EQ(c->staff.lines.size(), 5u);
        EXPECT_LT(c->style.bottom, c->staff.lines[0]);
        EXPECT_LT(c->chords.bottom, c->staff.lines[0]);
        std::printf("style label %d..%d, chord blocks %d..%d, first staff line %d\n", c->style.top, c->style.bottom,
                    c->chords.top, c->chords.bottom, c->staff.lines[0]);
    }

    // Ctrl+C: the assistant opens over it, the composition's chord blocks in sight under it.
    send_x_key(server.display(), frame().id, "c", true);
    ASSERT_TRUE(wait_shown([](const CompositionShown& c) { return c.assistant && c.chords_under_assistant; }))
        << "the assistant opens over the composition";
    ASSERT_TRUE(at_rest("assistant")) << "the drawing is finished";

    // The other composition, from "Mes compositions": it takes the arranged one's place (no
    // chord blocks any more) and the assistant stands over it.
    ASSERT_NO_FATAL_FAILURE(open_from_library(3, 1));
    EXPECT_TRUE(wait_shown([](const CompositionShown& c) { return c.assistant && !c.chords_under_assistant; }))
        << "the other composition shows under the assistant";
    {
        const std::optional<CompositionShown> c = at_rest("other_composition");
        ASSERT_TRUE(c) << "the drawing is finished";
        EXPECT_TRUE(c->assistant) << "the assistant stays";
    }

    // A score of the program's library: the assistant goes.
    ASSERT_NO_FATAL_FAILURE(open_from_library(0, 0));
    EXPECT_TRUE(wait_shown([](const CompositionShown& c) { return c.staff.lines.size() == 5 && !c.assistant; }))
        << "the library score shows without the assistant";
    {
        const std::optional<CompositionShown> c = at_rest("library_score");
        ASSERT_TRUE(c) << "the drawing is finished";
        EXPECT_FALSE(c->assistant) << "the assistant is closed";
    }

    send_x_key(server.display(), frame().id, "q", true);
    EXPECT_TRUE(wait_program_exit(pid)) << "the program ends on Ctrl+Q";
    pid = 0;
}

}  // namespace

}  // namespace composition_on_x
