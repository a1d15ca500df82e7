// The program started with a score file on its command line, on a private X server: the score
// shows in an editor window in the linear view and in the page view, and a key scrolls it.
// The screenshots are written for a person to look at.
#include "EditorFixture.h"
#include "support/TestPaths.h"

#include "platform/TempFolder.h"
#include "platform/XvfbServer.h"
#include "score/DocumentFileSupport.h"
#include "framework/XClose.h"
#include "layout/PageSetup.h"
#include "framework/XKeys.h"
#include "platform/XClient.h"
#include "support/MidiLog.h"
#include "support/ProgramOnX.h"
#include "support/WaitUntil.h"

#include <cairo.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>

namespace editor_on_x {

namespace {

// The program on `display` with its own settings and program folder, the score as argument,
// opened in the score editor.
pid_t start_program(const TempFolder& home, const std::string& display, const std::string& score)
{
    const std::string program_dir = home / "program";
    std::filesystem::create_directories(program_dir);
    if (!std::filesystem::exists(program_dir + "/misc"))
        std::filesystem::copy(std::string(build_data_dir()) + "/misc", program_dir + "/misc",
                              std::filesystem::copy_options::recursive);
    std::filesystem::remove(program_dir + "/misc/MIDIWIN.PFR");
    return start_program_on_x(home, display, program_dir, {"--editor", score});
}

class EditorOnX : public EditorFixture {
protected:
    // A score file of 2 staves x 24 columns with notes, laid out on A4 pages by the page
    // setup, that opens maximised in the view `page` (0 linear).
    std::string write_score(short page)
    {
        Document* d = make_score(2, 24);
        std::strcpy(d->ins[1].nom, "Violon");
        std::strcpy(d->ins[2].nom, "Basse");
        std::strcpy(d->ins[1].abrege, "Vl.");
        std::strcpy(d->ins[2].abrege, "B.");
        d->ins[1].num_type = 1;
        d->ins[1].x_nom = 30;
        d->ins[2].x_nom = 30;
        d->ins[1].accol_type = 2;
        d->ins[1].accol_tot = 2;
        d->ins[1].accol_dx = 6;
        for (short c = 1; c <= 24; c++) {
            score->measure(c, 1)->number = c;
            score->note(c, 1, (short)(14 - c % 5), 3);
            score->note(c, 1, 11, 4);
            score->note(c, 1, 8, 4);
            score->note(c, 1, 17, 2);
            score->note(c, 2, 20, 1);
        }
        score->clef(1, 1, 1);
        score->clef(1, 2, 2);
        // Laid out on A4 at 100 % by the page setup: lines filling the width between margins.
        Sub_document edited = d->sub_doc[d->cur_sub_doc];
        edited.mmx = 210;
        edited.mmy = 297;
        edited.mme_g = edited.mme_d = edited.mme_s = edited.mme_i = 5;
        edited.mmi_g = edited.mmi_d = edited.mmi_s = edited.mmi_i = 10;
        edited.reduction = 100;
        edited.mes_par_por = edited.sys_par_pag = 0;
        edited.reserve_titre_mm = 15;
        edited.dist_syst = 5;
        edited.adjust_horiz = 1;
        CUserPanel measuring(nullptr);
        accepter_mise_en_page(edited, 1.0f, 1.0f, &measuring, 1);
        EXPECT_EQ(d->mise_en_page_ok, 1);
        EXPECT_GE(d->tot_pag, 2);
        d->cur_pag = page;
        d->sub_doc[d->cur_sub_doc].cur_pag = page;
        d->sub_doc[d->cur_sub_doc].rpar = CRect{};
        d->sub_doc[d->cur_sub_doc].rpar.x2 = -1;  // maximised
        const std::string path = home / (page ? "page.bcc" : "linear.bcc");
        EXPECT_EQ(save_to(d, path), 1);
        // A copy to open by hand: scripts/run build/test-output/editor_score.bcc
        std::filesystem::copy_file(
            path, std::string(test_output_dir()) + "/editor_score_" + (page ? "page" : "linear") + ".bcc",
            std::filesystem::copy_options::overwrite_existing);
        score.reset();
        return path;
    }

