// The program on a private X server, with a composition of a melody staff over an
// accompaniment staff as its last document: Ctrl+V, Ctrl+E and Ctrl+I ("Fenêtres") open the
// volumes, effects and instruments panels over the score; F3 sends favourite 3 to the soloist
// and F12 then F3 favourite 11; the effects panel's Start plays the accompaniment by itself and
// Stop ends it; "Aide à la composition libre..." (Ctrl+C) shows the on-screen piano. What the
// built-in synthesizer received is read from its message log; the screenshots are written for
// a person to look at. Automatic play of a short piece ends by itself: the button reads Start
// again and the next click plays again; Start after a touch plays from the touched measure, and
// Start while Space plays from the first measure; Space stops the score played by Space after a
// drag of the vibrato slider.
#include "DialogButtons.h"
#include "support/TestPaths.h"
#include "PlayAlongProgram.h"
#include "PlayAlongStart.h"
#include "ShellFixture.h"
#include "framework/XClose.h"
#include "framework/XKeys.h"
#include "platform/TempFolder.h"
#include "platform/XvfbServer.h"
#include "score/DocumentFileSupport.h"
#include "score/Piste.h"
#include "score/ScoreBuilder.h"
#include "support/OwnPicture.h"
#include "support/ProgramOnX.h"
#include "support/WaitUntil.h"
#include "XWindows.h"
#include "platform/XClient.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace panels_on_x {

namespace {

constexpr short kColumns = 8;
constexpr int kPaletteLeft = 690;
// Where "Options.txt" puts the panels, and their sizes (dialogs 5, 6 and 7).
constexpr int kVolumesX = 20, kVolumesY = 380, kEffectsX = 460, kEffectsY = 380, kInstrumentsX = 20,
              kInstrumentsY = 550;
constexpr int kFavourite3 = 41, kFavourite11 = 57;  // programs, 1-based

int accompaniment_notes(const std::string& log, size_t from)
{
    int n = 0;
    for (const LoggedMessage& h : logged_messages(log, from))
        if ((h.status & 0xF0) == 0x90 && h.d2 > 0 && h.d1 < 50) n++;
    return n;
}

class PanelsOnX : public ShellFixture {
protected:
    XWindow frame() const { return largest_shown_window(server.display()); }
    // A panel shows with its corner at screen point (x, y): its title bar (dark when active,
    // grey otherwise) is drawn there over the white page.
    bool panel_at(int x, int y, const char* png)
    {
        cairo_surface_t* image = screenshot(server.display(), kOutput + "/" + png);
        if (!image) return false;
        const bool shown = screen_darkness(image, x + 4, y + 2, x + 120, y + 14) > 30;
        cairo_surface_destroy(image);
        return shown;
    }
    // The play-along program started on the score at `score_path` with the panels where
    // "Options.txt" puts them, its synthesizer logging to `log`; once the score is shown (its
    // picture `name`.png), "e" shows the effects panel. Whether all went so.
    ::testing::AssertionResult start_with_effects_panel(const std::string& score_path, const std::string& name,
                                                        const std::string& log, ScreenStaff* staff, pid_t* pid)
    {
        make_last_document(own, score_path);
        write_play_along_options(own, favourite_programs(),
                                 {kVolumesX, kVolumesY, kEffectsX, kEffectsY, kInstrumentsX, kInstrumentsY});
        *pid = start_play_along_program(own, server.display(), log);
        if (!wait_for_first_staff(server.display(), kOutput + "/" + name + ".png", kPaletteLeft, staff,
                                  [&] { return frame().id != 0; }))
            return ::testing::AssertionFailure() << "the score is not shown";
        if (!wait_until([&] { return std::filesystem::exists(log); }))
            return ::testing::AssertionFailure() << "the synthesizer's log is not opened";
        send_x_key(server.display(), frame().id, "e", true);
        const std::string effects = name + "_effects.png";
        if (!wait_until([&] { return panel_at(kEffectsX, kEffectsY, effects.c_str()); }))
            return ::testing::AssertionFailure() << "the effects panel is not shown";
        return ::testing::AssertionSuccess();
    }
    XvfbServer server{"1024x768x24"};
    TempFolder own;
};

TEST_F(PanelsOnX, PanelsOpenFromTheMenusAFavouriteComesOnF3AndStartPlaysTheAccompaniment)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";

