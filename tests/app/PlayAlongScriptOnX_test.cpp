// A demonstration script of the play-along recorded in the real program on a private X server
// and replayed by the program started again: the recording opens a new composition from
// "Fichier", plays its second measure by touch (a press, a slide, a release), shows the
// instruments panel and chooses another category of instruments there. Replayed, the script
// moves the pointer itself and brings the screen to the one the recording ended on (the box that
// shows the pointer's place masked, the play indicator, which moves with the accompaniment's
// clock, in the same measure). The screenshots are written for a person to look at.
#include "framework/CScript.h"
#include "support/TestPaths.h"
#include "platform/TempFolder.h"
#include "platform/XvfbServer.h"
#include "support/ProgramOnX.h"
#include "XWindows.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace play_along_script_on_x {

namespace {

// Where "Options.txt" puts the instruments panel; its category pop-up in the panel.
constexpr int kInstrumentsX = 20, kInstrumentsY = 500;
constexpr int kCategoryX = kInstrumentsX + 1 + 92 + 75, kCategoryY = kInstrumentsY + 20 + 10 + 8;
// The box that shows the pointer's place, bottom right: the replay moves the real pointer.
constexpr int kPointerBoxLeft = 890, kPointerBoxHeight = 24;
// The close box of the composition assistant, which stands at the top of the frame's client
// area, 1000 pixels wide.
constexpr int kAssistantCloseBoxX = 992, kAssistantCloseBoxY = 53;

// The x of the last left-button move of a saved script ("move(delay,"",window,panel,x,y)") and
// of its left-button release ("mul(...,x,y,mods)"); -1 when there is none.
int script_x(const std::string& path, const std::string& kind)
{
    std::ifstream in(path);
    std::string line;
    int x = -1;
    while (std::getline(in, line)) {
        if (line.compare(0, kind.size() + 1, kind + "(") != 0) continue;
        // The fifth field after the opening bracket: delay, text, window, panel, x.
        size_t at = line.find('(');
        for (int field = 0; field < 4 && at != std::string::npos; field++) at = line.find(',', at + 1);
        if (at != std::string::npos) x = std::atoi(line.c_str() + at + 1);
    }
    return x;
}
int last_slide_place(const std::string& path)
{
    return script_x(path, "move");
}
int release_place(const std::string& path)
{
    return script_x(path, "mul");
}

// How long a replay of a saved script may take: the player waits out each time between two
// events as it was recorded, from the moment it has played the event before, so the program's
// own work on each event (already inside the recorded times) comes on top of them once more; and
// the usual generous wait for what is left. A recording on a busy machine has long times between
// its events, and its replay takes as long. Zero times for a script that cannot be read.
std::chrono::milliseconds replay_deadline(const std::string& path)
{
    CScript script;
    int64_t recorded = 0;
    if (script.open(path.c_str()))
        for (short i = 1; i <= script.total(); i++) recorded += script.get(i)->delay;
    return 2 * std::chrono::milliseconds(recorded) + std::chrono::milliseconds(kGenerousWait);
}

// The first system of the composition on the screen: the rows the play indicator can take,
// left of the page's right edge, and the bar lines of its first staff.
constexpr int kPageRight = 560;
struct SystemBand {
    int top = 0, bottom = -1;
    std::vector<int> bars;
};
SystemBand first_system(const std::string& png)
{
    SystemBand band;
    cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
        const ScreenStaff staff = first_screen_staff(image, kPageRight);
        if (staff.gap() > 0) {
            band.top = std::max(0, staff.lines[0] - 6 * staff.gap());
            band.bottom = staff.lines[4] + 6 * staff.gap();
            band.bars = staff.bars;
        }
    }
    cairo_surface_destroy(image);
    return band;
}

// The play indicator: the columns of the first system where a screen differs from `still`,
// the same screen before any touch (an empty composition shows nothing else there), its line
// (the column that differs over the most rows: its head, a few rows high, stands out on both
// sides) and the measure its line lies in (1 left of the first bar line).
struct Indicator {
    int left = kPageRight, right = -1, line = -1, measure = 0;
    bool narrow() const { return right >= left && right - left < kIndicatorWidth; }
    static constexpr int kIndicatorWidth = 20;  // its line and its head
};
Indicator indicator_on(const ScreenShot& s, const ScreenShot& still, const SystemBand& band)
{
    Indicator in;
    std::vector<int> rows(kPageRight, 0);  // of each column, the rows that differ
    for (int y = band.top; y <= band.bottom; y++)
        for (int x = 0; x < kPageRight; x++)
            if (s.at(x, y) != still.at(x, y)) {
                in.left = std::min(in.left, x);
                in.right = std::max(in.right, x);
                rows[x]++;
            }
    if (in.right >= in.left) in.line = (int)(std::max_element(rows.begin(), rows.end()) - rows.begin());
    in.measure = 1 + (int)std::count_if(band.bars.begin(), band.bars.end(), [&](int bar) { return bar < in.line; });
    return in;
}