    XvfbServer server{"1024x768x24"};
    TempFolder home;
};

TEST_F(EditorOnX, TheScoreOpensInAnEditorWindowAndScrollsByKeyboard)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    struct Case {
        short page;
        const char* key;
        const char* name;
    };
    for (const Case& c : {Case{0, "Right", "linear"}, Case{1, "Next", "page"}}) {
        const std::string file = write_score(c.page);
        const pid_t pid = start_program(home, server.display(), file);
        // The score's staves appear once the window has drawn itself.
        const std::string shot = std::string(test_output_dir()) + "/editor_xvfb_" + c.name + ".png";
        std::vector<int> before;
        wait_until(
            [&] {
                if (cairo_surface_t* image = screenshot(server.display(), shot)) {
                    before = staff_rows(image, 120);
                    cairo_surface_destroy(image);
                }
                return before.size() >= 10;
            },
            std::chrono::milliseconds(250));
        EXPECT_GE(before.size(), 10u) << c.name << ": two staves of five lines";
        // A key moves the view: the staves or the measures are elsewhere afterwards.
        for (unsigned long w : top_level_x_windows(server.display())) send_x_key(server.display(), w, c.key);
        const std::string moved = std::string(test_output_dir()) + "/editor_xvfb_" + c.name + "_scrolled.png";
        const bool changed = wait_until(
            [&] {
                cairo_surface_t* a = screenshot(server.display(), moved);
                if (!a) return false;
                cairo_surface_t* b = cairo_image_surface_create_from_png(shot.c_str());
                const int size = cairo_image_surface_get_stride(a) * cairo_image_surface_get_height(a);
                const bool differs =
                    std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b), size) != 0;
                cairo_surface_destroy(a);
                cairo_surface_destroy(b);
                return differs;
            },
            std::chrono::milliseconds(250));
        EXPECT_TRUE(changed) << c.name << ": the key scrolled the view";
        close_x_windows(server.display());
        wait_program_exit(pid);
    }
}

}  // namespace

namespace {

bool same_pixels(cairo_surface_t* a, cairo_surface_t* b)
{
    if (!a || !b || cairo_image_surface_get_height(a) != cairo_image_surface_get_height(b)) return false;
    const int size = cairo_image_surface_get_stride(a) * cairo_image_surface_get_height(a);
    return std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b), size) == 0;
}

// Screenshots until the screen stays the same twice running and `wanted` says yes to it; the
// last one is kept in `png`. False when that does not happen within a minute.
bool settled_screen(const std::string& display, const std::string& png,
                    const std::function<bool(cairo_surface_t*)>& wanted)
{
    cairo_surface_t* last = nullptr;
    const bool ok = wait_until(
        [&] {
            cairo_surface_t* now = screenshot(display, png);
            if (!now) return false;
            const bool done = same_pixels(now, last) && wanted(now);
            if (last) cairo_surface_destroy(last);
            last = now;
            return done;
        },
        std::chrono::milliseconds(250));
    if (last) cairo_surface_destroy(last);
    return ok;
}

void send_to_program(const std::string& display, const char* key, bool control = false)
{
    for (unsigned long w : top_level_x_windows(display)) send_x_key(display, w, key, control);
}

// Ctrl+R ends the recording of a demonstration script and asks where to save it: once the
// dialog has come (the screen changes) and is drawn (photographed to `shot`), the name and
// Return. The scripts then found under `home`, none when the dialog or the file did not come.
std::vector<std::string> save_recorded_script(const std::string& display, const std::string& shot,
                                              const std::string& home)
{
    screen_settled(display, shot);
    cairo_surface_t* before = screenshot(display, shot);
    send_to_program(display, "r", true);
    const bool shown = wait_until(
        [&] {
            cairo_surface_t* now = screenshot(display, shot);
            const bool changed = now && !same_pixels(now, before);
            if (now) cairo_surface_destroy(now);
            return changed;
        },
        std::chrono::milliseconds(250));
    if (before) cairo_surface_destroy(before);
    std::vector<std::string> saved;
    if (!shown || !screen_settled(display, shot)) return saved;
    for (const char* k : {"d", "e", "m", "o", "period", "d", "e", "m", "Return"}) send_to_program(display, k);
    wait_until([&] { return !(saved = scripts_under(home)).empty(); });
    return saved;
}

