#include "framework/UserInput.h"

#include "framework/LocalTime.h"
#include "framework/CApplication.h"
#include "framework/CWindow.h"
#include "framework/EventDispatch.h"

#include "HeadlessInput.h"

#include "platform/HeadlessBackend.h"
#include "platform/WindowManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

std::vector<Message> g_seen;

intptr_t panel_proc(WindowId window, Message& message)
{
    if (message.kind == MessageKind::ButtonDown || message.kind == MessageKind::ButtonUp ||
        message.kind == MessageKind::MouseMove || message.kind == MessageKind::Character ||
        message.kind == MessageKind::Command)
        g_seen.push_back(message);
    return default_window_proc(window, message);
}

class UserInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = open_screen_window(wm, "Panel", panel_proc);
        wm->activate_window(window);
        wm->set_focus(window);
        g_seen.clear();
        application = &app;
    }
    void TearDown() override
    {
        application = nullptr;
        TerminerAutoDemo = 0;
    }
    void pump()
    {
        Message m;
        while (wm->peek_message(m, true)) {
            wm->translate_message(m);
            wm->dispatch_message(m);
        }
    }
    // A visible child of the test's window, of a class of its own drawn by `proc`.
    WindowId child_window(const char* class_name, WindowProc proc, Rect rect)
    {
        wm->register_class({class_name, proc, 0, 0xFFFFFF, Cursor::Arrow});
        WindowOptions o;
        o.class_name = class_name;
        o.style = StyleChild | StyleVisible;
        o.parent = window;
        o.rect = rect;
        return wm->create_window(o);
    }
    std::unique_ptr<WindowManager> wm;
    WindowId window = 0;
    CApplication app;
};

TEST(SlideDuration, ConstantSpeedAndCap)
{
    const struct {
        int32_t dx, dy, ms, expected;
    } cases[] = {
        {700, 0, -1, 2000}, {0, -350, -1, 1000}, {300, 400, -1, 1428}, {3000, 0, -1, 5000},
        {10, 10, 0, 0},     {10, 10, 250, 250},  {10, 10, 9000, 5000}, {0, 0, -1, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(slide_duration(c.dx, c.dy, c.ms), c.expected) << c.dx << "," << c.dy;
}

TEST_F(UserInput, SlideTakesItsTimeAndEndsOnTarget)
{
    wm->set_cursor_position({0, 0});
    pump();
    const int64_t start = wm->now();
    slide_mouse_to(700, 0, -1);
    EXPECT_GE(wm->now() - start, 2000);
    EXPECT_LT(wm->now() - start, 2100);
    pump();
    EXPECT_EQ(get_mouse_x(), 700);
    EXPECT_EQ(get_mouse_y(), 0);
    EXPECT_GT(g_seen.size(), 100u);  // the pointer travelled, and the program kept running

    const int64_t now = wm->now();
    slide_mouse_to(10, 20, 0);  // at once
    pump();
    EXPECT_EQ(wm->now(), now);
    EXPECT_EQ(get_mouse_x(), 10);

    // In a script's absolute timing the slide counts in its clock; a stop request cuts it short.
    app.script.absolu = true;
    app.script.time_position = 100;
    TerminerAutoDemo = 1;
    slide_mouse_to(360, 20, -1);
    EXPECT_EQ(app.script.time_position, 1100);
    pump();
    EXPECT_EQ(get_mouse_x(), 360);
}

TEST_F(UserInput, ButtonsComeFromTheScriptWhileItPlaysOrRecords)
{
    wm->inject_mouse_button(ButtonLeft, true, {5, 5});
    pump();
    EXPECT_EQ(get_mouse_left(), 1);
    EXPECT_EQ(get_mouse_right(), 0);
    app.script.playing = 1;
    EXPECT_EQ(get_mouse_left(), 0);
    app.script.right_button = 1;
    EXPECT_EQ(get_mouse_right(), 1);
    app.script.playing = 0;
    app.script.recording = 1;
    app.script.left_button = 1;
    EXPECT_EQ(get_mouse_left(), 1);
}

TEST_F(UserInput, BeepRingsTheDisplaysBell)
{
    const auto& display = dynamic_cast<const HeadlessBackend&>(wm->backend());
    const int bells = display.bells(), beeps = beep_count;
    beep();
    EXPECT_EQ(display.bells(), bells + 1);
    EXPECT_EQ(beep_count, beeps + 1);
}

TEST_F(UserInput, ClickLandsWhereThePointerIs)
{
    wm->set_cursor_position({40, 30});
    pump();
    g_seen.clear();
    mouse_clic_left(400, 300);
    pump();
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].kind, MessageKind::ButtonDown);
    EXPECT_EQ(g_seen[0].x, 40);
    EXPECT_EQ(g_seen[1].kind, MessageKind::ButtonUp);
    move_mouse(-5, 7);
    pump();
    EXPECT_EQ(get_mouse_x(), 35);
    EXPECT_EQ(get_mouse_y(), 37);
}

