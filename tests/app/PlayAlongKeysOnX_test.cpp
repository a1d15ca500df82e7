// The computer keyboard of the play-along in the program on a private X server, with a score of
// several pages as its last document: the digit keys show the page of their number ("2" the
// second, "1" the first again) and the parameters' shortcut keys move the live controls ("-",
// the transposition down a step, with the volumes panel open); the transposition is kept in
// "Options.txt" when the program quits; the second page chosen while a measure of the first plays
// shows no play indicator; Ctrl+Left and Ctrl+Right turn one page from the page the digits
// chose; the accompaniment's key lowers the band of a library score from the volumes it plays
// at, and the level its keys give holds in the bars that follow; a digit typed with Alt held
// chooses no page. The screenshots are written for a person to look at.
#include "PlayAlongProgram.h"
#include "support/TestPaths.h"
#include "PlayAlongStart.h"
#include "ShellFixture.h"
#include "framework/XClose.h"
#include "framework/XKeys.h"
#include "platform/TempFolder.h"
#include "platform/XvfbServer.h"
#include "support/MidiLog.h"
#include "support/OwnPicture.h"
#include "support/ProgramOnX.h"
#include "support/WaitUntil.h"
#include "XWindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace play_along_keys_on_x {

namespace {

constexpr short kColumns = 80;  // several pages on a 1024 x 768 screen
constexpr int kPaletteLeft = 690;
// Where "Options.txt" puts the volumes panel (dialog 5, 300 x 150).
constexpr int kVolumesX = 20, kVolumesY = 380, kVolumesWidth = 300, kVolumesHeight = 150;
// The place of the transposition in "Options.txt": after the version, the sixteen favourites,
// the pressure effect and the metronome level.
constexpr size_t kTranspositionValue = 19;

// The pixels of a screenshot, 0x00RRGGBB.
std::vector<uint32_t> pixels(cairo_surface_t* image)
{
    std::vector<uint32_t> out;
    if (!image) return out;
    cairo_surface_flush(image);
    const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) out.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF);
    return out;
}

// The pixels of the screen left of the palettes, from screenshot `png`.
std::vector<uint32_t> page_pixels(const std::string& display, const std::string& png)
{
    cairo_surface_t* image = screenshot(display, kOutput + "/" + png);
    std::vector<uint32_t> all = pixels(image);
    std::vector<uint32_t> page;
    if (image) {
        const int w = cairo_image_surface_get_width(image);
        for (size_t i = 0; i < all.size(); i++)
            if ((int)(i % (size_t)w) < kPaletteLeft) page.push_back(all[i]);
        cairo_surface_destroy(image);
    }
    return page;
}

size_t differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    size_t n = 0;
    for (size_t i = 0; i < a.size(); i++) n += a[i] != b[i];
    return n;
}

std::vector<int> numbers_of(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<int> v;
    for (int x; in >> x;) v.push_back(x);
    return v;
}

class PlayAlongKeysOnX : public ShellFixture {
protected:
    XWindow frame() const { return largest_shown_window(server.display()); }
    // The library score `library_score` (under the data folder, UTF-8) copied as `name` and
    // opened as the last document with the panels shown, its band started with Start: the
    // program, its MIDI log, and the volume each band channel plays at with its first notes (the
    // level at 50 leaves them as they are). `shot` names the screenshots.
    void start_band(const char* library_score, const char* name, const std::string& shot, pid_t* pid, std::string* log,
                    std::map<int, int>* own_volume);
    // The score of several pages opened as the last document, its first page shown; `shot` names
    // the screenshots.
    void open_pages_score(const std::string& shot, pid_t* pid);
    // The first page as shown, then the pages of `digits` chosen by them, each once drawn whole.
    void pages_by_digits(const std::string& shot, std::initializer_list<const char*> digits,
                         std::vector<std::vector<uint32_t>>* pages);
    // Whether page `page` (1 the first) of `pages` comes to be shown, screenshot `png`.
    bool shows(const std::vector<std::vector<uint32_t>>& pages, size_t page, const std::string& png) const
    {
        return wait_until([&] {
            return differing(pages[page - 1], page_pixels(server.display(), png)) < pages[page - 1].size() / 1000;
        });
    }
    XvfbServer server{"1024x768x24"};
    TempFolder own;
};

