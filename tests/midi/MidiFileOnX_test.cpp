// The program started with a Standard MIDI File on its command line, on a private X server:
// the choice of soloists comes up, Enter accepts it, and the file shows as a score
// laid out in pages. The screenshots are written for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

#include "SmfBuilder.h"
#include "support/TestPaths.h"
#include "app/XWindows.h"
#include "framework/XClose.h"
#include "framework/XKeys.h"
#include "support/MidiLog.h"
#include "support/ProgramOnX.h"
#include "support/WaitUntil.h"

namespace midi_file_on_x {

namespace {

// A melody over a bass, 4/4 at 100 to the quarter note, four measures.
Bytes melody_over_bass()
{
    SmfTrack tempo, melody, bass;
    tempo.tempo(0, 600000).time_sig(0, 4, 2).key_sig(0, 0, 0).end();
    melody.text(0, 0x03, "Flute").program(0, 0, 73);
    const int tune[] = {72, 74, 76, 77, 79, 77, 76, 74, 72, 76, 79, 84, 79, 76, 72, 72};
    for (int p : tune) melody.note(0, 0, p, 480);
    bass.text(0, 0x03, "Basse").program(0, 1, 32);
    for (int p : {48, 43, 45, 41, 48, 43, 48, 36}) bass.note(0, 1, p, 960);
    return smf(1, 480, {tempo, melody.end(), bass.end()});
}

// The program with the build's program folder (without MIDI settings), `file` as argument.
pid_t start_program(const TempFolder& home, const std::string& display, const std::string& file)
{
    const std::string program_dir = home / "program";
    std::filesystem::create_directories(program_dir);
    std::filesystem::copy(std::string(build_data_dir()) + "/misc", program_dir + "/misc",
                          std::filesystem::copy_options::recursive);
    std::filesystem::remove(program_dir + "/misc/MIDIWIN.PFR");
    return start_program_on_x(home, display, program_dir, {file});
}

// Whether the screenshot shows an active window's caption below the frame's: a dialog.
bool dialog_shown(cairo_surface_t* image)
{
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 60; y < cairo_image_surface_get_height(image); y++) {
        int n = 0;
        for (int x = 0; x < cairo_image_surface_get_width(image); x++)
            n += (*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF) == 0x2A5AA0;
        if (n > 300) return true;
    }
    return false;
}

// Waits (a generous while) until a screenshot, kept as `png`, shows a dialog.
bool wait_for_dialog(const std::string& display, const std::string& png)
{
    return wait_until(
        [&] {
            cairo_surface_t* image = screenshot(display, png);
            if (!image) return false;
            const bool shown = dialog_shown(image);
            cairo_surface_destroy(image);
            return shown;
        },
        std::chrono::milliseconds(250));
}

// Waits (a generous while) until a screenshot shows at least `lines` staff lines on the page,
// below the window's bars and tool strip.
size_t wait_for_staves(const std::string& display, const std::string& png, size_t lines)
{
    std::vector<int> rows;
    wait_until(
        [&] {
            if (cairo_surface_t* image = screenshot(display, png)) {
                rows = staff_rows(image, 120);
                rows.erase(std::remove_if(rows.begin(), rows.end(), [](int y) { return y < 100; }), rows.end());
                cairo_surface_destroy(image);
            }
            return rows.size() >= lines;
        },
        std::chrono::milliseconds(250));
    return rows.size();
}

// "Ne pas enregistrer" of the save question, from the middle of the screen (the question stands
// in the middle).
constexpr int kDontSaveDx = -2, kDontSaveDy = 29;

// Closes the program's window. An imported file is a new score, not yet saved: the save question
// comes up, kept as `png`, and "Ne pas enregistrer" ends the program.
void close_without_saving(const std::string& display, pid_t pid, const std::string& png)
{
    close_x_windows(display);
    ASSERT_TRUE(wait_for_dialog(display, png)) << "the save question of the imported score";
    const XWindow frame = largest_shown_window(display);  // the whole screen
    click(display, frame, frame.width / 2 + kDontSaveDx, frame.height / 2 + kDontSaveDy);
    EXPECT_TRUE(wait_program_exit(pid)) << "the program ends, saving nothing";
}

}  // namespace