// A wait draws what waits to be drawn and lasts at least its time; a wait of 0 only draws and
// returns at once (a loop that draws between turns of a long job waits for nothing).
TEST_F(UserInput, AWaitDrawsWhatWaitsAndLastsItsTimeNoMore)
{
    const struct {
        int32_t ms;
        bool keep;
        int64_t most;  // milliseconds of the clock it may take
    } cases[] = {{0, false, 0}, {0, true, 0}, {1, false, 2}, {1, true, 2}, {50, true, 51}};
    for (const auto& c : cases) {
        pump();
        g_seen.clear();
        wm->invalidate(window, nullptr, false);
        wm->inject_text("x");
        const int64_t start = wm->now();
        if (c.keep)
            wait_ms_keeping_input(c.ms);
        else
            wait_ms(c.ms);
        const int64_t took = wm->now() - start;
        EXPECT_GE(took, c.ms) << c.ms;
        EXPECT_LE(took, c.most) << c.ms;
        EXPECT_TRUE(wm->update_area(window).empty()) << c.ms << ": what waited is drawn";
        pump();
        EXPECT_EQ(g_seen.size(), c.keep ? 1u : 0u) << c.ms << ": the input kept or dropped";
    }
}

namespace {

// A window drawn again and again, as one that animates asks: each drawing takes a millisecond of
// the clock and asks for the next, `g_paints_left` more times.
int g_paints_left = 0;

intptr_t animated_proc(WindowId window, Message& message)
{
    WindowManager* wm = WindowManager::current();
    if (message.kind != MessageKind::Paint) return default_window_proc(window, message);
    const PaintContext paint = wm->begin_paint(window);
    wm->end_paint(window, paint);
    dynamic_cast<HeadlessBackend&>(wm->backend()).advance(1);  // the virtual clock
    if (g_paints_left > 0) {
        g_paints_left--;
        wm->invalidate(window, nullptr, false);
    }
    return 0;
}

}  // namespace

// A window that keeps asking to be drawn again holds neither wait past its time, and what it drew
// is on the screen when the wait ends: a window drawn while its handling waits (the score, after
// a progression is written) is not left hidden behind a window gone meanwhile.
TEST_F(UserInput, AWaitEndsOnTimeWhileAWindowKeepsAskingToBeDrawn)
{
    constexpr int32_t kWait = 20;
    constexpr int kPaints = 1000;
    const WindowId animated = child_window("Animated", animated_proc, {10, 10, 110, 60});
    ASSERT_NE(animated, 0u);
    auto& display = dynamic_cast<HeadlessBackend&>(wm->backend());
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "the wait keeps the input" : "the wait drops the input");
        g_paints_left = 0;
        pump();
        display.take_presented();
        g_paints_left = kPaints;
        wm->invalidate(animated, nullptr, false);
        const int64_t start = wm->now();
        if (keep)
            wait_ms_keeping_input(kWait);
        else
            wait_ms(kWait);
        const int64_t took = wm->now() - start;
        EXPECT_GE(took, kWait);
        EXPECT_LE(took, kWait + 2) << "the wait ends on time, not once the window stops asking";
        EXPECT_GT(g_paints_left, 0);
        EXPECT_FALSE(display.take_presented().empty()) << "what was drawn is on the screen";
    }
    g_paints_left = 0;
}