    const std::string score_path = own / "panels.bcc";
    ASSERT_EQ(write_play_along_score(score_path, kColumns, 240, 1), 1);
    make_last_document(own, score_path);
    write_play_along_options(own, favourite_programs({{3, kFavourite3}, {11, kFavourite11}}),
                             {kVolumesX, kVolumesY, kEffectsX, kEffectsY, kInstrumentsX, kInstrumentsY});
    const std::string log = own / "midi.log";
    const pid_t pid = start_play_along_program(own, server.display(), log);

    ScreenStaff staff;
    ASSERT_TRUE(wait_for_first_staff(server.display(), kOutput + "/panels_xvfb_score.png", kPaletteLeft, &staff, [&] {
        return frame().id != 0;
    })) << "the score is shown";
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(log); })) << "the synthesizer's log is opened";

    // "Fenêtres": the three panels.
    ASSERT_FALSE(panel_at(kVolumesX, kVolumesY, "panels_xvfb_none.png"));
    send_x_key(server.display(), frame().id, "v", true);
    EXPECT_TRUE(wait_until([&] { return panel_at(kVolumesX, kVolumesY, "panels_xvfb_volumes.png"); }))
        << "the volumes panel";
    send_x_key(server.display(), frame().id, "e", true);
    EXPECT_TRUE(wait_until([&] { return panel_at(kEffectsX, kEffectsY, "panels_xvfb_effects.png"); }))
        << "the effects panel";
    send_x_key(server.display(), frame().id, "i", true);
    EXPECT_TRUE(wait_until([&] { return panel_at(kInstrumentsX, kInstrumentsY, "panels_xvfb_instruments.png"); }))
        << "the instruments panel";
    wait_until([&] {
        cairo_surface_t* image = screenshot(server.display(), kOutput + "/panels_xvfb_open.png");
        if (image) cairo_surface_destroy(image);
        return image != nullptr;
    });

    // F3: favourite 3 on the soloist's channel; F12 then F3: favourite 11.
    size_t mark = log_lines(log);
    send_x_key(server.display(), frame().id, "F3");
    EXPECT_TRUE(wait_until([&] { return program_change(log, mark, kFavourite3); })) << "favourite 3 is sent";
    mark = log_lines(log);
    send_x_key(server.display(), frame().id, "F12");
    send_x_key(server.display(), frame().id, "F3");
    EXPECT_TRUE(wait_until([&] { return program_change(log, mark, kFavourite11); })) << "favourite 11 is sent";
    wait_until([&] {
        cairo_surface_t* image = screenshot(server.display(), kOutput + "/panels_xvfb_favourite.png");
        if (image) cairo_surface_destroy(image);
        return image != nullptr;
    });

    // Start (button 7 of the effects panel): the accompaniment plays by itself; Stop ends it.
    const XWindow f = frame();
    const int start_x = kEffectsX + 73 - f.x, start_y = kEffectsY + 46 - f.y;  // button 7
    mark = log_lines(log);
    click(server.display(), f, start_x, start_y);
    EXPECT_TRUE(wait_until([&] { return accompaniment_notes(log, mark) >= 2; })) << "automatic play";
    wait_until([&] {
        cairo_surface_t* image = screenshot(server.display(), kOutput + "/panels_xvfb_playing.png");
        if (image) cairo_surface_destroy(image);
        return image != nullptr;
    });
    const size_t at_stop = log_lines(log);
    click(server.display(), f, start_x, start_y);
    // Stopped: the synthesizer is reset (its log writes the reset as status 255), and no note of
    // the accompaniment starts after it while the program draws the stop and settles.
    const auto after_reset = [&] {
        const std::vector<LoggedMessage> sent = logged_messages(log, at_stop);
        const auto reset =
            std::find_if(sent.begin(), sent.end(), [](const LoggedMessage& h) { return h.status == 0xFF; });
        return reset == sent.end() ? std::vector<LoggedMessage>() : std::vector<LoggedMessage>(reset, sent.end());
    };
    ASSERT_TRUE(wait_until([&] { return !after_reset().empty(); })) << "Stop resets the synthesizer";
    EXPECT_TRUE(screen_settled(server.display(), kOutput + "/panels_xvfb_stopped.png")) << "the drawing is finished";
    int started_after = 0;
    for (const LoggedMessage& h : after_reset()) started_after += (h.status & 0xF0) == 0x90 && h.d2 > 0 && h.d1 < 50;
    EXPECT_EQ(started_after, 0) << "Stop ends automatic play";

    // The assistant with its piano.
    send_x_key(server.display(), frame().id, "c", true);
    wait_until([&] {
        cairo_surface_t* image = screenshot(server.display(), kOutput + "/panels_xvfb_piano.png");
        if (image) cairo_surface_destroy(image);
        return image != nullptr;
    });
    send_x_key(server.display(), frame().id, "c", true);

    send_x_key(server.display(), frame().id, "q", true);
    EXPECT_TRUE(wait_program_exit(pid)) << "the program ends on Ctrl+Q";
}

