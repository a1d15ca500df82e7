// The program on a private X server, driven by its menus as a user would: a score of
// "Bibliothèque d'origine" opened, drawn and played, saved under another name, closed, opened again from
// "Mes variations...", and opened once more at the next start as the last document. The
// screenshots of the library menu and of the opened score are written for a person to look at.
#include "platform/TempFolder.h"
#include "support/TestPaths.h"
#include "platform/XvfbServer.h"
#include "platform/XClient.h"
#include "framework/XKeys.h"
#include "XWindows.h"
#include "support/OwnPicture.h"
#include "support/ProgramOnX.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>
#include <vector>

namespace shell_on_x {

namespace {

// The program on `display` with its own settings and a program folder copied from the build's.
pid_t start_program(const TempFolder& home, const std::string& display, const std::vector<std::string>& args = {},
                    bool logo_box = false)
{
    const std::string program_dir = home / "program";
    if (!std::filesystem::exists(program_dir)) {
        std::filesystem::copy(build_data_dir(), program_dir, std::filesystem::copy_options::recursive);
        std::filesystem::remove(program_dir + "/misc/MIDIWIN.PFR");
    }
    return start_program_on_x(home, display, program_dir, args, logo_box);
}

// The screen's pixels of a colour (red, green, blue from 0 to 255).
int pixels_of(const std::string& display, const std::string& png, const std::function<bool(int, int, int)>& colour)
{
    cairo_surface_t* image = screenshot(display, png);
    if (!image) return 0;
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    int n = 0;
    for (int y = 0; y < cairo_image_surface_get_height(image); y++)
        for (int x = 0; x < cairo_image_surface_get_width(image); x++) {
            const uint32_t c = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
            n += colour((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
        }
    cairo_surface_destroy(image);
    return n;
}

// Pixels of the logo's wine colour (its frame and its title).
int logo_pixels(const std::string& display, const std::string& png)
{
    return pixels_of(display, png,
                     [](int r, int g, int b) { return r >= 90 && r <= 170 && g <= 60 && b >= 25 && b <= 75; });
}

// Pixels of the pure red of the note being played.
int highlight_pixels(const std::string& display, const std::string& png)
{
    return pixels_of(display, png, [](int r, int g, int b) { return r >= 230 && g <= 40 && b <= 40; });
}

bool wait_for(const std::function<bool()>& done)
{
    return wait_until(done, std::chrono::milliseconds(250));
}

// Whether the screen shows a staff across the 300 pixels from x = 300: five thin dark lines at
// even gaps (the borders of a dialog or of a progress bar are not spaced so).
bool staff_drawn(const std::string& display, const std::string& png)
{
    cairo_surface_t* image = screenshot(display, png);
    if (!image) return false;
    const std::vector<int> rows = staff_rows(image, 300);
    cairo_surface_destroy(image);
    for (size_t i = 0; i + 4 < rows.size(); i++) {
        const int gap = rows[i + 1] - rows[i];
        bool even = gap >= 4 && gap <= 20;
        for (size_t k = i + 1; even && k < i + 4; k++) even = std::abs(rows[k + 1] - rows[k] - gap) <= 1;
        if (even) return true;
    }
    return false;
}

// The screen's pixels, empty when no screenshot can be had.
std::string pixels(const std::string& display, const std::string& png)
{
    cairo_surface_t* image = screenshot(display, png);
    if (!image) return std::string();
    const std::string out(reinterpret_cast<const char*>(cairo_image_surface_get_data(image)),
                          (size_t)cairo_image_surface_get_stride(image) * cairo_image_surface_get_height(image));
    cairo_surface_destroy(image);
    return out;
}

// The program draws every window of its own on one X window, the size of the screen.
class ShellOnX : public ::testing::Test {
protected:
    unsigned long screen_window()
    {
        std::vector<XWindow> w = shown_windows(server.display());
        return w.empty() ? 0 : w.back().id;
    }
    // Opens "Fichier" by a click on its title, under the frame's caption.
    bool open_file_menu()
    {
        return menu_opens_on(server.display(), [&] { click(server.display(), {screen_window(), 0, 0, 0, 0}, 30, 32); });
    }
    void key(const char* name, bool control = false) { key_on(server.display(), screen_window(), name, control); }
    // Down pressed `downs` times in the deepest menu open: its enabled item `n` lit (from 0).
    bool downs_light(int downs, int n)
    {
        return menu_lights_on(server.display(), n, [&] {
            for (int i = 0; i < downs; i++) key("Down");
        });
    }
    // Right in the open menus: the sub-menu of the item lit, or the next title's menu, opens.
    bool right_opens()
    {
        return menu_opens_on(server.display(), [&] { key("Right"); });
    }
    // The menu's first item is reached by Down; each more Down goes to the next enabled item.
    // Return chooses it; when it `asks`, the dialog it opens is waited for.
    void choose_in_file_menu(int downs, bool asks = false)
    {
        ASSERT_TRUE(open_file_menu());
        EXPECT_TRUE(downs_light(downs, downs - 1)) << "the item is lit";
        if (asks)
            ASSERT_TRUE(dialog_opens_on(server.display(), [&] { key("Return"); })) << "the dialog it opens";
        else
            key("Return");
    }
    bool score_shown(const std::string& png) { return staff_drawn(server.display(), png); }

    XvfbServer server{"1024x768x24"};
    TempFolder home;
};

TEST_F(ShellOnX, AScoreOfTheLibraryOpensIsSavedUnderAnotherNameClosedAndOpensAgain)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    pid_t pid = start_program(home, server.display());
    ASSERT_TRUE(wait_for([&] { return screen_window() != 0; })) << "the program shows";
    ASSERT_TRUE(
        wait_for([&] { return pixels(server.display(), own_picture(kOutput + "/shell_step.png")).size() > 0; }));

    // "Fichier" > "Bibliothèque d'origine..." lists the scores; the third is "Au clair de la lune".
    ASSERT_TRUE(open_file_menu());
    ASSERT_TRUE(downs_light(1, 0)) << "Bibliothèque d'origine...";
    ASSERT_TRUE(right_opens()) << "its scores";
    const std::string menu_png = kOutput + "/shell_library_menu.png";
    cairo_surface_t* shot = screenshot(server.display(), menu_png);
    ASSERT_NE(shot, nullptr);
    cairo_surface_destroy(shot);
    ASSERT_TRUE(downs_light(2, 2)) << "the third score";
    key("Return");
    const std::string score_png = kOutput + "/shell_library_score.png";
    EXPECT_TRUE(wait_for([&] { return score_shown(score_png); })) << "the score is drawn";

    // The space bar plays it: the notes being played are marked as the play goes on.
    key("space");
    EXPECT_TRUE(wait_for([&] { return highlight_pixels(server.display(), kOutput + "/shell_playing.png") > 10; }))
        << "the note being played is drawn red";
    key("space");

    // "Enregistrer sous..." (the ninth enabled item) asks for a name in "Mes variations".
    choose_in_file_menu(9, true);
    for (const char* k : {"m", "o", "n", "space", "a", "i", "r"}) key(k);
    cairo_surface_destroy(screenshot(server.display(), kOutput + "/shell_save_dialog.png"));
    key("Return");
    std::string saved;
    ASSERT_TRUE(wait_for([&] {
        for (const auto& e : std::filesystem::recursive_directory_iterator(home.path()))
            if (e.path().filename() == "mon air.bcc") saved = e.path().string();
        return !saved.empty();
    })) << "the score is saved under its new name";
    EXPECT_NE(saved.find("/Mes variations/"), std::string::npos) << saved;

    // "Fermer" (the eighth enabled item) closes it: no staff is left.
    choose_in_file_menu(8);
    EXPECT_TRUE(wait_for([&] { return !score_shown(kOutput + "/shell_closed.png"); })) << "closed";

    // "Mes variations..." holds it; chosen, it opens again.
    ASSERT_TRUE(open_file_menu());
    ASSERT_TRUE(downs_light(2, 1)) << "Mes variations...";
    ASSERT_TRUE(right_opens()) << "the variations";
    key("Return");
    EXPECT_TRUE(wait_for([&] { return score_shown(kOutput + "/shell_variation.png"); })) << "opened again";

    // Quit (Ctrl+Q), start again: the last document opens by itself.
    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid)) << "the program ends on Ctrl+Q";
    pid = start_program(home, server.display());
    EXPECT_TRUE(wait_for([&] { return score_shown(kOutput + "/shell_last_document.png"); }))
        << "the last document opens at start";
    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid));
    std::string line;
    // It is remembered in the user's settings folder, not in the program's.
    EXPECT_FALSE(std::filesystem::exists(home / "program/misc/LastDoc.txt"));
    std::ifstream last(home / "config/brindlecot/LastDoc.txt");
    std::getline(last, line);
    EXPECT_NE(line.find("mon air.bcc"), std::string::npos) << line;
}