// The zoom changed the score: the program would ask whether to save it, so it is stopped.
void stop_program(pid_t pid)
{
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace

// A demonstration script recorded while the score is zoomed with the editor's "+" button,
// saved, and played by the program started again on the same score, brings the screen to
// where the recording left it.
TEST_F(EditorOnX, AScriptRecordedInTheEditorReplaysToTheSameScreen)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    ::setenv("BRINDLECOT_DEBUG_MENU", "1", 1);  // the script commands
    const std::string file = write_score(1);
    const std::string out = test_output_dir();
    const std::string display = server.display();
    const auto staves = [](cairo_surface_t* image) { return staff_rows(image, 120).size() >= 10; };
    const auto differs_from = [](const std::string& png) {
        return [png](cairo_surface_t* s) {
            cairo_surface_t* other = cairo_image_surface_create_from_png(png.c_str());
            const bool differs = !same_pixels(s, other);
            cairo_surface_destroy(other);
            return differs;
        };
    };
    const auto zoom_in = [&] {
        for (unsigned long w : top_level_x_windows(display)) send_x_click(display, w, 183, 75);  // "+"
    };

    pid_t pid = start_program(home, display, file);
    ASSERT_TRUE(settled_screen(display, out + "/script_xvfb_start.png", staves));
    send_to_program(display, "r", true);  // records
    zoom_in();
    zoom_in();
    ASSERT_TRUE(
        settled_screen(display, out + "/script_xvfb_recorded.png", differs_from(out + "/script_xvfb_start.png")));
    // Stops and asks where to save.
    const std::vector<std::string> saved =
        save_recorded_script(display, out + "/script_xvfb_save_dialog.png", home.path());
    ASSERT_EQ(saved.size(), 1u) << "the script is saved";
    stop_program(pid);

    // The program again on the same score; the script is offered among the demonstrations.
    std::filesystem::copy_file(saved[0], home / "program/misc/Demos/demo.DEM");
    std::filesystem::copy_file(saved[0], out + "/script_xvfb.DEM", std::filesystem::copy_options::overwrite_existing);
    pid = start_program(home, display, file);
    ASSERT_TRUE(settled_screen(display, out + "/script_xvfb_before_replay.png", staves));
    send_to_program(display, "j", true);  // the list of scripts, the first one selected
    ASSERT_TRUE(settled_screen(display, out + "/script_xvfb_choosing.png",
                               differs_from(out + "/script_xvfb_before_replay.png")));
    send_to_program(display, "Return");
    cairo_surface_t* recorded = cairo_image_surface_create_from_png((out + "/script_xvfb_recorded.png").c_str());
    EXPECT_TRUE(settled_screen(display, out + "/script_xvfb_replayed.png", [&](cairo_surface_t* s) {
        return same_pixels(s, recorded);
    })) << "the replay ends on the recorded screen";
    cairo_surface_destroy(recorded);
    stop_program(pid);
    ::unsetenv("BRINDLECOT_DEBUG_MENU");
}

namespace {

// The screen without the box that shows the pointer's place on the score: a replay moves the
// real pointer, the recording's test input did not.
bool same_but_pointer_place(cairo_surface_t* a, cairo_surface_t* b)
{
    if (!a || !b || cairo_image_surface_get_height(a) != cairo_image_surface_get_height(b) ||
        cairo_image_surface_get_stride(a) != cairo_image_surface_get_stride(b))
        return false;
    const int stride = cairo_image_surface_get_stride(a), height = cairo_image_surface_get_height(a);
    const int width = cairo_image_surface_get_width(a);
    const unsigned char* pa = cairo_image_surface_get_data(a);
    const unsigned char* pb = cairo_image_surface_get_data(b);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            if (x >= 890 && y >= height - 24) continue;  // the pointer's place, bottom right
            if (std::memcmp(pa + y * stride + 4 * x, pb + y * stride + 4 * x, 3) != 0) return false;
        }
    return true;
}

}  // namespace

