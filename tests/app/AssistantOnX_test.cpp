// The composition assistant in the program on a private X server, as a user works it: a score
// of the library opened, "Aide à la composition libre..." (Ctrl+C) shows the assistant over it,
// a chord is chosen in the grid, a variation of the style previewed, and two notes played on the
// on-screen piano, the built-in synthesizer's log hearing the chord's notes and the keys'; and a
// theme taken from the bank ("Banque de thèmes") through the theme staff's pop-up menu, shown on
// its staff and played, which the built-in synthesizer's log hears; and the accompaniment mixer
// moved while the band of a touched measure plays. The screenshots are written for a person to
// look at.
#include "platform/TempFolder.h"
#include "support/TestPaths.h"
#include "platform/XvfbServer.h"
#include "framework/XKeys.h"
#include "XWindows.h"
#include "support/MidiLog.h"
#include "support/ProgramOnX.h"
#include "PlayAlongProgram.h"
#include "PlayAlongStart.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace assistant_on_x {

namespace {

constexpr uint32_t kBlue = 0x0000FF;  // the current chord and the variation playing
constexpr uint32_t kRed = 0xFF0000;  // the theme's note playing
constexpr uint32_t kSelection = 0x000080;  // a list's selected line
constexpr int kPastTheNames = 350;  // a column of the bank's list right of its themes' names
constexpr uint32_t kPaletteTitle = platform::kInactiveTitleBarColour;  // the title bar of a window not active
// From the top of the assistant's client area down past its window.
constexpr int kAssistantHeight = 490;
// The metronome's click on a measure's first beat (the count-in's too).
constexpr int kMeasureClick = 33;

// A window's title bar, above its client area.
constexpr int kTitleBar = 20;

// The accompaniment mixer as it opens over the assistant on a screen of 1024 x 768: the slider of
// its second row (the guitar of "Au clair de la lune", on channel 3) across x 173 to 328 on row
// 407.
constexpr int kGuitarSliderLow = 200, kGuitarSliderHigh = 310, kGuitarSliderY = 407;
constexpr int kGuitarChannel = 2;  // 0-based
constexpr int kVolume = 7;
// Below the assistant, the score's first measure left of the palettes (from x 178) that float
// over it; its staff lines, cut by them, run 120 pixels there.
constexpr int kScoreTouchX = 150, kScoreLineSpan = 100, kPalettesLeft = 178;
constexpr int kMelodyStatusChannel = 0;  // 0-based
constexpr int kBandNotesPlaying = 6;

// The note-ons of the band (every channel but the melody's) in the log from line `from` on.
int band_notes(const std::string& log, size_t from)
{
    int n = 0;
    for (const LoggedMessage& m : logged_messages(log, from))
        n += (m.status & 0xF0) == 0x90 && m.d2 > 0 && (m.status & 0x0F) != kMelodyStatusChannel;
    return n;
}

// The band's channels that end a note and begin it again at the same pitch at millisecond `ms`.
int channels_struck_again(const std::vector<LoggedMessage>& messages, long ms)
{
    std::set<int> channels;
    for (const LoggedMessage& off : messages) {
        const int kind = off.status & 0xF0, channel = off.status & 0x0F;
        if (off.ms != ms || channel == kMelodyStatusChannel) continue;
        if (kind != 0x80 && !(kind == 0x90 && off.d2 == 0)) continue;
        for (const LoggedMessage& on : messages)
            if (on.ms == ms && on.status == (0x90 | channel) && on.d1 == off.d1 && on.d2 > 0) channels.insert(channel);
    }
    return (int)channels.size();
}

class AssistantOnX : public ::testing::Test, protected ProgramOnX {
protected:
    // The program a test started, ended on whatever path the test leaves by.
    pid_t program = 0;
    void TearDown() override { stop_program(program); }
    // The program started from its folder `program_dir` with `args`, the built-in synthesizer
    // logging to `log`; its process, which the test's end stops.
    pid_t start(const std::string& program_dir, const std::vector<std::string>& args, const std::string& log)
    {
        ::setenv("BRINDLECOT_MIDI_LOG", log.c_str(), 1);
        program = start_program_on_x(home, server.display(), program_dir, args);
        ::unsetenv("BRINDLECOT_MIDI_LOG");
        return program;
    }
    // Ctrl+Q ends the program (no changes were made, so it asks nothing).
    bool quit()
    {
        send_x_key(server.display(), top_window().id, "q", true);
        const bool ended = wait_program_exit(program);
        program = 0;
        return ended;
    }
    std::string png(const std::string& name) const { return kOutput + "/assistant_" + name + ".png"; }
    std::string step_picture() const override { return png("step"); }
    // The chord grid's current cell found at the place where the last look found it (the
    // window stands still); (*x, *y) keep what this look found. Start them at -1.
    bool grid_settled(int* x, int* y) const
    {
        int nx = -1, ny = -1;
        const bool found = take_screenshot(server.display(), kNoPicture).first_area(kBlue, &nx, &ny);
        const bool settled = found && nx == *x && ny == *y;
        *x = nx;
        *y = ny;
        return settled;
    }
    // On the score shown: Ctrl+C, "Aide à la composition libre...", shows the assistant; the
    // chord G is chosen in its grid, the style's "Couplet A" previewed, C4 and E4 held on its
    // piano, and Ctrl+C closes it again. The screenshots' names start with `prefix`. The
    // built-in synthesizer's log `log` hears the preview on G and the two keys.
    void chord_variation_and_piano(const std::string& prefix, const std::string& log, bool open_it = true) const
    {
        // Ctrl+C: "Aide à la composition libre..." (a new composition opens with it). The grid
        // shows its current cell in blue.
        if (open_it) send_x_key(server.display(), top_window().id, "c", true);
        int gx = -1, gy = -1;
        ASSERT_TRUE(wait_for([&] { return grid_settled(&gx, &gy); })) << "the assistant shows its chord grid in place";
        take_screenshot(server.display(), png(prefix + "open"));
        // The grid panel's origin, 4 pixels right of and 28 below the assistant's client origin
        // (its current cell is the chord of the measure it opens on, anywhere in the grid): its
        // first cell stands at (33, 23) in it; the style panel is 186 pixels lower and 0 to the
        // left, the piano 482 to the right and 96 lower.
        int dialog_x = -1, dialog_y = -1;
        ASSERT_TRUE(assistant_origin(&dialog_x, &dialog_y)) << "the assistant's title bar";
        const int panel_x = dialog_x + 4, panel_y = dialog_y + 28;

        // Cell 5 of the first row (G) chosen: it turns blue, the cell current before white
        // (unless G was already current).
        const int g_x = panel_x + 33 + 4 * 58 + 29, g_y = panel_y + 23 + 6;
        const bool g_was_current = gx == panel_x + 34 + 4 * 58 && gy == panel_y + 24;
        click(server.display(), top_window(), g_x, g_y);
        EXPECT_TRUE(wait_for([&] {
            return take_screenshot(server.display(), png(prefix + "chord")).at(g_x, g_y + 4) == kBlue;
        })) << "the chosen chord is current";
        if (!g_was_current) {
            EXPECT_NE(take_screenshot(server.display(), png(prefix + "chord")).at(gx + 2, gy + 2), kBlue);
        }

        // The style panel's cell 2, of the style of the measure the assistant opens on ("Bossa A"
        // over a library score of the Bossa, "Couplet A" of the default style over a new
        // composition): it plays, drawn blue, looked at right of its name.
        const int v_x = panel_x + 2 * 106 + 90, v_y = panel_y + 186 + 7;
        const size_t before_preview = log_lines(log);
        click(server.display(), top_window(), v_x, v_y);
        EXPECT_TRUE(wait_for([&] {
            return take_screenshot(server.display(), png(prefix + "variation")).at(v_x, v_y) == kBlue;
        })) << "the variation plays";
        // The synthesizer hears the accompaniment on G: its pitched notes (the drums' channel 10
        // left out) are G, B and D, each of them heard; this variation plays no passing note.
        std::array<int, 12> heard{};
        int pitched = 0;
        EXPECT_TRUE(wait_for([&] {
            heard.fill(0);
            pitched = 0;
            for (const LoggedMessage& m : logged_messages(log, before_preview))
                if ((m.status & 0xF0) == 0x90 && m.d2 > 0 && (m.status & 0x0F) != 9) heard[m.d1 % 12]++, pitched++;
            return pitched >= 24;
        })) << "the preview plays pitched notes";
        std::string counts;
        for (int pc = 0; pc < 12; pc++) counts += std::to_string(heard[pc]) + " ";
        for (int pc : {7, 11, 2}) EXPECT_GT(heard[pc], 0) << "pitch class " << pc << ": " << counts;
        EXPECT_EQ(heard[7] + heard[11] + heard[2], pitched) << "only the chord's notes: " << counts;
        std::printf("preview on G, note-ons by pitch class C..B: %s\n", counts.c_str());

        // Two keys of the piano, C4 and E4 (white keys of 24 pixels from F3 at the left edge, C4 96
        // pixels from it), held while the screen is taken: the key is marked and its note lit on the
        // scale staff.
        const int piano_x = panel_x + 482, piano_y = panel_y + 96;
        const int keys[2] = {piano_x + 96 + 12, piano_x + 144 + 12};
        const int pitches[2] = {60, 64};
        ScreenShot before;
        for (int k = 0; k < 2; k++) {
            before = take_screenshot(server.display(), png(prefix + "before_key"));
            const size_t before_key = log_lines(log);
            press_button(server.display(), top_window(), keys[k], piano_y + 70);
            EXPECT_TRUE(wait_for([&] {
                for (const LoggedMessage& m : logged_messages(log, before_key))
                    if ((m.status & 0xF0) == 0x90 && m.d2 > 0 && m.d1 == pitches[k]) return true;
                return false;
            })) << "the key's note "
                << pitches[k] << " is heard";
            EXPECT_TRUE(wait_for([&] {
                const ScreenShot now = take_screenshot(server.display(), png(prefix + "key_held"));
                return now.at(keys[k], piano_y + 72) != before.at(keys[k], piano_y + 72);
            })) << "key "
                << k + 1 << " is marked";
            take_screenshot(server.display(), png(prefix + (k == 0 ? "piano_c" : "piano_e")));
            release_button(server.display(), top_window(), keys[k], piano_y + 70);
        }
        // Released, the last key shows as it was.
        EXPECT_TRUE(wait_for([&] {
            const ScreenShot now = take_screenshot(server.display(), png(prefix + "played"));
            return now.at(keys[1], piano_y + 72) == before.at(keys[1], piano_y + 72);
        })) << "the key is released";

        // Ctrl+C again closes it.
        send_x_key(server.display(), top_window().id, "c", true);
        EXPECT_TRUE(wait_for([&] {
            return take_screenshot(server.display(), png(prefix + "closed")).at(g_x, g_y + 4) != kBlue;
        })) << "the assistant closes";
    }
    // The program started on a new composition from the model, kept in "Mes compositions" as
    // `name`.bcc and opened as the last document, the built-in synthesizer logging to `log`;
    // its process once the score is drawn, 0 when it did not show.
    pid_t start_on_new_composition(const std::string& name, const std::string& log)
    {
        const std::string program_dir = program_folder();
        const std::string folder = home / "data/brindlecot/Mes compositions";
        std::filesystem::create_directories(folder);
        const std::string composition = folder + "/" + name + ".bcc";
        std::filesystem::copy_file(program_dir + "/misc/Compo-1024x768.bcc", composition);
        std::filesystem::create_directories(home / "config/brindlecot");
        std::ofstream(home / "config/brindlecot/LastDoc.txt") << composition << "\n";
        const pid_t pid = start(program_dir, {}, log);
        return score_shown_at_start() ? pid : 0;
    }
    // The score the start opens (the last document, or the command line's) drawn: its staff on
    // the screen, waited for as long as a start may take. The start reads the score before its
    // first paint; under the thread sanitizer with every core busy, the program's start and that
    // read take more than the minute a step is given.
    bool score_shown_at_start() const
    {
        const auto started = std::chrono::steady_clock::now();
        const bool shown = wait_for([&] { return top_window().id != 0 && staff_shown(kNoPicture); }, kProgramStartWait);
        std::printf("the start showed the score after %.1f s\n",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        return shown;
    }
    // The assistant's client area on the screen, where its items are placed: the destination
    // popup (item 38 at 644, 330, 170 wide), the draft (16 at 4, 400), the piano (at 486, 124),
    // the "Palette" button (9 at 758, 60, 110 x 24).
    struct Assistant {
        int x = -1, y = -1;
        int destination_x() const { return x + 644 + 60; }
        int destination_y() const { return y + 330 + 11; }
        int draft_x() const { return x + 4; }
        int draft_y() const { return y + 400; }
        int piano_x() const { return x + 4 + 482; }
        int piano_y() const { return y + 28 + 96; }
        int palette_x() const { return x + 758 + 55; }
        int palette_y() const { return y + 60 + 12; }
    };
    // Ctrl+C opens the assistant; found by its title bar once the drawing is done (its grid's
    // current cell is the chord of the measure it opens on, anywhere in the grid).
    Assistant open_assistant() const
    {
        Assistant a;
        key("c", true);
        int x = 0, y = 0;
        if (!assistant_origin(&x, &y)) return a;
        EXPECT_TRUE(settled()) << "the drawing is finished";
        if (!assistant_origin(&x, &y)) return a;
        a.x = x;
        a.y = y;
        return a;
    }
    // The destination popup's list opened by a click, the next entry taken with the Down key,
    // which closes the list: the piano's keys under it take clicks again.
    void next_destination(const Assistant& a) const
    {
        ASSERT_TRUE(list_opens([&] { click_at(a.destination_x(), a.destination_y()); }))
            << "the destinations are listed";
        ASSERT_TRUE(list_closes([&] { key("Down"); })) << "the next destination is taken, the list closes";
        EXPECT_TRUE(settled()) << "the drawing is finished";
    }
    // With the draft as the destination, C4, E4 and G4 clicked on the piano: three quarter notes
    // in the draft. Screenshots named with `prefix`.
    void play_into_draft(const Assistant& a, const std::string& prefix) const
    {
        const ScreenShot empty_draft = take_screenshot(server.display(), png(prefix + "destination_draft"));
        for (int offset : {96, 144, 192}) {
            click_at(a.piano_x() + offset + 12, a.piano_y() + 70);
            EXPECT_TRUE(settled()) << "the drawing is finished";
        }
        ASSERT_TRUE(wait_for([&] {
            const ScreenShot s = take_screenshot(server.display(), png(prefix + "draft"));
            int differing = 0;
            for (int y = a.draft_y() + 14; y < a.draft_y() + 64; y++)
                for (int x = a.draft_x() + 30; x < a.draft_x() + 90; x++)
                    differing += s.at(x, y) != empty_draft.at(x, y);
            return differing > 60;
        })) << "the draft holds the notes";
    }
    // "Fichier" > "Exporter en MIDI..." (the eleventh enabled item), the kind of file kept and
    // the file named `name`: its path once written to its end, "" when it did not come.
    std::string export_midi(const std::string& name) const
    {
        const XWindow whole = largest_shown_window(server.display());
        auto on_frame = [&](const char* k) {
            send_x_key(server.display(), largest_shown_window(server.display()).id, k);
        };
        if (!menu_opens([&] { click(server.display(), whole, 30, 32); })) return "";
        if (!menu_lights(10, [&] {
                for (int i = 0; i < 11; i++) on_frame("Down");
            }))
            return "";
        if (!dialog_opens([&] { on_frame("Return"); })) return "";
        if (!dialog_opens([&] { key("Return"); })) return "";
        for (char c : name) key(std::string(1, c).c_str());
        key("Return");
        std::string exported;
        if (!wait_for([&] { return !(exported = find_in_home(name + ".mid")).empty(); })) return "";
        if (!wait_for([&] { return midi_file_complete(exported); })) return "";
        return exported;
    }
    // The first area of `colour` (as `ScreenShot::first_area`) from row `from` down.
    static bool first_area_below(ScreenShot s, uint32_t colour, int from, int* x, int* y)
    {
        std::fill(s.rgb.begin(), s.rgb.begin() + std::min<size_t>(s.rgb.size(), (size_t)std::max(from, 0) * s.width),
                  0);
        return s.first_area(colour, x, y);
    }
    // The title bars of the windows not active from row `from` down: the top left corners of
    // areas of their colour 40 pixels wide and 9 high at least, with none of it above them.
    static int title_bars_below(const ScreenShot& s, int from)
    {
        int bars = 0;
        for (int y = std::max(from, 1); y < s.height; y++)
            for (int x = 1; x + 40 < s.width; x++) {
                if (s.at(x, y) != kPaletteTitle || s.at(x - 1, y) == kPaletteTitle) continue;
                bool corner = s.at(x, y + 8) == kPaletteTitle;
                for (int i = x; i < x + 40 && corner; i++)
                    corner = s.at(i, y) == kPaletteTitle && s.at(i, y - 1) != kPaletteTitle;
                bars += corner;
            }
        return bars;
    }
    // The darkness (0 white to 255 black) of the 16 x 16 pixels around (x, y).
    static int darkness_around(const ScreenShot& s, int x, int y)
    {
        long sum = 0;
        for (int j = y - 8; j < y + 8; j++)
            for (int i = x - 8; i < x + 8; i++) {
                const uint32_t c = s.at(i, j);
                sum += 255 - (int)(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3;
            }
        return (int)(sum / 256);
    }
    // The dark lines that column x crosses between rows top and bottom.
    static int lines_across(const ScreenShot& s, int x, int top, int bottom)
    {
        int lines = 0;
        bool in_line = false;
        for (int y = top; y < bottom; y++) {
            const bool dark = (s.at(x, y) & 0x808080) == 0;
            lines += dark && !in_line;
            in_line = dark;
        }
        return lines;
    }
};

TEST_F(AssistantOnX, ChordChosenVariationPreviewedAndNotesPlayedOnThePiano)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb runs";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is installed";
    const std::string program_dir = program_folder();
    const std::string score = program_dir + "/Biblioth\xC3\xA8que d'origine/Au clair de la lune.bcc";
    ASSERT_TRUE(std::filesystem::exists(score));
    const std::string log = home / "midi.log";
    start(program_dir, {"--editor", score}, log);
    ASSERT_TRUE(score_shown_at_start()) << "the program shows the score";
    chord_variation_and_piano("", log);
    EXPECT_TRUE(quit()) << "the program ends on Ctrl+Q";
}

// The same over a new composition: "Fichier" > "Nouvelle composition libre..." (the fifth
// enabled item with no score open), then the assistant.
TEST_F(AssistantOnX, ANewFreeCompositionGetsTheAssistantItsChordsStylesAndPiano)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb runs";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is installed";
    const std::string log = home / "midi.log";
    start(program_folder(), {}, log);
    ASSERT_TRUE(wait_for([&] { return top_window().id != 0; })) << "the program shows";
    ASSERT_TRUE(menu_opens([&] { click_at(30, 32); })) << "the menu opens";
    ASSERT_TRUE(menu_down(5));
    key("Return");
    ASSERT_TRUE(wait_for([&] { return staff_shown(png("new_composition")); })) << "the composition is drawn";
    chord_variation_and_piano("new_", log, false);
}

// A theme from the bank, shown and played in the free mode's theme window: "Thèmes..." opens the
// window, the staff's pop-up menu "Proposer un thème..." the bank, whose second filter lists the
// lullabies and nursery songs; "BC Frère Jacques" is taken with OK, shown on the staff and played
// with "Jouer...", and its first notes (C, D, E, C) reach the synthesizer.
TEST_F(AssistantOnX, ThemeFromTheBankShownAndPlayed)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb runs";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is installed";
    const std::string program_dir = program_folder();
    const std::string score = program_dir + "/Biblioth\xC3\xA8que d'origine/Au clair de la lune.bcc";
    ASSERT_TRUE(std::filesystem::exists(program_dir + "/Banque de th\xC3\xA8mes/BC Fr\xC3\xA8re Jacques.mid"));
    const std::string log = home / "midi.log";
    start(program_dir, {"--editor", score}, log);
    ASSERT_TRUE(score_shown_at_start()) << "the program shows the score";
    send_x_key(server.display(), top_window().id, "c", true);
    int gx = -1, gy = -1;
    ASSERT_TRUE(wait_for([&] { return grid_settled(&gx, &gy); })) << "the assistant shows its chord grid in place";
    EXPECT_TRUE(settled()) << "the assistant is drawn whole";
    // Found by its title bar: the grid's current cell is the chord of the score's first measure.
    int dialog_x = -1, dialog_y = -1;
    ASSERT_TRUE(assistant_origin(&dialog_x, &dialog_y)) << "the assistant's title bar";