TEST_F(PlayAlongKeysOnX, DigitsShowTheirPageAndAShortcutKeyMovesTheTranspositionThatIsKept)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";

    const std::string score_path = own / "pages.bcc";
    ASSERT_EQ(write_play_along_score(score_path, kColumns, 120, 1), 1);
    const std::string config = settings_folder(own);
    make_last_document(own, score_path);
    write_play_along_options(own, favourite_programs(), {kVolumesX, kVolumesY, 460, 380, 20, 550});
    const pid_t pid = start_play_along_program(own, server.display());

    ScreenStaff staff;
    ASSERT_TRUE(wait_for_first_staff(server.display(), kOutput + "/playalong_keys_xvfb_page1.png", kPaletteLeft, &staff,
                                     [&] { return frame().id != 0; }))
        << "the score is shown";
    EXPECT_TRUE(screen_settled(server.display(), own_picture(kOutput + "/playalong_keys_xvfb_step.png")))
        << "the first page drawn whole";
    const std::vector<uint32_t> first = page_pixels(server.display(), "playalong_keys_xvfb_page1.png");
    ASSERT_FALSE(first.empty());

    // "2": the second page.
    send_x_key(server.display(), frame().id, "2");
    std::vector<uint32_t> second;
    ASSERT_TRUE(wait_until([&] {
        second = page_pixels(server.display(), "playalong_keys_xvfb_page2.png");
        return differing(first, second) > first.size() / 50;
    })) << "the second page is shown";

    // "1": the first page again, as it was.
    send_x_key(server.display(), frame().id, "1");
    std::vector<uint32_t> again;
    EXPECT_TRUE(wait_until([&] {
        again = page_pixels(server.display(), "playalong_keys_xvfb_page1_again.png");
        return differing(first, again) < first.size() / 1000;
    })) << "the first page is shown again: "
        << differing(first, again) << " pixels differ";

    // The volumes panel (Ctrl+V), then "-": parameter 7's shortcut moves its transposition down.
    send_x_key(server.display(), frame().id, "v", true);
    ASSERT_TRUE(wait_until([&] {
        cairo_surface_t* image = screenshot(server.display(), kOutput + "/playalong_keys_xvfb_volumes.png");
        if (!image) return false;
        const bool shown = screen_darkness(image, kVolumesX + 4, kVolumesY + 2, kVolumesX + 120, kVolumesY + 14) > 30;
        cairo_surface_destroy(image);
        return shown;
    })) << "the volumes panel";
    EXPECT_TRUE(screen_settled(server.display(), own_picture(kOutput + "/playalong_keys_xvfb_step.png")))
        << "the panel drawn whole";
    const auto panel = [&](const std::string& png) {
        cairo_surface_t* image = screenshot(server.display(), kOutput + "/" + png);
        std::vector<uint32_t> all = pixels(image), part;
        if (image) {
            const int w = cairo_image_surface_get_width(image);
            for (int y = kVolumesY; y < kVolumesY + kVolumesHeight; y++)
                for (int x = kVolumesX; x < kVolumesX + kVolumesWidth; x++) part.push_back(all[(size_t)(y * w + x)]);
            cairo_surface_destroy(image);
        }
        return part;
    };
    const std::vector<uint32_t> before = panel("playalong_keys_xvfb_volumes.png");
    send_x_key(server.display(), frame().id, "minus");
    EXPECT_TRUE(wait_until([&] { return differing(before, panel("playalong_keys_xvfb_transposed.png")) > 20; }))
        << "the transposition slider moves";

    send_x_key(server.display(), frame().id, "q", true);
    ASSERT_TRUE(wait_program_exit(pid)) << "the program quits";
    const std::vector<int> options = numbers_of(config + "/Options.txt");
    ASSERT_GT(options.size(), kTranspositionValue);
    EXPECT_EQ(options[kTranspositionValue], -1) << "the transposition a step down is kept";
}

