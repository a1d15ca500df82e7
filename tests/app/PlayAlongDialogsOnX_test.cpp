// The play-along view's keys after each dialog, in the program on a private X server with the
// volumes, effects and instruments panels open over the score: a dialog opened from a key or a
// menu covers the middle of the screen and, cancelled with Escape, leaves the screen as it was;
// a click on the score then touches a measure, whose loop goes on after the release; F1 sends
// the first favourite's bank select and program change, and Delete stops the loop, as Delete and
// BackSpace do with the step cursor switched on. What the built-in synthesizer received is read
// from its message log; the screenshots are written for a person to look at.
#include "DialogButtons.h"
#include "support/TestPaths.h"
#include "PlayAlongProgram.h"
#include "PlayAlongStart.h"
#include "ShellFixture.h"
#include "framework/XKeys.h"
#include "platform/TempFolder.h"
#include "platform/XvfbServer.h"
#include "support/OwnPicture.h"
#include "support/ProgramOnX.h"
#include "support/WaitUntil.h"
#include "XWindows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include <ostream>

namespace play_along_dialogs_on_x {

namespace {

constexpr short kColumns = 8;
constexpr short kTempo = 240;  // a measure a second
constexpr int kMeasureMs = 1000;
constexpr int kPaletteLeft = 690;
constexpr int kVolumesX = 20, kVolumesY = 380, kEffectsX = 460, kEffectsY = 380, kInstrumentsX = 20,
              kInstrumentsY = 550;
constexpr int kFavourite1 = 41;  // program, 1-based
constexpr int kSoloistChannel = 0;  // 0-based
constexpr int kLowestMelodyPitch = 50;  // the accompaniment plays below
constexpr int kMeasure2Accompaniment = 42;  // the accompaniment note of measure 2
constexpr int kBankSelect = 0;  // controller number
constexpr int kFavouriteBank = 0;
constexpr int kScreenWidth = 1024, kScreenHeight = 768;

// One line of the synthesizer's log with its time.
struct Timed {
    long ms;
    LoggedMessage m;
};
std::vector<Timed> timed_messages(const std::string& log, size_t from)
{
    std::vector<Timed> out;
    for (const LoggedMessage& m : logged_messages(log, from)) out.push_back({m.ms, m});
    return out;
}

int accompaniment_starts(const std::vector<Timed>& sent, long after_ms)
{
    int n = 0;
    for (const Timed& t : sent)
        n += t.ms > after_ms && (t.m.status & 0xF0) == 0x90 && t.m.d1 < kLowestMelodyPitch && t.m.d2 > 0;
    return n;
}

std::string heard_text(const std::string& log, size_t from)
{
    std::string out;
    for (const Timed& t : timed_messages(log, from))
        out += " " + std::to_string(t.ms) + ":" + std::to_string(t.m.status) + "/" + std::to_string(t.m.d1) + "/" +
            std::to_string(t.m.d2);
    return out;
}

// The favourite is in force on the soloist's channel: its program change was sent from line
// `from` on, and the last bank select the channel got, then or before, is the favourite's bank.
bool favourite_sent(const std::string& log, size_t from)
{
    int bank = -1;
    for (const Timed& t : timed_messages(log, 0))
        if (t.m.status == (0xB0 | kSoloistChannel) && t.m.d1 == kBankSelect) bank = t.m.d2;
    bool program = false;
    for (const Timed& t : timed_messages(log, from))
        program |= t.m.status == (0xC0 | kSoloistChannel) && t.m.d1 == kFavourite1 - 1;
    return program && bank == kFavouriteBank;
}

// How many pixels of two screenshots differ (all when their sizes do).
size_t differing(const ScreenShot& a, const ScreenShot& b)
{
    if (a.rgb.size() != b.rgb.size()) return std::max(a.rgb.size(), b.rgb.size()) + 1;
    size_t n = 0;
    for (size_t i = 0; i < a.rgb.size(); i++) n += a.rgb[i] != b.rgb[i];
    return n;
}

// A box of the screen, its corners included.
struct Box {
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
};

// How many pixels of two screenshots differ outside `except`.
size_t differing_outside(const ScreenShot& a, const ScreenShot& b, const Box& except)
{
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size())
        return std::max(a.rgb.size(), b.rgb.size()) + 1;
    size_t n = 0;
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++)
            n += a.at(x, y) != b.at(x, y) && !(x >= except.x1 && x <= except.x2 && y >= except.y1 && y <= except.y2);
    return n;
}