    // "Thèmes...": the theme window, its staff still empty.
    const ScreenShot without = take_screenshot(server.display(), kNoPicture);
    // The window at its shipped place (50, 350) of the screen, its staff panel (item 3) at (4, 4)
    // of its client area: the staff's five lines drawn across it.
    const int staff_x = 50 + 4, staff_y = 350 + kTitleBar + 4;
    click_at(dialog_x + 874 + 55, dialog_y + 60 + 12);
    ScreenShot empty;
    ASSERT_TRUE(wait_for([&] {
        empty = take_screenshot(server.display(), png("theme_window"));
        return lines_across(empty, staff_x + 400, staff_y + 14, staff_y + 96) == 5;
    })) << "the theme window opens with its staff";
    EXPECT_TRUE(settled()) << "the theme window is drawn whole";
    EXPECT_NE(without.at(staff_x + 400, staff_y + 60), empty.at(staff_x + 400, staff_y + 60));

    // Its pop-up menu, "Proposer un thème...": the bank.
    ASSERT_TRUE(menu_opens([&] { right_click(server.display(), top_window(), staff_x + 300, staff_y + 50); }))
        << "the menu shows";
    const ScreenShot menu = take_screenshot(server.display(), png("theme_menu"));
    // The menu stands right of the pointer, its one entry just below it.
    // The bank, 440 x 400, centred on the 1024 x 768 screen, with its OK button.
    const int bank_x = (1024 - 440) / 2, bank_y = (768 - 400) / 2 + kTitleBar;
    click_at(staff_x + 300 + 40, staff_y + 50 + 12);
    ASSERT_TRUE(wait_for([&] {
        const ScreenShot bank = take_screenshot(server.display(), png("bank"));
        return bank.at(bank_x + 250, bank_y + 352) != empty.at(bank_x + 250, bank_y + 352);
    })) << "the bank opens with its OK button";
    // Each step once the one before is drawn whole: a change still being drawn is not taken
    // for the answer to the next click.
    EXPECT_TRUE(settled()) << "the bank is drawn whole";
    // The second filter, then the list's fourth entry: "Ah vous dirai-je maman", "Au clair de
    // la lune", "Berceuse de Brahms", "Frère Jacques", in the order of their names.
    const int lullabies_x = bank_x + 16 + 8, lullabies_y = bank_y + 34 + 24 + 10;
    ASSERT_TRUE(ticks_box(lullabies_x, lullabies_y, [&] { click_at(lullabies_x, lullabies_y); }))
        << "the lullabies are chosen";
    EXPECT_TRUE(settled()) << "the list is drawn whole";
    take_screenshot(server.display(), png("bank_lullabies"));
    // The list's rows of 15 pixels from 134 in the bank: the first one selected, then the fourth.
    const int first_y = bank_y + 134 + 8, fourth_y = first_y + 3 * 15;
    click_at(bank_x + 60, first_y);
    ASSERT_TRUE(wait_for([&] {
        return take_screenshot(server.display(), kNoPicture).at(bank_x + kPastTheNames, first_y) == kSelection;
    })) << "a line is selected";
    EXPECT_TRUE(settled()) << "the selection is drawn";
    key("Down");
    key("Down");
    key("Down");
    EXPECT_TRUE(wait_for([&] {
        return take_screenshot(server.display(), png("bank_chosen")).at(bank_x + 60, fourth_y) == kSelection;
    })) << "Fr\xC3\xA8re Jacques is selected";
    click_at(bank_x + 216 + 50, bank_y + 340 + 13);
    // The bank closes and the theme's notes are on the staff.
    ASSERT_TRUE(wait_for([&] {
        const ScreenShot s = take_screenshot(server.display(), png("theme_shown"));
        int differing = 0;
        for (int y = staff_y + 20; y < staff_y + 100; y++)
            for (int x = staff_x + 30; x < staff_x + 780; x++) differing += s.at(x, y) != empty.at(x, y);
        return differing > 400 && s.at(bank_x + 250, bank_y + 352) == empty.at(bank_x + 250, bank_y + 352);
    })) << "the theme's notes are on the staff";
    (void)menu;