TEST(MidiFileOnX, TheFileOnTheCommandLineOpensAsAScore)
{
    XvfbServer server("1024x768x24");
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    TempFolder home;
    const std::string file = home / "Chanson.mid";
    write_bytes(file, melody_over_bass());
    const pid_t pid = start_program(home, server.display(), file);

    // The choice of soloists: a dialog, no staff drawn yet behind it.
    const std::string out = test_output_dir();
    ASSERT_TRUE(wait_for_dialog(server.display(), out + "/midi_xvfb_choice.png")) << "the choice dialog comes up";

    for (unsigned long w : top_level_x_windows(server.display())) send_x_key(server.display(), w, "Return");
    // The page shows the soloist's staff (the accompaniment's staff is empty: the optimised
    // systems leave it out).
    EXPECT_GE(wait_for_staves(server.display(), out + "/midi_xvfb_score.png", 5), 5u) << "a staff of five lines";
    close_without_saving(server.display(), pid, out + "/midi_xvfb_close_question.png");
}

namespace {

// A piano part on one track, both hands at once over twelve measures, and a bass.
Bytes piano_song()
{
    SmfTrack tempo, piano, bass;
    tempo.tempo(0, 500000).time_sig(0, 4, 2).key_sig(0, 1, 0).end();
    piano.text(0, 0x03, "Piano").program(0, 0, 0);
    const int right[] = {67, 71, 74, 79, 83, 84, 83, 79};
    const int left[] = {36, 43, 48, 55, 38, 45, 50, 54};
    for (int bar = 0; bar < 12; bar++)
        for (int half = 0; half < 2; half++) {
            const int low = left[(bar * 2 + half) % 8];
            piano.on(0, 0, low);
            for (int q = 0; q < 4; q++) piano.note(0, 0, right[(half * 4 + q + bar) % 8], 240);
            piano.off(0, 0, low);
        }
    bass.text(0, 0x03, "Basse").program(0, 1, 32);
    for (int bar = 0; bar < 12; bar++) bass.note(0, 1, 31 + bar % 4 * 2, 1920);
    return smf(1, 480, {tempo, piano.end(), bass.end()});
}

}  // namespace

// The piano part, chosen as soloist, shows on two staves: the right hand over the left.
TEST(MidiFileOnX, APianoPartOpensOnTwoStaves)
{
    XvfbServer server("1024x768x24");
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    TempFolder home;
    const std::string file = home / "Piano.mid";
    write_bytes(file, piano_song());
    const pid_t pid = start_program(home, server.display(), file);
    const std::string out = test_output_dir();
    ASSERT_TRUE(wait_for_dialog(server.display(), out + "/midi_xvfb_piano_choice.png")) << "the choice dialog comes up";
    for (unsigned long w : top_level_x_windows(server.display())) send_x_key(server.display(), w, "Return");
    EXPECT_GE(wait_for_staves(server.display(), out + "/midi_xvfb_piano.png", 10), 10u) << "two staves of five lines";
    close_without_saving(server.display(), pid, out + "/midi_xvfb_piano_close_question.png");
}

