// The program on a private X server plays a score by touch, as a musician does with the mouse:
// the score (a melody over an accompaniment staff) opens in the play-along view as the last
// document; a press on a measure sounds its melody note and starts its accompaniment, a slide
// to the next measure sounds the next note, a slide back the first again, and the accompaniment
// goes on after the release; a measure touched after a slower one plays at its own tempo. On a
// taller screen, the finger at the end of a page turns it, and the touch-play tool plays under
// the open composition assistant. A measure added while the band plays leaves none of its notes
// sounding. A drum written by hand on the drums of a sixteen-instrument
// score sounds the key written. What the built-in synthesizer received is read from its message
// log; the screenshots of the play indicator are written for a person to look at.
#include "PlayAlongProgram.h"
#include "support/TestPaths.h"
#include "PlayAlongStart.h"
#include "ShellFixture.h"
#include "app/Parametres.h"
#include "score/DocumentFileSupport.h"
#include "score/Piste.h"
#include "score/ScoreBuilder.h"
#include "score/StaffPlaces.h"
#include "score/CNote.h"
#include "framework/XClose.h"
#include "framework/XKeys.h"
#include "platform/TempFolder.h"
#include "platform/XvfbServer.h"
#include "support/ProgramOnX.h"
#include "support/WaitUntil.h"
#include "XWindows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace play_along_on_x {

namespace {

constexpr short kColumns = 6;
constexpr int kLowestMelodyPitch = 50;  // the accompaniment plays below, the melody above
constexpr int kPaletteLeft = 690;  // the palettes float to the right of it
constexpr short kLongScore = 60;  // measures: more than a page
constexpr long kMeasureMs = 2000;  // a 4/4 measure at 120 to the quarter
constexpr long kSchedulerSlackMs = 50;  // how much earlier than due the scheduler may send
constexpr uint32_t kPaletteTitle = platform::kInactiveTitleBarColour;  // the title bar of a palette
constexpr uint32_t kBlue = 0x0000FF;  // the assistant's current chord
// From the assistant's current chord cell down past its window.
constexpr int kAssistantHeight = 480;
// The status the synthesizer's log gives its resets.
constexpr int kSystemReset = 255;
// The touch-play tool's cell centre from the top left of the score tools palette's title: the
// cells (24 x 26 and a pixel between) fill the columns of five top down.
constexpr std::pair<int, int> kTouchPlayCell{3 * 25 + 12, 16 + 27 + 13};

// The note-ons the synthesizer received, from line `from` of its log on.
std::vector<LoggedMessage> note_ons(const std::string& log, size_t from = 0)
{
    std::vector<LoggedMessage> out;
    for (const LoggedMessage& m : logged_messages(log, from))
        if ((m.status & 0xF0) == 0x90 && m.d2 > 0) out.push_back(m);
    return out;
}
// When the first note of `pitch` began in the log from its line `from` on, on the program's
// clock; -1 when it has not.
long first_note_ms(const std::string& log, size_t from, int pitch)
{
    for (const LoggedMessage& h : note_ons(log, from))
        if (h.d1 == pitch) return h.ms;
    return -1;
}

bool heard(const std::string& log, size_t from, int pitch)
{
    for (const LoggedMessage& h : note_ons(log, from))
        if (h.d1 == pitch) return true;
    return false;
}

// The headless program of the fixture makes the score; the program under test runs on X.
class PlayAlongOnX : public ShellFixture {
protected:
    XWindow screen()
    {
        const std::vector<XWindow> w = shown_windows(server.display());
        return w.empty() ? XWindow{0, 0, 0, 0, 0} : w.back();
    }
    XvfbServer server{"1024x768x24"};
    TempFolder own;
};

TEST_F(PlayAlongOnX, TheNotesHeardFollowTheTouches)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";

    // A melody of whole notes rising a step a measure, over an accompaniment track of one low
    // note a measure (channel 2).
    std::vector<int> melody;
    const std::string score_path = own / "touched.bcc";
    ASSERT_EQ(write_play_along_score(score_path, kColumns, 120, 3, &melody), 1);
    // It is the last document: it opens in the play-along view at start.
    make_last_document(own, score_path);
    const std::string log = own / "midi.log";
    const pid_t pid = start_play_along_program(own, server.display(), log);