    // "Jouer...": the theme plays; its first notes reach the synthesizer.
    const size_t from = log_lines(log);
    click_at(staff_x + 680 + 55, staff_y + 120 + 12);
    std::vector<int> heard;
    EXPECT_TRUE(wait_for([&] {
        heard.clear();
        for (const LoggedMessage& m : logged_messages(log, from))
            if ((m.status & 0xF0) == 0x90 && m.d2 > 0) heard.push_back(m.d1);
        return heard.size() >= 4;
    })) << "the theme plays";
    take_screenshot(server.display(), png("theme_playing"));
    ASSERT_GE(heard.size(), 4u);
    EXPECT_EQ(std::vector<int>(heard.begin(), heard.begin() + 4), (std::vector<int>{60, 62, 64, 60}));
    // Further on, the note playing is marked red on the staff.
    EXPECT_TRUE(wait_for([&] {
        size_t notes = 0;
        for (const LoggedMessage& m : logged_messages(log, from)) notes += (m.status & 0xF0) == 0x90 && m.d2 > 0;
        if (notes < 6) return false;
        const ScreenShot s = take_screenshot(server.display(), png("theme_played"));
        for (int y = staff_y + 14; y < staff_y + 96; y++)
            for (int x = staff_x + 30; x < staff_x + 780; x++)
                if (s.at(x, y) == kRed) return true;
        return false;
    })) << "the theme goes on, its note playing marked";
}

