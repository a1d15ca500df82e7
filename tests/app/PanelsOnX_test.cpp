// The program on a private X server, with a composition of a melody staff over an
// accompaniment staff as its last document: Ctrl+V, Ctrl+E and Ctrl+I ("Fenêtres") open the
// volumes, effects and instruments panels over the score; F3 sends favourite 3 to the soloist
// and F12 then F3 favourite 11; the effects panel's Start plays the accompaniment by itself and
// Stop ends it; "Aide à la composition libre..." (Ctrl+C) shows the on-screen piano. What the
// built-in synthesizer received is read from its message log; the screenshots are written for
// a person to look at.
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
#include "support/ProgramOnX.h"
#include "support/WaitUntil.h"
#include "XWindows.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::string kOutput = BRINDLECOT_TEST_OUTPUT;
constexpr short kColumns = 8;
constexpr int kPaletteLeft = 690;
// Where "Options.txt" puts the panels, and their sizes (dialogs 5, 6 and 7).
constexpr int kVolumesX = 20, kVolumesY = 380, kEffectsX = 460, kEffectsY = 380, kInstrumentsX = 20,
              kInstrumentsY = 550;
constexpr int kFavourite3 = 41, kFavourite11 = 57;  // programs, 1-based

bool program_change(const std::string& log, size_t from, int program)
{
    for (const LoggedMessage& h : logged_messages(log, from))
        if (h.status == 0xC0 && h.d1 == program - 1) return true;
    return false;
}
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

}  // namespace