// How many pixels differ in the middle of the screen, where the program centres its dialogs.
size_t differing_in_middle(const ScreenShot& a, const ScreenShot& b)
{
    if (a.rgb.size() != b.rgb.size() || a.width != kScreenWidth) return 1;
    size_t n = 0;
    for (int y = kScreenHeight / 2 - 40; y < kScreenHeight / 2 + 40; y++)
        for (int x = kScreenWidth / 2 - 80; x < kScreenWidth / 2 + 80; x++) {
            const size_t i = (size_t)(y * a.width + x);
            n += a.rgb[i] != b.rgb[i];
        }
    return n;
}

class PlayAlongDialogsOnX : public ShellFixture {
public:
    XWindow frame() const { return largest_shown_window(server.display()); }
    void key(const char* name, bool control = false) { key_on(server.display(), frame().id, name, control); }
    ScreenShot shot(const std::string& name) { return take_screenshot(server.display(), kOutput + "/" + name); }
    // A screenshot that only tells a step apart, kept nowhere.
    ScreenShot look() { return take_screenshot(server.display(), kNoPicture); }
    // The "Fichier" menu's item reached by `downs` presses of Down.
    void file_menu_item(int downs)
    {
        ASSERT_TRUE(menu_opens_on(server.display(), [&] {
            click(server.display(), {frame().id, 0, 0, 0, 0}, 30, 32);
        })) << "Fichier";
        const bool lit = menu_lights_on(server.display(), downs - 1, [&] {
            for (int i = 0; i < downs; i++) key("Down");
        });
        shot("playalong_dialogs_menu_" + std::to_string(downs) + ".png");
        ASSERT_TRUE(lit) << "the menu's enabled item " << downs << " lit";
        key("Return");
    }
    // After Delete: F1 pressed again and again over two measures of the program's clock marks
    // its time in the log, and no accompaniment note starts after the first measure.
    void expect_the_loop_stopped(const std::string& log)
    {
        const size_t mark = log_lines(log);
        long first = -1;
        ASSERT_TRUE(wait_until(
            [&] {
                key("F1");
                const std::vector<Timed> sent = timed_messages(log, mark);
                if (sent.empty()) return false;
                first = sent.front().ms;
                return sent.back().ms >= first + 2 * kMeasureMs;
            },
            std::chrono::milliseconds(100)));
        EXPECT_EQ(accompaniment_starts(timed_messages(log, mark), first + kMeasureMs), 0) << "Delete stops the loop";
    }
    // The program started on a play-along score of its own, `name`.bcc, its first staff shown (the
    // picture written to `png`) and its synthesizer's log `log` opened; `touch` the point a touch
    // of its second measure presses.
    ::testing::AssertionResult started_on_score(const std::string& name, const std::string& png, std::string* log,
                                                pid_t* pid, std::pair<int, int>* touch)
    {
        const std::string score_path = own / (name + ".bcc");
        if (write_play_along_score(score_path, kColumns, kTempo, 1) != 1)
            return ::testing::AssertionFailure() << "the score";
        make_last_document(own, score_path);
        write_play_along_options(own, favourite_programs({{1, kFavourite1}}),
                                 {kVolumesX, kVolumesY, kEffectsX, kEffectsY, kInstrumentsX, kInstrumentsY});
        *log = own / "midi.log";
        *pid = start_play_along_program(own, server.display(), *log);
        ScreenStaff staff;
        if (!wait_for_first_staff(server.display(), kOutput + "/" + png, kPaletteLeft, &staff,
                                  [&] { return frame().id != 0; }))
            return ::testing::AssertionFailure() << "the score is shown";
        if (!wait_until([&] { return std::filesystem::exists(*log); }))
            return ::testing::AssertionFailure() << "the synthesizer's log is opened";
        const std::vector<std::pair<int, int>> measures = note_wide_measures(staff);
        if (measures.size() < 2) return ::testing::AssertionFailure() << "two measures with notes";
        *touch = {measures[1].first + (measures[1].second - measures[1].first) * 3 / 5, staff.lines[0] + 1};
        return ::testing::AssertionSuccess();
    }
    XvfbServer server{"1024x768x24"};
    TempFolder own;
};

