// The program started with a score on a private X server plays it from the space key: the play
// indicator moves along the score. The screenshot taken while it plays is written for a person
// to look at.
#include "EditorFixture.h"
#include "support/TestPaths.h"

#include "platform/TempFolder.h"
#include "platform/XClient.h"
#include "platform/XvfbServer.h"
#include "score/DocumentFileSupport.h"
#include "framework/XClose.h"
#include "framework/XKeys.h"
#include "support/OwnPicture.h"
#include "support/ProgramOnX.h"
#include "support/WaitUntil.h"

#include <cairo.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace play_on_x {

namespace {

class PlayOnX : public EditorFixture {
protected:
    XvfbServer server{"1024x768x24"};
    TempFolder home;

    // Saves the score made in the fixture as `name`, maximised, and starts the program's score
    // editor on it with a program folder of its own that holds no MIDI port settings (the
    // built-in synthesizer plays). The process's id, or a negative one when it did not start.
    pid_t start_editor_on(Document* d, const char* name)
    {
        d->sub_doc[d->cur_sub_doc].rpar = CRect{};
        d->sub_doc[d->cur_sub_doc].rpar.x2 = -1;  // maximised
        const std::string path = home / name;
        if (save_to(d, path) != 1) return -1;
        score.reset();
        const std::string program_dir = home / "program";
        std::filesystem::create_directories(program_dir);
        std::filesystem::copy(std::string(build_data_dir()) + "/misc", program_dir + "/misc",
                              std::filesystem::copy_options::recursive);
        std::filesystem::remove(program_dir + "/misc/MIDIWIN.PFR");
        return start_program_on_x(home, server.display(), program_dir, {"--editor", path});
    }
};

// Whether a screenshot shows a staff.
bool staff_shown(cairo_surface_t* image)
{
    return !screen_staves(image, cairo_image_surface_get_width(image)).empty();
}

// How many pixels of two screenshots of the same size differ.
long differing_pixels(cairo_surface_t* a, cairo_surface_t* b)
{
    const int stride = cairo_image_surface_get_stride(a), h = cairo_image_surface_get_height(a);
    const int w = cairo_image_surface_get_width(a);
    if (cairo_image_surface_get_height(b) != h || cairo_image_surface_get_stride(b) != stride) return -1;
    const unsigned char* pa = cairo_image_surface_get_data(a);
    const unsigned char* pb = cairo_image_surface_get_data(b);
    long n = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) n += std::memcmp(pa + y * stride + 4 * x, pb + y * stride + 4 * x, 3) != 0;
    return n;
}

TEST_F(PlayOnX, TheSpaceKeyPlaysTheScoreAndTheIndicatorMoves)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    Document* d = make_score(2, 16);
    for (short c = 1; c <= 16; c++) {
        score->note(c, 1, (short)(14 - c % 5), 3);
        score->note(c, 1, 11, 4);
        score->note(c, 1, 8, 4);
        score->note(c, 1, 17, 2);
        score->note(c, 2, 20, 1);
    }
    score->clef(1, 1, 1);
    score->clef(1, 2, 2);
    d->tempo = 160;
    d->sub_doc[d->cur_sub_doc].tempo = 160;
    const pid_t pid = start_editor_on(d, "played.bcc");
    ASSERT_GT(pid, 0);
    const std::string still = std::string(test_output_dir()) + "/play_xvfb_before.png";
    const std::string playing = std::string(test_output_dir()) + "/play_xvfb_playing.png";
    const std::string later = std::string(test_output_dir()) + "/play_xvfb_later.png";
    // The score is drawn once it shows a staff and the screen is at rest.
    cairo_surface_t* before = found_at_rest(server.display(), still, staff_shown);
    ASSERT_NE(before, nullptr);
    for (unsigned long w : top_level_x_windows(server.display())) send_x_key(server.display(), w, "space");
    // While it plays the indicator is drawn, and a moment later it stands elsewhere.
    cairo_surface_t* first = nullptr;
    wait_until(
        [&] {
            cairo_surface_t* shot = screenshot(server.display(), playing);
            if (shot && differing_pixels(before, shot) > 0)
                first = shot;
            else if (shot)
                cairo_surface_destroy(shot);
            return first != nullptr;
        },
        std::chrono::milliseconds(250));
    ASSERT_NE(first, nullptr) << "the play indicator appears";
    const bool moved = wait_until(
        [&] {
            cairo_surface_t* shot = screenshot(server.display(), later);
            const bool elsewhere = shot && differing_pixels(first, shot) > 0;
            if (shot) cairo_surface_destroy(shot);
            return elsewhere;
        },
        std::chrono::milliseconds(250));
    EXPECT_TRUE(moved) << "the indicator follows the music";
    cairo_surface_destroy(first);
    cairo_surface_destroy(before);
    close_x_windows(server.display());
    wait_program_exit(pid);
}