// A note-on of `pitch` in the synthesizer's log from its line `from` on.
bool note_heard(const std::string& log, size_t from, int pitch)
{
    for (const LoggedMessage& m : logged_messages(log, from))
        if ((m.status & 0xF0) == 0x90 && m.d2 > 0 && m.d1 == pitch) return true;
    return false;
}

void PlayAlongKeysOnX::open_pages_score(const std::string& shot, pid_t* pid)
{
    const std::string score_path = own / "pages.bcc";
    ASSERT_EQ(write_play_along_score(score_path, kColumns, 120, 1), 1);
    make_last_document(own, score_path);
    *pid = start_play_along_program(own, server.display());
    ScreenStaff staff;
    ASSERT_TRUE(wait_for_first_staff(server.display(), kOutput + "/" + shot + "page1.png", kPaletteLeft, &staff, [&] {
        return frame().id != 0;
    })) << "the score is shown";
}

void PlayAlongKeysOnX::pages_by_digits(const std::string& shot, std::initializer_list<const char*> digits,
                                       std::vector<std::vector<uint32_t>>* pages)
{
    *pages = {page_pixels(server.display(), shot + "page1.png")};
    for (const char* digit : digits) {
        send_x_key(server.display(), frame().id, digit);
        std::vector<uint32_t> shown;
        ASSERT_TRUE(wait_until([&] {
            shown = page_pixels(server.display(), shot + "page" + digit + ".png");
            return differing(pages->back(), shown) > pages->back().size() / 50;
        })) << "page "
            << digit << " is shown";
        ASSERT_TRUE(screen_settled(server.display(), own_picture(kOutput + "/" + shot + "step.png")));
        pages->push_back(page_pixels(server.display(), shot + "page" + digit + ".png"));
    }
}

// Ctrl+Left and Ctrl+Right turn one page from the page the digits chose: "3" then Ctrl+Left shows
// the second page, "2" then Ctrl+Right the third. Each page is known by how the digit of its
// number shows it.
TEST_F(PlayAlongKeysOnX, CtrlArrowsTurnFromThePageTheDigitsChose)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";

    pid_t pid = 0;
    ASSERT_NO_FATAL_FAILURE(open_pages_score("playalong_keys_turn_", &pid));
    EXPECT_TRUE(screen_settled(server.display(), own_picture(kOutput + "/playalong_keys_turn_step.png")))
        << "the first page drawn whole";

    // The pages as their digits show them, each once drawn whole (unlike the page before).
    std::vector<std::vector<uint32_t>> pages;
    ASSERT_NO_FATAL_FAILURE(pages_by_digits("playalong_keys_turn_", {"2", "3"}, &pages));

    struct Turn {
        const char* digit;
        const char* arrow;
        size_t turned_to;
    };
    const Turn turns[] = {{"3", "Left", 2}, {"2", "Right", 3}};
    for (const Turn& t : turns) {
        const std::string png = std::string("playalong_keys_turn_") + t.digit + "_" + t.arrow + ".png";
        send_x_key(server.display(), frame().id, "1");
        ASSERT_TRUE(shows(pages, 1, png)) << "the first page";
        send_x_key(server.display(), frame().id, t.digit);
        ASSERT_TRUE(shows(pages, (size_t)(t.digit[0] - '0'), png)) << "page " << t.digit;
        send_x_key(server.display(), frame().id, t.arrow, true);
        EXPECT_TRUE(shows(pages, t.turned_to, png))
            << "page " << t.digit << ", then Ctrl+" << t.arrow << ": page " << t.turned_to;
    }
    close_x_windows(server.display());
    wait_program_exit(pid);
}