// The effects panel's Start/Stop button (item 7, 120 x 30 at (12, 10) of the panel's client
// area) around its centre on the screen, clicked with the X server's mouse.
constexpr At kStartStop{kEffectsX + 73, kEffectsY + 46};
constexpr int kButtonHalfWidth = 56, kButtonHalfHeight = 12;

// The pixels of the Start/Stop button's face on a screenshot, row after row.
std::vector<uint32_t> start_stop_face(const ScreenShot& s)
{
    std::vector<uint32_t> out;
    for (int y = kStartStop.y - kButtonHalfHeight; y <= kStartStop.y + kButtonHalfHeight; y++)
        for (int x = kStartStop.x - kButtonHalfWidth; x <= kStartStop.x + kButtonHalfWidth; x++)
            out.push_back(s.at(x, y));
    return out;
}

// The melody plays above this pitch, the accompaniment below.
constexpr int kLowestMelodyPitch = 50;
enum class Part { Melody, Accompaniment };

// The pitches of the part's note-ons from line `from` of the log on, in the order the
// synthesizer received them.
std::vector<int> pitches_of(const std::string& log, size_t from, Part part)
{
    std::vector<int> out;
    for (const LoggedMessage& h : logged_messages(log, from))
        if ((h.status & 0xF0) == 0x90 && h.d2 > 0 && (h.d1 >= kLowestMelodyPitch) == (part == Part::Melody))
            out.push_back(h.d1);
    return out;
}

// A piece of two measures at 240 a minute played by the effects panel's Start ends by itself
// four seconds later: the button reads Start again, as before the first click, and the next click
// plays the piece again from its first measure.
TEST_F(PanelsOnX, AutomaticPlayEndingByItselfOffersStartAgainAndPlaysOnTheNextClick)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    ASSERT_FALSE(XvfbServer::find_program("xdotool").empty()) << "xdotool is needed";

    const std::string score_path = own / "short.bcc";
    ASSERT_EQ(write_play_along_score(score_path, 2, 240, 1), 1);
    const std::string log = own / "midi.log";
    ScreenStaff staff;
    pid_t pid = 0;
    ASSERT_TRUE(start_with_effects_panel(score_path, "panels_xvfb_short", log, &staff, &pid));
    // The face that reads Start, the mouse over it as when it is clicked.
    ASSERT_TRUE(pointer_at(server.display(), kStartStop.x, kStartStop.y, ""));
    ASSERT_TRUE(screen_settled(server.display(), own_picture(kOutput + "/panels_xvfb_step.png")));
    const std::vector<uint32_t> start_face =
        start_stop_face(take_screenshot(server.display(), kOutput + "/panels_xvfb_start.png"));

    for (int round = 1; round <= 2; round++) {
        SCOPED_TRACE(round);
        const size_t mark = log_lines(log);
        ASSERT_TRUE(mouse_click_on(server.display(), kStartStop));
        EXPECT_TRUE(wait_until([&] { return !pitches_of(log, mark, Part::Accompaniment).empty(); }))
            << "automatic play";
        EXPECT_TRUE(wait_until([&] {
            return start_stop_face(take_screenshot(server.display(), kOutput + "/panels_xvfb_stop.png")) != start_face;
        })) << "the button reads Stop while the piece plays";
        // The piece ends by itself: both measures' accompaniment heard, then the button as it
        // was before the first click.
        EXPECT_TRUE(wait_until([&] {
            return start_stop_face(take_screenshot(server.display(), kOutput + "/panels_xvfb_ended.png")) == start_face;
        })) << "the button reads Start again";
        EXPECT_EQ(pitches_of(log, mark, Part::Accompaniment), (std::vector<int>{41, 42}));
    }
    send_x_key(server.display(), frame().id, "q", true);
    EXPECT_TRUE(wait_program_exit(pid)) << "the program ends on Ctrl+Q";
}