    // The score is drawn: its first staff and bar lines are found on the screen.
    ScreenStaff staff;
    ASSERT_TRUE(wait_for_first_staff(server.display(), kOutput + "/playalong_xvfb_score.png", kPaletteLeft, &staff,
                                     [&] { return screen().id != 0; }))
        << "the score is shown";
    const std::vector<std::pair<int, int>> measures = note_wide_measures(staff);
    ASSERT_GE(measures.size(), 3u);
    auto at = [&](size_t m, double part) {
        return measures[m].first + (int)((measures[m].second - measures[m].first) * part);
    };
    const int y = staff.lines[0] + 1;  // near the top line: full volume
    const XWindow w = screen();
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(log); })) << "the synthesizer's log is opened";

    // A press on measure 1 sounds its note and starts its accompaniment.
    size_t mark = log_lines(log);
    press_button(server.display(), w, at(0, 0.6), y);
    ASSERT_TRUE(wait_until([&] { return heard(log, mark, melody[0]); })) << "the melody's first note";
    EXPECT_TRUE(wait_until([&] { return heard(log, mark, 41); })) << "measure 1's accompaniment";
    cairo_surface_t* first = nullptr;
    wait_until([&] {
        first = screenshot(server.display(), kOutput + "/playalong_xvfb_measure1.png");
        return first != nullptr;
    });

    // A slide to measure 2 (its moves as fast as the server takes them: the place the finger
    // reaches is what counts) sounds its note at once; its accompaniment follows at the end of the
    // window of measure 1.
    mark = log_lines(log);
    for (int i = 1; i <= 5; i++) {
        move_holding_button(server.display(), w, at(0, 0.6) + (at(1, 0.6) - at(0, 0.6)) * i / 5, y);
    }
    EXPECT_TRUE(wait_until([&] { return heard(log, mark, melody[1]); })) << "the melody's second note";
    EXPECT_TRUE(wait_until([&] { return heard(log, mark, 42); })) << "measure 2's accompaniment";
    cairo_surface_t* second = nullptr;
    wait_until([&] {
        second = screenshot(server.display(), kOutput + "/playalong_xvfb_measure2.png");
        return second != nullptr;
    });

    // Back to measure 1: its note sounds again.
    mark = log_lines(log);
    move_holding_button(server.display(), w, at(0, 0.6), y);
    EXPECT_TRUE(wait_until([&] { return heard(log, mark, melody[0]); })) << "the first note again";

    // A press on measure 3 after a release; after its release the accompaniment goes on.
    release_button(server.display(), w, at(0, 0.6), y);
    mark = log_lines(log);
    press_button(server.display(), w, at(2, 0.6), y);
    EXPECT_TRUE(wait_until([&] { return heard(log, mark, melody[2]); })) << "the third note";
    release_button(server.display(), w, at(2, 0.6), y);
    mark = log_lines(log);
    EXPECT_TRUE(wait_until([&] { return heard(log, mark, 43); }))
        << "the accompaniment of measure 3 goes on after the release";
    // No note of a measure never touched was heard from the melody.
    for (const LoggedMessage& h : note_ons(log)) {
        if (h.d1 < kLowestMelodyPitch) continue;
        EXPECT_TRUE(h.d1 == melody[0] || h.d1 == melody[1] || h.d1 == melody[2]) << h.d1;
    }

    // The indicator stood in different places while measures 1 and 2 played.
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(std::string((const char*)cairo_image_surface_get_data(first),
                          (size_t)cairo_image_surface_get_stride(first) * cairo_image_surface_get_height(first)),
              std::string((const char*)cairo_image_surface_get_data(second),
                          (size_t)cairo_image_surface_get_stride(second) * cairo_image_surface_get_height(second)));
    cairo_surface_destroy(first);
    cairo_surface_destroy(second);
    close_x_windows(server.display());
    wait_program_exit(pid);
}