// A demonstration script recorded while a score of the library is opened from the menu and
// played to its end with the space bar, then after a pause a click on the editor's tool strip,
// is played by the program started again with no score: before that click the screen is the
// one the recording left.
TEST_F(EditorOnX, AScriptThatOpensAndPlaysAScoreReplaysToTheSameScreen)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    ::setenv("BRINDLECOT_DEBUG_MENU", "1", 1);  // the script commands
    const std::string out = test_output_dir();
    const std::string display = server.display();
    const std::string program_dir = home / "program";
    std::filesystem::create_directories(program_dir);
    std::filesystem::copy(std::string(build_data_dir()) + "/misc", program_dir + "/misc",
                          std::filesystem::copy_options::recursive);
    std::filesystem::remove(program_dir + "/misc/MIDIWIN.PFR");
    // The library holds one short score: two measures of quarter notes, quickly played.
    Document* d = make_score(2, 2);
    for (short c = 1; c <= 2; c++)
        for (short beat = 0; beat < 4; beat++) {
            score->note(c, 1, (short)(14 - beat), 3);
            score->note(c, 2, (short)(20 - beat), 3);
        }
    score->clef(1, 1, 1);
    score->clef(1, 2, 2);
    d->tempo = 200;
    d->sub_doc[d->cur_sub_doc].tempo = 200;
    d->sub_doc[d->cur_sub_doc].rpar = CRect{};
    d->sub_doc[d->cur_sub_doc].rpar.x2 = -1;  // maximised
    const std::string library = program_dir + "/Bibliothèque d'origine";
    std::filesystem::create_directories(library);
    ASSERT_EQ(save_to(d, library + "/Court.bcc"), 1);
    score.reset();

    const auto drawn = [](cairo_surface_t* image) {  // the frame is up: not one colour
        const unsigned char* p = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        for (int y = 0; y < cairo_image_surface_get_height(image); y += 4)
            for (int x = 0; x < cairo_image_surface_get_width(image); x += 4)
                if (std::memcmp(p, p + y * stride + 4 * x, 3) != 0) return true;
        return false;
    };
    // The score at rest: its staves, no note marked in red as the play marks the note it plays.
    const auto at_rest = [](cairo_surface_t* image) {
        if (staff_rows(image, 120).size() < 10) return false;
        const unsigned char* p = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        for (int y = 90; y < 400; y++)
            for (int x = 20; x < 600; x++) {
                const unsigned char* c = p + y * stride + 4 * x;  // B, G, R
                if (c[2] > 180 && c[1] < 90 && c[0] < 90) return false;
            }
        return true;
    };
    // The built-in synthesizer writes what it is sent to a log: the notes played are read there.
    const std::string log = home / "midi.log";
    ::setenv("BRINDLECOT_MIDI_LOG", log.c_str(), 1);
    pid_t pid = start_program_on_x(home, display, program_dir, {});
    ::unsetenv("BRINDLECOT_MIDI_LOG");
    ASSERT_TRUE(settled_screen(display, out + "/script_play_start.png", drawn));
    send_to_program(display, "r", true);  // records
    // "Fichier" > "Bibliothèque d'origine" > its score.
    ASSERT_TRUE(menu_opens_on(display, [&] {
        for (unsigned long w : top_level_x_windows(display)) send_x_click(display, w, 30, 32);
    }));
    ASSERT_TRUE(menu_lights_on(display, 0, [&] { send_to_program(display, "Down"); })) << "the library lit";
    ASSERT_TRUE(menu_opens_on(display, [&] { send_to_program(display, "Right"); })) << "its scores";
    send_to_program(display, "Return");
    ASSERT_TRUE(settled_screen(display, out + "/script_play_opened.png", at_rest));
    // Played to its end. The play is short (a couple of seconds): a loaded machine may show none
    // of it between two screenshots, so its notes are looked for in the synthesizer's log.
    const size_t before_play = log_lines(log);
    send_to_program(display, "space");
    ASSERT_TRUE(wait_until([&] { return notes_begun(log, before_play) >= 16; })) << "the score plays";
    ASSERT_TRUE(settled_screen(display, out + "/script_play_recorded.png", at_rest));
    // A click on the frame's empty ground, the script's last event: the replay ends on the
    // recorded screen, which nothing changes after it.
    for (unsigned long w : top_level_x_windows(display)) send_x_click(display, w, 700, 75);
    // Stops and asks where to save.
    const std::vector<std::string> saved =
        save_recorded_script(display, out + "/script_play_save_dialog.png", home.path());
    ASSERT_EQ(saved.size(), 1u) << "the script is saved";
    stop_program(pid);

    // The program again, with no score (not even the last one); the script is offered among the
    // demonstrations.
    std::filesystem::remove(home / "config/brindlecot/LastDoc.txt");
    std::filesystem::copy_file(saved[0], program_dir + "/misc/Demos/demo.DEM");
    std::filesystem::copy_file(saved[0], out + "/script_play.DEM", std::filesystem::copy_options::overwrite_existing);
    pid = start_program_on_x(home, display, program_dir, {});
    ASSERT_TRUE(settled_screen(display, out + "/script_play_before_replay.png", drawn));
    ASSERT_TRUE(dialog_opens_on(display, [&] { send_to_program(display, "j", true); }));  // the list of scripts
    send_to_program(display, "Return");
    cairo_surface_t* recorded = cairo_image_surface_create_from_png((out + "/script_play_recorded.png").c_str());
    EXPECT_TRUE(settled_screen(display, out + "/script_play_replayed.png", [&](cairo_surface_t* s) {
        return same_but_pointer_place(s, recorded);
    })) << "the replay comes to the recorded screen";
    cairo_surface_destroy(recorded);
    stop_program(pid);
    ::unsetenv("BRINDLECOT_DEBUG_MENU");
}