// The notes of a MIDI file's channel 1 as "time pitch" lines, in time order.
const char* kMelodyReader = R"(import sys
import mido
f = mido.MidiFile(sys.argv[1])
print('tpq', f.ticks_per_beat)
notes = []
for track in f.tracks:
    now = 0
    for m in track:
        now += m.time
        if m.type == 'note_on' and m.velocity > 0 and m.channel == 0:
            notes.append((now, m.note))
for t, n in sorted(notes):
    print(t, n)
)";

// A file's channel-1 melody as kMelodyReader reads it: ticks per quarter, start times, pitches.
struct Melody {
    int tpq = 0;
    std::vector<int> times, pitches;
};

// Reads the melody from kMelodyReader's `lines`; a failure lands in the test (check with
// HasFatalFailure).
void read_melody(const std::vector<std::string>& lines, Melody& melody)
{
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "tpq %d", &melody.tpq), 1) << lines[0];
    for (size_t i = 1; i < lines.size(); i++) {
        int t = 0, n = 0;
        if (std::sscanf(lines[i].c_str(), "%d %d", &t, &n) == 2) {
            melody.times.push_back(t);
            melody.pitches.push_back(n);
        }
    }
}

// Rhythm dictation in a new composition: three notes played on the on-screen piano into the
// draft (C, E, G), the score taken as the destination, "Dictée rythmique..." records from the
// first measure and the pad is tapped three times a beat apart: each tap plays the draft's next
// note into the recording. "STOP" ends it and the take is transcribed into the score; the
// composition exported as a MIDI file holds C, E and G a beat apart on the melody's channel.
TEST_F(AssistantOnX, RhythmDictationTapsTheDraftsNotesIntoTheScore)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb runs";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is installed";
    const std::string log = home / "midi.log";
    ASSERT_GT(start_on_new_composition("Dictee", log), 0);
    const Assistant a = open_assistant();
    ASSERT_GE(a.x, 0) << "the assistant shows its chord grid";
    const int dialog_x = a.x, dialog_y = a.y;
    // The pad (31 at 486, 330, 60 x 62), the rhythm dictation's button (15 at 552, 360,
    // 130 x 24).
    const int pad_x = dialog_x + 486 + 30, pad_y = dialog_y + 330 + 31;
    const int dictation_x = dialog_x + 552 + 65, dictation_y = dialog_y + 360 + 12;
    // The metronome's check box (35 at 580, 430, 20 high).
    const int metronome_x = dialog_x + 580 + 7, metronome_y = dialog_y + 430 + 10;

    // "Vers le brouillon", then C4, E4 and G4 on the piano: three quarter notes in the draft.
    ASSERT_NO_FATAL_FAILURE(next_destination(a));
    ASSERT_NO_FATAL_FAILURE(play_into_draft(a, "dictation_"));

    // "Vers la partition": the dictation is offered; it starts from the first measure, with the
    // metronome ticked, so that the first measure's click tells when the count-in is over.
    ASSERT_NO_FATAL_FAILURE(next_destination(a));
    click_at(metronome_x, metronome_y);
    ASSERT_TRUE(box_ticked(metronome_x, metronome_y)) << "the metronome is ticked";
    // The dictation starts with the count-in's measure click and its beats, then the recorded
    // measure's click (channel 10, the measure's pitch), looked for in the log every few
    // milliseconds: the taps follow the clicks closely (no screenshot between, which a loaded
    // machine takes seconds over).
    const ScreenShot idle = take_screenshot(server.display(), png("dictation_offered"));
    const size_t before_count_in = log_lines(log);
    click_at(dictation_x, dictation_y);
    const auto soon = [](const std::function<bool()>& done) { return wait_until(done, std::chrono::milliseconds(5)); };
    ASSERT_TRUE(soon([&] {
        int measure_clicks = 0;
        for (const LoggedMessage& m : logged_messages(log, before_count_in))
            measure_clicks += m.status == 0x99 && m.d1 == kMeasureClick && m.d2 > 0;
        return measure_clicks >= 2;
    })) << "the count-in ends on the first measure's click";
    // The taps follow the metronome: a press on the measure's first three beats, each released
    // on the next beat's click just before the next press, so that every note lasts about a beat
    // whatever the machine's speed.
    const size_t from = log_lines(log);
    auto clicks = [&] {
        int n = 0;
        for (const LoggedMessage& m : logged_messages(log, from)) n += m.status == 0x99 && m.d2 > 0;
        return n;
    };
    for (int tap = 0; tap <= 3; tap++) {
        if (tap > 0) {
            ASSERT_TRUE(soon([&] { return clicks() >= tap; })) << "the metronome clicks beat " << tap + 1;
            release_button(server.display(), top_window(), pad_x, pad_y);
        }
        if (tap == 3) break;
        press_button(server.display(), top_window(), pad_x, pad_y);
        // The pad held red on the last tap (a screenshot takes a while: only the last note's
        // length waits for it).
        if (tap == 2) take_screenshot(server.display(), png("dictation_tapping"));
    }
    std::vector<int> heard;
    std::vector<long> heard_ms;  // when each tap's note sounded, on the program's clock
    EXPECT_TRUE(wait_for([&] {
        heard.clear();
        heard_ms.clear();
        for (const LoggedMessage& m : logged_messages(log, from))
            if ((m.status & 0xF0) == 0x90 && m.status != 0x99 && m.d2 > 0 && m.d1 >= 60) {
                heard.push_back(m.d1);
                heard_ms.push_back(m.ms);
            }
        return heard.size() >= 3;
    })) << "each tap sounds the draft's next note";
    // A beat's length from the metronome's clicks the taps followed.
    std::vector<long> click_ms;
    for (const LoggedMessage& m : logged_messages(log, from))
        if (m.status == 0x99 && m.d2 > 0) click_ms.push_back(m.ms);
    ASSERT_GE(click_ms.size(), 3u);
    const long beat_ms = (click_ms[2] - click_ms[0]) / 2;
    ASSERT_GT(beat_ms, 0);
    // Once the last tap's note has ended, "STOP" ends the dictation (it would otherwise go on
    // until the playback reaches the end of the score, in real time): the button reads
    // "Dictée rythmique..." again and the score shows the take.
    EXPECT_TRUE(soon([&] {
        for (const LoggedMessage& m : logged_messages(log, from))
            if (m.status == 0x90 && m.d1 == 67 && m.d2 == 0) return true;
        return false;
    })) << "the last tap's note ends";
    click_at(dictation_x, dictation_y);
    ASSERT_TRUE(wait_for(
        [&] {
            const ScreenShot s = take_screenshot(server.display(), png("dictation_transcribed"));
            for (int y = dictation_y - 10; y < dictation_y + 10; y++)
                for (int x = dictation_x - 60; x < dictation_x + 60; x++)
                    if (s.at(x, y) != idle.at(x, y)) return false;
            int differing = 0;
            for (int y = dialog_y + 530; y < 768; y++)
                for (int x = 0; x < 1024; x++) differing += s.at(x, y) != idle.at(x, y);
            return differing > 200;
        },
        std::chrono::minutes(3)))
        << "the dictation ends with the take in the score";
    EXPECT_TRUE(settled()) << "the drawing is finished";
    take_screenshot(server.display(), png("dictation_transcribed"));

    // "Fichier" > "Exporter en MIDI...", named "dictee".
    const std::string exported = export_midi("dictee");
    ASSERT_FALSE(exported.empty()) << "the file is written";
    std::filesystem::copy_file(exported, kOutput + "/assistant_dictation.mid",
                               std::filesystem::copy_options::overwrite_existing);

    // The melody: C, E and G, each as far (give or take the eighth the transcription keeps)
    // after the one before as its tap sounded after the one before.
    Melody melody;
    read_melody(python_lines(kMelodyReader, exported), melody);
    ASSERT_FALSE(HasFatalFailure());
    const int tpq = melody.tpq;
    const std::vector<int>& times = melody.times;
    const std::vector<int>& pitches = melody.pitches;
    ASSERT_EQ(pitches, (std::vector<int>{60, 64, 67}));
    ASSERT_EQ(heard_ms.size(), times.size());
    for (size_t i = 1; i < times.size(); i++) {
        EXPECT_GT(times[i], times[i - 1]) << i;
        // The distance the taps were played at (a beat on a machine that keeps up), in the
        // metronome's beats, within the eighth.
        const long played = (heard_ms[i] - heard_ms[i - 1]) * tpq / beat_ms;
        EXPECT_LE(std::abs(times[i] - times[i - 1] - played), tpq / 2)
            << i << ": " << times[i] - times[i - 1] << " ticks for " << heard_ms[i] - heard_ms[i - 1] << " ms";
    }
}