// Every file of a folder under it (with its size and time of change), to see that nothing
// there was written.
std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>> files_of(const std::string& folder)
{
    std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        files[e.path().string()] = {e.is_regular_file() ? e.file_size() : 0, e.last_write_time()};
    return files;
}

// The program folder of an installation is shared and read-only: a score opened from the
// library, played and the program ended leave it as it was; the last document, the options and
// the palettes' places are the user's, in the user's settings folder.
TEST_F(ShellOnX, TheProgramFolderIsOnlyRead)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is not available";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "no screenshot program";
    const std::string program_dir = home / "program";
    std::filesystem::copy(build_data_dir(), program_dir, std::filesystem::copy_options::recursive);
    std::filesystem::remove(program_dir + "/misc/MIDIWIN.PFR");
    std::filesystem::remove(program_dir + "/misc/LastDoc.txt");
    for (const auto& e : std::filesystem::recursive_directory_iterator(program_dir))
        std::filesystem::permissions(e.path(),
                                     std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                                     std::filesystem::perm_options::remove);
    const auto before = files_of(program_dir);
    pid_t pid = start_program(home, server.display());
    ASSERT_TRUE(wait_for([&] { return screen_window() != 0; })) << "the program shows";
    ASSERT_TRUE(wait_for(
        [&] { return pixels(server.display(), own_picture(kOutput + "/shell_step_read_only.png")).size() > 0; }));
    ASSERT_TRUE(open_file_menu());
    ASSERT_TRUE(downs_light(1, 0)) << "Bibliothèque d'origine...";
    ASSERT_TRUE(right_opens()) << "its scores";
    ASSERT_TRUE(downs_light(2, 2)) << "the third score";
    key("Return");
    EXPECT_TRUE(wait_for([&] { return score_shown(kOutput + "/shell_read_only_score.png"); })) << "the score is drawn";
    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid)) << "the program ends on Ctrl+Q";
    EXPECT_EQ(files_of(program_dir), before) << "nothing is written in the program folder";
    for (const char* name : {"LastDoc.txt", "Options.txt", "PAL.PFR", "MIDIWIN.PFR"})
        EXPECT_TRUE(std::filesystem::exists(home / (std::string("config/brindlecot/") + name))) << name;
    std::string line;
    std::getline(std::ifstream(home / "config/brindlecot/LastDoc.txt"), line);
    EXPECT_NE(line.find("Au clair de la lune"), std::string::npos) << line;
    // The next start opens it again from there.
    pid = start_program(home, server.display());
    EXPECT_TRUE(wait_for([&] { return score_shown(kOutput + "/shell_read_only_again.png"); }))
        << "the last document opens";
    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid));
    EXPECT_EQ(files_of(program_dir), before);
    for (const auto& e : std::filesystem::recursive_directory_iterator(program_dir))
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