// A digit typed with Alt held chooses no page (Alt with a key is a menu key, never a character
// typed into the score): Ctrl+Right after Alt+2 or Alt+3 turns from the first page to the second.
TEST_F(PlayAlongKeysOnX, ADigitWithAltChoosesNoPage)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";

    pid_t pid = 0;
    ASSERT_NO_FATAL_FAILURE(open_pages_score("playalong_keys_alt_", &pid));
    ASSERT_TRUE(screen_settled(server.display(), own_picture(kOutput + "/playalong_keys_alt_step.png")));

    std::vector<std::vector<uint32_t>> pages;
    ASSERT_NO_FATAL_FAILURE(pages_by_digits("playalong_keys_alt_", {"2"}, &pages));

    for (const char* digit : {"2", "3"}) {
        const std::string png = std::string("playalong_keys_alt_") + digit + ".png";
        send_x_key(server.display(), frame().id, "1");
        ASSERT_TRUE(shows(pages, 1, png)) << "the first page";
        send_x_alt_key(server.display(), frame().id, digit);
        send_x_key(server.display(), frame().id, "Right", true);
        EXPECT_TRUE(shows(pages, 2, png)) << "Alt+" << digit << ", then Ctrl+Right: the page after the first";
    }
    close_x_windows(server.display());
    wait_program_exit(pid);
}

// While the band plays measure 2, "2" shows the second page: the play indicator of measure 2,
// which is not on that page, is not drawn on it either. The page looks as it does once the play
// is stopped (Delete).
TEST_F(PlayAlongKeysOnX, APageChosenWhileAMeasureOfAnotherPlaysShowsNoPlayIndicator)
{
    ASSERT_FALSE(server.display().empty()) << "Xvfb is needed";
    ASSERT_FALSE(XvfbServer::find_program("import").empty()) << "a screenshot program is needed";

    const std::string score_path = own / "pages.bcc";
    ASSERT_EQ(write_play_along_score(score_path, kColumns, 120, 1), 1);
    make_last_document(own, score_path);
    write_play_along_options(own, favourite_programs());
    const std::string log = own / "midi.log";
    const pid_t pid = start_play_along_program(own, server.display(), log);

    ScreenStaff staff;
    ASSERT_TRUE(wait_for_first_staff(server.display(), kOutput + "/playalong_keys_indicator_page1.png", kPaletteLeft,
                                     &staff, [&] { return frame().id != 0; }))
        << "the score is shown";
    EXPECT_TRUE(screen_settled(server.display(), own_picture(kOutput + "/playalong_keys_indicator_step.png")))
        << "the first page drawn whole";
    const std::vector<uint32_t> first = page_pixels(server.display(), "playalong_keys_indicator_page1.png");
    ASSERT_FALSE(first.empty());
    const std::vector<std::pair<int, int>> measures = note_wide_measures(staff);
    ASSERT_GE(measures.size(), 2u);
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(log); })) << "the synthesizer's log is opened";

    // A click on measure 2 of the first line: its accompaniment (key 42) plays, and goes on.
    size_t mark = log_lines(log);
    click(server.display(), frame(), measures[1].first + (measures[1].second - measures[1].first) / 5,
          staff.lines[0] + 1);
    ASSERT_TRUE(wait_until([&] { return note_heard(log, mark, 42); })) << "measure 2's accompaniment";

    // "2": the second page, while measure 2 goes on playing; once its window has started again
    // on that page, the page is looked at.
    send_x_key(server.display(), frame().id, "2");
    ASSERT_TRUE(wait_until([&] {
        return differing(first, page_pixels(server.display(), "playalong_keys_indicator_page2.png")) >
            first.size() / 50;
    })) << "the second page is shown";
    mark = log_lines(log);
    ASSERT_TRUE(wait_until([&] { return note_heard(log, mark, 42); })) << "measure 2 plays again";
    const std::vector<uint32_t> playing = page_pixels(server.display(), "playalong_keys_indicator_playing.png");

    // Delete stops the play: the second page at rest.
    send_x_key(server.display(), frame().id, "Delete");
    EXPECT_TRUE(screen_settled(server.display(), own_picture(kOutput + "/playalong_keys_indicator_step.png")))
        << "the play stopped";
    const std::vector<uint32_t> stopped = page_pixels(server.display(), "playalong_keys_indicator_stopped.png");
    EXPECT_GT(differing(first, stopped), first.size() / 50) << "the second page is still shown";
    EXPECT_EQ(differing(playing, stopped), 0u) << "pixels drawn on the second page while measure 2 played";

    close_x_windows(server.display());
    wait_program_exit(pid);
}