// A rhythm dictation still running when the score is closed ("Fichier" > "Fermer") or the
// program is ended from outside (SIGTERM) is ended as its STOP ends it, before the score goes:
// its take counts as a change, so that the save question comes, or the changes are kept for the
// next start. A tap on the pad, the draft's C4 heard, then the score or the program ended.
TEST_F(AssistantOnX, ATakeStillDictatedIsAskedAboutOrKeptWhenTheScoreGoes)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb runs";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is installed";
    const std::string kept = home / "config/brindlecot/Recovery.bcc";
    const struct {
        const char* name;
        std::function<void()> end;
        std::function<bool()> asked_or_kept;
    } cases[] = {
        {"Fermer",
         [this] {
             // "Fichier" > "Fermer", its eighth enabled item.
             const XWindow whole = largest_shown_window(server.display());
             ASSERT_TRUE(menu_opens([&] { click(server.display(), whole, 30, 32); })) << "the menu opens";
             ASSERT_TRUE(menu_lights(7, [&] {
                 for (int i = 0; i < 8; i++) send_x_key(server.display(), whole.id, "Down");
             })) << "\"Fermer\" is lit";
         },
         [this] {
             const XWindow whole = largest_shown_window(server.display());
             return dialog_opens([&] { send_x_key(server.display(), whole.id, "Return"); });
         }},
        {"SIGTERM", [this] { ::kill(program, SIGTERM); },
         [this, &kept] {
             const bool ended = wait_program_exit(program);
             program = 0;
             return ended && std::filesystem::exists(kept);
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stop_program(program);
        std::filesystem::remove(kept);
        const std::string log = home / ("take" + std::to_string(++n) + ".log");
        ASSERT_GT(start_on_new_composition("Prise" + std::to_string(n), log), 0);
        const Assistant a = open_assistant();
        ASSERT_GE(a.x, 0) << "the assistant shows its chord grid";
        // The pad (31 at 486, 330, 60 x 62), the rhythm dictation's button (15 at 552, 360,
        // 130 x 24), the metronome's check box (35 at 580, 430).
        const int pad_x = a.x + 486 + 30, pad_y = a.y + 330 + 31;
        const int dictation_x = a.x + 552 + 65, dictation_y = a.y + 360 + 12;
        const int metronome_x = a.x + 580 + 7, metronome_y = a.y + 430 + 10;
        ASSERT_NO_FATAL_FAILURE(next_destination(a));
        ASSERT_NO_FATAL_FAILURE(play_into_draft(a, "take_"));
        ASSERT_NO_FATAL_FAILURE(next_destination(a));
        click_at(metronome_x, metronome_y);
        ASSERT_TRUE(box_ticked(metronome_x, metronome_y)) << "the metronome is ticked";
        const size_t before_count_in = log_lines(log);
        click_at(dictation_x, dictation_y);
        // The count-in's measure click and the recorded measure's: the take runs.
        ASSERT_TRUE(wait_for([&] {
            int measure_clicks = 0;
            for (const LoggedMessage& m : logged_messages(log, before_count_in))
                measure_clicks += m.status == 0x99 && m.d1 == kMeasureClick && m.d2 > 0;
            return measure_clicks >= 2;
        })) << "the count-in ends";
        const size_t from = log_lines(log);
        press_button(server.display(), top_window(), pad_x, pad_y);
        ASSERT_TRUE(wait_for([&] {
            for (const LoggedMessage& m : logged_messages(log, from))
                if (m.status == 0x90 && m.d1 == 60 && m.d2 > 0) return true;
            return false;
        })) << "the tap sounds the draft's first note";
        release_button(server.display(), top_window(), pad_x, pad_y);
        ASSERT_TRUE(wait_for([&] {
            for (const LoggedMessage& m : logged_messages(log, from))
                if (m.status == 0x90 && m.d1 == 60 && m.d2 == 0) return true;
            return false;
        })) << "the tap's note ends";
        take_screenshot(server.display(), png("take_tapped"));

        ASSERT_NO_FATAL_FAILURE(c.end());
        EXPECT_TRUE(c.asked_or_kept()) << "the take is asked about or kept";
        take_screenshot(server.display(), png(std::string("take_") + c.name));
    }
}

// The assistant writing into the score ("Vers la partition") stays open over a score handed
// over by a second start of the program, its destination reading as before: its piano writes
// into the score now under it, which then has a change to save (Ctrl+Q asks about it).
TEST_F(AssistantOnX, AScoreHandedOverUnderTheAssistantTakesWhatItsPianoWrites)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb runs";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is installed";
    const std::string log = home / "midi.log";
    ASSERT_GT(start_on_new_composition("Destination", log), 0);
    const Assistant a = open_assistant();
    ASSERT_GE(a.x, 0) << "the assistant shows its chord grid";
    // "Vers le brouillon", then "Vers la partition".
    ASSERT_NO_FATAL_FAILURE(next_destination(a));
    ASSERT_NO_FATAL_FAILURE(next_destination(a));

    const std::string program_dir = program_folder();
    const std::string score = program_dir + "/Biblioth\xC3\xA8que d'origine/Au clair de la lune.bcc";
    ASSERT_TRUE(std::filesystem::exists(score)) << score;
    const ScreenShot before = take_screenshot(server.display(), png("handed_before"));
    const pid_t again = start_program_on_x(home, server.display(), program_dir, {score});
    EXPECT_TRUE(wait_program_exit(again)) << "the second start ends";
    // The score under the assistant is another: its rows under the assistant change.
    ASSERT_TRUE(wait_for(
        [&] {
            const ScreenShot s = take_screenshot(server.display(), kNoPicture);
            int differing = 0;
            for (int y = a.y + kAssistantHeight + kTitleBar; y < s.height; y++)
                for (int x = 0; x < kScoreTouchX; x++) differing += s.at(x, y) != before.at(x, y);
            return differing > 200;
        },
        kProgramStartWait))
        << "the score handed over shows under the assistant";
    EXPECT_TRUE(settled()) << "the drawing is finished";
    int ox = -1, oy = -1;
    ASSERT_TRUE(assistant_origin(&ox, &oy)) << "the assistant stays open";
    ASSERT_EQ(std::make_pair(ox, oy), std::make_pair(a.x, a.y)) << "where it stood";

    // C4 on its piano, then Ctrl+Q: the note written makes a change, which the quit asks about.
    click_at(a.piano_x() + 96 + 12, a.piano_y() + 70);
    EXPECT_TRUE(settled()) << "the drawing is finished";
    take_screenshot(server.display(), png("handed_written"));
    EXPECT_TRUE(dialog_opens([&] { key("q", true); })) << "the quit asks whether to save the note written";
    take_screenshot(server.display(), png("handed_quit"));
}