// The accompaniment slows to 60 to the quarter from measure 3 on. Measure 3 plays, then measure
// 1, touched meanwhile, at the score's own 120 again: its window lasts a 4/4 measure at 120, not
// at the tempo of the measure played before it.
TEST_F(PlayAlongOnX, AMeasureTouchedAfterALaterOnePlaysAtItsOwnTempo)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";

    const std::string score_path = own / "slower.bcc";
    ASSERT_EQ(write_play_along_score(score_path, kColumns, 120, 3, nullptr, {3, 60}), 1);
    make_last_document(own, score_path);
    const std::string log = own / "midi.log";
    const pid_t pid = start_play_along_program(own, server.display(), log);

    ScreenStaff staff;
    ASSERT_TRUE(wait_for_first_staff(server.display(), kOutput + "/playalong_xvfb_tempo.png", kPaletteLeft, &staff,
                                     [&] { return screen().id != 0; }))
        << "the score is shown";
    const std::vector<std::pair<int, int>> measures = note_wide_measures(staff);
    ASSERT_GE(measures.size(), 3u);
    auto at = [&](size_t m) { return measures[m].first + (measures[m].second - measures[m].first) * 3 / 10; };
    const int y = staff.lines[0] + 1;
    const XWindow w = screen();
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(log); })) << "the synthesizer's log is opened";

    size_t mark = log_lines(log);
    click(server.display(), w, at(2), y);
    ASSERT_TRUE(wait_until([&] { return heard(log, mark, 43); })) << "measure 3's accompaniment";
    mark = log_lines(log);
    click(server.display(), w, at(0), y);
    // Measure 1 starts when the window of measure 3 ends, and starts again when its own ends.
    std::vector<long> starts;
    ASSERT_TRUE(wait_until([&] {
        starts.clear();
        for (const LoggedMessage& h : note_ons(log, mark))
            if (h.d1 == 41) starts.push_back(h.ms);
        return starts.size() >= 2;
    })) << "measure 1's accompaniment, twice";
    EXPECT_GE(starts[1] - starts[0], kMeasureMs - kSchedulerSlackMs);
    EXPECT_LT(starts[1] - starts[0], kMeasureMs * 3 / 2) << "measure 1 played at the slower tempo of measure 3";

    close_x_windows(server.display());
    wait_program_exit(pid);
}

// The notes of the messages of a log that still sound after its last message (neither ended by a note off or
// a note on at velocity zero, nor silenced by all notes off or a reset), with when each began.
struct Sounding {
    int channel, key;
    long since;
};
std::vector<Sounding> still_sounding(const std::vector<LoggedMessage>& log)
{
    std::map<std::pair<int, int>, long> begun;  // (channel, key) -> when it began
    for (const LoggedMessage& m : log) {
        const int kind = m.status & 0xF0, channel = m.status & 0x0F;
        if (m.status == kLoggedReset)
            begun.clear();
        else if (kind == 0x90 && m.d2 > 0)
            begun.emplace(std::make_pair(channel, m.d1), m.ms);
        else if (kind == 0x80 || kind == 0x90)
            begun.erase({channel, m.d1});
        else if (kind == 0xB0 && (m.d1 == 120 || m.d1 == 123))
            for (auto i = begun.begin(); i != begun.end();) i = i->first.first == channel ? begun.erase(i) : ++i;
    }
    std::vector<Sounding> out;
    for (const auto& [note, since] : begun) out.push_back({note.first, note.second, since});
    return out;
}

// The messages of the log from its line `from` on, for a failure's message.
std::string heard_since(const std::string& log, size_t from)
{
    std::ostringstream text;
    for (const LoggedMessage& m : logged_messages(log, from))
        text << " [" << m.ms << " " << m.status << " " << m.d1 << " " << m.d2 << "]";
    return text.str();
}