namespace {

std::vector<Message> g_child_seen;
bool g_wait_drops = false;  // the waiting window waits with wait_ms, not wait_ms_keeping_input

// A window that handles a press as the score does with some tools: it takes the mouse, then
// waits a little (a note sounds) before its handling ends; the release gives the mouse back.
intptr_t waiting_proc(WindowId window, Message& message)
{
    WindowManager* wm = WindowManager::current();
    if (message.kind == MessageKind::ButtonDown || message.kind == MessageKind::ButtonUp ||
        message.kind == MessageKind::KeyDown)
        g_child_seen.push_back(message);
    if (message.kind == MessageKind::ButtonDown) {
        wm->set_capture(window);
        if (g_wait_drops)
            wait_ms(100);
        else
            wait_ms_keeping_input(100);
    }
    if (message.kind == MessageKind::ButtonUp) wm->release_capture();
    return default_window_proc(window, message);
}

}  // namespace

// The user clicks a window whose handling of the press waits, and at once clicks elsewhere: the
// second click reaches what it lands on once the first one's handling ends (the title of a menu
// bar opens its menu, another window gets the press and the release), and the first window gets
// only its own click. The keys typed next go where the keyboard is then: in the open menu, Down
// and Return choose its first item. A wait that drops the input drops the second click and the
// keys whole, but not the first click's release: the first window lets go of the mouse, and the
// user's next click lands where it is made.
TEST_F(UserInput, AClickMadeWhileAPressIsHandledLandsWhereItIsMade)
{
    const MenuHandle bar = create_menu(false), file = create_menu(true);
    ASSERT_TRUE(insert_menu_item(file, 0, "Ouvrir", 1, 0));
    ASSERT_TRUE(insert_menu_item(file, 1, "Fermer", 2, 0));
    ASSERT_TRUE(insert_menu_item(bar, 0, "Fichier", 0, 0, file));
    ASSERT_TRUE(set_window_menu(window, bar));
    const WindowId waiting = child_window("Waiting", waiting_proc, {0, 0, 400, 300});
    ASSERT_NE(waiting, 0u);
    const Point in_waiting = wm->client_to_screen(waiting, {200, 150});
    const Point title = menu_item_centre(window, bar, 0);
    const Point beside = wm->client_to_screen(window, {600, 400});  // the frame, off the child

    const struct {
        const char* name;
        Point second;
        MouseButton button;
        bool menu_opens;
    } cases[] = {
        {"the menu bar's title", title, ButtonLeft, true},
        {"another window", beside, ButtonLeft, false},
        {"another window, right button", beside, ButtonRight, false},
    };
    struct Seen {
        std::vector<Message> frame, commands;
    };
    auto seen_by_frame = [] {
        Seen s;
        for (const Message& m : g_seen) {
            if (m.kind == MessageKind::ButtonDown || m.kind == MessageKind::ButtonUp) s.frame.push_back(m);
            if (m.kind == MessageKind::Command) s.commands.push_back(m);
        }
        return s;
    };
    auto second_click_and_keys = [&](Point at, MouseButton button) {
        wm->inject_mouse_move(at);
        wm->inject_mouse_button(button, true, at);
        wm->inject_mouse_button(button, false, at);
        for (Key k : {KeyDown, KeyReturn}) {
            wm->inject_key(k, true);
            wm->inject_key(k, false);
        }
    };
    for (const bool drops : {false, true}) {
        g_wait_drops = drops;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (drops ? ", the wait drops the input" : ", the wait keeps it"));
            close_menus();
            pump();
            g_seen.clear();
            g_child_seen.clear();
            inject_click(*wm, in_waiting);
            second_click_and_keys(c.second, c.button);
            pump();
            ASSERT_EQ(g_child_seen.size(), 2u) << "the waiting window gets its own press and release only";
            EXPECT_EQ(g_child_seen[0].kind, MessageKind::ButtonDown);
            EXPECT_EQ(g_child_seen[1].kind, MessageKind::ButtonUp);
            EXPECT_NE(wm->capture(), waiting) << "the mouse is given back";
            if (drops) {
                const Seen dropped = seen_by_frame();
                EXPECT_TRUE(dropped.frame.empty() && dropped.commands.empty()) << "the click and keys are dropped";
                EXPECT_FALSE(menus_open());
                EXPECT_EQ(wm->mouse_buttons(), 0) << "the buttons let go are up";
                EXPECT_FALSE(wm->key_pressed(KeyReturn));
                // The user clicks again, the wait over.
                g_seen.clear();
                second_click_and_keys(c.second, c.button);
                pump();
                EXPECT_EQ(g_child_seen.size(), 2u) << "the next click is not the waiting window's";
            }
            const Seen s = seen_by_frame();
            if (c.menu_opens) {
                EXPECT_TRUE(s.frame.empty()) << "a press on the bar is the bar's";
                ASSERT_EQ(s.commands.size(), 1u) << "the menu opened and took the keys";
                EXPECT_EQ(s.commands[0].id, 1);
            } else {
                EXPECT_TRUE(s.commands.empty());
                ASSERT_EQ(s.frame.size(), 2u) << "the press and the release";
                EXPECT_EQ(s.frame[0].kind, MessageKind::ButtonDown);
                EXPECT_EQ(s.frame[0].button, c.button);
                EXPECT_EQ(s.frame[1].kind, MessageKind::ButtonUp);
            }
            EXPECT_FALSE(menus_open());
        }
    }
    g_wait_drops = false;
    close_menus();
    set_window_menu(window, 0);
    destroy_menu(bar);
}