namespace {

// A band of three tracks over twenty measures: a piano whose two hands play on one track, a
// bass in a bank of the GS kind (bank select 8/0, which the synthesizer's definition does not
// list) and drums on channel 10, with the title and composer the choice dialog proposes.
Bytes band_song()
{
    SmfTrack tempo, piano, bass, drums;
    tempo.tempo(0, 500000).time_sig(0, 4, 2).key_sig(0, -1, 0).end();
    piano.text(0, 0x03, "Piano").program(0, 0, 0);
    const int right[] = {65, 69, 72, 77, 81, 84, 81, 77};
    const int left[] = {41, 48, 53, 36, 43, 46, 50, 45};
    for (int bar = 0; bar < 20; bar++)
        for (int half = 0; half < 2; half++) {
            const int low = left[(bar * 2 + half) % 8];
            piano.on(0, 0, low);
            for (int q = 0; q < 4; q++) piano.note(0, 0, right[(half * 4 + q + bar) % 8], 240);
            piano.off(0, 0, low);
        }
    bass.text(0, 0x03, "Basse").raw(0, {0xB1, 0, 8}).raw(0, {0xB1, 32, 0}).program(0, 1, 33);
    for (int bar = 0; bar < 20; bar++) bass.note(0, 1, 29 + bar % 5 * 2, 1920);
    drums.text(0, 0x03, "Batterie");
    for (int beat = 0; beat < 80; beat++) drums.note(0, 9, beat % 2 ? 38 : 36, 480);
    return smf(1, 480, {tempo, piano.end(), bass.end(), drums.end()});
}

// The paper on a screenshot: the white rectangle whose top left corner is the first white
// pixel right of a dark edge on the row that crosses the page's first staff, up to the first
// pixel that is not white on that row's right.
struct Paper {
    int left = -1, right = -1;
};

Paper paper_across(const ScreenShot& shot, int y)
{
    Paper p;
    for (int x = 1; x < shot.width && p.left < 0; x++)
        if (shot.at(x, y) == 0xFFFFFF && shot.at(x - 1, y) != 0xFFFFFF) p.left = x;
    for (int x = shot.width - 2; x > p.left && p.right < 0; x--)
        if (shot.at(x, y) == 0xFFFFFF && shot.at(x + 1, y) != 0xFFFFFF) p.right = x;
    return p;
}

}  // namespace