// Measures added to the score while its band plays a touched measure: the band's notes that
// sounded then end, though their note offs have moved with the measures, and the band plays on
// from the measures as they now stand. The band's note lasts its whole measure, so that one
// sounds whenever the measures are added.
TEST_F(PlayAlongOnX, MeasuresAddedWhileTheBandPlaysLeaveNoNoteSounding)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";

    constexpr int32_t kWholeMeasure = 1919;  // ticks: up to the bar line
    const std::string score_path = own / "edited.bcc";
    ASSERT_EQ(write_play_along_score(score_path, kColumns, 120, 3, nullptr, {}, kWholeMeasure), 1);
    make_last_document(own, score_path);
    const std::string log = own / "midi.log";
    const pid_t pid = start_play_along_program(own, server.display(), log);

    ScreenStaff staff;
    ASSERT_TRUE(wait_for_first_staff(server.display(), kOutput + "/playalong_xvfb_edited.png", kPaletteLeft, &staff,
                                     [&] { return screen().id != 0; }))
        << "the score is shown";
    const std::vector<std::pair<int, int>> measures = note_wide_measures(staff);
    ASSERT_GE(measures.size(), 3u);
    const XWindow w = screen();
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(log); })) << "the synthesizer's log is opened";

    // Measure 3 touched: its band's note (43) sounds, and goes on after the release.
    size_t mark = log_lines(log);
    click(server.display(), w, measures[2].first + (measures[2].second - measures[2].first) * 3 / 10,
          staff.lines[0] + 1);
    ASSERT_TRUE(wait_until([&] { return heard(log, mark, 43); })) << "measure 3's accompaniment";

    // "Édition" (Left from "Fichier") > "Ajouter ou effacer des mesures..." (its fourth item), and
    // the dialog's OK: a measure added after the current one, the first.
    auto key = [&](const char* name) { key_on(server.display(), screen().id, name); };
    ASSERT_TRUE(menu_opens_on(server.display(), [&] { click(server.display(), w, 30, 32); })) << "the menu opens";
    ASSERT_TRUE(menu_opens_on(server.display(), [&] { key("Left"); })) << "Édition opens";
    ASSERT_TRUE(menu_lights_on(server.display(), 3, [&] {
        for (int i = 0; i < 4; i++) key("Down");
    })) << "its fourth item lit";
    ASSERT_TRUE(dialog_opens_on(server.display(), [&] { key("Return"); })) << "the measures dialog";
    ASSERT_TRUE(dialog_closes_on(server.display(), [&] { key("Return"); })) << "a measure added";
    mark = log_lines(log);

    // The band plays on: its note struck twice since, a whole window played. The band's notes
    // that sound then are those of its last strike; one begun before sounds on past its end. (The
    // melody follows the finger, which stays on measure 3: the band's notes are looked at.)
    ASSERT_TRUE(wait_until([&] {
        int struck = 0;
        for (const LoggedMessage& h : note_ons(log, mark)) struck += h.d1 < kLowestMelodyPitch;
        return struck >= 2;
    })) << "the band plays on; heard since:"
        << heard_since(log, mark);
    const std::vector<LoggedMessage> heard_now = logged_messages(log);
    long last_strike = 0;
    for (const LoggedMessage& m : heard_now)
        if ((m.status & 0xF0) == 0x90 && m.d2 > 0 && m.d1 < kLowestMelodyPitch) last_strike = m.ms;
    for (const Sounding& n : still_sounding(heard_now)) {
        if (n.key >= kLowestMelodyPitch) continue;
        EXPECT_GE(n.since, last_strike) << "channel " << n.channel + 1 << " key " << n.key << " sounds on from "
                                        << n.since << ", the band's last strike at " << last_strike;
    }

    // The score changed: closing it would ask whether to save it.
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// A score of sixteen instruments as a composition has them (the drums the tenth, their map holding
// their levels), a melody of whole notes on staff 1 and a whole note on the drums in measure 1
// only, saved at `path` and opened maximised; 1 when it is saved.
short write_band_score_with_drums(const std::string& path)
{
    constexpr short kDrums = 10, kFirstStaffPlace = 30;
    ScoreBuilder score(16, kColumns);
    score.band_staves();
    for (short p : {(short)1, kDrums}) score.clef(1, p, 1);
    for (short c = 1; c <= kColumns; c++) score.note(c, 1, 20, 1);
    score.note(1, kDrums, 26, 1);
    Document* d = score.d;
    // Each staff under the one before, as an imported MIDI file has them.
    for (short p = 1; p <= d->tot_ins; p++) d->ins[p].dy = (short)(kFirstStaffPlace + kStaffPlaceStep * (p - 1));
    d->sub_doc[d->cur_sub_doc].rpar = CRect{};
    d->sub_doc[d->cur_sub_doc].rpar.x2 = -1;  // maximised
    return save_to(d, path);
}