namespace {

// Closes the program's windows and waits for it to end (killing it after a generous while).
void close_program(const std::string& display, pid_t pid)
{
    close_x_windows(display);
    wait_program_exit(pid);
}

// The mean darkness (0 white, 255 black) of a box of the screenshot.
int darkness(cairo_surface_t* image, int x1, int y1, int x2, int y2)
{
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    long sum = 0, n = 0;
    for (int y = y1; y < y2; y++)
        for (int x = x1; x < x2; x++, n++) {
            const uint32_t c = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
            sum += 255 - (((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) / 3);
        }
    return n ? (int)(sum / n) : 0;
}

}  // namespace

// With a score open the tool palettes float over the frame where "PAL.PFR" puts them, the
// pointer's cell inverted; a click on the eraser's cell makes it the current tool.
TEST_F(EditorOnX, TheScoreShowsItsPalettesAndAClickChoosesATool)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    const std::string file = write_score(1);
    const pid_t pid = start_program(home, server.display(), file);
    // The palette of the score tools (palette 16) opens with its window's top-left corner at
    // (704, 70); its cells are 24 x 26 pixels below the window's caption, in columns of five.
    const int left = 704, top = 70;
    const std::string shot = std::string(test_output_dir()) + "/editor_xvfb_palettes.png";
    // The pointer's cell (the first) is inverted: dark; find the caption's height from it.
    int caption = -1;
    wait_until(
        [&] {
            cairo_surface_t* image = screenshot(server.display(), shot);
            if (!image) return false;
            for (int c = 8; c <= 30 && caption < 0; c++)
                if (darkness(image, left + 2, top + c + 2, left + 22, top + c + 24) > 150 &&
                    darkness(image, left + 2, top + c + 29, left + 22, top + c + 51) < 120)
                    caption = c;
            cairo_surface_destroy(image);
            return caption >= 0;
        },
        std::chrono::milliseconds(250));
    ASSERT_GE(caption, 0) << "the palette with the pointer's cell highlighted";
    const int eraser_top = top + caption + 27;  // the second cell
    for (unsigned long w : top_level_x_windows(server.display()))
        send_x_click(server.display(), w, left + 12, eraser_top + 13);
    const std::string clicked = std::string(test_output_dir()) + "/editor_xvfb_palettes_clicked.png";
    const bool chosen = wait_until(
        [&] {
            cairo_surface_t* image = screenshot(server.display(), clicked);
            if (!image) return false;
            const bool highlighted = darkness(image, left + 2, eraser_top + 2, left + 22, eraser_top + 24) > 150 &&
                darkness(image, left + 2, top + caption + 2, left + 22, top + caption + 24) < 120;
            cairo_surface_destroy(image);
            return highlighted;
        },
        std::chrono::milliseconds(250));
    EXPECT_TRUE(chosen) << "the eraser's cell is highlighted and the pointer's no longer";