// Alt+F4, shown beside "Quitter", ends the program as the menu item does.
TEST_F(ShellOnX, AltF4EndsTheProgram)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is not available";
    const pid_t pid = start_program(home, server.display());
    ASSERT_TRUE(wait_for([&] { return screen_window() != 0; })) << "the program shows";
    ASSERT_TRUE(
        wait_for([&] { return pixels(server.display(), own_picture(kOutput + "/shell_step_alt_f4.png")).size() > 0; }));
    cairo_surface_destroy(screenshot(server.display(), kOutput + "/shell_before_alt_f4.png"));
    send_x_alt_key(server.display(), screen_window(), "F4");
    EXPECT_TRUE(wait_program_exit(pid)) << "the program ends on Alt+F4";
}

// Without the mouse: F10 opens "Fichier" and Alt with a letter the menu of that letter, each
// with its first item lit; Down goes on to an item, Return chooses it and its dialog opens.
TEST_F(ShellOnX, TheMenusOpenFromTheKeyboard)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is not available";
    const pid_t pid = start_program(home, server.display());
    ASSERT_TRUE(wait_for([&] { return screen_window() != 0; })) << "the program shows";
    ASSERT_TRUE(wait_for(
        [&] { return pixels(server.display(), own_picture(kOutput + "/shell_step_menu_keys.png")).size() > 0; }));
    const auto alt = [&](const char* letter) { send_x_alt_key(server.display(), screen_window(), letter); };
    const struct {
        const char* name;
        std::function<void()> open;
        int downs;  // to the item chosen, which is enabled item `downs` of its menu
    } cases[] = {
        {"F10: Importer un fichier MIDI...", [&] { key("F10"); }, 6},
        {"Alt+O: Configuration MIDI...", [&] { alt("o"); }, 0},
        {"Alt+A: A propos de BRINDLE-COT...", [&] { alt("a"); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(menu_opens_on(server.display(), c.open)) << "the menu opens";
        EXPECT_TRUE(downs_light(c.downs, c.downs)) << "its first item lit, then the item chosen";
        ASSERT_TRUE(dialog_opens_on(server.display(), [&] { key("Return"); })) << "the item's dialog";
        EXPECT_TRUE(dialog_closes_on(server.display(), [&] { key("Escape"); }));
    }
    stop_program(pid);
}

// The program's window made smaller than the screen it started on: a dialog opened then is
// centred in the window, its title bar whole within it, instead of on the size the window had at
// the start, where the window cut it off with its buttons ("Configuration MIDI...", "Mise en
// page...": their right halves and OK out of reach of the mouse).
TEST_F(ShellOnX, ADialogOpensWithinAWindowMadeSmaller)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is not available";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is installed";
    const pid_t pid = start_program(home, server.display());
    ASSERT_TRUE(wait_for([&] { return screen_window() != 0; })) << "the program shows";
    constexpr int kWidth = 640, kHeight = 480;
    ASSERT_TRUE(resize_x_window(server.display(), screen_window(), kWidth, kHeight));
    ASSERT_TRUE(wait_for([&] {
        const XWindow w = largest_shown_window(server.display());
        return w.width == kWidth && w.height == kHeight;
    })) << "the window is smaller";
    ASSERT_TRUE(screen_settled(server.display(), kOutput + "/shell_smaller_window.png")) << "drawn again";
    const auto alt = [&](const char* letter) { send_x_alt_key(server.display(), screen_window(), letter); };
    const struct {
        const char* name;
        std::function<void()> open;
        int downs;  // to the item chosen, which is enabled item `downs` of its menu
    } cases[] = {
        {"Alt+O: Configuration MIDI...", [&] { alt("o"); }, 0},
        {"F10: Mise en page...", [&] { key("F10"); }, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(menu_opens_on(server.display(), c.open)) << "the menu opens";
        ASSERT_TRUE(downs_light(c.downs, c.downs)) << "the item is lit";
        ASSERT_TRUE(dialog_opens_on(server.display(), [&] { key("Return"); })) << "the item's dialog";
        const ScreenShot shown = settled_shot(server.display(), kOutput + "/shell_smaller_window_dialog.png");
        std::vector<TitleBar> dialogs;
        for (const TitleBar& b : active_title_bars(shown))
            if (b.top > kFrameBarReach) dialogs.push_back(b);
        ASSERT_EQ(dialogs.size(), 1u) << "the dialog's title bar";
        // A title bar that the window's edge cuts ends on it.
        EXPECT_GT(dialogs[0].left, 0);
        EXPECT_LT(dialogs[0].right, kWidth) << "the title bar ends within the window";
        EXPECT_LT(dialogs[0].top, kHeight);
        EXPECT_TRUE(dialog_closes_on(server.display(), [&] { key("Escape"); }));
    }
    stop_program(pid);
}

// The logo box comes first at start and holds the score of the command line back until OK
// (Return) closes it; "Aide" > "A propos de BRINDLE-COT..." shows it again, Escape closes it.
TEST_F(ShellOnX, TheLogoBoxComesAtStartBeforeTheScoreAndFromTheHelpMenu)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    const std::string score = home / "program/Biblioth\xC3\xA8que d'origine/Au clair de la lune.bcc";
    const pid_t pid = start_program(home, server.display(), {score}, true);
    ASSERT_TRUE(std::filesystem::exists(score)) << score;
    const std::string logo_png = kOutput + "/shell_logo_box.png";
    ASSERT_TRUE(wait_for([&] { return logo_pixels(server.display(), logo_png) > 2000; })) << "the logo box shows";
    EXPECT_FALSE(score_shown(own_picture(kOutput + "/shell_logo_step.png"))) << "the score waits for the logo box";
    cairo_surface_destroy(screenshot(server.display(), logo_png));

    key("Return");
    EXPECT_TRUE(wait_for([&] {
        return logo_pixels(server.display(), own_picture(kOutput + "/shell_logo_step.png")) < 100;
    })) << "OK closes it";
    EXPECT_TRUE(wait_for([&] { return score_shown(kOutput + "/shell_after_logo.png"); })) << "then the score opens";

    // "Aide" is the fourth title of the bar: Right from "Fichier" three times; its second item.
    ASSERT_TRUE(open_file_menu());
    for (const char* title : {"Fenêtres", "Options", "Aide"}) ASSERT_TRUE(right_opens()) << title;
    ASSERT_TRUE(downs_light(2, 1)) << "its second item";
    key("Return");
    EXPECT_TRUE(wait_for([&] { return logo_pixels(server.display(), kOutput + "/shell_logo_box_again.png") > 2000; }))
        << "the about command shows it";
    key("Escape");
    EXPECT_TRUE(
        wait_for([&] { return logo_pixels(server.display(), own_picture(kOutput + "/shell_logo_step.png")) < 100; }));
    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid)) << "the program ends on Ctrl+Q";
}

}  // namespace

}  // namespace shell_on_x