// How many pixels of two screens differ (more than either has when their sizes differ).
size_t differing(const ScreenShot& a, const ScreenShot& b)
{
    if (a.rgb.size() != b.rgb.size()) return std::max(a.rgb.size(), b.rgb.size()) + 1;
    size_t n = 0;
    for (size_t i = 0; i < a.rgb.size(); i++) n += a.rgb[i] != b.rgb[i];
    return n;
}

struct StopCase {
    const char* name;
    bool by_space;  // Space stops the play; else the piece ends by itself
    bool step_cursor;  // the step cursor is shown ("p") while the score plays
};
const StopCase kStopCases[] = {
    {"space", true, false},
    {"end", false, false},
    {"space_with_the_step_cursor", true, true},
    {"end_with_the_step_cursor", false, true},
};

// A short piece played from the keyboard and stopped, by Space and by its own end, with and
// without the step cursor shown: once it stops, the play indicator is gone and the screen is
// what the program painted afresh when it opened the score, pixel for pixel ("p" again puts the
// step cursor away).
TEST_F(PlayOnX, WhenPlayStopsTheScreenIsWhatAFreshPaintShows)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    ASSERT_PROGRAM_INSTALLED("xdotool");
    Document* d = make_score(2, 4);
    for (short c = 1; c <= 4; c++) {
        for (short y : {14, 11, 8, 11}) score->note(c, 1, y, 3);
        score->note(c, 2, 20, 1);
    }
    score->clef(1, 1, 1);
    score->clef(1, 2, 2);
    // Sixteen seconds: Space comes well before the end.
    d->tempo = d->sub_doc[d->cur_sub_doc].tempo = 60;
    const pid_t pid = start_editor_on(d, "short.bcc");
    ASSERT_GT(pid, 0);
    const std::string out = test_output_dir();
    const std::string step = own_picture(out + "/play_stop_step.png");
    const std::string xdotool = "DISPLAY=" + server.display() + " " + XvfbServer::find_program("xdotool");
    const auto key = [&](const char* name) { return std::system((xdotool + " key " + name).c_str()) == 0; };
    // The screens looked at while waiting are compared, not kept: the one a wait ends on is kept
    // as play_stop_step.png. The screen at rest is compared byte for byte while it is waited for,
    // and only the look the wait ends on is read as pixels.
    const auto pixels_now = [&] { return settled_shot(server.display(), kNoPicture); };
    const auto step_kept = [&](bool done) {
        cairo_surface_destroy(screenshot(server.display(), step));
        return done;
    };
    // The score drawn: the screen stays the same and shows a staff.
    ASSERT_TRUE(shown_at_rest(server.display(), step, staff_shown)) << "the score";
    // A click on the document's title bar gives it the keyboard without touching the score.
    ASSERT_TRUE(pointer_click_at(server.display(), 300, 52));
    const ScreenShot fresh = pixels_now();
    ASSERT_FALSE(fresh.rgb.empty());
    cairo_surface_destroy(screenshot(server.display(), out + "/play_stop_fresh.png"));
    for (const StopCase& c : kStopCases) {
        SCOPED_TRACE(c.name);
        ScreenShot before = fresh;
        if (c.step_cursor) {
            ASSERT_TRUE(key("p"));
            ASSERT_TRUE(step_kept(wait_until([&] { return differing(fresh, pixels_now()) > 0; })))
                << "p shows the step cursor";
            before = pixels_now();
        }
        ASSERT_TRUE(key("space"));
        ASSERT_TRUE(step_kept(wait_until([&] {
            return differing(before, take_screenshot(server.display(), kNoPicture)) > 0;
        }))) << "the play indicator shows";
        cairo_surface_destroy(screenshot(server.display(), out + "/play_stop_" + c.name + "_playing.png"));
        if (c.by_space) {
            ASSERT_TRUE(key("space"));
        }
        size_t left = 0;
        EXPECT_TRUE(step_kept(wait_until([&] { return (left = differing(before, pixels_now())) == 0; })))
            << left << " pixels differ once the play stopped (play_stop_" << c.name << "_stopped.png)";
        if (left) cairo_surface_destroy(screenshot(server.display(), out + "/play_stop_" + c.name + "_stopped.png"));
        if (c.step_cursor) {
            ASSERT_TRUE(key("p"));
            EXPECT_TRUE(step_kept(wait_until([&] { return (left = differing(fresh, pixels_now())) == 0; })))
                << left << " pixels differ once the step cursor is put away";
        }
    }
    close_x_windows(server.display());
    wait_program_exit(pid);
}

}  // namespace

}  // namespace play_on_x
