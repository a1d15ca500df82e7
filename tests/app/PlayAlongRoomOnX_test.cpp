// The play-along view on a private X server when the room its window gives the page changes: a
// composition scrolled while the window was smaller, or while the composition assistant stood
// above it, is shown again as when it opened once the window has its room back (its first
// staff where it was), and a press on a measure plays that measure (the synthesizer's log). On a
// short screen, the assistant opened over a library score leaves the staff of the measure it
// works on in sight under it, not the page's title alone; on a screen of 800 x 600, too low for
// the score under it, the assistant dragged down by its title bar uncovers the score behind it.
#include "PlayAlongProgram.h"
#include "PlayAlongStart.h"
#include "ShellFixture.h"
#include "framework/XClose.h"
#include "framework/XKeys.h"
#include "platform/TempFolder.h"
#include "platform/XClient.h"
#include "platform/XvfbServer.h"
#include "support/ProgramOnX.h"
#include "support/ScreenShot.h"
#include "support/TestPaths.h"
#include "support/WaitUntil.h"
#include "XWindows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace play_along_room_on_x {

namespace {

constexpr short kColumns = 6;
constexpr short kTempo = 120;
constexpr short kStep = 3;  // the melody rises three positions a measure
constexpr int kPaletteLeft = 690;  // the palettes float to the right of the page
constexpr uint32_t kBlue = 0x0000FF;  // the assistant's current chord
// From the assistant's current chord cell down past its window.
constexpr int kAssistantHeight = 480;
// The lower arrow of the view's vertical scroll bar, from the lower right corner of the frame:
// the view fills the frame's lower part, maximised, its bar along its right edge.
constexpr int kBarArrowInset = 12;
constexpr int kArrowClicks = 4;
// The smaller window: as wide as the screen (the palettes on its right keep clear of the view's
// bar), two thirds of its height.
constexpr int kShorterNumerator = 2, kShorterDenominator = 3;

// How the room of the view changes, and changes back.
enum class Room { WindowResized, AssistantOpened };
struct RoomChange {
    const char* name;
    Room how;
};
const RoomChange kRoomChanges[] = {
    {"WindowMadeShorterThenTallerAgain", Room::WindowResized},
    {"AssistantOpenedThenClosed", Room::AssistantOpened},
};

bool heard(const std::string& log, size_t from, int pitch)
{
    for (const LoggedMessage& m : logged_messages(log, from))
        if ((m.status & 0xF0) == 0x90 && m.d2 > 0 && m.d1 == pitch) return true;
    return false;
}

// The top line of the first staff drawn below row `below` of `image` (-1 when none is).
int first_staff_top(cairo_surface_t* image, int below)
{
    for (const ScreenStaff& s : screen_staves(image, kPaletteLeft))
        if (!s.lines.empty() && s.lines[0] > below) return s.lines[0];
    return -1;
}

class PlayAlongRoomOnX : public ShellFixture, public ::testing::WithParamInterface<RoomChange> {
protected:
    XvfbServer server{"1280x1024x24"};  // room for the score under the assistant
    TempFolder own;
};

TEST_P(PlayAlongRoomOnX, TheCompositionIsShownAsAtStartOnceItsRoomComesBack)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    const std::string display = server.display();
    const std::string shots = kOutput + "/playalong_room_" + GetParam().name;
    // A composition of the user's: its view keeps its vertical scroll bar.
    const std::string folder = own / "Mes compositions";
    std::filesystem::create_directories(folder);
    const std::string score_path = folder + "/room.bcc";
    std::vector<int> melody;
    ASSERT_EQ(write_play_along_score(score_path, kColumns, kTempo, kStep, &melody), 1);
    make_last_document(own, score_path);
    const std::string log = own / "midi.log";
    const pid_t pid = start_play_along_program(own, display, log);