// The indicator's head stands a few pixels left of its line: just past a bar line it covers
// the bar line, and its measure is still the one its line is in. A screen of a staff with bar
// lines at 100 and 200, the indicator's line at each x of the table and its head from 7 pixels
// left of the line to 7 right, over the rows above the staff.
TEST(PlayAlongScriptIndicator, TheIndicatorIsInTheMeasureItsLineIsIn)
{
    constexpr int kWidth = 300, kHeight = 80, kHeadTop = 5, kHeadBottom = 12, kLineBottom = 70;
    ScreenShot still;
    still.width = kWidth;
    still.height = kHeight;
    still.rgb.assign(kWidth * kHeight, 0xFFFFFF);
    SystemBand band;
    band.top = 0;
    band.bottom = kHeight - 1;
    band.bars = {100, 200};
    for (int y = 20; y < 60; y++)
        for (int bar : band.bars) still.rgb[y * kWidth + bar] = 0;
    struct Case {
        int line, measure;
    };
    for (const Case& c : {Case{50, 1}, Case{96, 1}, Case{104, 2}, Case{150, 2}, Case{203, 3}, Case{250, 3}}) {
        ScreenShot s = still;
        for (int y = kHeadTop; y < kLineBottom; y++) s.rgb[y * kWidth + c.line] = 0;
        for (int y = kHeadTop; y < kHeadBottom; y++)
            for (int x = c.line - 7; x <= c.line + 7; x++) s.rgb[y * kWidth + x] = 0;
        const Indicator at = indicator_on(s, still, band);
        EXPECT_TRUE(at.narrow()) << c.line;
        EXPECT_EQ(at.measure, c.measure) << "the line at " << c.line;
    }
}

// A replay waits out the times its script recorded: a recording made on a machine held busy by
// other work (this one's times, 158 s in all) is given more than the two minutes a quick one
// needs; a script that cannot be read is given the generous wait alone.
TEST(PlayAlongScriptDeadline, AReplayIsGivenTwiceItsRecordedTimesAndAGenerousWait)
{
    const std::string kHead = "D899-TW001FR\n14 15\n";
    const std::string kBusy = kHead +
        "menu(12575,\"\",111)\nnull(0,\"\")\nclose(34646,\"\",2054800)\n"
        "mdl(33750,\"\",16386384,1,196,36,0)\nmove(496,\"\",16386384,1,256,36)\n"
        "mul(14991,\"\",16386384,1,256,36,0)\nmenu(4430,\"\",203)\nnull(0,\"\")\n"
        "ctrl(48703,\"\",3190048,1,2,167,17)\nkey(486,\"\",16386384,1,31,184,474,0)\n"
        "key(1411,\"\",16386384,1,31,184,474,0)\nkey(572,\"\",16386384,1,31,184,474,0)\n"
        "key(337,\"\",16386384,1,31,184,474,0)\nkey(5773,\"\",16386384,1,13,184,474,0)\n";
    const std::string kQuick = kHead + "menu(1427,\"\",111)\nnull(0,\"\")\nclose(2354,\"\",2054800)\n";
    struct Case {
        const char* name;
        std::string text;
        std::chrono::milliseconds recorded;
    };
    const Case cases[] = {
        {"busy", kBusy, std::chrono::milliseconds(158170)},
        {"quick", kQuick, std::chrono::milliseconds(3781)},
        {"not a script", "menu(1000,\"\",111)\n", std::chrono::milliseconds(0)},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / (std::string(c.name) + ".DEM");
        std::ofstream(path, std::ios::binary) << c.text;
        EXPECT_EQ(replay_deadline(path), 2 * c.recorded + std::chrono::milliseconds(kGenerousWait));
    }
    EXPECT_GT(replay_deadline(folder / "busy.DEM"), std::chrono::seconds(120)) << "more than two minutes";
}