struct DialogCase {
    const char* name;
    std::function<void(PlayAlongDialogsOnX&)> open;
};

TEST_F(PlayAlongDialogsOnX, AfterEachDialogF1SendsTheFavouriteAndDeleteStopsTheTouchedMeasure)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");

    std::string log;
    pid_t pid = 0;
    std::pair<int, int> touch;
    ASSERT_TRUE(started_on_score("dialogs", "playalong_dialogs_score.png", &log, &pid, &touch));
    const int touch_x = touch.first, touch_y = touch.second;

    // The three panels.
    for (const char* k : {"v", "e", "i"})
        EXPECT_TRUE(window_opens_on(server.display(), [&] { key(k, true); })) << "Ctrl+" << k;
    ASSERT_TRUE(screen_settled(server.display(), own_picture(kOutput + "/playalong_dialogs_step.png")));

    const DialogCase cases[] = {
        {"import", [](PlayAlongDialogsOnX& t) { t.file_menu_item(7); }},
        {"favourites", [](PlayAlongDialogsOnX& t) { t.key("f", true); }},
        {"midi_setup", [](PlayAlongDialogsOnX& t) { t.key("m", true); }},
        {"save_as", [](PlayAlongDialogsOnX& t) { t.file_menu_item(9); }},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenShot before = shot(std::string("playalong_dialogs_before_") + c.name + ".png");
        ASSERT_FALSE(before.rgb.empty());

        // The dialog over the middle of the screen; Escape leaves the screen as it was.
        c.open(*this);
        ASSERT_TRUE(wait_until([&] {
            const ScreenShot now = look();
            return dialog_came_up(before, now) && differing_in_middle(before, now) > 500;
        })) << "the dialog shows over the middle of the screen";
        EXPECT_TRUE(screen_settled(server.display(), kOutput + "/playalong_dialogs_" + c.name + ".png"));
        key("Escape");
        ScreenShot after;
        EXPECT_TRUE(wait_until([&] {
            after = look();
            return differing(before, after) == 0;
        })) << "the dialog closed leaves nothing behind: "
            << differing(before, after) << " pixels differ";

        // F1: the first favourite's bank and program on the soloist's channel (a bank select the
        // channel already has is not sent again).
        size_t mark = log_lines(log);
        key("F1");
        EXPECT_TRUE(wait_until([&] { return favourite_sent(log, mark); }))
            << "F1 sends the favourite's bank select and program change; sent" << heard_text(log, mark);

        // A click on measure 2: its loop goes on after the release.
        EXPECT_TRUE(screen_settled(server.display(), own_picture(kOutput + "/playalong_dialogs_step.png")));
        const ScreenShot untouched = look();
        mark = log_lines(log);
        click(server.display(), frame(), touch_x, touch_y);
        ASSERT_TRUE(wait_until([&] {
            const std::vector<Timed> sent = timed_messages(log, mark);
            int n = 0;
            for (const Timed& t : sent)
                n += (t.m.status & 0xF0) == 0x90 && t.m.d1 == kMeasure2Accompaniment && t.m.d2 > 0;
            return n >= 2;
        })) << "the touched measure loops; heard"
            << heard_text(log, mark);

        // Delete: the loop stops, and its marks on the score go.
        key("Delete");
        EXPECT_TRUE(wait_until([&] {
            after = look();
            return differing(untouched, after) == 0;
        })) << "the score is as before the touch: "
            << differing(untouched, after) << " pixels differ";
        expect_the_loop_stopped(log);
        if (HasFatalFailure()) return;
    }

    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid)) << "the program ends on Ctrl+Q";
}