// A drum written by hand on the drums of a composition sounds the key written on the drum
// channel: the quarter-note tool pressed on the top line of the drum staff's empty second measure
// writes an F5 there and sounds key 77, where the drums' levels (100 each) once made it key 100.
TEST_F(PlayAlongOnX, ADrumWrittenOnTheDrumsOfABandSoundsTheKeyWritten)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    constexpr int kDrumChannel = 0x99, kF5 = 77, kLevels = 100;
    const std::string score_path = own / "drums.bcc";
    ASSERT_EQ(write_band_score_with_drums(score_path), 1);
    std::filesystem::copy_file(score_path, kOutput + "/playalong_drums.bcc",
                               std::filesystem::copy_options::overwrite_existing);
    make_last_document(own, score_path);
    const std::string log = own / "midi.log";
    const pid_t pid = start_play_along_program(own, server.display(), log);

    // The melody's staff and the drums' below it.
    std::vector<ScreenStaff> staves;
    ASSERT_TRUE(shown_at_rest(
        server.display(), kOutput + "/playalong_xvfb_drums.png",
        [&](cairo_surface_t* image) {
            staves = screen_staves(image, kPaletteLeft);
            return staves.size() >= 2 && staves[1].bars.size() >= 3 && screen().id != 0;
        },
        kProgramStartWait))
        << "the melody's and the drums' staves are shown";
    const ScreenStaff& drums = staves[1];
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(log); })) << "the synthesizer's log is opened";
    // How dark the drums' second measure is, from a line above the staff to its bottom line.
    const auto second_measure_ink = [&](const std::string& png) {
        cairo_surface_t* image = screenshot(server.display(), png);
        const int ink = image ? screen_darkness(image, drums.bars[1] + 2, drums.lines[0] - drums.gap(),
                                                drums.bars[2] - 2, drums.lines[4] + 1)
                              : -1;
        cairo_surface_destroy(image);
        return ink;
    };
    const int empty_measure = second_measure_ink(kNoPicture);
    const XWindow w = screen();
    send_x_key(server.display(), w.id, "3");  // the quarter-note tool
    const size_t mark = log_lines(log);
    const int x = drums.bars[1] + (drums.bars[2] - drums.bars[1]) / 2;
    press_button(server.display(), w, x, drums.lines[0]);
    release_button(server.display(), w, x, drums.lines[0]);
    EXPECT_TRUE(wait_until([&] { return second_measure_ink(kNoPicture) > empty_measure; }))
        << "the drum is written in the second measure";
    const auto drum_keys = [&] {
        std::vector<int> keys;
        for (const LoggedMessage& m : note_ons(log, mark))
            if (m.status == kDrumChannel) keys.push_back(m.d1);
        return keys;
    };
    EXPECT_TRUE(wait_until([&] { return !drum_keys().empty(); })) << "a drum sounds";
    EXPECT_EQ(drum_keys(), std::vector<int>{kF5}) << "never key " << kLevels;
    take_screenshot(server.display(), kOutput + "/playalong_xvfb_drum_written.png");
    // The score changed: the program, which would ask whether to keep it, is ended outright.
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// The touch-play tool taken from the "Outils" palette (the topmost left palette): its cell, the
// second of the fourth column, turns dark. The pictures are kept under `shots` + "_tools_palette.png"
// and "_touch_tool.png": the tests that take the tool each keep their own, side by side.
void take_touch_play_tool(const std::string& display, const XWindow& w, const std::string& shots)
{
    const ScreenShot palettes = take_screenshot(display, shots + "_tools_palette.png");
    int title_x = 0, title_y = 0;
    ASSERT_TRUE(palettes.first_area(kPaletteTitle, &title_x, &title_y)) << "the palette's title bar";
    const int cell_x = title_x + kTouchPlayCell.first, cell_y = title_y + kTouchPlayCell.second;
    ASSERT_FALSE(cell_chosen(palettes, cell_x, cell_y)) << "another tool is the current one";
    click(display, w, cell_x, cell_y);
    EXPECT_TRUE(
        wait_until([&] { return cell_chosen(take_screenshot(display, shots + "_touch_tool.png"), cell_x, cell_y); },
                   std::chrono::milliseconds(250)))
        << "the touch-play tool is the current one";
}

