#include "platform/DisplayChoice.h"
#include "platform/WindowManager.h"
#include "platform/X11Backend.h"

#include "XClient.h"
#include "XDisplayFixture.h"
#include "app/XWindows.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>

namespace x11_backend {

using namespace platform;

namespace {

std::vector<Message> g_log;

void paint_bands(WindowId window, uint32_t first, uint32_t second)
{
    WindowManager* wm = WindowManager::current();
    const PaintContext paint = wm->begin_paint(window);
    for (int32_t y = 0; y < paint.pixels.height; ++y)
        for (int32_t x = 0; x < paint.pixels.width; ++x)
            paint.pixels.row(y)[x] = opaque(((x / 40 + y / 40) % 2) ? first : second);
    wm->end_paint(window, paint);
}

// A window that logs its messages and paints itself in squares of two colours.
template <uint32_t First, uint32_t Second> intptr_t banded_proc(WindowId window, Message& message)
{
    g_log.push_back(message);
    if (message.kind == MessageKind::Paint) {
        paint_bands(window, First, Second);
        return 0;
    }
    return default_window_proc(window, message);
}

const WindowProc frame_proc = banded_proc<0xE8E0D0, 0xD0C8B8>;
const WindowProc panel_proc = banded_proc<0x3070C0, 0x5090E0>;

// Pumps messages until `done` holds or five seconds pass.
template <typename Done> bool pump_until(WindowManager& wm, Done done)
{
    const int64_t limit = wm.now() + 5000;
    Message m;
    while (wm.now() < limit) {
        if (done()) return true;
        if (!wm.get_message(m)) return false;
        wm.translate_message(m);
        wm.dispatch_message(m);
    }
    return done();
}

bool logged(MessageKind kind, WindowId window)
{
    for (const Message& m : g_log)
        if (m.kind == kind && m.window == window) return true;
    return false;
}

TEST(DisplayChoice, SwitchesForceTheHeadlessDisplay)
{
    const char* plain[] = {"brindlecot", "score.bcc"};
    const char* forced[] = {"brindlecot", "--headless"};
    EXPECT_TRUE(headless_requested(2, forced));
    std::unique_ptr<Backend> backend = make_backend(2, forced);
    EXPECT_TRUE(backend->virtual_clock());
    const char* saved = std::getenv("BRINDLECOT_HEADLESS");
    setenv("BRINDLECOT_HEADLESS", "1", 1);
    EXPECT_TRUE(headless_requested(2, plain));
    unsetenv("BRINDLECOT_HEADLESS");
    EXPECT_FALSE(headless_requested(2, plain));
    if (saved) setenv("BRINDLECOT_HEADLESS", saved, 1);
}

class X11Display : public XDisplayFixture {
protected:
    // A maximised frame window that has the keyboard, shown on the server (0 when it could not
    // be made), of a class with the ClassStyle bits `class_style`; a timer keeps the loop turning
    // while the server answers.
    WindowId shown_frame(uint32_t class_style = 0)
    {
        WindowManager& wm = *window_manager;
        if (!wm.register_class({"Frame", frame_proc, class_style, 0xFFFFFF, platform::Cursor::Arrow})) return 0;
        WindowOptions options;
        options.class_name = "Frame";
        options.style = StyleCaption | StyleMaximized | StyleVisible;
        const WindowId frame = wm.create_window(options);
        if (frame == 0) return 0;
        wm.activate_window(frame);
        wm.set_focus(frame);
        wm.set_timer(frame, 1, 20);
        return pump_until(wm, [&] { return x11->mapped(); }) ? frame : 0;
    }
    // Floating windows owned by `frame` (palettes, panels), one a place, titled as its case; an
    // empty list when one could not be made.
    template <class Case> std::vector<WindowId> floating_windows(WindowId frame, const Case& cases)
    {
        WindowManager& wm = *window_manager;
        std::vector<WindowId> windows;
        if (!wm.register_class({"Floating", panel_proc, 0, 0xFFFFFF, platform::Cursor::Arrow})) return {};
        for (const auto& c : cases) {
            WindowOptions options;
            options.class_name = "Floating";
            options.title = c.what;
            options.style = StyleToolCaption | StyleVisible;
            options.rect = c.before;
            options.owner = frame;
            windows.push_back(wm.create_window(options));
            if (windows.back() == 0) return {};
        }
        return windows;
    }
};

TEST_F(X11Display, FrameWindowTakesAnXClickAndKey)
{
    WindowManager& wm = *window_manager;
    EXPECT_EQ(wm.screen_size().x, 640);
    EXPECT_EQ(wm.screen_size().y, 480);
    g_log.clear();
    ASSERT_TRUE(wm.register_class({"Frame", frame_proc, ClassDoubleClicks, 0xFFFFFF, platform::Cursor::Arrow}));
    ASSERT_TRUE(wm.register_class({"Panel", panel_proc, ClassDoubleClicks, 0xFFFFFF, platform::Cursor::Hand}));

    WindowOptions options;
    options.class_name = "Frame";
    options.title = "Brindlecot \xE9t\xE9";
    options.style = StyleCaption | StyleMaximized | StyleVisible;
    options.rect = {50, 50, 590, 450};
    const WindowId frame = wm.create_window(options);
    options.class_name = "Panel";
    options.title = "Panneau";
    options.style = StyleCaption | StyleSizing | StyleCloseBox | StyleVisible;
    options.rect = {300, 200, 560, 400};
    options.owner = frame;
    const WindowId panel = wm.create_window(options);
    ASSERT_NE(frame, 0u);
    ASSERT_NE(panel, 0u);
    EXPECT_EQ(wm.window_rect(frame), (Rect{0, 0, 640, 480}));
    wm.activate_window(frame);
    wm.set_timer(frame, 1, 20);  // keeps the loop turning while the server answers

    ASSERT_TRUE(pump_until(wm, [&] { return x11->mapped() && logged(MessageKind::Paint, panel); }));

    // A click at (100, 120) of the X window is a press in the frame's client area.
    ASSERT_TRUE(send_x_click(server.display(), x11->x_window(), 100, 120));
    ASSERT_TRUE(pump_until(wm, [&] { return logged(MessageKind::ButtonUp, frame); }));
    EXPECT_TRUE(logged(MessageKind::ButtonDown, frame));
    for (const Message& m : g_log) {
        if (m.kind != MessageKind::ButtonDown) continue;
        {
            EXPECT_EQ(m.window, frame);
            EXPECT_EQ(m.button, ButtonLeft);
            const Point client = wm.screen_to_client(frame, {100, 120});
            EXPECT_EQ(m.x, client.x);
            EXPECT_EQ(m.y, client.y);
        }
    }

    // A key typed on the X keyboard reaches the focused window with its character.
    ASSERT_TRUE(send_x_key(server.display(), x11->x_window(), 'a'));
    ASSERT_TRUE(pump_until(wm, [&] { return logged(MessageKind::Character, frame); }));
    for (const Message& m : g_log) {
        if (m.kind == MessageKind::Character) {
            EXPECT_EQ(m.character, 'a');
        }
    }

    // Files dragged from another X program land on the frame, which takes them; the panel
    // takes none, and the drop there is refused.
    wm.accept_file_drops(frame, true);
    XDragSource source(server.display(), x11->x_window(),
                       "file:///tmp/Mes%20compositions/Biblioth%C3%A8que.bcc\r\nfile://host/x.mid\r\n");
    ASSERT_TRUE(source.ok());
    source.move_to(100, 120);
    ASSERT_TRUE(pump_until(wm, [&] { return source.service(), source.status() >= 0; }));
    EXPECT_EQ(source.status(), 1);
    source.drop();
    ASSERT_TRUE(pump_until(
        wm, [&] { return source.service(), source.finished() >= 0 && logged(MessageKind::FilesDropped, frame); }));
    EXPECT_EQ(source.finished(), 1);
    for (const Message& m : g_log) {
        if (m.kind != MessageKind::FilesDropped) continue;
        ASSERT_TRUE(m.paths);
        EXPECT_EQ(*m.paths, (std::vector<std::string>{"/tmp/Mes compositions/Biblioth\xE8que.bcc", "/x.mid"}));
    }
    XDragSource refused(server.display(), x11->x_window(), "file:///tmp/a.mid\r\n");
    refused.move_to(400, 300);
    ASSERT_TRUE(pump_until(wm, [&] { return refused.service(), refused.status() >= 0; }));
    EXPECT_EQ(refused.status(), 0);
    refused.drop();
    ASSERT_TRUE(pump_until(wm, [&] { return refused.service(), refused.finished() >= 0; }));
    EXPECT_EQ(refused.finished(), 0);

    // Setting the pointer position moves the real X pointer.
    wm.set_cursor_position({210, 160});
    pump_until(wm, [&] { return wm.cursor_position().x == 210; });
    int x = 0, y = 0;
    ASSERT_TRUE(query_x_pointer(server.display(), x11->x_window(), &x, &y));
    EXPECT_EQ(x, 210);
    EXPECT_EQ(y, 160);

    // A smaller X window is a smaller screen: the maximised frame follows it.
    ASSERT_TRUE(resize_x_window(server.display(), x11->x_window(), 600, 440));
    ASSERT_TRUE(pump_until(wm, [&] { return wm.screen_size().x == 600; }));
    EXPECT_EQ(wm.window_rect(frame), (Rect{0, 0, 600, 440}));

    // Let the screen settle, then keep a picture of it for a person to look at.
    wm.bring_to_top(panel);
    pump_until(wm, [&] { return wm.update_area(panel).empty() && wm.update_area(frame).empty(); });
    Message m;
    while (wm.peek_message(m, true)) wm.dispatch_message(m);
    screenshot("x11_frame.png");
}

}  // namespace

// A floating window (a palette, a panel) that a smaller X window, a smaller screen, leaves partly
// off it comes back onto it, where the mouse reaches it; one that stands within stays where it is.
TEST_F(X11Display, FloatingWindowsComeBackOntoASmallerScreen)
{
    WindowManager& wm = *window_manager;
    const WindowId frame = shown_frame();
    ASSERT_NE(frame, 0u);
    constexpr Point kSmaller{400, 300};
    const struct {
        const char* what;
        Rect before, after;
    } cases[] = {
        {"within the smaller screen", {20, 40, 180, 140}, {20, 40, 180, 140}},
        {"past its right edge", {500, 40, 620, 140}, {280, 40, 400, 140}},
        {"past its bottom edge", {20, 350, 180, 450}, {20, 200, 180, 300}},
        {"past both", {480, 360, 600, 460}, {280, 200, 400, 300}},
    };
    const std::vector<WindowId> windows = floating_windows(frame, cases);
    ASSERT_EQ(windows.size(), std::size(cases)) << "the floating windows are made";
    ASSERT_TRUE(resize_x_window(server.display(), x11->x_window(), kSmaller.x, kSmaller.y));
    ASSERT_TRUE(pump_until(wm, [&] { return wm.screen_size().x == kSmaller.x && wm.screen_size().y == kSmaller.y; }));
    for (size_t i = 0; i < windows.size(); i++) EXPECT_EQ(wm.window_rect(windows[i]), cases[i].after) << cases[i].what;
    screenshot("x11_floating_kept.png");
}

// A floating window that a smaller screen moved goes back towards where it was put when the screen
// grows again, as far as the larger screen lets it: two palettes pushed against the edge, one
// over the other, stand apart again. One the user moves while the screen is small stays there.
TEST_F(X11Display, FloatingWindowsGoBackWhereTheyWereWhenTheScreenGrowsAgain)
{
    WindowManager& wm = *window_manager;
    const WindowId frame = shown_frame();
    ASSERT_NE(frame, 0u);
    const Point full = wm.screen_size();
    constexpr Point kSmaller{400, 300};
    constexpr Point kBetween{520, 380};
    const struct {
        const char* what;
        Rect before;
        Rect moved_while_small;  // empty: left where the smaller screen put it
        Rect after_between, after_full;
    } cases[] = {
        {"within every screen", {20, 40, 180, 140}, {}, {20, 40, 180, 140}, {20, 40, 180, 140}},
        {"past the right edge", {500, 40, 620, 140}, {}, {400, 40, 520, 140}, {500, 40, 620, 140}},
        {"past the bottom edge", {20, 350, 180, 450}, {}, {20, 280, 180, 380}, {20, 350, 180, 450}},
        {"past both, beside the one past the right edge",
         {480, 160, 600, 260},
         {},
         {400, 160, 520, 260},
         {480, 160, 600, 260}},
        {"past both", {480, 360, 600, 460}, {}, {400, 280, 520, 380}, {480, 360, 600, 460}},
        {"moved while the screen is small",
         {500, 300, 620, 400},
         {100, 100, 220, 200},
         {100, 100, 220, 200},
         {100, 100, 220, 200}},
    };
    const std::vector<WindowId> windows = floating_windows(frame, cases);
    ASSERT_EQ(windows.size(), std::size(cases)) << "the floating windows are made";
    const auto screen_becomes = [&](Point size) {
        return resize_x_window(server.display(), x11->x_window(), size.x, size.y) &&
            pump_until(wm, [&] { return wm.screen_size().x == size.x && wm.screen_size().y == size.y; });
    };
    ASSERT_TRUE(screen_becomes(kSmaller));
    for (size_t i = 0; i < windows.size(); i++)
        if (!cases[i].moved_while_small.empty()) wm.set_window_rect(windows[i], cases[i].moved_while_small);
    ASSERT_TRUE(screen_becomes(kBetween));
    for (size_t i = 0; i < windows.size(); i++)
        EXPECT_EQ(wm.window_rect(windows[i]), cases[i].after_between) << cases[i].what;
    ASSERT_TRUE(screen_becomes(full));
    for (size_t i = 0; i < windows.size(); i++)
        EXPECT_EQ(wm.window_rect(windows[i]), cases[i].after_full) << cases[i].what;
    screenshot("x11_floating_back.png");
}

namespace {

// Keys typed with xdotool on the display: the characters the focused window gets, with Shift.
struct TypedKey {
    const char* keys;  // as xdotool names them
    int32_t character;
    bool shift;
};

}  // namespace

// Tab and Shift+Tab reach the window as the character Tab, Shift+Tab with Shift held, though X
// sends Shift+Tab as a key of its own that types nothing.
TEST_F(X11Display, ShiftTabArrivesAsTabWithShift)
{
    ASSERT_PROGRAM_INSTALLED("xdotool");
    WindowManager& wm = *window_manager;
    g_log.clear();
    const WindowId frame = shown_frame();
    ASSERT_NE(frame, 0u);
    const std::string xdotool = XvfbServer::find_program("xdotool");
    const TypedKey cases[] = {{"Tab", 9, false}, {"shift+Tab", 9, true}, {"shift+a", 'A', true}};
    for (const TypedKey& c : cases) {
        g_log.clear();
        const std::string command = "DISPLAY=" + server.display() + " " + xdotool + " windowfocus --sync " +
            std::to_string(x11->x_window()) + " key " + c.keys;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        ASSERT_TRUE(pump_until(wm, [&] { return logged(MessageKind::Character, frame); })) << c.keys;
        for (const Message& m : g_log) {
            if (m.kind != MessageKind::Character) continue;
            EXPECT_EQ(m.character, c.character) << c.keys;
            EXPECT_EQ((m.modifiers & ModShift) != 0, c.shift) << c.keys;
        }
    }
}

// Delete, alone or with Shift or Ctrl, types no character, though X gives it the DEL code: the
// window gets the key and, of what is typed after it, only the letter.
TEST_F(X11Display, DeleteTypesNoCharacter)
{
    ASSERT_PROGRAM_INSTALLED("xdotool");
    WindowManager& wm = *window_manager;
    const WindowId frame = shown_frame();
    ASSERT_NE(frame, 0u);
    const std::string xdotool = XvfbServer::find_program("xdotool");
    for (const char* keys : {"Delete a", "shift+Delete a", "ctrl+Delete a"}) {
        g_log.clear();
        const std::string command = "DISPLAY=" + server.display() + " " + xdotool + " windowfocus --sync " +
            std::to_string(x11->x_window()) + " key " + keys;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        ASSERT_TRUE(pump_until(wm, [&] { return logged(MessageKind::Character, frame); })) << keys;
        std::vector<int32_t> typed;
        bool delete_pressed = false;
        for (const Message& m : g_log) {
            if (m.kind == MessageKind::Character) typed.push_back(m.character);
            delete_pressed = delete_pressed || (m.kind == MessageKind::KeyDown && m.key == KeyDelete);
        }
        EXPECT_EQ(typed, std::vector<int32_t>{'a'}) << keys;
        EXPECT_TRUE(delete_pressed) << keys;
    }
}

// Keys of the layout that have no code of their own (é and è, as a French keyboard has them)
// pressed one over the other, as fingers play notes: the second is a press of its own, not a
// repeat of the first, and each is let go once, with its character, the first before the second
// is pressed.
TEST_F(X11Display, TwoKeysOfTheLayoutHeldTogetherAreTwoKeys)
{
    ASSERT_PROGRAM_INSTALLED("xdotool");
    WindowManager& wm = *window_manager;
    g_log.clear();
    const WindowId frame = shown_frame();
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(give_x_key(server.display(), "eacute"));
    ASSERT_TRUE(give_x_key(server.display(), "egrave"));
    const std::string xdotool = XvfbServer::find_program("xdotool");
    struct Seen {
        MessageKind kind;
        int32_t character;
        bool repeat;
    };
    const auto described = [](const std::vector<Seen>& messages) {
        std::string text;
        for (const Seen& m : messages)
            text += std::string(m.kind == MessageKind::KeyDown ? "down " : "up ") + std::to_string(m.character) +
                (m.repeat ? " repeat" : "") + "; ";
        return text;
    };
    const struct {
        const char* what;
        const char* strokes;  // as xdotool names them
        std::vector<Seen> seen;  // the messages of KeyOther
    } cases[] = {
        {"è pressed while é is held, é let go first",
         "keydown eacute keydown egrave keyup eacute keyup egrave",
         {{MessageKind::KeyDown, 0xE9, false},
          {MessageKind::KeyUp, 0xE9, false},
          {MessageKind::KeyDown, 0xE8, false},
          {MessageKind::KeyUp, 0xE8, false}}},
        {"è pressed while é is held, è let go first",
         "keydown eacute keydown egrave keyup egrave keyup eacute",
         {{MessageKind::KeyDown, 0xE9, false},
          {MessageKind::KeyUp, 0xE9, false},
          {MessageKind::KeyDown, 0xE8, false},
          {MessageKind::KeyUp, 0xE8, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_log.clear();
        const std::string command = "DISPLAY=" + server.display() + " " + xdotool + " windowfocus --sync " +
            std::to_string(x11->x_window()) + " " + c.strokes;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::vector<Seen> seen;
        const auto take_seen = [&] {
            seen.clear();
            for (const Message& m : g_log)
                if (m.key == KeyOther && (m.kind == MessageKind::KeyDown || m.kind == MessageKind::KeyUp))
                    seen.push_back({m.kind, m.character, m.kind == MessageKind::KeyDown && m.repeat});
            return seen.size() >= c.seen.size() && seen.back().kind == MessageKind::KeyUp && !wm.key_pressed(KeyOther);
        };
        ASSERT_TRUE(pump_until(wm, take_seen)) << "every key let go";
        EXPECT_EQ(described(seen), described(c.seen));
    }
}

// Two clicks at one place are a double click when the X server stamped their presses within the
// double-click time, however close together or far apart the program reads them: clicks sent
// together but stamped 900 ms apart are two presses. The server's mouse stamps its own clicks,
// and so do the tests' shared click helpers, with the server's time when they send them: two of
// their clicks sent farther apart than the double-click time are two presses though the program
// reads them together. A click sent without a time takes the program's clock when it is read.
TEST_F(X11Display, ClicksAreDoubleByTheTimesTheServerGaveThePresses)
{
    ASSERT_PROGRAM_INSTALLED("xdotool");
    WindowManager& wm = *window_manager;
    constexpr int32_t kDoubleClickMs = 500;
    wm.set_double_click_time(kDoubleClickMs);
    const WindowId frame = shown_frame(ClassDoubleClicks);
    ASSERT_NE(frame, 0u);
    const std::string& display = server.display();
    const unsigned long now = x_server_time(display);
    ASSERT_NE(now, 0ul);
    struct Case {
        const char* what;
        std::function<bool()> act;
        bool doubled;
        unsigned long second_time;  // the server's time of the second press, 0: not checked
    };
    const unsigned long x_window = x11->x_window();
    const XWindow frame_window{x_window, 0, 0, 0, 0};
    // `click` twice, the second once the server's clock has passed the double-click time since
    // the first was sent; the program reads neither before both are sent.
    const auto clicks_apart = [&](const std::function<bool()>& click_once) {
        if (!click_once()) return false;
        const unsigned long sent = x_server_time(display);
        return wait_until([&] { return x_server_time(display) > sent + kDoubleClickMs; }) && click_once();
    };
    const Case cases[] = {
        {"stamped 100 ms apart, sent together",
         [&] {
             return send_x_click(display, x_window, 100, 100, now) &&
                 send_x_click(display, x_window, 100, 100, now + 100);
         },
         true, now + 100},
        {"stamped 900 ms apart, sent together",
         [&] {
             return send_x_click(display, x_window, 200, 100, now + 1000) &&
                 send_x_click(display, x_window, 200, 100, now + 1900);
         },
         false, now + 1900},
        {"the server's mouse", [&] { return pointer_at(display, 400, 100, pointer_double_click()); }, true, 0},
        {"two clicks of the helper, sent farther apart than the double-click time",
         [&] { return clicks_apart([&] { return send_x_click(display, x_window, 500, 100); }); }, false, 0},
        {"two clicks of the window helper, sent farther apart than the double-click time",
         [&] { return clicks_apart([&] { return click(display, frame_window, 600, 100), true; }); }, false, 0},
        {"two clicks of the window helper, sent one after the other",
         [&] { return click(display, frame_window, 550, 100), click(display, frame_window, 550, 100), true; }, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_log.clear();
        ASSERT_TRUE(c.act());
        const auto count = [](MessageKind kind) {
            return std::count_if(g_log.begin(), g_log.end(), [&](const Message& m) { return m.kind == kind; });
        };
        ASSERT_TRUE(pump_until(wm, [&] { return count(MessageKind::ButtonUp) == 2; }));
        std::vector<Message> presses;
        for (const Message& m : g_log)
            if (m.kind == MessageKind::ButtonDown || m.kind == MessageKind::DoubleClick) presses.push_back(m);
        ASSERT_EQ(presses.size(), 2u);
        EXPECT_EQ(presses[0].kind, MessageKind::ButtonDown);
        EXPECT_EQ(presses[1].kind, c.doubled ? MessageKind::DoubleClick : MessageKind::ButtonDown);
        if (c.second_time) {
            EXPECT_EQ(presses[1].server_time, static_cast<uint32_t>(c.second_time));
        }
    }
    // A click sent without a time has the program's clock of when it was read.
    g_log.clear();
    ASSERT_TRUE(send_x_click(display, x_window, 300, 100, kNoServerTime));
    ASSERT_TRUE(pump_until(wm, [&] { return logged(MessageKind::ButtonUp, frame); }));
    for (const Message& m : g_log)
        if (m.kind == MessageKind::ButtonDown || m.kind == MessageKind::ButtonUp) {
            EXPECT_EQ(m.server_time, static_cast<uint32_t>(m.time));
        }
}

// How long a click through xdotool may take: a second or two on a busy machine, where xdotool's
// wait for a pointer move that never comes gives up only after some fifteen seconds.
constexpr std::chrono::seconds kClickWithoutWaiting{8};

// The X server's mouse used through the shared helpers reaches the window at the points the
// pointer was moved to and comes back at once, whether the pointer moves there or already rests
// there (a second click on the same button, a drag starting where the last one ended).
TEST_F(X11Display, APointerClickLandsWhereThePointerMovesAndComesBackAtOnce)
{
    ASSERT_PROGRAM_INSTALLED("xdotool");
    WindowManager& wm = *window_manager;
    const WindowId frame = shown_frame();
    ASSERT_NE(frame, 0u);
    const std::string& display = server.display();
    struct Case {
        const char* what;
        std::function<bool()> act;
        int32_t button;
        Point press, release;  // on the screen
    };
    const Case cases[] = {
        {"the pointer moved to the point",
         [&] { return pointer_click_at(display, 200, 150); },
         ButtonLeft,
         {200, 150},
         {200, 150}},
        {"the pointer resting on the point",
         [&] { return pointer_click_at(display, 200, 150); },
         ButtonLeft,
         {200, 150},
         {200, 150}},
        {"the right button, the pointer resting",
         [&] { return pointer_at(display, 200, 150, "click 3"); },
         ButtonRight,
         {200, 150},
         {200, 150}},
        {"the pointer moved on",
         [&] { return pointer_click_at(display, 320, 260); },
         ButtonLeft,
         {320, 260},
         {320, 260}},
        {"a drag from where the pointer rests",
         [&] { return pointer_drag(display, 320, 260, 380, 300); },
         ButtonLeft,
         {320, 260},
         {380, 300}},
        {"a drag from elsewhere",
         [&] { return pointer_drag(display, 240, 200, 300, 180, 3); },
         ButtonLeft,
         {240, 200},
         {300, 180}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_log.clear();
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(c.act());
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        EXPECT_LT(took.count(), std::chrono::milliseconds(kClickWithoutWaiting).count()) << "ms for the click";
        ASSERT_TRUE(pump_until(wm, [&] { return logged(MessageKind::ButtonUp, frame); }));
        const Point press = wm.screen_to_client(frame, c.press), release = wm.screen_to_client(frame, c.release);
        int presses = 0;
        for (const Message& m : g_log) {
            if (m.kind != MessageKind::ButtonDown && m.kind != MessageKind::ButtonUp) continue;
            const Point at = m.kind == MessageKind::ButtonDown ? press : release;
            presses += m.kind == MessageKind::ButtonDown;
            EXPECT_EQ(m.button, c.button);
            EXPECT_EQ(m.x, at.x);
            EXPECT_EQ(m.y, at.y);
        }
        EXPECT_EQ(presses, 1);
    }
}

// The display's server ending (a desktop session's end) leaves the program running: the backend
// tells once that the display is lost, and waiting, drawing, the cursor, the pointer, the title
// and the bell go on without the server, so that the program can keep what the user had not
// saved before it ends.
TEST_F(X11Display, ADisplayThatGoesAwayIsToldOnceAndTheProgramGoesOn)
{
    int told = 0;
    x11->when_lost([&] { told++; });
    EXPECT_FALSE(x11->lost());
    server.end();
    ASSERT_TRUE(wait_until(
        [&] {
            x11->wait(10);
            return x11->lost();
        },
        std::chrono::milliseconds(1), kGenerousWait))
        << "the broken connection is seen";
    EXPECT_EQ(told, 1);
    x11->present({0, 0, 100, 100});
    x11->set_cursor(Cursor::Wait);
    x11->warp_pointer({5, 5});
    x11->set_title("Brindlecot");
    x11->bell();
    x11->wait(0);
    x11->wait(1);
    EXPECT_EQ(told, 1) << "told once only";
}

// The character of a key pressed on the display: the layout's, Tab's where it gives none, and
// none for Delete, whose DEL code X gives with it.
TEST(PressedKeys, TabTypesItsCharacterWhateverTheLayoutGivesAndDeleteTypesNone)
{
    struct Case {
        Key key;
        int32_t typed;
        bool plain;
        int32_t expected;
    };
    const Case cases[] = {
        {KeyTab, -1, true, 9},       {KeyTab, 9, true, 9},         {KeyTab, -1, false, -1},
        {KeyA, -1, true, -1},        {KeyA, 'a', true, 'a'},       {KeyA, 'a', false, 'a'},
        {KeyF1, -1, true, -1},       {KeyOther, 0xE9, true, 0xE9}, {KeyDelete, 127, true, -1},
        {KeyDelete, 127, false, -1}, {KeyDelete, -1, true, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pressed_key_character(c.key, c.typed, c.plain), c.expected) << c.key << " " << c.plain;
}

}  // namespace x11_backend