// A drag over the draft's notes replays them, as loud as the pointer is high over the draft's
// staff: pressed above the staff on C, moved half way down the staff onto E and below it onto
// G. Each step sends the loudness as the volume controller on the melody's channel at once, and
// the note it reaches goes out at that loudness, both heard by the built-in synthesizer; the
// release ends the last note.
TEST_F(AssistantOnX, DraggingOverTheDraftPlaysItsNotesAsLoudAsThePointerIsHigh)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb runs";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is installed";
    const std::string log = home / "midi.log";
    ASSERT_GT(start_on_new_composition("Brouillon", log), 0);
    const Assistant a = open_assistant();
    ASSERT_GE(a.x, 0) << "the assistant shows its chord grid";
    ASSERT_NO_FATAL_FAILURE(next_destination(a));
    ASSERT_NO_FATAL_FAILURE(play_into_draft(a, "drag_"));

    // The draft's staff: its top line 37 pixels under the panel's top, its notes 14 pixels apart
    // from 28 pixels right of the panel's left edge.
    const int top = a.draft_y() + 37;
    auto note_x = [&](int k) { return a.draft_x() + 28 + 14 * k + 2; };
    struct Step {
        int note, dy;  // the note reached, the pointer's height from the top line
        int velocity;  // the loudness of that height, the soloist's volume at 100
        int pitch;
    } steps[] = {{0, -10, 127, 60}, {1, 12, 127 - 12 * 63 / 24, 64}, {2, 30, 64, 67}};
    const XWindow w = top_window();
    const size_t from = log_lines(log);
    // The melody channel's volume before the drag: a controller of that same value is not sent
    // again, the channel being at it already.
    int last_volume = -1;
    for (const LoggedMessage& m : logged_messages(log))
        if (m.status == 0xB0 && m.d1 == 7) last_volume = m.d2;
    auto channel_one = [&] {
        std::vector<LoggedMessage> out;
        for (const LoggedMessage& m : logged_messages(log, from))
            if (m.status == 0x90 || (m.status == 0xB0 && m.d1 == 7)) out.push_back(m);
        return out;
    };
    // Each step once the synthesizer heard the one before: pointer moves that wait in the
    // queue together are taken as one.
    for (int k = 0; k < 3; k++) {
        if (k == 0)
            press_button(server.display(), w, note_x(steps[k].note), top + steps[k].dy);
        else
            move_holding_button(server.display(), w, note_x(steps[k].note), top + steps[k].dy);
        ASSERT_TRUE(wait_for([&] {
            for (const LoggedMessage& m : channel_one())
                if (m.status == 0x90 && m.d1 == steps[k].pitch && m.d2 > 0) return true;
            return false;
        })) << "the drag reaches "
            << steps[k].pitch;
    }
    EXPECT_TRUE(settled()) << "the drawing is finished";
    take_screenshot(server.display(), png("draft_dragged"));
    release_button(server.display(), w, note_x(2), top + 30);
    ASSERT_TRUE(wait_for([&] {
        const std::vector<LoggedMessage> m = channel_one();
        return !m.empty() && m.back().status == 0x90 && m.back().d1 == 67 && m.back().d2 == 0;
    })) << "the release ends G";

    // Volume, note, volume, the last note's end, note, ...: the controller goes out before the
    // note it sets, whose velocity is its value; `volumes` the channel's volume at each note.
    std::vector<int> volumes, pitches, velocities;
    for (const LoggedMessage& m : channel_one()) {
        if (m.status == 0xB0) {
            last_volume = m.d2;
        } else if (m.d2 > 0) {
            pitches.push_back(m.d1);
            velocities.push_back(m.d2);
            volumes.push_back(last_volume);
            EXPECT_EQ(m.d2, last_volume) << "note " << m.d1 << " at the loudness just sent";
        }
    }
    EXPECT_EQ(pitches, (std::vector<int>{60, 64, 67}));
    ASSERT_EQ(volumes.size(), 3u);
    // The soloist's volume (the volume panel's) scales the loudness of each height alike.
    bool scaled = false;
    for (int volume = 1; volume <= 127 && !scaled; volume++) {
        scaled = true;
        for (int k = 0; k < 3; k++) scaled = scaled && volumes[k] == volume * steps[k].velocity / 100;
    }
    EXPECT_TRUE(scaled) << volumes[0] << " " << volumes[1] << " " << volumes[2];
    EXPECT_GT(volumes[0], volumes[1]);
    EXPECT_GT(volumes[1], volumes[2]);
    std::printf("volumes sent: %d %d %d\n", volumes[0], volumes[1], volumes[2]);
}