    // A right click on the palette opens its context menu to the right of the pointer, over the
    // grey frame beyond the palette; the frame left of the palette stays grey.
    for (unsigned long w : top_level_x_windows(server.display()))
        send_x_right_click(server.display(), w, left + 12, eraser_top + 27 + 13);
    const std::string menu = std::string(test_output_dir()) + "/editor_xvfb_palette_menu.png";
    cairo_surface_t* before = cairo_image_surface_create_from_png(clicked.c_str());
    constexpr int kMenuFace = 40, kFrameGrey = 50;  // darkness: below, the menu's face; above, the frame
    EXPECT_TRUE(settled_screen(server.display(), menu, [&](cairo_surface_t* s) {
        return !same_pixels(s, before) &&
            darkness(s, left + 110, eraser_top + 40, left + 200, eraser_top + 60) < kMenuFace &&
            darkness(s, left - 90, eraser_top + 30, left - 10, eraser_top + 60) > kFrameGrey;
    })) << "the menu shows right of the pointer";
    cairo_surface_destroy(before);
    close_program(server.display(), pid);
}

// The mouse wheel turned over the score scrolls it as its scroll bar's arrows do: down, the
// staves climb; back up, they come back where they were. In the linear view, Shift and the
// wheel move the measures along.
TEST_F(EditorOnX, TheWheelOverTheScoreScrollsIt)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    ASSERT_PROGRAM_INSTALLED("xdotool");
    // The staff lines under the menu bar, the tool bar and the page's top edge.
    constexpr int kBelowTheBars = 100;
    const auto staff_lines = [&](cairo_surface_t* image) {
        std::vector<int> rows = staff_rows(image, 120);
        rows.erase(rows.begin(), std::lower_bound(rows.begin(), rows.end(), kBelowTheBars));
        return rows;
    };
    const auto rows_now = [&](const std::string& png) {
        std::vector<int> rows;
        if (cairo_surface_t* image = screenshot(server.display(), png)) {
            rows = staff_lines(image);
            cairo_surface_destroy(image);
        }
        return rows;
    };
    // Over the page, away from the palettes.
    constexpr int kOverScoreX = 300, kOverScoreY = 400;
    struct Turn {
        const char* name;  // in the screenshots' names
        const char* actions;  // xdotool's, with the pointer over the score
        int moved;  // how the first staff line moves: -1 up, 0 back where it was first, 1 down
    };
    struct Case {
        short page;
        const char* name;
        std::vector<Turn> turns;
    };
    const Case cases[] = {
        {1, "page", {{"down", "click 5", -1}, {"up_again", "click 4", 0}}},
        {0, "linear", {{"along_with_shift", "keydown shift click 5 keyup shift", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = write_score(c.page);
        const pid_t pid = start_program(home, server.display(), file);
        const std::string shot = std::string(test_output_dir()) + "/editor_xvfb_wheel_" + c.name + ".png";
        std::vector<int> first;
        wait_until(
            [&] {
                first = rows_now(shot);
                return first.size() >= 10;
            },
            std::chrono::milliseconds(250));
        ASSERT_GE(first.size(), 10u) << "two staves of five lines";
        std::string last = shot;
        for (const Turn& t : c.turns) {
            SCOPED_TRACE(t.name);
            ASSERT_TRUE(pointer_at(server.display(), kOverScoreX, kOverScoreY, t.actions));
            const std::string turned =
                std::string(test_output_dir()) + "/editor_xvfb_wheel_" + c.name + "_" + t.name + ".png";
            const bool moved = wait_until(
                [&] {
                    cairo_surface_t* now = screenshot(server.display(), turned);
                    cairo_surface_t* before = cairo_image_surface_create_from_png(last.c_str());
                    const bool changed = now && !same_pixels(now, before);
                    const std::vector<int> rows = now ? staff_lines(now) : std::vector<int>{};
                    if (now) cairo_surface_destroy(now);
                    cairo_surface_destroy(before);
                    if (!changed || rows.empty()) return false;
                    return t.moved < 0 ? rows[0] < first[0] : t.moved > 0 ? rows[0] > first[0] : rows[0] == first[0];
                },
                std::chrono::milliseconds(250));
            EXPECT_TRUE(moved) << "the wheel scrolled the score";
            last = turned;
        }
        close_x_windows(server.display());
        wait_program_exit(pid);
    }
}

}  // namespace editor_on_x