// "Au clair de la lune" of the library: a band of several channels whose patterns set their
// volumes (a quiet one among them).
const char* const kScore = "/Biblioth\xC3\xA8que d'origine/Au clair de la lune.bcc";  // UTF-8
// Where "Options.txt" puts the volumes and effects panels, open with the score; the effects
// panel's Start button (item 7) in it.
constexpr int kBandVolumesX = 20, kBandVolumesY = 600, kEffectsX = 460, kEffectsY = 380, kStartX = 73, kStartY = 46;
constexpr int kMelodyChannel = 0;  // 0-based, as in the status byte
constexpr int kVolume = 7;
constexpr int kLevelAtStart = 50, kLevelAfterLeft = 45;  // the level's slider; Left lowers it a step

// "Options.txt" with the volumes and effects panels open where the constants put them.
void write_options_with_panels(const TempFolder& home)
{
    std::filesystem::create_directories(settings_folder(home));
    std::ofstream options(settings_folder(home) + "/Options.txt", std::ios::binary);
    options << "1\n";
    for (int i = 0; i < 16; i++) options << "1 ";
    options << "\n1 100 0\n"
            << kBandVolumesX << " " << kBandVolumesY << " " << kEffectsX << " " << kEffectsY << " 20 550\n1 1 0\n";
}

// The volumes sent to each channel but the melody's, in order, from line `from` of the log on,
// those sent before the first note-on at `from_ms` left out.
std::map<int, std::vector<int>> band_volumes(const std::string& log, size_t from, long from_ms = 0)
{
    std::map<int, std::vector<int>> out;
    for (const LoggedMessage& m : logged_messages(log, from))
        if ((m.status & 0xF0) == 0xB0 && m.d1 == kVolume && (m.status & 0x0F) != kMelodyChannel && m.ms >= from_ms)
            out[m.status & 0x0F].push_back(m.d2);
    return out;
}

// The times of the note-ons of the log from line `from` on.
std::vector<long> note_times(const std::string& log, size_t from)
{
    std::vector<long> out;
    for (const LoggedMessage& m : logged_messages(log, from))
        if ((m.status & 0xF0) == 0x90 && m.d2 > 0 && (out.empty() || out.back() != m.ms)) out.push_back(m.ms);
    return out;
}

void PlayAlongKeysOnX::start_band(const char* library_score, const char* name, const std::string& shot, pid_t* pid,
                                  std::string* log, std::map<int, int>* own_volume)
{
    const std::string score = own / name;
    std::filesystem::copy_file(std::string(std::getenv("BRINDLECOT_DATA")) + library_score, score);
    make_last_document(own, score);
    write_options_with_panels(own);
    *log = own / "midi.log";
    *pid = start_play_along_program(own, server.display(), *log);
    ScreenStaff staff;
    ASSERT_TRUE(wait_for_first_staff(server.display(), kOutput + "/" + shot + ".png", kPaletteLeft, &staff, [&] {
        return frame().id != 0;
    })) << "the score is shown";
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(*log); })) << "the synthesizer's log is opened";

    // Start, once the panels are drawn: the band plays, its pattern setting the volumes of its
    // channels with its first notes.
    ASSERT_TRUE(screen_settled(server.display(), kOutput + "/" + shot + "_panels.png")) << "the panels drawn";
    const XWindow w = frame();
    const size_t mark = log_lines(*log);
    click(server.display(), w, kEffectsX + kStartX - w.x, kEffectsY + kStartY - w.y);
    std::vector<long> times;
    ASSERT_TRUE(wait_until([&] {
        times = note_times(*log, mark);
        return times.size() >= 2;
    })) << "Start plays the band";
    for (const auto& [channel, values] : band_volumes(*log, mark, times[0])) (*own_volume)[channel] = values.back();
    ASSERT_GE(own_volume->size(), 2u) << "a band of several channels";
}