// The measures of a staff on the screen: the spans between its bar lines as wide as half the
// widest at least (the page's edge beyond the last bar line is no measure).
std::vector<std::pair<int, int>> screen_measures(const ScreenStaff& staff)
{
    int widest = 0;
    for (size_t i = 0; i + 1 < staff.bars.size(); i++) widest = std::max(widest, staff.bars[i + 1] - staff.bars[i]);
    std::vector<std::pair<int, int>> out;
    for (size_t i = 0; i + 1 < staff.bars.size(); i++)
        if (staff.bars[i + 1] - staff.bars[i] > std::max(40, widest / 2))
            out.push_back({staff.bars[i], staff.bars[i + 1]});
    return out;
}

// How far right the score's bar lines can be read on `shot`: up to the leftmost palette whose
// title bar stands below row `top` (the palettes set beside the open assistant cover the score
// from there on), and never past kPaletteLeft.
int free_score_right(const ScreenShot& shot, int top)
{
    int right = kPaletteLeft;
    for (const TitleBar& b : title_bars(shot, kPaletteTitle))
        if (b.top > top && b.right - b.left < shot.width / 4) right = std::min(right, b.left);
    return right;
}

// A score of several pages on a screen tall enough to show a whole page, with the page turn on
// (parameter 23).
class PlayAlongPagesOnX : public ShellFixture {
protected:
    XWindow screen()
    {
        const std::vector<XWindow> w = shown_windows(server.display());
        return w.empty() ? XWindow{0, 0, 0, 0, 0} : w.back();
    }
    // The library-like score of kColumns measures opened, the assistant opened over it (Ctrl+C)
    // after the touch-play tool was taken (or the chord-symbol tool, `touch_tool_first` false),
    // and measure 2 pressed and held under it.
    void touch_under_assistant(bool touch_tool_first);

    XvfbServer server{"1280x1024x24"};
    TempFolder own;
};