// A file of several tracks, the piano chosen as soloist, on a screen tall enough for the whole
// page: the piano part stands on two staves, every system's last bar line stands inside the
// paper, and nothing, the composer's name included, runs into the right margin. Played, the
// file's instruments keep their programs.
TEST(MidiFileOnX, AMultiTrackFilesPageStandsOnItsPaper)
{
    XvfbServer server("1600x1900x24");
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    TempFolder home;
    const std::string file = home / "Ensemble.mid";
    write_bytes(file, band_song());
    // The built-in synthesizer writes what it is sent to a log.
    const std::string log = home / "midi.log";
    ::setenv("BRINDLECOT_MIDI_LOG", log.c_str(), 1);
    const pid_t pid = start_program(home, server.display(), file);
    ::unsetenv("BRINDLECOT_MIDI_LOG");
    const std::string out = test_output_dir();
    ASSERT_TRUE(wait_for_dialog(server.display(), out + "/midi_xvfb_band_choice.png")) << "the choice dialog comes up";
    for (unsigned long w : top_level_x_windows(server.display())) send_x_key(server.display(), w, "Return");
    const std::string png = out + "/midi_xvfb_band_page.png";
    EXPECT_GE(wait_for_staves(server.display(), png, 20), 20u) << "two systems of two staves at least";
    const ScreenShot shot = take_screenshot(server.display(), png);
    cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
    std::vector<ScreenStaff> staves = screen_staves(image, shot.width - 10);
    ASSERT_GE(staves.size(), 4u);
    const Paper paper = paper_across(shot, staves[0].lines[2] - 3);
    ASSERT_GT(paper.right - paper.left, 600) << "the paper's edges";
    // The bar lines on the paper: its own edge is no bar line.
    staves = screen_staves(image, paper.right - 1);
    const auto dark = [&](int x, int y) {
        const uint32_t c = shot.at(x, y);
        return (c & 0xFF) < 0x80 && ((c >> 8) & 0xFF) < 0x80 && ((c >> 16) & 0xFF) < 0x80;
    };
    int right_end = 0;
    for (const ScreenStaff& s : staves) {
        SCOPED_TRACE("the staff at " + std::to_string(s.lines[0]));
        ASSERT_FALSE(s.bars.empty());
        EXPECT_GT(s.bars.front(), paper.left);
        EXPECT_LT(s.bars.back(), paper.right - 20) << "the last bar line inside the paper";
        right_end = std::max(right_end, s.bars.back());
        // The lines stop at the last bar line: no measure goes on past it, nor past the paper.
        for (int y : s.lines)
            for (int x = s.bars.back() + 3; x < paper.right + 30 && x < shot.width; x++)
                if (x < paper.right - 1 || x > paper.right + 1) {
                    ASSERT_FALSE(dark(x, y)) << "a line at " << x << ", " << y;
                }
    }
    // The piano's two staves make one system: its bar lines run from the upper staff down
    // through the lower one, and no bar line joins the lower staff to the next system.
    const auto joined = [&](const ScreenStaff& upper, const ScreenStaff& lower, int x) {
        for (int y = upper.lines[4]; y <= lower.lines[0]; y++)
            if (!dark(x, y)) return false;
        return true;
    };
    ASSERT_GE(staves[0].bars.size(), 3u);
    EXPECT_TRUE(joined(staves[0], staves[1], staves[0].bars[1])) << "the right hand over the left";
    EXPECT_TRUE(joined(staves[2], staves[3], staves[2].bars[1]));
    EXPECT_FALSE(joined(staves[1], staves[2], staves[1].bars[1])) << "one system, then the next";
    // Nothing between the music's right end and the paper's edge above the first staff: the
    // composer's name ends where the lines do, whole.
    EXPECT_EQ(screen_darkness(image, right_end + 3, 100, paper.right - 1, staves[0].lines[0] - 8), 0);
    cairo_surface_destroy(image);

    // Space plays the file: the bass sounds on its channel with the file's program, 33 (a
    // finger bass), and the file's bank select, 8/0, set before its first note.
    for (unsigned long w : top_level_x_windows(server.display())) send_x_key(server.display(), w, "space");
    struct Sound {
        int msb = -1, lsb = -1, program = -1;
    };
    const auto bass_heard = [&]() -> std::optional<Sound> {
        Sound sound;
        for (const LoggedMessage& m : logged_messages(log)) {
            if (m.status == 0xC1) sound.program = m.d1;
            if (m.status == 0xB1 && m.d1 == 0) sound.msb = m.d2;
            if (m.status == 0xB1 && m.d1 == 32) sound.lsb = m.d2;
            if (m.status == 0x91 && m.d2 > 0) return sound;
        }
        return std::nullopt;
    };
    EXPECT_TRUE(wait_until([&] { return bass_heard().has_value(); })) << "the bass plays";
    const Sound bass = bass_heard().value_or(Sound{});
    EXPECT_EQ(bass.program, 33) << "the program the bass plays with";
    EXPECT_EQ(bass.msb, 8) << "the bank select's first byte";
    EXPECT_EQ(bass.lsb, 0) << "the bank select's second byte";
    close_without_saving(server.display(), pid, out + "/midi_xvfb_paper_close_question.png");
}

// A part longer than a staff's track holds (20,000 sixteenths, 40,000 events, continued on
// staves of its own) opens from the command line as a score laid out in pages, its systems on
// the first page.
TEST(MidiFileOnX, ALongPartContinuedOnOtherStavesOpens)
{
    XvfbServer server("1024x768x24");
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    TempFolder home;
    SmfTrack tempo, part;
    tempo.tempo(0, 500000).time_sig(0, 4, 2).end();
    part.text(0, 0x03, "Violon").program(0, 0, 40);
    for (int i = 0; i < 20000; i++) part.note(0, 0, 60 + (i * 5) % 24, 120);
    const std::string file = home / "Long.mid";
    write_bytes(file, smf(1, 480, {tempo.end(), part.end()}));
    const pid_t pid = start_program(home, server.display(), file);

    const std::string out = test_output_dir();
    ASSERT_TRUE(wait_for_dialog(server.display(), out + "/midi_xvfb_long_choice.png")) << "the choice dialog comes up";
    for (unsigned long w : top_level_x_windows(server.display())) send_x_key(server.display(), w, "Return");
    EXPECT_GE(wait_for_staves(server.display(), out + "/midi_xvfb_long.png", 15), 15u) << "three systems at least";
    close_without_saving(server.display(), pid, out + "/midi_xvfb_long_close_question.png");
}

}  // namespace midi_file_on_x
