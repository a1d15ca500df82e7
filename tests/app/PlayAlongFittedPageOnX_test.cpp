// The play-along view on a private X server with a library score whose page fits the window: the
// arrow and page keys, with nothing playing, leave the page where it is shown (it has no scroll
// bar, and nothing to scroll to), and a press on its first measure still plays the melody there.
#include "PlayAlongProgram.h"
#include "PlayAlongStart.h"
#include "framework/XKeys.h"
#include "platform/TempFolder.h"
#include "platform/XvfbServer.h"
#include "support/ProgramOnX.h"
#include "support/ScreenShot.h"
#include "support/TestPaths.h"
#include "support/WaitUntil.h"
#include "XWindows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace play_along_fitted_page_on_x {

namespace {

constexpr const char* kScreen = "1600x1000x24";  // the page of "Frère Jacques" fits whole
constexpr int kPalettesLeft = 690;  // the palettes float to the right of the page
constexpr int kScoreLineSpan = 100;  // the staff lines' run left of the palettes
constexpr int kMeasureTouchX = 110;  // in the first measure, past the clef
constexpr int kMelodyChannel = 0;  // 0-based

struct ScrollKey {
    const char* name;  // the X key symbol
    int presses;
};
const ScrollKey kScrollKeys[] = {
    {"Down", 3},
    {"Next", 1},
};

class FittedPageOnX : public ::testing::TestWithParam<ScrollKey> {
protected:
    XvfbServer server{kScreen};
    TempFolder own;
    pid_t pid = 0;
    void TearDown() override { stop_program(pid); }
};

// The top line of the first whole staff of `image` (-1 when none is).
int first_staff_top(cairo_surface_t* image)
{
    for (const ScreenStaff& s :
         screen_staves(image, kPalettesLeft, thin_line_rows(image, kScoreLineSpan, kPalettesLeft)))
        if (s.lines.size() == 5) return s.lines[0];
    return -1;
}

TEST_P(FittedPageOnX, TheKeysLeaveAPageThatFitsWhereItIsShown)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    const std::string display = server.display();
    const std::string shots = kOutput + "/playalong_fitted_page_" + std::string(GetParam().name);
    const std::string score = own / "jacques.bcc";
    std::filesystem::copy_file(
        std::string(build_data_dir()) + "/Biblioth\xC3\xA8que d'origine/Fr\xC3\xA8re Jacques.bcc", score);
    make_last_document(own, score);
    const std::string log = own / "midi.log";
    pid = start_play_along_program(own, display, log);
    cairo_surface_t* opened = found_at_rest(display, shots + "_opened.png", [&](cairo_surface_t* image) {
        return largest_shown_window(display).id != 0 && first_staff_top(image) >= 0;
    });
    ASSERT_NE(opened, nullptr) << "the score is shown";
    const int top = first_staff_top(opened);
    cairo_surface_destroy(opened);

    const XWindow w = largest_shown_window(display);
    for (int i = 0; i < GetParam().presses; i++) key_on(display, w.id, GetParam().name);
    // The press comes after the keys: once the melody sounds, the keys have been answered.
    const size_t mark = log_lines(log);
    press_button(display, w, kMeasureTouchX, top + 1);
    EXPECT_TRUE(wait_until([&] {
        for (const LoggedMessage& m : logged_messages(log, mark))
            if ((m.status & 0xF0) == 0x90 && m.d2 > 0 && (m.status & 0x0F) == kMelodyChannel) return true;
        return false;
    })) << "the first measure, pressed where it was shown, plays the melody";
    release_button(display, w, kMeasureTouchX, top + 1);
    key_on(display, w.id, "Delete");  // the touched measure stops, and the screen comes to rest
    cairo_surface_t* after = found_at_rest(display, shots + "_after.png",
                                           [&](cairo_surface_t* image) { return first_staff_top(image) >= 0; });
    ASSERT_NE(after, nullptr) << "a staff is still shown";
    EXPECT_EQ(first_staff_top(after), top) << "the page stays where it was shown";
    cairo_surface_destroy(after);
}

INSTANTIATE_TEST_SUITE_P(Keys, FittedPageOnX, ::testing::ValuesIn(kScrollKeys),
                         [](const ::testing::TestParamInfo<ScrollKey>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace play_along_fitted_page_on_x