// The accompaniment level moved by its key while the band of a library score plays on its own
// (Start): every channel of the band goes down at once from the volume the band plays it at, none
// of them louder.
TEST_F(PlayAlongKeysOnX, TheAccompanimentKeyLowersEveryChannelFromTheVolumeTheBandPlaysItAt)
{
    ASSERT_XVFB_RUNNING(server);
    pid_t pid = 0;
    std::string log;
    std::map<int, int> own_volume;
    ASSERT_NO_FATAL_FAILURE(start_band(kScore, "clair.bcc", "band_level", &pid, &log, &own_volume));
    size_t mark = 0;

    // Left: the level a step down, sent at once to every channel of the band, each from its own
    // volume.
    mark = log_lines(log);
    send_x_key(server.display(), frame().id, "Left");
    ASSERT_TRUE(wait_until([&] {
        const std::map<int, std::vector<int>> sent = band_volumes(log, mark);
        for (const auto& [channel, volume] : own_volume)
            if (!sent.count(channel)) return false;
        return true;
    })) << "the level sent to the band";
    const std::map<int, std::vector<int>> sent = band_volumes(log, mark);
    for (const auto& [channel, volume] : own_volume) {
        EXPECT_EQ(sent.at(channel).front(), volume * kLevelAfterLeft / kLevelAtStart)
            << "channel " << channel + 1 << ", played at " << volume << " by the band";
        for (int v : sent.at(channel))
            EXPECT_LE(v, volume) << "channel " << channel + 1 << " louder than the band played it";
    }

    close_x_windows(server.display());
    wait_program_exit(pid);
}

// "Frère Jacques" of the library: its band's patterns set the volumes of its channels at each
// bar, where its chords (channel 3) strike.
const char* const kBarVolumesScore = "/Biblioth\xC3\xA8que d'origine/Fr\xC3\xA8re Jacques.bcc";  // UTF-8
constexpr int kChordChannel = 2;  // 0-based
constexpr int kHighestVolume = 127;

// The note-ons of channel `channel` from line `from` of the log on.
int chords_struck(const std::string& log, size_t from, int channel)
{
    std::vector<long> times;
    for (const LoggedMessage& m : logged_messages(log, from))
        if (m.status == (0x90 | channel) && m.d2 > 0 && (times.empty() || times.back() != m.ms)) times.push_back(m.ms);
    return (int)times.size();
}

// The accompaniment level moved by its keys while the band plays on its own (Start) holds in the
// bars that follow: the band, whose patterns give its volumes again at each bar, never goes back
// to the level before the keys, not even in the bar it had made ready before them.
TEST_F(PlayAlongKeysOnX, TheAccompanimentLevelMovedByItsKeysHoldsInTheNextBars)
{
    ASSERT_XVFB_RUNNING(server);
    pid_t pid = 0;
    std::string log;
    std::map<int, int> own_volume;
    ASSERT_NO_FATAL_FAILURE(start_band(kBarVolumesScore, "jacques.bcc", "band_level_bars", &pid, &log, &own_volume));
    size_t mark = 0;

    struct Move {
        const char* key;
        int presses, level;
    } moves[] = {{"Left", 1, kLevelAfterLeft}, {"Right", 3, kLevelAfterLeft + 15}};
    for (const Move& move : moves) {
        SCOPED_TRACE(testing::Message() << move.key << " x" << move.presses);
        mark = log_lines(log);
        for (int i = 0; i < move.presses; i++) send_x_key(server.display(), frame().id, move.key);
        // Two bars on: the one made ready before the keys and the next.
        ASSERT_TRUE(wait_until([&] { return chords_struck(log, mark, kChordChannel) >= 2; })) << "the band plays on";
        const std::map<int, std::vector<int>> sent = band_volumes(log, mark);
        for (const auto& [channel, volume] : own_volume) {
            const int at_level = std::min(kHighestVolume, volume * move.level / kLevelAtStart);
            ASSERT_TRUE(sent.count(channel)) << "channel " << channel + 1 << " takes the level";
            const std::vector<int>& v = sent.at(channel);
            const auto reached = std::find(v.begin(), v.end(), at_level);
            ASSERT_NE(reached, v.end()) << "channel " << channel + 1 << " at " << at_level;
            for (auto k = reached; k != v.end(); ++k)
                EXPECT_EQ(*k, at_level) << "channel " << channel + 1 << " (" << volume << " at 50) left level "
                                        << move.level;
        }
    }

    close_x_windows(server.display());
    wait_program_exit(pid);
}

}  // namespace

}  // namespace play_along_keys_on_x