// The finger reaches the end of the page's last line while the measure before it plays: when
// that measure's window ends, the page turns and the first measure of the next page plays.
TEST_F(PlayAlongPagesOnX, TheFingerAtTheEndOfThePageTurnsIt)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    const std::string score_path = own / "long.bcc";
    ASSERT_EQ(write_play_along_score(score_path, kLongScore, 120, 0), 1);
    make_last_document(own, score_path);
    ParameterValues values = default_parameter_values();
    values.v[parameter::TabletPageJump] = 1;
    std::ofstream(settings_folder(own) + "/Parameters.txt", std::ios::binary) << parameters_text(values);
    const std::string log = own / "midi.log";
    const pid_t pid = start_play_along_program(own, server.display(), log);

    // The first page: several lines of equal measures.
    std::vector<ScreenStaff> first_page;
    ASSERT_TRUE(wait_until(
        [&] {
            cairo_surface_t* image = screen_image(server.display());
            if (!image) return false;
            first_page = screen_staves(image, kPaletteLeft);
            cairo_surface_destroy(image);
            return first_page.size() >= 2 && screen().id != 0;
        },
        std::chrono::milliseconds(250), kProgramStartWait))
        << "the score is shown";
    // The lines counted again once the page is drawn whole: the first look may have caught it
    // halfway through its drawing.
    cairo_surface_t* drawn = settled_screen(server.display(), kOutput + "/playalong_pages_first.png");
    ASSERT_NE(drawn, nullptr) << "the drawing is finished";
    first_page = screen_staves(drawn, kPaletteLeft);
    cairo_surface_destroy(drawn);
    ASSERT_GE(first_page.size(), 2u);
    const std::vector<std::pair<int, int>> last_line = screen_measures(first_page.back());
    ASSERT_GE(last_line.size(), 2u);
    const size_t per_line = screen_measures(first_page.front()).size();
    const short on_first_page = (short)((first_page.size() - 1) * per_line + last_line.size());
    ASSERT_LT(on_first_page, kLongScore) << "the score goes on on a second page";
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(log); })) << "the synthesizer's log is opened";
    const XWindow w = screen();
    const int y = first_page.back().lines[0] + 1;
    auto at = [&](size_t m, double part) {
        return last_line[m].first + (int)((last_line[m].second - last_line[m].first) * part);
    };
    const size_t before_last = last_line.size() - 2;

    take_touch_play_tool(server.display(), w, kOutput + "/playalong_pages");

    // A press on the line's measure before the last starts its accompaniment.
    size_t mark = log_lines(log);
    press_button(server.display(), w, at(before_last, 0.2), y);
    ASSERT_TRUE(wait_until([&] { return heard(log, mark, 40 + on_first_page - 1); }))
        << "the accompaniment of the measure before the last of the page";
    // The finger slides to the end of the page's last measure and stays there.
    for (int i = 1; i <= 5; i++) {
        move_holding_button(server.display(), w,
                            at(before_last, 0.2) + (at(before_last + 1, 0.97) - at(before_last, 0.2)) * i / 5, y);
    }
    // For a person to look at: the page as the finger reaches its end (on a loaded machine the
    // measure's window may already have ended; the log's times below decide).
    cairo_surface_t* before = screenshot(server.display(), kOutput + "/playalong_pageturn_before.png");
    ASSERT_NE(before, nullptr);
    cairo_surface_destroy(before);

    // The window ends: the next page is shown, with fewer lines, and its first measure plays.
    mark = log_lines(log);
    std::vector<ScreenStaff> second_page;
    EXPECT_TRUE(wait_until(
        [&] {
            cairo_surface_t* image = screenshot(server.display(), kOutput + "/playalong_pageturn_after.png");
            if (!image) return false;
            second_page = screen_staves(image, kPaletteLeft);
            cairo_surface_destroy(image);
            return !second_page.empty() && second_page.size() != first_page.size();
        },
        std::chrono::milliseconds(250)))
        << "the page turns";
    EXPECT_TRUE(wait_until([&] { return heard(log, mark, 40 + on_first_page + 1); }))
        << "the accompaniment of the next page's first measure";
    // The page turned when the measure before the last had played its whole window, not when the
    // finger reached the page's end: on the program's clock, the next page's first measure starts
    // a measure (2 s at 120 to the quarter) after the one pressed, less a scheduler's step or two.
    const long pressed_ms = first_note_ms(log, 0, 40 + on_first_page - 1);
    const long next_ms = first_note_ms(log, 0, 40 + on_first_page + 1);
    ASSERT_GE(pressed_ms, 0);
    ASSERT_GE(next_ms, 0);
    EXPECT_GE(next_ms - pressed_ms, kMeasureMs - kSchedulerSlackMs) << "the page waited for the measure's window";
    release_button(server.display(), w, at(before_last + 1, 0.97), y);
    close_x_windows(server.display());
    wait_program_exit(pid);
}