// A press on measure 3 and its release, then Start: automatic play begins at measure 3, its
// melody note and its accompaniment the first of each part the synthesizer receives after the
// click.
TEST_F(PanelsOnX, StartAfterATouchPlaysFromTheTouchedMeasure)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    ASSERT_FALSE(XvfbServer::find_program("xdotool").empty()) << "xdotool is needed";

    std::vector<int> melody;
    const std::string score_path = own / "touched.bcc";
    ASSERT_EQ(write_play_along_score(score_path, 5, 240, 3, &melody), 1);
    const std::string log = own / "midi.log";
    ScreenStaff staff;
    pid_t pid = 0;
    ASSERT_TRUE(start_with_effects_panel(score_path, "panels_xvfb_touched", log, &staff, &pid));
    const std::vector<std::pair<int, int>> measures = note_wide_measures(staff);
    ASSERT_GE(measures.size(), 3u);

    // The touch: a press on measure 3 sounds its melody note; the release ends it.
    const At touch{measures[2].first + (measures[2].second - measures[2].first) / 3, staff.lines[0] + 1};
    size_t mark = log_lines(log);
    ASSERT_TRUE(pointer_at(server.display(), touch.x, touch.y, "mousedown 1"));
    EXPECT_TRUE(wait_until([&] {
        const std::vector<int> heard = pitches_of(log, mark, Part::Melody);
        return std::find(heard.begin(), heard.end(), melody[2]) != heard.end();
    })) << "the touched measure's melody note";
    ASSERT_TRUE(xdotool_on(server.display(), "mouseup 1"));

    mark = log_lines(log);
    ASSERT_TRUE(mouse_click_on(server.display(), kStartStop));
    EXPECT_TRUE(wait_until([&] {
        return !pitches_of(log, mark, Part::Melody).empty() && !pitches_of(log, mark, Part::Accompaniment).empty();
    })) << "automatic play";
    const std::vector<int> played = pitches_of(log, mark, Part::Melody);
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.front(), melody[2]) << "measure 3's melody note first, not measure 1's " << melody[0];
    const std::vector<int> accompaniment = pitches_of(log, mark, Part::Accompaniment);
    ASSERT_FALSE(accompaniment.empty());
    EXPECT_EQ(accompaniment.front(), 43) << "measure 3's accompaniment first";
    cairo_surface_destroy(screenshot(server.display(), kOutput + "/panels_xvfb_from_touched.png"));
    send_x_key(server.display(), frame().id, "q", true);
    EXPECT_TRUE(wait_program_exit(pid)) << "the program ends on Ctrl+Q";
}