// The same screen but for the pointer's place and the play indicator's column: the indicator
// moves with the accompaniment's clock, so both screens are to show it in the same measure,
// wherever it is there.
bool same_but_pointer(const ScreenShot& a, const ScreenShot& b, const ScreenShot& still, const SystemBand& band)
{
    if (a.width != b.width || a.height != b.height || a.rgb.empty()) return false;
    const Indicator ia = indicator_on(a, still, band), ib = indicator_on(b, still, band);
    if (!ia.narrow() || !ib.narrow() || ia.measure != ib.measure) return false;
    const auto indicator = [&](int x, int y) {
        return y >= band.top && y <= band.bottom &&
            ((x >= ia.left && x <= ia.right) || (x >= ib.left && x <= ib.right));
    };
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++) {
            if (x >= kPointerBoxLeft && y >= a.height - kPointerBoxHeight) continue;
            if (a.at(x, y) != b.at(x, y) && !indicator(x, y)) return false;
        }
    return true;
}

// The parts of a screen of `width` x `height` outside the first system's rows and the pointer's
// box: the rows above the system, those below it down to the box's, and the bottom rows left of
// the box.
std::vector<ScreenArea> beyond_system(const SystemBand& band, int width, int height)
{
    const int box_top = height - kPointerBoxHeight;
    return {{0, 0, width, std::min(band.top, box_top)},
            {0, band.bottom + 1, width, box_top},
            {0, std::max(band.bottom + 1, box_top), kPointerBoxLeft, height},
            {0, box_top, kPointerBoxLeft, std::min(band.top, height)}};
}

// Whether two screens differ outside the first system's rows and the pointer's box.
bool differs_beyond(const ScreenShot& a, const ScreenShot& b, const SystemBand& band)
{
    if (a.width != b.width || a.height != b.height || a.rgb.empty()) return false;
    for (const ScreenArea& area : beyond_system(band, a.width, a.height))
        if (!same_in(a, b, area)) return true;
    return false;
}

// The same of two looks at the screen, compared byte for byte: true when they are the same there.
bool same_look_beyond(const ScreenLook& a, const ScreenLook& b, const SystemBand& band)
{
    const std::optional<ScreenFileLayout> layout = look_layout(a);
    if (!layout) return false;
    for (const ScreenArea& area : beyond_system(band, layout->width, layout->height))
        if (!same_look_in(a, b, area)) return false;
    return true;
}

// The parts of the screen beyond the first system and the pointer's box hold every pixel outside
// them once, whether the system stands above the box's rows, reaches into them or is empty.
TEST(PlayAlongScriptBeyondSystem, TheAreasHoldEveryPixelOutsideTheSystemAndThePointersBoxOnce)
{
    constexpr int kWidth = kPointerBoxLeft + 10, kHeight = 3 * kPointerBoxHeight;
    struct Case {
        const char* name;
        int top, bottom;
    };
    for (const Case& c :
         {Case{"above the box", 5, 20}, Case{"into the box's rows", 30, 2 * kPointerBoxHeight + 5},
          Case{"within the box's rows", 2 * kPointerBoxHeight + 2, 2 * kPointerBoxHeight + 6}, Case{"none", 0, -1}}) {
        SCOPED_TRACE(c.name);
        SystemBand band;
        band.top = c.top;
        band.bottom = c.bottom;
        const std::vector<ScreenArea> areas = beyond_system(band, kWidth, kHeight);
        int wrong = 0;
        for (int y = 0; y < kHeight; y++)
            for (int x = 0; x < kWidth; x++) {
                const bool outside =
                    (y < band.top || y > band.bottom) && !(x >= kPointerBoxLeft && y >= kHeight - kPointerBoxHeight);
                const long holding = std::count_if(areas.begin(), areas.end(), [&](const ScreenArea& a) {
                    return x >= a.left && x < a.right && y >= a.top && y < a.bottom;
                });
                wrong += holding != (outside ? 1 : 0);
            }
        EXPECT_EQ(wrong, 0);
    }
}

// The part of the screen the open list of categories covers below the instruments panel's
// fields, and whether two screens are the same there.
struct Area {
    int left, top, right, bottom;
};
constexpr Area kCategoryList{kCategoryX - 75, kInstrumentsY + 90, kCategoryX + 74, 767};
bool same_area(const ScreenShot& a, const ScreenShot& b, const Area& area)
{
    if (a.width != b.width || a.height != b.height || a.rgb.empty()) return false;
    for (int y = area.top; y <= std::min(area.bottom, a.height - 1); y++)
        for (int x = area.left; x <= std::min(area.right, a.width - 1); x++)
            if (a.at(x, y) != b.at(x, y)) return false;
    return true;
}