    // As it opens: the first staff and its measures.
    ScreenStaff start;
    cairo_surface_t* opened = found_at_rest(display, shots + "_opened.png", [&](cairo_surface_t* image) {
        const std::vector<ScreenStaff> staves = screen_staves(image, kPaletteLeft);
        if (staves.empty() || largest_shown_window(display).id == 0) return false;
        start = staves.front();
        return true;
    });
    ASSERT_NE(opened, nullptr) << "the composition is shown";
    cairo_surface_destroy(opened);
    const std::vector<std::pair<int, int>> measures = note_wide_measures(start);
    ASSERT_GE(measures.size(), 2u);
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(log); })) << "the synthesizer's log is opened";
    const XWindow frame = largest_shown_window(display);

    // The room changes: the page is shown in what is left of it.
    int below = 0;
    if (GetParam().how == Room::WindowResized) {
        const int height = frame.height * kShorterNumerator / kShorterDenominator;
        ASSERT_TRUE(resize_x_window(display, frame.id, frame.width, height));
        ASSERT_TRUE(wait_until([&] { return largest_shown_window(display).height == height; }))
            << "the window is shorter";
    } else {
        send_x_key(display, frame.id, "c", true);  // Ctrl+C, "Aide à la composition libre..."
        int grid_x = 0, grid_y = 0;
        ASSERT_TRUE(wait_until(
            [&] { return take_screenshot(display, shots + "_assistant.png").first_area(kBlue, &grid_x, &grid_y); },
            std::chrono::milliseconds(250)))
            << "the assistant's grid is shown";
        below = grid_y + kAssistantHeight;
    }
    int shown_top = -1;
    cairo_surface_t* smaller = found_at_rest(display, shots + "_smaller.png", [&](cairo_surface_t* image) {
        shown_top = first_staff_top(image, below);
        return shown_top >= 0;
    });
    ASSERT_NE(smaller, nullptr) << "the first staff is shown in the smaller room";
    cairo_surface_destroy(smaller);

    // The page scrolled down with the lower arrow of the view's bar: the first staff goes up.
    const XWindow now = largest_shown_window(display);
    for (int i = 0; i < kArrowClicks; i++) click(display, now, now.width - kBarArrowInset, now.height - kBarArrowInset);
    cairo_surface_t* scrolled = found_at_rest(display, shots + "_scrolled.png", [&](cairo_surface_t* image) {
        return first_staff_top(image, below) != shown_top;
    });
    ASSERT_NE(scrolled, nullptr) << "the page scrolled";
    cairo_surface_destroy(scrolled);

    // The room comes back.
    if (GetParam().how == Room::WindowResized) {
        ASSERT_TRUE(resize_x_window(display, frame.id, frame.width, frame.height));
        ASSERT_TRUE(wait_until([&] { return largest_shown_window(display).height == frame.height; }))
            << "the window has its size again";
    } else {
        send_x_key(display, frame.id, "c", true);  // Ctrl+C closes the assistant again
        ASSERT_TRUE(wait_until([&] {
            int x = 0, y = 0;
            return !take_screenshot(display, shots + "_closing.png").first_area(kBlue, &x, &y);
        })) << "the assistant is closed";
    }

    // The page is shown as when it opened: its first staff where it was.
    cairo_surface_t* back = found_at_rest(display, shots + "_back.png", [&](cairo_surface_t* image) {
        return first_staff_top(image, 0) == start.lines[0];
    });
    EXPECT_NE(back, nullptr) << "the first staff is back at row " << start.lines[0];
    cairo_surface_destroy(back);

    // A press on measure 2 of that staff plays measure 2.
    const size_t mark = log_lines(log);
    const XWindow w = largest_shown_window(display);
    const int x = measures[1].first + (measures[1].second - measures[1].first) * 6 / 10, y = start.lines[0] + 1;
    press_button(display, w, x, y);
    EXPECT_TRUE(wait_until([&] { return heard(log, mark, melody[1]); })) << "the melody's second note";
    release_button(display, w, x, y);
    close_x_windows(display);
    wait_program_exit(pid);
}

// A screen too short for the page's head and its first system under the composition assistant.
struct ShortScreen {
    const char* name;
    const char* screen;
    int palettes_left;  // where the palettes set under the assistant begin
};
const ShortScreen kShortScreens[] = {
    {"Wide1280x720", "1280x720x24", 620},
    {"Square1024x768", "1024x768x24", 178},
};
constexpr int kMelodyChannel = 0;  // 0-based
constexpr int kMeasureTouchX = 110;  // in the first measure, past the clef and the key

// A press held on the first measure at row `y` of the largest window plays the melody (read from
// the synthesizer's log), then is let go.
void expect_the_melody_from_a_press(const std::string& display, const std::string& log, int y)
{
    const size_t mark = log_lines(log);
    const XWindow w = largest_shown_window(display);
    press_button(display, w, kMeasureTouchX, y);
    EXPECT_TRUE(wait_until([&] {
        for (const LoggedMessage& m : logged_messages(log, mark))
            if ((m.status & 0xF0) == 0x90 && m.d2 > 0 && (m.status & 0x0F) == kMelodyChannel) return true;
        return false;
    })) << "the melody plays";
    release_button(display, w, kMeasureTouchX, y);
}
constexpr int kScoreLineSpan = 100;  // the staff lines' run left of the palettes