// With the step cursor switched on ("p") over a touched measure that loops, Delete and BackSpace
// stop the loop as they do in touch play: the editor that the cursor works in does not keep them.
TEST_F(PlayAlongDialogsOnX, DeleteAndBackSpaceStopTheTouchedMeasureWithTheStepCursorOn)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");

    std::string log;
    pid_t pid = 0;
    std::pair<int, int> touch;
    ASSERT_TRUE(started_on_score("cursor", "playalong_cursor_score.png", &log, &pid, &touch));
    const int touch_x = touch.first, touch_y = touch.second;
    // The palettes stand right of the score: the step cursor's cell lights there.
    const Box score_side{0, 0, kPaletteLeft - 1, kScreenHeight - 1};
    const auto switch_cursor = [&](const char* what) {
        const ScreenShot before = look();
        key("p");
        EXPECT_TRUE(wait_until([&] { return differing_outside(before, look(), score_side) > 0; }))
            << "the step cursor's cell changes: " << what;
    };

    const char* const keys[] = {"Delete", "BackSpace"};
    for (const char* k : keys) {
        SCOPED_TRACE(k);
        const size_t mark = log_lines(log);
        click(server.display(), frame(), touch_x, touch_y);
        ASSERT_TRUE(wait_until([&] {
            int n = 0;
            for (const Timed& t : timed_messages(log, mark))
                n += (t.m.status & 0xF0) == 0x90 && t.m.d1 == kMeasure2Accompaniment && t.m.d2 > 0;
            return n >= 2;
        })) << "the touched measure loops; heard"
            << heard_text(log, mark);
        switch_cursor("on");
        shot(std::string("playalong_cursor_on_") + k + ".png");
        key(k);
        expect_the_loop_stopped(log);
        switch_cursor("off");
        if (HasFailure()) break;
    }

    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid)) << "the program ends on Ctrl+Q";
}

// The dialogs the play-along view opens, each ended with the mouse of the X server (xdotool):
// with the three panels shown, the dialog stands above them (its OK and Annuler are drawn where
// they are, and the click there reaches them); Annuler, and OK, end it and leave the screen as
// it was; afterwards F1 sends the favourite's program, a touched measure loops and Delete stops
// it. Each group of dialogs is tried in a start of the program of its own.
enum class OkEnds {
    Dialog,  // OK ends the dialog and nothing else shows
    AsksAFile,  // OK goes on to a file dialog, which Escape ends
    WritesAWav,  // OK writes the WAV file, then the dialog ends
};

struct ButtonCase {
    const char* name;
    At first, then;  // clicked in turn to open it: a menu's title and its item
    At opener, opener_cancel;  // a button of the dialog the menu opens, which opens this one over
        // it, and that dialog's Annuler, clicked once this one has ended ({0, 0}: none)
    bool named_first;  // a file dialog asks for the name first, which Return gives
    At ok, cancel;  // {0, 0}: no Annuler
    OkEnds ok_ends;
};