// A file's whole text; empty when it cannot be read.
std::string file_text(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PlayAlongScriptOnX : public ::testing::Test, protected ProgramOnX {
protected:
    std::string png(const std::string& name) const { return kOutput + "/playalong_script_" + name + ".png"; }
    std::string step_picture() const override { return png("step"); }
    // The screen once the program is at rest (`settled_look`); while the composition plays, the
    // same but for its indicator, which is to stay in one measure. The looks are compared byte for
    // byte; while it plays, those that are the same beyond the first system are read as pixels to
    // see that only the indicator moved within it. The last look is kept as the PNG `name`.
    ScreenShot settled(const std::string& name, const ScreenShot* still = nullptr, const SystemBand* band = nullptr)
    {
        ScreenLook last;
        ScreenShot shot;
        bool shot_of_last = false;  // `shot` holds the pixels of `last`
        if (!still) {
            settled_look(server.display(), &last);
        } else {
            settled_look(server.display(), &last, [&](const ScreenLook& now, const ScreenLook& before) {
                if (!same_look_beyond(now, before, *band)) {
                    shot_of_last = false;
                    return false;
                }
                const ScreenShot earlier = shot_of_last ? std::move(shot) : look_shot(before);
                shot = look_shot(now);
                shot_of_last = true;
                return same_but_pointer(shot, earlier, *still, *band);
            });
        }
        if (!shot_of_last) shot = look_shot(last);
        write_screen_png(shot, png(name));
        return shot;
    }
    void write_options()
    {
        std::filesystem::create_directories(home / "config/brindlecot");
        std::ofstream options(home / "config/brindlecot/Options.txt", std::ios::binary);
        options << "1\n";
        for (int k = 1; k <= 16; k++) options << 1 << " ";
        options << "\n1 100 0\n"
                << "20 200 340 200 " << kInstrumentsX << " " << kInstrumentsY << "\n0 0 0\n";
    }
};

TEST_F(PlayAlongScriptOnX, ACompositionPlayedByTouchWithAnotherInstrumentReplaysToTheSameScreen)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    ::setenv("BRINDLECOT_DEBUG_MENU", "1", 1);  // the script commands
    const std::string program_dir = program_folder();
    write_options();

    pid_t pid = start_program_on_x(home, server.display(), program_dir, {});
    ASSERT_TRUE(wait_for([&] { return top_window().id != 0 && !screen_bytes().empty(); })) << "the program shows";
    settled("start");
    key("r", true);  // records
    // "Fichier" > "Nouvelle composition libre...", after the four libraries.
    ASSERT_TRUE(menu_opens([&] { click_at(30, 32); })) << "the menu opens";
    for (int i = 0; i < 5; i++) key("Down");
    key("Return");
    // It opens with the assistant over it, its chord grid's current cell in blue, which the user
    // closes with its close box to play the score (a script leaves out the menu command that
    // opens and closes the assistant, Ctrl+C, but keeps the click).
    const auto assistant_shown = [&] {
        int x = 0, y = 0;
        return take_screenshot(server.display(), kNoPicture).first_area(0x0000FF, &x, &y);
    };
    ASSERT_TRUE(wait_for(assistant_shown)) << "the assistant shows";
    click_at(kAssistantCloseBoxX, kAssistantCloseBoxY);
    ASSERT_TRUE(wait_for([&] { return !assistant_shown(); })) << "the assistant closes";
    const ScreenShot opened = settled("opened");
    const SystemBand band = first_system(png("opened"));
    ASSERT_EQ(band.bars.size(), 4u) << "the first system's four measures";
    // Measure 2 of the first staff touched, slid along and released.
    const int y = 100;
    press_button(server.display(), top_window(), 200, y);
    // Its moves as fast as the server takes them: the place the finger reaches is what counts.
    for (int x = 210; x <= 260; x += 10) move_holding_button(server.display(), top_window(), x, y);
    // The slide ended near the end of measure 2, which queued measure 3: the player goes on
    // there at the end of measure 2 and repeats it. The finger is held until it does, so that
    // the program has taken (and the script recorded) the slide's last place.
    constexpr int kQueuedMeasure = 3;
    ASSERT_TRUE(wait_for([&] {
        const Indicator at = indicator_on(take_screenshot(server.display(), kNoPicture), opened, band);
        return at.narrow() && at.measure == kQueuedMeasure;
    })) << "the player goes on to the measure queued";
    release_button(server.display(), top_window(), 260, y);
    shot("playalong_script_touched.png");
    // "Fenêtres" > "Instruments..." (Ctrl+I), and the category pop-up: "Percussions chromatiques"
    // instead of "Pianos", taken by Down in its open list. The panel gives the keyboard back to
    // the score at once, which closes the list: a second Down would reach the score.
    key("i", true);
    ASSERT_TRUE(wait_for([&] {
        return take_screenshot(server.display(), kNoPicture).at(kInstrumentsX + 60, kInstrumentsY + 8) !=
            opened.at(kInstrumentsX + 60, kInstrumentsY + 8);
    })) << "the instruments panel shows";
    const ScreenShot panel = settled("panel", &opened, &band);
    ASSERT_TRUE(list_opens([&] { click_at(kCategoryX, kCategoryY); })) << "the categories show";
    shot("playalong_script_categories.png");
    ASSERT_TRUE(list_closes([&] { key("Down"); })) << "another category";
    // The list of categories closed again: a busy program may keep it on the screen, unchanged,
    // for more than the second that counts as settled.
    ASSERT_TRUE(wait_for([&] {
        return same_area(take_screenshot(server.display(), kNoPicture), panel, kCategoryList);
    })) << "the list of categories closes";
    const ScreenShot recorded = settled("recorded", &opened, &band);
    ASSERT_EQ(indicator_on(recorded, opened, band).measure, kQueuedMeasure);
    // Stops and asks where to save: the save dialog is the first change of the screen beyond
    // the system the indicator plays in.
    key("r", true);
    ASSERT_TRUE(wait_for([&] {
        const ScreenShot now = take_screenshot(server.display(), kNoPicture);
        return dialog_came_up(recorded, now) && differs_beyond(now, recorded, band);
    })) << "the save dialog shows";
    // The composition still plays: the dialog is drawn once the screen beyond the system stays
    // the same.
    ScreenLook last, now;
    EXPECT_TRUE(wait_for([&] {
        look_at_screen(server.display(), &now);
        const bool same = same_look_beyond(now, last, band);
        std::swap(now, last);
        return same;
    })) << "the drawing is finished";
    cairo_surface_t* save = look_image(last);
    keep_picture(save, png("save"));
    cairo_surface_destroy(save);
    for (const char* k : {"d", "e", "m", "o", "period", "d", "e", "m", "Return"}) key(k);
    std::vector<std::string> saved;
    wait_for([&] { return !(saved = scripts_under(home.path())).empty(); });
    ASSERT_EQ(saved.size(), 1u) << "the script is saved";
    EXPECT_EQ(last_slide_place(saved[0]), release_place(saved[0])) << "the script holds the slide's last place";
    ::kill(pid, SIGKILL);  // the new composition would ask whether to save it
    ::waitpid(pid, nullptr, 0);

    // The program again, with no score; "Jouer un script..." offers the script where it was
    // recorded, in the user's folder, after the program's demonstrations (it ships none).
    std::filesystem::remove(home / "config/brindlecot/LastDoc.txt");
    write_options();
    ASSERT_EQ(scripts_under(program_dir), std::vector<std::string>{}) << "the program folder holds no script";
    std::filesystem::copy_file(saved[0], kOutput + "/playalong_script.DEM",
                               std::filesystem::copy_options::overwrite_existing);
    pid = start_program_on_x(home, server.display(), program_dir, {});
    ASSERT_TRUE(wait_for([&] { return top_window().id != 0 && !screen_bytes().empty(); })) << "the program shows again";
    settled("before_replay");
    ASSERT_TRUE(dialog_opens([&] { key("j", true); })) << "the list of scripts";
    shot("playalong_script_choosing.png");
    key("Return");
    ScreenShot replayed;
    EXPECT_TRUE(wait_for(
        [&] {
            replayed = take_screenshot(server.display(), kNoPicture);
            return same_but_pointer(replayed, recorded, opened, band);
        },
        replay_deadline(saved[0])))
        << "the replay comes to the recorded screen within twice the script's recorded times and "
        << std::chrono::duration_cast<std::chrono::seconds>(kGenerousWait).count() << " s; the program said:\n"
        << file_text(home / "stderr.txt");
    write_screen_png(replayed, png("replayed"));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::unsetenv("BRINDLECOT_DEBUG_MENU");
}

}  // namespace

}  // namespace play_along_script_on_x