class AssistantOverLibraryScoreOnX : public ::testing::TestWithParam<ShortScreen> {
protected:
    XvfbServer server{GetParam().screen};
    TempFolder own;
    pid_t pid = 0;
    void TearDown() override { stop_program(pid); }
};

// "Au clair de la lune" opened, Ctrl+C shows the assistant over it: the strip of the score left
// under it shows the melody's staff of the measure the assistant works on, not the page's title
// alone, and a press on that staff's first measure plays the melody.
TEST_P(AssistantOverLibraryScoreOnX, TheStaffOfTheCurrentMeasureShowsUnderTheAssistant)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    const std::string display = server.display();
    const std::string shots = kOutput + "/playalong_room_assistant_" + std::string(GetParam().name);
    const std::string score = own / "clair.bcc";
    std::filesystem::copy_file(std::string(build_data_dir()) + "/Biblioth\xC3\xA8que d'origine/Au clair de la lune.bcc",
                               score);
    make_last_document(own, score);
    const std::string log = own / "midi.log";
    pid = start_play_along_program(own, display, log);
    cairo_surface_t* opened = found_at_rest(display, shots + "_opened.png", [&](cairo_surface_t* image) {
        return largest_shown_window(display).id != 0 &&
            !screen_staves(image, GetParam().palettes_left,
                           thin_line_rows(image, kScoreLineSpan, GetParam().palettes_left))
                 .empty();
    });
    ASSERT_NE(opened, nullptr) << "the score is shown";
    cairo_surface_destroy(opened);

    send_x_key(display, largest_shown_window(display).id, "c", true);  // Ctrl+C, "Aide à la composition libre..."
    int grid_x = 0, grid_y = 0;
    ASSERT_TRUE(wait_until(
        [&] { return take_screenshot(display, shots + "_assistant.png").first_area(kBlue, &grid_x, &grid_y); },
        std::chrono::milliseconds(250)))
        << "the assistant's grid is shown";
    const int below = grid_y + kAssistantHeight;
    ScreenStaff staff;
    cairo_surface_t* under = found_at_rest(display, shots + "_under.png", [&](cairo_surface_t* image) {
        for (const ScreenStaff& s : screen_staves(image, GetParam().palettes_left,
                                                  thin_line_rows(image, kScoreLineSpan, GetParam().palettes_left)))
            if (s.lines.size() == 5 && s.lines[0] > below) {
                staff = s;
                return true;
            }
        return false;
    });
    ASSERT_NE(under, nullptr) << "a staff shows whole under the assistant";
    cairo_surface_destroy(under);

    expect_the_melody_from_a_press(display, log, staff.lines[0] + 1);
    close_x_windows(display);
    wait_program_exit(pid);
    pid = 0;
}

// A screen lower than the assistant and a staff under it.
constexpr const char* kSmallScreen = "800x600x24";
// From the assistant's current chord cell up to its title bar.
constexpr int kTitleAboveGrid = 62;
// How far the assistant's title bar is dragged down, in steps as a hand moves.
constexpr int kDragDown = 300, kDragSteps = 6;
constexpr int kSmallScreenPalettesLeft = 600;  // left of the palettes, when some stand there
constexpr uint32_t kPaletteTitle = platform::kInactiveTitleBarColour;  // a palette's title bar
// The frame's and the score's title bars end above this row; a palette's is narrower than this.
constexpr int kLowestWideTitle = 70, kWidestPaletteTitle = 300;

class AssistantOnASmallScreenOnX : public ::testing::Test {
protected:
    XvfbServer server{kSmallScreen};
    TempFolder own;
    pid_t pid = 0;
    std::string log;
    int grid_x = 0, grid_y = 0;  // the assistant's current chord cell as it opened
    void TearDown() override { stop_program(pid); }

    // "Au clair de la lune" opened, then the assistant over it (Ctrl+C), its grid shown.
    void open_assistant_over_the_tune(const std::string& shots)
    {
        const std::string display = server.display();
        const std::string score = own / "clair.bcc";
        std::filesystem::copy_file(
            std::string(build_data_dir()) + "/Biblioth\xC3\xA8que d'origine/Au clair de la lune.bcc", score);
        make_last_document(own, score);
        log = own / "midi.log";
        pid = start_play_along_program(own, display, log);
        ASSERT_TRUE(found_on_screen(display, [&](cairo_surface_t* image) {
            return largest_shown_window(display).id != 0 &&
                !screen_staves(image, kSmallScreenPalettesLeft,
                               thin_line_rows(image, kScoreLineSpan, kSmallScreenPalettesLeft))
                     .empty();
        })) << "the score is shown";
        send_x_key(display, largest_shown_window(display).id, "c", true);  // Ctrl+C, "Aide à la composition libre..."
        ASSERT_TRUE(wait_until(
            [&] { return take_screenshot(display, shots + "_assistant.png").first_area(kBlue, &grid_x, &grid_y); },
            std::chrono::milliseconds(250)))
            << "the assistant's grid is shown";
    }