void PlayAlongPagesOnX::touch_under_assistant(bool touch_tool_first)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";
    std::vector<int> melody;
    const std::string score_path = own / "assisted.bcc";
    ASSERT_EQ(write_play_along_score(score_path, kColumns, 120, 3, &melody), 1);
    make_last_document(own, score_path);
    const std::string log = own / "midi.log";
    const pid_t pid = start_play_along_program(own, server.display(), log);
    // Each of the two tests keeps its own pictures: they may run side by side.
    const std::string shots =
        kOutput + (touch_tool_first ? "/playalong_assistant_touchfirst" : "/playalong_assistant_chordfirst");
    ASSERT_TRUE(wait_until(
        [&] {
            cairo_surface_t* image = screenshot(server.display(), shots + "_score.png");
            if (!image) return false;
            const bool shown = !screen_staves(image, kPaletteLeft).empty();
            cairo_surface_destroy(image);
            return shown && screen().id != 0;
        },
        std::chrono::milliseconds(250), kProgramStartWait))
        << "the score is shown";
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(log); })) << "the synthesizer's log is opened";
    const XWindow w = screen();
    if (touch_tool_first)
        take_touch_play_tool(server.display(), w, shots);
    else
        send_x_key(server.display(), w.id, "c");  // the chord-symbol tool ("Accords")

    // Ctrl+C, "Aide à la composition libre...": the assistant shows its chord grid, its current
    // cell blue, and the score is laid out below it. The press goes to the first system: the
    // topmost staff below the assistant, once the screen is drawn whole (a screen taken while
    // the score is being painted may show that staff with fewer bar lines than it has). The
    // grid, the palettes and the staff are read off one screenshot, the one of the drawn screen,
    // not the grid off the first that showed an area of the blue. The palettes, set in a row
    // over the top of the score, cover the staff's bar lines to their right and cross its lines
    // with their own: the bar lines are read left of them.
    send_x_key(server.display(), w.id, "c", true);
    int grid_x = 0, grid_y = 0;
    ScreenStaff staff;
    const std::string png = shots + "_open.png";
    ASSERT_TRUE(wait_until([&] { return take_screenshot(server.display(), png).first_area(kBlue, &grid_x, &grid_y); },
                           std::chrono::milliseconds(250)))
        << "the assistant's grid is shown";
    ASSERT_TRUE(screen_settled(server.display(), png)) << "the score is drawn below the assistant";
    ASSERT_TRUE(wait_until(
        [&] {
            cairo_surface_t* image = screenshot(server.display(), png);
            if (!image) return false;
            const ScreenShot shot = shot_of(image);
            staff = ScreenStaff{};
            if (shot.first_area(kBlue, &grid_x, &grid_y))
                for (ScreenStaff& s : screen_staves(image, free_score_right(shot, grid_y)))
                    if (s.lines[0] > grid_y + kAssistantHeight && (staff.lines.empty() || s.lines[0] < staff.lines[0]))
                        staff = std::move(s);
            cairo_surface_destroy(image);
            return staff.bars.size() >= 3;
        },
        std::chrono::milliseconds(250)))
        << "the assistant is open over the score, its first system below it";
    const std::vector<std::pair<int, int>> measures = screen_measures(staff);
    ASSERT_GE(measures.size(), 2u);
    const int x = measures[1].first + (measures[1].second - measures[1].first) * 6 / 10, y = staff.lines[0] + 1;

    // A press on measure 2: its melody note and accompaniment; held, the loop goes on to
    // measure 3's accompaniment.
    const size_t mark = log_lines(log);
    press_button(server.display(), w, x, y);
    EXPECT_TRUE(wait_until([&] { return heard(log, mark, melody[1]); })) << "the melody's second note";
    EXPECT_TRUE(wait_until([&] { return heard(log, mark, 42); })) << "measure 2's accompaniment";
    take_screenshot(server.display(), shots + "_touch.png");
    EXPECT_TRUE(wait_until([&] { return heard(log, mark, 43); })) << "the loop goes on to measure 3";
    release_button(server.display(), w, x, y);
    int resets = 0;
    for (const LoggedMessage& m : logged_messages(log, mark)) resets += m.status == kSystemReset;
    EXPECT_EQ(resets, 0) << "the synthesizer was reset while the finger played";
    if (HasFailure()) {
        take_screenshot(server.display(), shots + "_failed.png");
        std::filesystem::copy_file(log, shots + "_midi.log", std::filesystem::copy_options::overwrite_existing);
    }
    close_x_windows(server.display());
    wait_program_exit(pid);
}

// The touch-play tool plays the score under the open composition assistant: the touched
// measure's melody note and its accompaniment are heard, the accompaniment goes on to the next
// measure of the assistant's loop, and nothing resets the synthesizer while the finger is down.
TEST_F(PlayAlongPagesOnX, UnderTheOpenAssistantTheTouchPlayToolPlaysTheScore)
{
    touch_under_assistant(true);
}

// A press meant to play a measure under the assistant plays it, whatever tool was taken before:
// the chord-symbol tool taken before the assistant opened gives way to the pointer, whose press
// on a measure takes the touch-play tool, where the chord-symbol tool would have opened its
// chooser.
TEST_F(PlayAlongPagesOnX, UnderTheOpenAssistantAPressPlaysWhateverToolWasTakenBefore)
{
    touch_under_assistant(false);
}

}  // namespace

}  // namespace play_along_on_x