// The "Outils" palette's cells (24 x 26 and a pixel between, in columns of five top down) from
// the top left of its title bar, which stands beside the assistant: the pointer, the eraser
// and the touch-play tool.
constexpr std::pair<int, int> kPointerCell{12, 16 + 13};
constexpr std::pair<int, int> kEraserCell{12, 16 + 27 + 13};
constexpr std::pair<int, int> kTouchPlayCell{3 * 25 + 12, 16 + 27 + 13};
// Its close box, at the right end of its title bar.
constexpr std::pair<int, int> kPaletteCloseBox{91, 6};

// The on-screen piano writes into the score with the destination "Vers la partition", whatever
// tool is in force: the touch-play tool taken on the "Outils" palette beside the assistant, then
// "Vers la partition" chosen, C4 clicked on the piano with the X server's pointer; the eraser
// taken, E4; the pointer taken, G4. Each key goes into the score at the step cursor, which
// moves on: the composition exported as a MIDI file holds C, E and G one after another on the
// melody's channel. The "Outils" palette, closed by its close box, comes back beside the
// assistant with the assistant's "Palette" button.
TEST_F(AssistantOnX, ThePianoWritesIntoTheScoreWhateverToolIsInForce)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    ASSERT_PROGRAM_INSTALLED("xdotool");
    const std::string log = home / "midi.log";
    ASSERT_GT(start_on_new_composition("Piano", log), 0);
    const Assistant a = open_assistant();
    ASSERT_GE(a.x, 0) << "the assistant shows its chord grid";
    // The palettes' title bars stand below the assistant's: the first of them is the Outils
    // palette's, clear of the assistant's piano.
    const int below_assistant = a.y + kAssistantHeight;
    int title_x = 0, title_y = 0;
    ASSERT_TRUE(first_area_below(take_screenshot(server.display(), png("piano_palettes")), kPaletteTitle,
                                 below_assistant, &title_x, &title_y))
        << "the Outils palette stands beside the assistant";
    const auto take_tool = [&](std::pair<int, int> cell, const char* name) {
        const int x = title_x + cell.first, y = title_y + cell.second;
        click_at(x, y);
        EXPECT_TRUE(wait_for([&] {
            return darkness_around(take_screenshot(server.display(), kNoPicture), x, y) > 120;
        })) << name
            << "'s cell shows it the current tool";
        EXPECT_TRUE(settled()) << "the drawing is finished";
    };
    struct Step {
        const char* tool;
        std::pair<int, int> cell;
        int offset, pitch;  // the piano key's left edge from the piano's, its note
    } steps[] = {
        {"the touch-play tool", kTouchPlayCell, 96, 60},
        {"the eraser", kEraserCell, 144, 64},
        {"the pointer", kPointerCell, 192, 67},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.tool);
        take_tool(step.cell, step.tool);
        // The touch-play tool taken sends the piano's notes to no destination: "Vers le
        // brouillon", then "Vers la partition" shows the score's step cursor.
        if (step.cell == kTouchPlayCell) {
            ASSERT_NO_FATAL_FAILURE(next_destination(a));
            ASSERT_NO_FATAL_FAILURE(next_destination(a));
        }
        const size_t before = log_lines(log);
        ASSERT_TRUE(pointer_click(a.piano_x() + step.offset + 12, a.piano_y() + 70)) << "xdotool clicks";
        EXPECT_TRUE(wait_for([&] {
            for (const LoggedMessage& m : logged_messages(log, before))
                if ((m.status & 0xF0) == 0x90 && m.d2 > 0 && m.d1 == step.pitch) return true;
            return false;
        })) << "the key's note "
            << step.pitch << " is heard";
        EXPECT_TRUE(settled()) << "the drawing is finished";
    }
    take_screenshot(server.display(), png("piano_written"));

    // Closed by its close box, the Outils palette comes back with the assistant's "Palette"
    // button, beside the assistant: one title bar fewer under it, then as many as before.
    const auto titles = [&] {
        return title_bars_below(take_screenshot(server.display(), kNoPicture), below_assistant);
    };
    const int palettes = titles();
    click_at(title_x + kPaletteCloseBox.first, title_y + kPaletteCloseBox.second);
    ASSERT_TRUE(wait_for([&] { return titles() == palettes - 1; })) << "the Outils palette closes";
    EXPECT_TRUE(settled()) << "the drawing is finished";
    take_screenshot(server.display(), png("piano_palette_closed"));
    click_at(a.palette_x(), a.palette_y());
    EXPECT_TRUE(wait_for([&] { return titles() == palettes; })) << "the Palette button shows it again";
    EXPECT_TRUE(settled()) << "the drawing is finished";
    take_screenshot(server.display(), png("piano_palette_back"));

    const std::string exported = export_midi("piano");
    ASSERT_FALSE(exported.empty()) << "the composition is exported";
    std::filesystem::copy_file(exported, kOutput + "/assistant_piano.mid",
                               std::filesystem::copy_options::overwrite_existing);
    Melody melody;
    read_melody(python_lines(kMelodyReader, exported), melody);
    ASSERT_FALSE(HasFatalFailure());
    const int tpq = melody.tpq;
    const std::vector<int>& times = melody.times;
    const std::vector<int>& pitches = melody.pitches;
    ASSERT_EQ(pitches, (std::vector<int>{60, 64, 67})) << "each key's note, in the order played";
    // Quarter notes, one after the other.
    EXPECT_EQ(times[1] - times[0], tpq);
    EXPECT_EQ(times[2] - times[1], tpq);
}

// The canvas assistant over a new canvas composition: "Fichier" > "Nouvelle composition
// Canevas..." opens the composition with the assistant in canvas mode. The window shows its logo
// at the top left, the theme staff under it, the style panel and the pad, and the twins of the
// instrument, tempo and volume controls; the chord grid stays hidden (no current cell in blue).
TEST_F(AssistantOnX, CanvasModeShowsItsLogoThemeStaffAndTheTwinsOfThePanels)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb runs";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is installed";
    const std::string program_dir = program_folder();
    program = start_program_on_x(home, server.display(), program_dir, {});
    ASSERT_TRUE(wait_for([&] { return top_window().id != 0; })) << "the program shows";
    EXPECT_TRUE(settled()) << "the drawing is finished";
    const ScreenShot empty = take_screenshot(server.display(), png("canvas_empty"));
    // "Nouvelle composition Canevas..." (the sixth enabled item with no score open).
    ASSERT_TRUE(menu_opens([&] { click_at(30, 32); })) << "the menu opens";
    ASSERT_TRUE(menu_down(6));
    key("Return");
    // The logo (240 x 105 at 64, 2 of the window, whose client area starts at 4, 64 of the
    // screen) holds its title, staff and notes: dark pixels in its area.
    const auto logo_dark = [](const ScreenShot& s) {
        int dark = 0;
        for (int y = 64 + 2; y < 64 + 2 + 105; y++)
            for (int x = 4 + 64; x < 4 + 64 + 240; x++) dark += (s.at(x, y) & 0x808080) == 0;
        return dark;
    };
    // The assistant covers the top of the frame: 1000 x 490 under the menu bar (more than
    // half of what was there changes), its logo drawn, on a screen drawn whole. The assistant
    // shows before the composition's own file is read, and the box that shows that file
    // loading, over an empty frame, stays up for a while and changes as much.
    ScreenShot canvas;
    ASSERT_TRUE(wait_for([&] {
        if (!settled()) return false;
        canvas = take_screenshot(server.display(), png("canvas"));
        int differing = 0;
        for (int y = 64; y < 554; y += 4)
            for (int x = 4; x < 1004; x += 4) differing += canvas.at(x, y) != empty.at(x, y);
        return differing > 16000 && logo_dark(canvas) > 300;
    })) << "the canvas assistant shows with its logo once the drawing is finished";
    // Where the free assistant's grid shows its current cell in blue, the logo stands.
    EXPECT_NE(canvas.at(4 + 4 + 33 + 6, 64 + 28 + 23 + 4), kBlue) << "no chord grid in canvas mode";
    EXPECT_GT(logo_dark(canvas), 300) << "the logo is drawn";
}