// Space plays the score; Start, clicked while measure 3 plays, starts automatic play afresh from
// the first measure: measure 1's accompaniment then measure 2's come after the click, not the
// rest of the score from where Space had come.
TEST_F(PanelsOnX, StartWhileSpacePlaysStartsFromTheFirstMeasure)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    ASSERT_FALSE(XvfbServer::find_program("xdotool").empty()) << "xdotool is needed";

    const std::string score_path = own / "spaced.bcc";
    ASSERT_EQ(write_play_along_score(score_path, 8, 120, 1), 1);
    const std::string log = own / "midi.log";
    ScreenStaff staff;
    pid_t pid = 0;
    ASSERT_TRUE(start_with_effects_panel(score_path, "panels_xvfb_spaced", log, &staff, &pid));

    size_t mark = log_lines(log);
    send_x_key(server.display(), frame().id, "space");
    const auto heard = [&](int pitch) {
        const std::vector<int> p = pitches_of(log, mark, Part::Accompaniment);
        return std::find(p.begin(), p.end(), pitch) != p.end();
    };
    ASSERT_TRUE(wait_until([&] { return heard(43); })) << "Space plays the score up to measure 3";

    mark = log_lines(log);
    ASSERT_TRUE(mouse_click_on(server.display(), kStartStop));
    EXPECT_TRUE(wait_until([&] {
        const std::vector<int> p = pitches_of(log, mark, Part::Accompaniment);
        const auto first = std::find(p.begin(), p.end(), 41);
        return first != p.end() && std::find(first, p.end(), 42) != p.end();
    })) << "automatic play from measure 1: "
        << ::testing::PrintToString(pitches_of(log, mark, Part::Accompaniment));
    cairo_surface_destroy(screenshot(server.display(), kOutput + "/panels_xvfb_spaced_started.png"));
    send_x_key(server.display(), frame().id, "q", true);
    EXPECT_TRUE(wait_program_exit(pid)) << "the program ends on Ctrl+Q";
}

// The effects panel's vibrato slider (item 12, 170 x 18 at (130, 54) of the panel's client area),
// its knob at the left end while the vibrato is 0, on the screen.
constexpr At kVibratoKnob{kEffectsX + 1 + 135, kEffectsY + 21 + 63};

// Space plays the score; a drag of the effects panel's vibrato slider sends the vibrato; Space
// then stops the play, the keys having gone on from the panel to the score.
TEST_F(PanelsOnX, SpaceStopsThePlayAfterADragOfAnEffectsSlider)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    ASSERT_FALSE(XvfbServer::find_program("xdotool").empty()) << "xdotool is needed";

    const std::string score_path = own / "long.bcc";
    constexpr short kLongMeasures = 8;
    ASSERT_EQ(write_play_along_score(score_path, kLongMeasures, 60, 1), 1);
    const std::string log = own / "midi.log";
    ScreenStaff staff;
    pid_t pid = 0;
    ASSERT_TRUE(start_with_effects_panel(score_path, "panels_xvfb_space", log, &staff, &pid));

    const size_t played_from = log_lines(log);
    send_x_key(server.display(), frame().id, "space");
    ASSERT_TRUE(wait_until([&] { return !pitches_of(log, played_from, Part::Accompaniment).empty(); }))
        << "Space plays the score";

    const size_t mark = log_lines(log);
    ASSERT_TRUE(pointer_drag(server.display(), kVibratoKnob.x, kVibratoKnob.y, kVibratoKnob.x + 80, kVibratoKnob.y, 4));
    const auto vibrato_sent = [&] {
        for (const LoggedMessage& h : logged_messages(log, mark))
            if ((h.status & 0xF0) == 0xB0 && h.d1 == 1 && h.d2 > 0) return true;
        return false;
    };
    ASSERT_TRUE(wait_until(vibrato_sent)) << "the drag sends the vibrato";
    cairo_surface_destroy(screenshot(server.display(), kOutput + "/panels_xvfb_space_dragged.png"));

    const size_t at_stop = log_lines(log);
    send_x_key(server.display(), frame().id, "space");
    const auto reset_sent = [&] {
        for (const LoggedMessage& h : logged_messages(log, at_stop))
            if (h.status == 0xFF) return true;
        return false;
    };
    ASSERT_TRUE(wait_until(reset_sent)) << "the synthesizer is reset";
    // The piece (one accompaniment note a measure, four seconds each) would reset the synthesizer
    // too at its end, 32 seconds on: Space stopped it well before.
    EXPECT_LT(pitches_of(log, played_from, Part::Accompaniment).size(), size_t{kLongMeasures})
        << "Space stops the play";
    EXPECT_TRUE(screen_settled(server.display(), kOutput + "/panels_xvfb_space_stopped.png"));
    send_x_key(server.display(), frame().id, "q", true);
    EXPECT_TRUE(wait_program_exit(pid)) << "the program ends on Ctrl+Q";
}

}  // namespace

}  // namespace panels_on_x