    // The assistant's title bar dragged by `by` rows from `down` rows under its first place, in
    // steps as a hand moves, and waited for where it goes.
    void drag_assistant(const std::string& png, int down, int by)
    {
        const std::string display = server.display();
        const XWindow w = largest_shown_window(display);
        const int title_y = grid_y - kTitleAboveGrid + down;
        press_button(display, w, grid_x, title_y);
        for (int step = 1; step <= kDragSteps; step++)
            move_holding_button(display, w, grid_x, title_y + by * step / kDragSteps);
        release_button(display, w, grid_x, title_y + by);
        ASSERT_TRUE(wait_until([&] {
            return take_screenshot(display, png).at(grid_x + 1, grid_y + down + by + 1) == kBlue;
        })) << "the assistant follows its title bar";
    }
};

// "Au clair de la lune" opened on a screen of 800 x 600, Ctrl+C shows the assistant over it, as
// high as the frame: its title bar dragged down uncovers the score behind it, whose first
// measure pressed plays the melody (the score stood under the frame's foot, out of reach).
TEST_F(AssistantOnASmallScreenOnX, TheAssistantDraggedDownUncoversTheScore)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    const std::string display = server.display();
    const std::string shots = kOutput + "/playalong_room_small_screen";
    ASSERT_NO_FATAL_FAILURE(open_assistant_over_the_tune(shots));
    ASSERT_NO_FATAL_FAILURE(drag_assistant(shots + "_dragged.png", 0, kDragDown));

    const int assistant_top = grid_y - kTitleAboveGrid + kDragDown;
    ScreenStaff staff;
    cairo_surface_t* uncovered = found_at_rest(display, shots + "_uncovered.png", [&](cairo_surface_t* image) {
        for (const ScreenStaff& s : screen_staves(image, kSmallScreenPalettesLeft,
                                                  thin_line_rows(image, kScoreLineSpan, kSmallScreenPalettesLeft)))
            if (s.lines.size() == 5 && s.lines[4] < assistant_top) {
                staff = s;
                return true;
            }
        return false;
    });
    ASSERT_NE(uncovered, nullptr) << "a staff shows whole above the assistant dragged down";
    cairo_surface_destroy(uncovered);

    expect_the_melody_from_a_press(display, log, staff.lines[0] + 1);
    close_x_windows(display);
    wait_program_exit(pid);
    pid = 0;
}

// The score's palettes, set at the frame's foot under the assistant as it opens on a screen of
// 800 x 600, stand there again once its title bar has dragged it down and back up: they had gone
// under it, off the frame, and stayed there until it closed.
TEST_F(AssistantOnASmallScreenOnX, ThePalettesComeBackUnderTheAssistantDraggedDownAndUp)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    const std::string display = server.display();
    const std::string shots = kOutput + "/playalong_room_small_screen_palettes";
    ASSERT_NO_FATAL_FAILURE(open_assistant_over_the_tune(shots));
    // The palettes' title bars, narrower than the frame's and the score's, under the score's.
    const auto palette_shown = [&](const std::string& png) {
        for (const TitleBar& b : title_bars(take_screenshot(display, png), kPaletteTitle))
            if (b.top > kLowestWideTitle && b.right - b.left < kWidestPaletteTitle) return true;
        return false;
    };
    ASSERT_TRUE(wait_until([&] { return palette_shown(shots + "_assistant.png"); }))
        << "the palettes stand under the assistant";
    ASSERT_NO_FATAL_FAILURE(drag_assistant(shots + "_down.png", 0, kDragDown));
    ASSERT_NO_FATAL_FAILURE(drag_assistant(shots + "_back_up.png", kDragDown, -kDragDown));
    EXPECT_TRUE(wait_until([&] { return palette_shown(shots + "_back_up.png"); }))
        << "a palette's title bar shows under the assistant again";
    close_x_windows(display);
    wait_program_exit(pid);
    pid = 0;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Screens, AssistantOverLibraryScoreOnX, ::testing::ValuesIn(kShortScreens),
                         [](const ::testing::TestParamInfo<ShortScreen>& info) {
                             return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(Rooms, PlayAlongRoomOnX, ::testing::ValuesIn(kRoomChanges),
                         [](const ::testing::TestParamInfo<RoomChange>& info) { return std::string(info.param.name); });

}  // namespace play_along_room_on_x