constexpr At kFileTitle{30, 32}, kOptionsTitle{150, 32}, kHelpTitle{200, 32};
constexpr At kFavouritesItem{200, 75}, kFavouritesOk{622, 533}, kFavouritesCancel{730, 533};
constexpr At kSecondFavourite{392, 312};  // its button in "Instruments favoris"
constexpr At kChooserOk{574, 533}, kChooserCancel{682, 533};  // the instrument chooser's buttons
constexpr Box kFocusMoves{277, 266, 507, 328};  // the first two favourites' buttons
const ButtonCase kButtonCases[] = {
    {"favourites", kOptionsTitle, kFavouritesItem, {}, {}, false, kFavouritesOk, kFavouritesCancel, OkEnds::Dialog},
    {"instrument_chooser", kOptionsTitle, kFavouritesItem, kSecondFavourite, kFavouritesCancel, false, kChooserOk,
     kChooserCancel, OkEnds::Dialog},
    {"midi_setup", kOptionsTitle, {200, 55}, {}, {}, false, {572, 488}, {680, 488}, OkEnds::Dialog},
    {"parameters", kOptionsTitle, {200, 95}, {}, {}, false, {654, 649}, {768, 649}, OkEnds::Dialog},
    {"audio_setup", kOptionsTitle, {200, 135}, {}, {}, false, {688, 563}, {580, 563}, OkEnds::Dialog},
    {"key_equivalents", kOptionsTitle, {200, 155}, {}, {}, false, {614, 571}, {726, 571}, OkEnds::Dialog},
    {"about", kHelpTitle, {250, 83}, {}, {}, false, {512, 525}, {}, OkEnds::Dialog},
    {"audio_export", kFileTitle, {60, 291}, {}, {}, true, {674, 529}, {357, 529}, OkEnds::WritesAWav},
    {"page_setup", kFileTitle, {60, 319}, {}, {}, false, {524, 464}, {636, 464}, OkEnds::Dialog},
    {"midi_export", kFileTitle, {60, 271}, {}, {}, false, {447, 463}, {577, 463}, OkEnds::AsksAFile},
    {"print", kFileTitle, {60, 339}, {}, {}, false, {524, 479}, {636, 479}, OkEnds::AsksAFile},
};

struct ButtonGroup {
    const char* name;
    const ButtonCase* first;
    size_t count;
};

// Printed by its name in the test's listing, so that the test keeps its name from one build to the next.
void PrintTo(const ButtonGroup& g, std::ostream* os)
{
    *os << g.name;
}
// Two or three dialogs in one start of the program: four took most of a test's ten minutes under
// the address sanitizer with every core busy.
// clang-format off
const ButtonGroup kButtonGroups[] = {
    {"Favourites_InstrumentChooser", kButtonCases, 2},
    {"MidiSetup_Parameters", kButtonCases + 2, 2},
    {"AudioSetup_KeyEquivalents", kButtonCases + 4, 2},
    {"About_AudioExport", kButtonCases + 6, 2},
    {"PageSetup_MidiExport_Print", kButtonCases + 8, 3},
};
// clang-format on
static_assert(sizeof(kButtonCases) / sizeof(kButtonCases[0]) == 11, "every dialog in a group");

// The length in seconds sox reads in a WAV file (0 when it cannot read it).
double wav_seconds(const std::string& path)
{
    double seconds = 0;
    if (FILE* p = ::popen(("soxi -D '" + path + "' 2>/dev/null").c_str(), "r")) {
        if (std::fscanf(p, "%lf", &seconds) != 1) seconds = 0;
        ::pclose(p);
    }
    return seconds;
}