// The assistant's accompaniment mixer ("Mixage...", its client area's button at 487, 90, 114 x
// 24) over a library score whose first measure is touched: the band plays on, measure after
// measure. Two clicks on the guitar's slider (the mixer's second row; every measure selected, as
// the mixer opens) send the guitar's channel its volumes at once, and the chords, the bass and
// the drums that the band sounds then are not cut and struck again (at a slider's step, the notes
// of several channels ended and begun again at once).
TEST_F(AssistantOnX, AMixerMovedWhileTheBandPlaysIsHeardAtOnceAndStrikesNothingAgain)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb runs";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is installed";
    const std::string program_dir = program_folder();
    const std::string score = home / "clair.bcc";
    std::filesystem::copy_file(program_dir + "/Biblioth\xC3\xA8que d'origine/Au clair de la lune.bcc", score);
    std::filesystem::create_directories(home / "config/brindlecot");
    std::ofstream(home / "config/brindlecot/LastDoc.txt") << score;
    const std::string log = home / "midi.log";
    start(program_dir, {}, log);
    ASSERT_TRUE(score_shown_at_start()) << "the program shows the score";
    const Assistant a = open_assistant();
    ASSERT_GE(a.x, 0) << "the assistant opens";

    // The score's first staff below the assistant, left of the palettes that float over it: its
    // first measure touched, the band plays on.
    cairo_surface_t* image = screenshot(server.display(), png("mixer_assistant"));
    ASSERT_NE(image, nullptr);
    ScreenStaff staff;
    for (const ScreenStaff& s :
         screen_staves(image, kScoreTouchX, thin_line_rows(image, kScoreLineSpan, kPalettesLeft)))
        if (s.lines[0] > a.y + kAssistantHeight) {
            staff = s;
            break;
        }
    cairo_surface_destroy(image);
    ASSERT_EQ(staff.lines.size(), 5u) << "the score's staff shows below the assistant";
    size_t mark = log_lines(log);
    press_button(server.display(), top_window(), kScoreTouchX, staff.lines[0] + 1);
    release_button(server.display(), top_window(), kScoreTouchX, staff.lines[0] + 1);
    ASSERT_TRUE(wait_for([&] { return band_notes(log, mark) >= kBandNotesPlaying; })) << "the band plays";

    ASSERT_TRUE(window_opens([&] { click_at(a.x + 487 + 57, a.y + 90 + 12); })) << "the mixer opens";
    take_screenshot(server.display(), png("mixer_open"));
    for (int x : {kGuitarSliderLow, kGuitarSliderHigh}) {
        SCOPED_TRACE(testing::Message() << "the guitar's slider clicked at " << x);
        mark = log_lines(log);
        click_at(x, kGuitarSliderY);
        std::vector<LoggedMessage> volumes;
        ASSERT_TRUE(wait_for([&] {
            volumes.clear();
            for (const LoggedMessage& m : logged_messages(log, mark))
                if ((m.status & 0xF0) == 0xB0 && m.d1 == kVolume && (m.status & 0x0F) == kGuitarChannel)
                    volumes.push_back(m);
            return !volumes.empty();
        })) << "the guitar's channel takes the volume";
        // Wait a band note past the volume, so that whatever came with it is in the log.
        ASSERT_TRUE(wait_for([&] { return band_notes(log, mark) >= 1; })) << "the band plays on";
        for (const LoggedMessage& v : volumes)
            EXPECT_LT(channels_struck_again(logged_messages(log, mark), v.ms), 2)
                << "notes of several channels struck again with the volume at " << v.ms << " ms";
    }
    take_screenshot(server.display(), png("mixer_moved"));
}

// A key of the musical keyboard held while a menu or a dialog takes the keyboard: F10 opens the
// menus, Ctrl+F "Instruments favoris...", and the key is released there, where the menu or the
// dialog keeps the release. The note is let go all the same (the synthesizer's log hears its
// note-off) instead of sounding on for good, under the menu, the dialog and after them.
TEST_F(AssistantOnX, ANoteKeyHeldAsAMenuOrADialogOpensIsLetGo)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    // "Keyboard.dat": layout 1 in use, its first position (F3, 53) on "w", its second (F#3, 54) on
    // "z"; the other layouts empty.
    constexpr int kLayoutBytes = 37;
    std::string layouts(5 * kLayoutBytes, '\0');
    layouts[1] = 'w';
    layouts[2] = 'z';
    std::filesystem::create_directories(home / "config/brindlecot");
    std::ofstream(home / "config/brindlecot/Keyboard.dat", std::ios::binary) << "1\n" << layouts;
    const std::string log = home / "midi.log";
    ASSERT_GT(start_on_new_composition("Touches", log), 0);
    const Assistant a = open_assistant();
    ASSERT_GE(a.x, 0) << "the assistant shows its chord grid";

    const auto heard = [&](size_t from, int note, bool on) {
        for (const LoggedMessage& m : logged_messages(log, from)) {
            const int kind = m.status & 0xF0;
            const bool note_on = kind == 0x90 && m.d2 > 0, note_off = kind == 0x80 || (kind == 0x90 && m.d2 == 0);
            if (m.d1 == note && (on ? note_on : note_off)) return true;
        }
        return false;
    };
    struct Case {
        const char* what;
        const char* key;
        int note;
        bool menu;  // a menu opens, else a dialog
        std::function<void()> open, close;
    };
    const Case cases[] = {
        {"F10 opens the menus", "w", 53, true, [&] { key("F10"); }, [&] { key("Escape"); }},
        {"Ctrl+F opens the favourite instruments", "z", 54, false, [&] { key("f", true); }, [&] { key("Escape"); }},
    };
    for (const Case& c : cases) {
        const size_t before = log_lines(log);
        ASSERT_TRUE(send_x_key_state(server.display(), top_window().id, c.key, true));
        ASSERT_TRUE(wait_for([&] { return heard(before, c.note, true); })) << c.what << ": the key's note sounds";
        ASSERT_TRUE(c.menu ? menu_opens(c.open) : dialog_opens(c.open)) << c.what;
        ASSERT_TRUE(send_x_key_state(server.display(), top_window().id, c.key, false));
        EXPECT_TRUE(wait_for([&] { return heard(before, c.note, false); })) << c.what << ": the note is let go";
        ASSERT_TRUE(c.menu ? menu_closes(c.close) : dialog_closes(c.close)) << c.what;
    }
}

}  // namespace

}  // namespace assistant_on_x