// The user presses a key during a pause of a demonstration (the pause before a replayed press):
// Escape ends the pause at once and asks the demonstration to end, as it does between pauses;
// any other key, or Escape with no demonstration playing, is dropped and the pause lasts its
// time. Nothing of it reaches a window.
TEST_F(UserInput, EscapeDuringADemonstrationsPauseEndsIt)
{
    constexpr int32_t kPause = 400;
    const struct {
        bool playing;
        Key key;
        bool ends;
    } cases[] = {{true, KeyEscape, true}, {true, KeyA, false}, {false, KeyEscape, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.playing) + " " + std::to_string(c.key));
        pump();
        g_seen.clear();
        TerminerAutoDemo = 0;
        app.script.playing = c.playing ? 1 : 0;
        wm->inject_key(c.key, true);
        wm->inject_key(c.key, false);
        const int64_t start = wm->now();
        wait_ms(kPause);
        const int64_t took = wm->now() - start;
        EXPECT_EQ(TerminerAutoDemo, c.ends ? 1 : 0);
        if (c.ends)
            EXPECT_LT(took, kPause) << "the pause ends at once";
        else
            EXPECT_GE(took, kPause) << "the pause lasts its time";
        app.script.playing = 0;
        pump();
        EXPECT_TRUE(g_seen.empty()) << "the key reaches no window";
    }
}

TEST_F(UserInput, WaitSwallowsInputAndKeepsTheQuit)
{
    wm->inject_text("abc");
    const int64_t start = get_time_pos();
    wait_ms(300);
    EXPECT_GT(get_time_pos() - start, 300);
    pump();
    EXPECT_TRUE(g_seen.empty());

    // A quit ends either wait at once and stays for the message loop.
    for (const bool keep : {false, true}) {
        const int64_t before = get_time_pos();
        wm->post_quit(3);
        if (keep)
            wait_ms_keeping_input(10000);
        else
            wait_ms(10000);
        EXPECT_LT(get_time_pos() - before, 1000) << keep;
        Message m;
        EXPECT_FALSE(wm->get_message(m)) << keep;
        EXPECT_EQ(m.id, 3) << keep;
    }
    EXPECT_GE(get_cur_hour(), 0);
    EXPECT_LT(get_cur_minute(), 60);
    EXPECT_LT(get_cur_second(), 61);
}

}  // namespace