class PlayAlongDialogButtonsOnX : public PlayAlongDialogsOnX, public ::testing::WithParamInterface<ButtonGroup> {
public:
    void TearDown() override
    {
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        PlayAlongDialogsOnX::TearDown();
    }
    bool xdotool(const std::string& arguments) const { return xdotool_on(server.display(), arguments); }
    bool mouse(At p) const { return mouse_click_on(server.display(), p); }
    // Waits until the screen is `before` again, but for the box `except` (the button that took
    // the focus by the click that opened the dialog) when given.
    ::testing::AssertionResult back_to(const ScreenShot& before, const Box& except = {})
    {
        ScreenShot after;
        if (wait_until([&] { return differing_outside(before, after = look(), except) == 0; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << differing_outside(before, after, except) << " pixels differ";
    }

    // The play-along view on a score of its own, the three panels open.
    void start()
    {
        const std::string score_path = own / "buttons.bcc";
        ASSERT_EQ(write_play_along_score(score_path, kColumns, kTempo, 1), 1);
        make_last_document(own, score_path);
        write_play_along_options(own, favourite_programs({{1, kFavourite1}}),
                                 {kVolumesX, kVolumesY, kEffectsX, kEffectsY, kInstrumentsX, kInstrumentsY});
        log = own / "midi.log";
        pid = start_play_along_program(own, server.display(), log);
        ScreenStaff staff;
        ASSERT_TRUE(wait_for_first_staff(server.display(), kOutput + "/playalong_buttons_score.png", kPaletteLeft,
                                         &staff, [&] { return frame().id != 0; }))
            << "the score is shown";
        ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(log); })) << "the synthesizer's log is opened";
        const std::vector<std::pair<int, int>> measures = note_wide_measures(staff);
        ASSERT_GE(measures.size(), 2u);
        ASSERT_EQ(staff.lines.size(), 5u);
        touch = {measures[1].first + (measures[1].second - measures[1].first) * 3 / 5, staff.lines[0] + 1};
        for (const char* k : {"v", "e", "i"})
            ASSERT_TRUE(window_opens_on(server.display(), [&] { key(k, true); })) << "Ctrl+" << k;
        ASSERT_TRUE(screen_settled(server.display(), own_picture(kOutput + "/playalong_buttons_step.png")));
    }

    // F1 sends the favourite; a measure touched loops, and Delete stops it.
    void keys_reach_the_view()
    {
        size_t mark = log_lines(log);
        key("F1");
        EXPECT_TRUE(wait_until([&] { return favourite_sent(log, mark); }))
            << "F1 sends the favourite's bank select and program change; sent" << heard_text(log, mark);
        // The screen the touch's marks go from, at rest: the program may still be drawing what
        // came before F1 when the favourite is heard.
        const ScreenShot untouched =
            settled_shot(server.display(), own_picture(kOutput + "/playalong_buttons_untouched.png"));
        ASSERT_FALSE(untouched.rgb.empty()) << "the screen at rest before the touch";
        mark = log_lines(log);
        click(server.display(), frame(), touch.x, touch.y);
        ASSERT_TRUE(wait_until([&] {
            int n = 0;
            for (const Timed& t : timed_messages(log, mark))
                n += (t.m.status & 0xF0) == 0x90 && t.m.d1 == kMeasure2Accompaniment && t.m.d2 > 0;
            return n >= 2;
        })) << "the touched measure loops; heard"
            << heard_text(log, mark);
        key("Delete");
        EXPECT_TRUE(back_to(untouched)) << "Delete stops the loop and its marks go";
        expect_the_loop_stopped(log);
        if (HasFatalFailure()) return;
    }

    // Waits until the button at `p` is drawn on a screen that differs from `before`.
    bool drawn_over(const ScreenShot& before, At p)
    {
        return wait_until([&] {
            const ScreenShot s = look();
            return button_around(s, p) && differing(before, s) > 0;
        });
    }

    // Opens the dialog, checks it stands above the panels, and ends it by `button`.
    void open_and_end(const ButtonCase& c, At button, const std::string& png)
    {
        const ScreenShot before = look();
        ASSERT_TRUE(menu_opens_on(server.display(), [&] { mouse(c.first); })) << "the menu opens";
        ASSERT_TRUE(mouse(c.then));
        // What the screen comes back to when the dialog ends: the dialog that opened it, if any.
        ScreenShot under = before;
        if (c.opener.x) {
            ASSERT_TRUE(drawn_over(before, c.opener_cancel)) << "the dialog that opens it shows";
            ASSERT_TRUE(screen_settled(server.display(), own_picture(kOutput + "/playalong_buttons_step.png")));
            under = look();
            ASSERT_TRUE(mouse(c.opener));
        }
        if (c.named_first) {
            ASSERT_TRUE(wait_until([&] { return dialog_came_up(before, look()); }))
                << "a file dialog asks for the name";
            ASSERT_TRUE(screen_settled(server.display(), kOutput + "/playalong_buttons_" + c.name + "_name.png"));
            ASSERT_TRUE(xdotool("key Return"));
        }
        ASSERT_TRUE(drawn_over(under, c.ok)) << "the dialog's OK is drawn over the panels";
        ASSERT_TRUE(screen_settled(server.display(), kOutput + "/" + png));
        const ScreenShot s = shot(png);
        ASSERT_TRUE(button_around(s, c.ok));
        if (c.cancel.x) {
            EXPECT_TRUE(button_around(s, c.cancel)) << "and its Annuler";
        }
        ASSERT_TRUE(mouse(button));
        const bool ok = button.x == c.ok.x && button.y == c.ok.y;
        if (ok && c.ok_ends == OkEnds::AsksAFile) {
            ASSERT_TRUE(wait_until([&] {
                const ScreenShot now = look();
                return !button_around(now, c.ok) && dialog_came_up(before, now);
            })) << "a file dialog asks for the name";
            ASSERT_TRUE(screen_settled(server.display(), kOutput + "/playalong_buttons_" + c.name + "_file.png"));
            key("Escape");
        }
        if (c.opener.x) {
            // The focus frame has gone from the first button to the one clicked.
            EXPECT_TRUE(back_to(under, kFocusMoves)) << "the dialog ended shows the one that opened it as it was";
            ASSERT_TRUE(mouse(c.opener_cancel));
        }
        EXPECT_TRUE(back_to(before)) << "the dialog ended leaves the screen as it was";
        if (c.ok_ends == OkEnds::WritesAWav) {
            const std::string wav = file_ending_with(own / "data", ".wav");  // the user's data folder
            if (!ok) {
                EXPECT_TRUE(wav.empty()) << "Annuler writes nothing";
                return;
            }
            ASSERT_FALSE(wav.empty()) << "the WAV file is written";
            // Eight measures at a measure a second.
            EXPECT_GE(wav_seconds(wav), kColumns * kMeasureMs / 1000.0) << "sox reads " << wav;
        }
    }

    std::string log;
    pid_t pid = 0;
    At touch{};
};

TEST_P(PlayAlongDialogButtonsOnX, EndByOkAndAnnulerAndTheKeysStillReachTheView)
{
    ASSERT_XVFB_RUNNING(server);
    ASSERT_PROGRAM_INSTALLED("import");
    ASSERT_PROGRAM_INSTALLED("xdotool");
    ASSERT_PROGRAM_INSTALLED("soxi");
    start();
    if (HasFatalFailure()) return;
    const ButtonGroup& group = GetParam();
    for (size_t i = 0; i < group.count; i++) {
        const ButtonCase& c = group.first[i];
        SCOPED_TRACE(c.name);
        for (const At button : {c.cancel, c.ok}) {
            if (!button.x) continue;
            const bool ok = button.x == c.ok.x && button.y == c.ok.y;
            SCOPED_TRACE(ok ? "OK" : "Annuler");
            open_and_end(c, button, std::string("playalong_buttons_") + c.name + (ok ? "_ok" : "_cancel") + ".png");
            if (HasFatalFailure()) return;
            keys_reach_the_view();
            if (HasFatalFailure()) return;
        }
    }
    key("q", true);
    EXPECT_TRUE(wait_program_exit(pid)) << "the program ends on Ctrl+Q";
}

INSTANTIATE_TEST_SUITE_P(Groups, PlayAlongDialogButtonsOnX, ::testing::ValuesIn(kButtonGroups),
                         [](const ::testing::TestParamInfo<ButtonGroup>& info) { return info.param.name; });

}  // namespace

}  // namespace play_along_dialogs_on_x
