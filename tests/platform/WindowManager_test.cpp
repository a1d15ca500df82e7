#include "platform/Control.h"
#include "platform/HeadlessBackend.h"
#include "platform/Menu.h"
#include "platform/WindowManager.h"
#include "platform/SystemKeys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <limits>
#include <thread>

using namespace platform;

namespace {

std::vector<Message> g_log;

intptr_t recording_proc(WindowId window, Message& message)
{
    g_log.push_back(message);
    return default_window_proc(window, message);
}

bool input_kind(MessageKind k)
{
    switch (k) {
    case MessageKind::KeyDown:
    case MessageKind::KeyUp:
    case MessageKind::Character:
    case MessageKind::MouseMove:
    case MessageKind::ButtonDown:
    case MessageKind::ButtonUp:
    case MessageKind::DoubleClick:
    case MessageKind::FilesDropped:
    case MessageKind::Timer: return true;
    default: return false;
    }
}

class WindowManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        auto backend = std::make_unique<HeadlessBackend>(Point{800, 600});
        headless = backend.get();
        wm = std::make_unique<WindowManager>(std::move(backend));
        WindowClassInfo plain{"Plain", recording_proc, 0, 0xFFFFFF, Cursor::Arrow};
        WindowClassInfo clicks{"Clicks", recording_proc, ClassDoubleClicks, 0x00FF00, Cursor::Hand};
        ASSERT_TRUE(wm->register_class(plain));
        ASSERT_TRUE(wm->register_class(clicks));
    }
    void TearDown() override { wm.reset(); }

    WindowId top(const std::string& cls, Rect r, uint32_t style = StyleVisible, WindowId owner = 0)
    {
        WindowOptions options;
        options.class_name = cls;
        options.style = style;
        options.rect = r;
        options.owner = owner;
        return wm->create_window(options);
    }
    WindowId child(WindowId parent, Rect r, int32_t id, uint32_t style = StyleVisible | StyleChild)
    {
        WindowOptions options;
        options.class_name = "Plain";
        options.style = style | StyleChild;
        options.rect = r;
        options.parent = parent;
        options.child_id = id;
        return wm->create_window(options);
    }

    // Takes, translates and dispatches every message available now.
    void pump()
    {
        Message m;
        while (wm->peek_message(m, true)) {
            if (m.kind == MessageKind::Quit) break;
            wm->translate_message(m);
            wm->dispatch_message(m);
        }
    }
    std::vector<Message> input_log() const
    {
        std::vector<Message> out;
        for (const Message& m : g_log)
            if (input_kind(m.kind)) out.push_back(m);
        return out;
    }

    HeadlessBackend* headless = nullptr;
    std::unique_ptr<WindowManager> wm;
};

// A backend that keeps the areas of the screen shown to the user.
class PresentingBackend : public HeadlessBackend {
public:
    using HeadlessBackend::HeadlessBackend;
    void present(const Rect& area) override
    {
        shown = shown.united(area);
        HeadlessBackend::present(area);
    }
    Rect shown;
};

// A window that goes, hidden or destroyed, or comes, has its place on the screen drawn again: a
// panel hidden leaves nothing of itself over what it covered.
TEST(WindowDamage, AWindowThatGoesOrComesIsDrawnAgainWhereItStands)
{
    enum class Change { Hidden, Destroyed, Shown };
    for (Change change : {Change::Hidden, Change::Destroyed, Change::Shown}) {
        auto backend = std::make_unique<PresentingBackend>(Point{800, 600});
        PresentingBackend* screen = backend.get();
        WindowManager wm(std::move(backend));
        ASSERT_TRUE(wm.register_class({"Plain", recording_proc, 0, 0xFFFFFF, Cursor::Arrow}));
        auto make = [&](Rect r, uint32_t style) {
            WindowOptions o;
            o.class_name = "Plain";
            o.style = style;
            o.rect = r;
            return wm.create_window(o);
        };
        make({0, 0, 800, 600}, StyleVisible | StyleCaption);
        const WindowId panel = make({100, 100, 300, 250}, StyleVisible | StyleCaption | StyleTopmost);
        if (change == Change::Shown) wm.show_window(panel, false);
        auto pump = [&] {
            Message m;
            while (wm.peek_message(m, true) && m.kind != MessageKind::Quit) wm.dispatch_message(m);
        };
        pump();
        const Rect place = wm.screen_window_rect(panel);
        screen->shown = Rect{};
        if (change == Change::Hidden) wm.show_window(panel, false);
        if (change == Change::Destroyed) wm.destroy_window(panel);
        if (change == Change::Shown) wm.show_window(panel, true);
        pump();
        EXPECT_EQ(screen->shown.intersected(place), place) << static_cast<int>(change);
    }
}

TEST_F(WindowManagerTest, TypedLetterGivesKeyDownCharacterKeyUp)
{
    const WindowId w = top("Plain", {10, 10, 210, 110});
    wm->set_focus(w);
    pump();
    g_log.clear();
    wm->inject_text("a");
    pump();
    const std::vector<Message> log = input_log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].kind, MessageKind::KeyDown);
    EXPECT_EQ(log[0].key, KeyA);
    EXPECT_EQ(log[0].character, 'a');
    EXPECT_EQ(log[1].kind, MessageKind::Character);
    EXPECT_EQ(log[1].character, 'a');
    EXPECT_EQ(log[2].kind, MessageKind::KeyUp);
    EXPECT_EQ(log[2].key, KeyA);
    for (const Message& m : log) EXPECT_EQ(m.window, w);
}

TEST_F(WindowManagerTest, KeysAndModifiers)
{
    const WindowId w = top("Plain", {0, 0, 100, 100});
    wm->set_focus(w);
    struct Case {
        const char* text;
        std::vector<int32_t> characters;
    };
    const Case cases[] = {
        {"A", {'A'}},
        {"\xE9", {}},  // no key types it on the built-in layout
        {"?!", {'?', '!'}},
        {"\t\r", {'\t', '\r'}},
    };
    for (const Case& c : cases) {
        g_log.clear();
        wm->inject_text(c.text);
        pump();
        std::vector<int32_t> got;
        for (const Message& m : g_log)
            if (m.kind == MessageKind::Character) got.push_back(m.character);
        EXPECT_EQ(got, c.characters) << c.text;
    }
    // A key of the display's own layout brings its character along.
    g_log.clear();
    wm->inject_key(KeyOther, true, 0xE9);
    wm->inject_key(KeyOther, false, 0xE9);
    pump();
    ASSERT_EQ(input_log().size(), 3u);
    EXPECT_EQ(input_log()[1].character, 0xE9);

    // Ctrl+Shift+F1: a key down without character, with both modifiers; held keys repeat.
    g_log.clear();
    wm->inject_key(KeyControl, true);
    wm->inject_key(KeyShift, true);
    wm->inject_key(KeyF1, true);
    wm->inject_key(KeyF1, true);
    pump();
    std::vector<Message> downs;
    for (const Message& m : g_log)
        if (m.kind == MessageKind::KeyDown && m.key == KeyF1) downs.push_back(m);
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0].modifiers, ModControl | ModShift);
    EXPECT_EQ(downs[0].character, -1);
    EXPECT_FALSE(downs[0].repeat);
    EXPECT_TRUE(downs[1].repeat);
    EXPECT_TRUE(wm->key_pressed(KeyShift));
    EXPECT_EQ(key_character(static_cast<Key>(KeyA + 2), ModControl), 3);
    EXPECT_EQ(key_character(KeyLeft, 0), -1);
    EXPECT_EQ(function_key(15), KeyF15);
}

// A letter pressed with Alt held types nothing, whatever character the display's layout gives
// the press: Alt+F is a menu key, never an "f" (the forte's key) typed where the pointer stands.
TEST_F(WindowManagerTest, ALetterPressedWithAltTypesNoCharacter)
{
    const WindowId w = top("Plain", {0, 0, 100, 100});
    wm->set_focus(w);
    const Key key_f = static_cast<Key>(KeyA + ('F' - 'A'));
    const struct {
        const char* what;
        std::vector<Key> held;
        int32_t given;  // the character the display's layout gives the press
        std::vector<int32_t> typed;
    } cases[] = {
        {"f", {}, 'f', {'f'}},
        {"Shift+F", {KeyShift}, 'F', {'F'}},
        {"Alt+F", {KeyAlt}, 'f', {}},
        {"Alt+Shift+F", {KeyAlt, KeyShift}, 'F', {}},
        {"Ctrl+F", {KeyControl}, 6, {6}},
        {"AltGr as Ctrl+Alt", {KeyControl, KeyAlt}, '@', {'@'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_log.clear();
        for (Key k : c.held) wm->inject_key(k, true);
        wm->inject_key(key_f, true, c.given);
        wm->inject_key(key_f, false, c.given);
        for (Key k : c.held) wm->inject_key(k, false);
        pump();
        std::vector<int32_t> typed;
        for (const Message& m : g_log)
            if (m.kind == MessageKind::Character) typed.push_back(m.character);
        EXPECT_EQ(typed, c.typed);
    }
    EXPECT_TRUE(types_character(0));
    EXPECT_TRUE(types_character(ModShift));
    EXPECT_FALSE(types_character(ModAlt));
    EXPECT_FALSE(types_character(ModAlt | ModShift));
    EXPECT_TRUE(types_character(ModControl | ModAlt));
}

// A key let go carries the character its press typed, whatever Shift did while it was held and
// though the display gives the release no character: a program that pairs presses with releases
// (the keys that play notes) finds the pair.
TEST_F(WindowManagerTest, AKeyLetGoCarriesTheCharacterItsPressTyped)
{
    const WindowId w = top("Plain", {0, 0, 100, 100});
    wm->set_focus(w);
    const Key key_w = static_cast<Key>(KeyA + ('W' - 'A'));
    enum class Act { Press, Release, ReleaseAll };
    struct Stroke {
        Act act;
        Key key;
        int32_t character;  // as the display gives it
    };
    constexpr int32_t kLayout = WindowManager::kLayoutCharacter;
    constexpr int32_t kNone = -1;  // the display gives the release no character
    const struct {
        const char* what;
        std::vector<Stroke> strokes;
        int32_t released;  // the character of the key's release
    } cases[] = {
        {"Shift let go before the letter",
         {{Act::Press, KeyShift, kLayout},
          {Act::Press, key_w, kLayout},
          {Act::Release, KeyShift, kLayout},
          {Act::Release, key_w, kLayout}},
         'W'},
        {"Shift pressed while the letter is held",
         {{Act::Press, key_w, kLayout}, {Act::Press, KeyShift, kLayout}, {Act::Release, key_w, kLayout}},
         'w'},
        {"a letter of the display's layout, Shift let go first",
         {{Act::Press, KeyShift, kLayout},
          {Act::Press, KeyOther, 0xC9},
          {Act::Release, KeyShift, kLayout},
          {Act::Release, KeyOther, 0xE9}},
         0xC9},
        {"a held key repeating, then let go",
         {{Act::Press, key_w, 'w'}, {Act::Press, key_w, 'w'}, {Act::Release, key_w, kNone}},
         'w'},
        {"a letter of the display's layout held when the display loses the keyboard",
         {{Act::Press, KeyOther, 0xE9}, {Act::ReleaseAll, KeyNone, kNone}},
         0xE9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_log.clear();
        Key letter = KeyNone;
        for (const Stroke& s : c.strokes) {
            if (s.key != KeyShift && s.key != KeyNone) letter = s.key;
            if (s.act == Act::ReleaseAll)
                wm->release_all_keys();
            else
                wm->inject_key(s.key, s.act == Act::Press, s.character);
            pump();
        }
        std::vector<int32_t> released;
        for (const Message& m : g_log)
            if (m.kind == MessageKind::KeyUp && m.key == letter) released.push_back(m.character);
        EXPECT_EQ(released, std::vector<int32_t>{c.released});
        wm->release_all_keys();
        pump();
    }
}

TEST_F(WindowManagerTest, TwentyMillisecondTimerGivesFiftyMessagesPerSecond)
{
    const WindowId w = top("Plain", {0, 0, 50, 50});
    wm->set_timer(w, 1, 20);
    wm->set_timer(w, 2, 250);
    int fast = 0, slow = 0;
    Message m;
    while (wm->get_message(m)) {
        if (m.time > 1000) break;
        if (m.kind == MessageKind::Timer) (m.id == 1 ? fast : slow)++;
        wm->dispatch_message(m);
    }
    EXPECT_EQ(fast, 50);
    EXPECT_EQ(slow, 4);
    EXPECT_TRUE(wm->kill_timer(w, 1));
    EXPECT_FALSE(wm->kill_timer(w, 1));
}

TEST_F(WindowManagerTest, DoubleClickOnlyWithinTimeDistanceAndClassStyle)
{
    const WindowId a = top("Clicks", {0, 0, 200, 200});
    const WindowId b = top("Plain", {300, 0, 500, 200});
    struct Case {
        WindowId window;
        Point second;
        int64_t gap;
        bool doubled;
    };
    const Case cases[] = {
        {a, {50, 50}, 300, true}, {a, {50, 50}, 501, false},  {a, {53, 50}, 100, false},  // moved too far
        {a, {52, 48}, 100, true}, {b, {350, 50}, 100, false},  // class without double clicks
    };
    for (const Case& c : cases) {
        wm->set_double_click_time(500);
        const Point first = c.window == a ? Point{50, 50} : Point{350, 50};
        wm->inject_mouse_button(ButtonLeft, true, first);
        wm->inject_mouse_button(ButtonLeft, false, first);
        pump();
        headless->advance(c.gap);
        g_log.clear();
        wm->inject_mouse_button(ButtonLeft, true, c.second);
        wm->inject_mouse_button(ButtonLeft, false, c.second);
        pump();
        const std::vector<Message> log = input_log();
        bool doubled = false;
        for (const Message& m : log) doubled = doubled || m.kind == MessageKind::DoubleClick;
        EXPECT_EQ(doubled, c.doubled) << c.second.x << "," << c.second.y << " after " << c.gap;
        headless->advance(1000);  // the next case starts afresh
    }
    // A third quick press is a plain press again.
    wm->inject_mouse_button(ButtonRight, true, {10, 10});
    wm->inject_mouse_button(ButtonRight, false, {10, 10});
    wm->inject_mouse_button(ButtonRight, true, {10, 10});
    wm->inject_mouse_button(ButtonRight, false, {10, 10});
    wm->inject_mouse_button(ButtonRight, true, {10, 10});
    g_log.clear();
    pump();
    std::vector<MessageKind> presses;
    for (const Message& m : input_log())
        if (m.kind == MessageKind::ButtonDown || m.kind == MessageKind::DoubleClick) presses.push_back(m.kind);
    EXPECT_EQ(presses,
              (std::vector<MessageKind>{MessageKind::ButtonDown, MessageKind::DoubleClick, MessageKind::ButtonDown}));
}

TEST(DoubleClickTime, WithinTheLimitByTheServersClockAcrossItsWrapAround)
{
    struct Case {
        uint32_t previous, now;
        int32_t limit;
        bool within;
    };
    const Case cases[] = {
        {1000, 1100, 500, true},
        {1000, 1500, 500, true},
        {1000, 1501, 500, false},
        {1000, 1000, 500, true},
        {1000, 999, 500, false},  // stamped before the previous press
        {1000, 1000, 0, true},
        {1000, 1001, 0, false},
        {1000, 1000, -1, false},  // no time at all
        {0xFFFFFF00u, 0x50, 500, true},  // 336 ms, across the wrap-around
        {0xFFFFFF00u, 0x200, 500, false},  // 768 ms, across it
        {0xFFFFFFFFu, 0, 1, true},
        {0x10, 0xFFFFFFF0u, 500, false},  // backwards across it
        {0, 0x7FFFFFFF, 500, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(within_double_click_time(c.previous, c.now, c.limit), c.within)
            << std::hex << c.previous << " then " << c.now << std::dec << " within " << c.limit;
}

// A window left partly off a screen made smaller comes back onto it, by as little as it must.
TEST(KeptOnScreen, AWindowPartlyOffTheScreenComesBackOntoIt)
{
    const struct {
        const char* what;
        Rect window;
        Point screen;
        Rect kept;
    } cases[] = {
        {"within the screen", {100, 50, 300, 250}, {640, 480}, {100, 50, 300, 250}},
        {"touching its right and bottom edges", {440, 280, 640, 480}, {640, 480}, {440, 280, 640, 480}},
        {"past its right edge", {500, 50, 700, 250}, {640, 480}, {440, 50, 640, 250}},
        {"past its bottom edge", {100, 400, 300, 600}, {640, 480}, {100, 280, 300, 480}},
        {"past both", {900, 700, 1000, 800}, {640, 480}, {540, 380, 640, 480}},
        {"wholly off it", {1200, 900, 1300, 1000}, {640, 480}, {540, 380, 640, 480}},
        {"wider than the screen", {100, 50, 800, 250}, {640, 480}, {0, 50, 700, 250}},
        {"taller than the screen", {100, 50, 300, 600}, {640, 480}, {100, 0, 300, 550}},
        {"left of it, as the user may drag it", {-50, 50, 150, 250}, {640, 480}, {0, 50, 200, 250}},
    };
    for (const auto& c : cases) EXPECT_EQ(kept_on_screen(c.window, c.screen), c.kept) << c.what;
}

TEST_F(WindowManagerTest, DoubleClicksGoByTheServersTimesOfThePressesHoweverLateTheyAreTaken)
{
    const WindowId a = top("Clicks", {0, 0, 200, 200});
    wm->set_double_click_time(500);
    struct Case {
        const char* what;
        uint32_t first, second;  // the server's times of the presses
        int64_t taken_apart;  // the program's clock between taking the two clicks
        bool doubled;
    };
    const Case cases[] = {
        {"100 ms apart, the second taken late", 5000, 5100, 900, true},
        {"900 ms apart, taken together", 10000, 10900, 0, false},
        {"100 ms apart across the wrap-around, taken late", 0xFFFFFFC0u, 0x24, 900, true},
        {"600 ms apart across the wrap-around, taken together", 0xFFFFFFC0u, 0x218, 0, false},
    };
    constexpr uint32_t kHeld = 40;  // from each press to its release
    const Point at{50, 50};
    for (const Case& c : cases) {
        g_log.clear();
        wm->inject_mouse_button(ButtonLeft, true, at, c.first);
        wm->inject_mouse_button(ButtonLeft, false, at, c.first + kHeld);
        pump();
        headless->advance(c.taken_apart);
        wm->inject_mouse_button(ButtonLeft, true, at, c.second);
        wm->inject_mouse_button(ButtonLeft, false, at, c.second + kHeld);
        pump();
        std::vector<Message> presses;
        for (const Message& m : input_log())
            if (m.kind == MessageKind::ButtonDown || m.kind == MessageKind::DoubleClick) presses.push_back(m);
        ASSERT_EQ(presses.size(), 2u) << c.what;
        EXPECT_EQ(presses[0].kind, MessageKind::ButtonDown) << c.what;
        EXPECT_EQ(presses[1].kind, c.doubled ? MessageKind::DoubleClick : MessageKind::ButtonDown) << c.what;
        EXPECT_EQ(presses[0].server_time, c.first) << c.what;
        EXPECT_EQ(presses[1].server_time, c.second) << c.what;
        EXPECT_EQ(presses[0].window, a);
        headless->advance(1000);
        // The next case's first press is no double click of this one's second.
        wm->inject_mouse_button(ButtonRight, true, {150, 150}, c.second + 1);
        wm->inject_mouse_button(ButtonRight, false, {150, 150}, c.second + 2);
        pump();
    }
}

TEST_F(WindowManagerTest, CaptureRoutesMouseMessages)
{
    const WindowId a = top("Plain", {0, 0, 100, 100});
    const WindowId b = top("Plain", {200, 0, 300, 100});
    wm->inject_mouse_button(ButtonLeft, true, {10, 10});
    pump();
    wm->set_capture(a);
    g_log.clear();
    wm->inject_mouse_move({250, 20});
    wm->inject_mouse_button(ButtonLeft, false, {250, 20});
    pump();
    std::vector<Message> log = input_log();
    ASSERT_EQ(log.size(), 2u);
    for (const Message& m : log) {
        EXPECT_EQ(m.window, a);
        EXPECT_EQ(m.x, 250);  // in a's client coordinates, outside it
        EXPECT_EQ(m.y, 20);
    }
    EXPECT_EQ(log[1].kind, MessageKind::ButtonUp);
    wm->release_capture();
    bool lost = false;
    for (const Message& m : g_log) lost = lost || (m.kind == MessageKind::CaptureLost && m.window == a);
    EXPECT_TRUE(lost);
    g_log.clear();
    wm->inject_mouse_move({260, 30});
    pump();
    log = input_log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].window, b);
    EXPECT_EQ(log[0].x, 60);
    EXPECT_EQ(log[0].y, 30);
}

TEST_F(WindowManagerTest, ClicksGoToTheFrontmostChildAndActivateItsWindow)
{
    const WindowId frame = top("Plain", {0, 0, 400, 300}, StyleVisible | StyleCaption);
    const WindowId panel = child(frame, {10, 10, 110, 60}, 7);
    const WindowId over = child(frame, {50, 20, 150, 80}, 8);  // created later: in front
    const WindowId tool = top("Plain", {500, 0, 600, 100}, StyleVisible | StyleTopmost, frame);
    EXPECT_EQ(wm->children(frame), (std::vector<WindowId>{over, panel}));
    EXPECT_EQ(wm->client_rect(frame).height(), 300 - 21 - 1);

    // (60, 40) of the frame's client area is inside both children: the front one wins.
    const Point p = wm->client_to_screen(frame, {60, 40});
    EXPECT_EQ(wm->window_at(p), over);
    g_log.clear();
    wm->inject_mouse_button(ButtonLeft, true, p);
    pump();
    EXPECT_EQ(wm->active_window(), frame);
    EXPECT_EQ(wm->focus(), frame);
    const std::vector<Message> log = input_log();  // the move there, then the press
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].kind, MessageKind::ButtonDown);
    EXPECT_EQ(log[1].window, over);
    EXPECT_EQ(log[1].x, 10);
    EXPECT_EQ(log[1].y, 20);

    // The topmost owned window stays in front when its owner is activated.
    EXPECT_EQ(wm->top_level_windows().front(), tool);
    wm->bring_to_top(panel);
    EXPECT_EQ(wm->window_at(p), panel);
    EXPECT_EQ(wm->next_window(panel), over);

    // A disabled child takes no click; a hidden one is not hit.
    wm->enable_window(panel, false);
    g_log.clear();
    wm->inject_mouse_button(ButtonLeft, false, p);
    pump();
    EXPECT_TRUE(input_log().empty());
    wm->show_window(panel, false);
    EXPECT_EQ(wm->window_at(p), over);

    // Focus moves with SetFocus / KillFocus messages.
    g_log.clear();
    wm->set_focus(over);
    ASSERT_GE(g_log.size(), 2u);
    EXPECT_EQ(g_log[0].kind, MessageKind::KillFocus);
    EXPECT_EQ(g_log[0].window, frame);
    EXPECT_EQ(g_log[1].kind, MessageKind::SetFocus);
    EXPECT_EQ(g_log[1].window, over);
}

TEST_F(WindowManagerTest, OwnedWindowsStayAboveTheirOwner)
{
    const WindowId frame = top("Plain", {0, 0, 800, 600});
    const WindowId dialog = top("Plain", {100, 100, 300, 300}, StyleVisible | StyleCaption, frame);
    const WindowId other = top("Plain", {0, 0, 50, 50});
    wm->activate_window(frame);
    const std::vector<WindowId> order = wm->top_level_windows();
    EXPECT_EQ(order[0], dialog);
    EXPECT_EQ(order[1], frame);
    EXPECT_EQ(order[2], other);
    wm->destroy_window(frame);  // takes its owned windows along
    EXPECT_FALSE(wm->exists(dialog));
    EXPECT_EQ(wm->active_window(), other);
}

TEST_F(WindowManagerTest, DestroyingAWindowDestroysItsChildrenParentFirst)
{
    const WindowId w = top("Plain", {0, 0, 300, 300});
    const WindowId c1 = child(w, {0, 0, 10, 10}, 1);
    const WindowId c2 = child(w, {0, 0, 10, 10}, 2);
    const WindowId g = child(c1, {0, 0, 5, 5}, 3);
    wm->set_timer(c2, 9, 10);
    wm->set_capture(g);
    g_log.clear();
    wm->destroy_window(w);
    std::vector<WindowId> destroyed;
    for (const Message& m : g_log)
        if (m.kind == MessageKind::Destroy) destroyed.push_back(m.window);
    ASSERT_EQ(destroyed.size(), 4u);
    EXPECT_EQ(destroyed[0], w);
    for (WindowId id : {w, c1, c2, g}) EXPECT_FALSE(wm->exists(id));
    EXPECT_EQ(wm->capture(), 0u);
    EXPECT_FALSE(wm->kill_timer(c2, 9));
    // A message posted to a destroyed window is dropped.
    Message m;
    m.window = c1;
    m.kind = MessageKind::User;
    wm->post_message(m);
    EXPECT_FALSE(wm->peek_message(m, true));
}

TEST_F(WindowManagerTest, PaintErasesTheInvalidAreaAndComposesTheScreen)
{
    const WindowId w = top("Clicks", {100, 100, 200, 150});
    pump();  // the first paint
    const PixelBuffer px = wm->pixels(w);
    ASSERT_EQ(px.width, 100);
    ASSERT_EQ(px.height, 50);
    EXPECT_EQ(px.stride, 400);
    EXPECT_EQ(px.row(10)[10], opaque(0x00FF00));

    px.row(5)[5] = opaque(0x123456);
    Rect area{0, 0, 4, 4};
    wm->invalidate(w, &area, true);
    g_log.clear();
    pump();
    int paints = 0;
    for (const Message& m : g_log) paints += m.kind == MessageKind::Paint;
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(px.row(5)[5], opaque(0x123456));  // outside the area: kept

    std::vector<uint32_t> screen(800 * 600);
    PixelBuffer screen_buffer{800, 600, 800 * 4, screen.data()};
    wm->compose(screen_buffer, {0, 0, 800, 600});
    EXPECT_EQ(screen[105 * 800 + 105], opaque(0x123456));
    EXPECT_EQ(screen[120 * 800 + 150], opaque(0x00FF00));
    EXPECT_NE(screen[50 * 800 + 50], opaque(0x00FF00));  // the desktop

    // A procedure that never paints is not asked again.
    Rect all{0, 0, 100, 50};
    wm->invalidate(w, &all, false);
    pump();
    EXPECT_TRUE(wm->update_area(w).empty());
    EXPECT_FALSE(headless->presented().empty());
}

// Painting between the turns of a long handling takes only the paints: a press waiting meanwhile
// is not yet made a message, so the capture let go after the paints decides where it goes, and
// the posted message, the timer due and the quit are all still there for the message loop.
TEST_F(WindowManagerTest, PeekPaintDrawsAndLeavesEverythingElseQueued)
{
    const WindowId a = top("Plain", {0, 0, 200, 200});
    const WindowId b = top("Plain", {300, 0, 500, 200});
    pump();
    wm->set_capture(a);
    wm->inject_mouse_button(ButtonLeft, true, {400, 100});
    Message posted;
    posted.window = b;
    posted.kind = MessageKind::User;
    wm->post_message(posted);
    wm->set_timer(b, 7, 10);
    headless->advance(20);
    wm->invalidate(a, nullptr, true);
    wm->invalidate(b, nullptr, true);

    Message m;
    std::vector<WindowId> painted;
    while (wm->peek_paint(m)) {
        EXPECT_EQ(m.kind, MessageKind::Paint);
        painted.push_back(m.window);
        wm->dispatch_message(m);
        ASSERT_LE(painted.size(), 2u) << "each window painted once";
    }
    EXPECT_EQ(painted.size(), 2u);
    wm->post_quit(5);
    EXPECT_FALSE(wm->peek_paint(m));

    wm->release_capture();
    g_log.clear();
    std::vector<MessageKind> taken;
    while (wm->peek_message(m, true)) {
        taken.push_back(m.kind);
        EXPECT_TRUE(m.kind != MessageKind::Quit || m.id == 5);
        wm->dispatch_message(m);
        if (m.kind == MessageKind::Timer) wm->kill_timer(b, 7);
    }
    const std::vector<MessageKind> expected{MessageKind::User, MessageKind::MouseMove, MessageKind::ButtonDown,
                                            MessageKind::Quit, MessageKind::Timer};
    EXPECT_EQ(taken, expected);
    for (const Message& seen : g_log) {
        if (seen.kind == MessageKind::ButtonDown) {
            EXPECT_EQ(seen.window, b) << "the press is where it was made";
        }
    }
}

// Looking at the next message decides nothing: the user's input seen waits as it came, and is
// given to a window only when it is taken, so that the capture let go or the keyboard moved
// between the look and the take decides where it goes; nor does a look activate the window
// pressed. What the look shows is the input itself, for no window yet.
TEST_F(WindowManagerTest, LookingAtInputLeavesItForTheWindowWhenTaken)
{
    const WindowId a = top("Plain", {0, 0, 200, 200});
    const WindowId b = top("Plain", {300, 0, 500, 200});
    const struct {
        const char* name;
        bool key;
        MouseButton button;  // 0: a move
        MessageKind seen;
    } cases[] = {
        {"left press", false, ButtonLeft, MessageKind::ButtonDown},
        {"right press", false, ButtonRight, MessageKind::ButtonDown},
        {"move", false, ButtonNone, MessageKind::MouseMove},
        {"key", true, ButtonNone, MessageKind::KeyDown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wm->activate_window(a);
        wm->set_focus(a);
        pump();
        wm->set_capture(a);  // a's press is being handled
        wm->inject_mouse_move({400, 100});
        pump();  // the pointer is over b, the move a's
        g_log.clear();
        if (c.key)
            wm->inject_key(KeyA, true, -1);
        else if (c.button)
            wm->inject_mouse_button(c.button, true, {400, 100});
        else
            wm->inject_mouse_move({410, 110});

        Message look;
        ASSERT_TRUE(wm->peek_message(look, false));
        EXPECT_EQ(look.kind, c.seen);
        EXPECT_EQ(look.window, 0u) << "given to no window yet";
        EXPECT_EQ(wm->active_window(), a) << "looking activates nothing";
        ASSERT_TRUE(wm->peek_message(look, false)) << "still there";

        wm->release_capture();  // a's handling ends
        wm->set_focus(b);
        Message m;
        ASSERT_TRUE(wm->peek_message(m, true));
        EXPECT_EQ(m.kind, c.seen);
        EXPECT_EQ(m.window, b) << "given where it goes when taken";
        wm->dispatch_message(m);
        pump();
        if (c.button) wm->inject_mouse_button(c.button, false, {400, 100});
        if (c.key) wm->inject_key(KeyA, false, -1);
        pump();
    }
}

TEST_F(WindowManagerTest, MaximisedChildrenFollowTheirParent)
{
    const WindowId frame = top("Plain", {0, 0, 400, 300});
    const WindowId area = child(frame, {0, 0, 400, 300}, 1, StyleVisible | StyleMaximized);
    const WindowId doc = child(area, {10, 10, 110, 110}, 2, StyleVisible | StyleCaption | StyleDocument);
    wm->maximize_window(doc);
    EXPECT_TRUE(wm->is_maximized(doc));
    EXPECT_EQ(wm->window_rect(doc), (Rect{0, 0, 400, 300}));
    wm->set_window_rect(frame, {0, 0, 640, 480});
    EXPECT_EQ(wm->window_rect(area), (Rect{0, 0, 640, 480}));
    EXPECT_EQ(wm->window_rect(doc), (Rect{0, 0, 640, 480}));
    wm->restore_window(doc);
    EXPECT_EQ(wm->window_rect(doc), (Rect{10, 10, 110, 110}));
    EXPECT_EQ(wm->pixels(doc).width, 98);
}

TEST_F(WindowManagerTest, FilesDropOnTheNearestWindowThatAcceptsThem)
{
    const WindowId w = top("Plain", {0, 0, 300, 300});
    const WindowId c = child(w, {10, 10, 100, 100}, 1);
    wm->inject_file_drop({20, 20}, {"a.mid"});
    pump();
    EXPECT_TRUE(input_log().empty());  // nobody accepts drops yet
    wm->accept_file_drops(w, true);
    wm->inject_file_drop({20, 20}, {"Biblioth\xE8que\\a.bcc", "b.mid"});
    pump();
    const std::vector<Message> log = input_log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].window, w);
    ASSERT_TRUE(log[0].paths);
    EXPECT_EQ(*log[0].paths, (std::vector<std::string>{"Biblioth\xE8que\\a.bcc", "b.mid"}));
    (void)c;
}

TEST_F(WindowManagerTest, MessagesPostedFromAnotherThreadWakeTheQueue)
{
    const WindowId w = top("Plain", {0, 0, 10, 10});
    pump();
    std::thread poster([&] {
        for (int i = 1; i <= 3; ++i) {
            Message m;
            m.window = w;
            m.kind = MessageKind::User;
            m.id = i;
            wm->post_message(m);
        }
        wm->post_quit(7);
    });
    std::vector<int32_t> ids;
    Message m;
    while (wm->get_message(m))
        if (m.kind == MessageKind::User) ids.push_back(m.id);
    poster.join();
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(m.kind, MessageKind::Quit);
    EXPECT_EQ(m.id, 7);
}

// Ticks posted from another thread while the loop rests wake it; a tick asked again while it
// waits comes once, each different one in the order asked, a destroyed window's not at all, and
// no more than the room for them wait. The second batch is posted while the loop is held, so
// that "asked again while it waits" does not depend on how fast the loop takes the first one.
TEST_F(WindowManagerTest, TicksPostedFromAnotherThreadWakeTheRestingLoopOnceEach)
{
    const WindowId w = top("Plain", {0, 0, 10, 10});
    const WindowId gone = top("Plain", {20, 0, 10, 10});
    pump();
    struct Ask {
        WindowId window;
        int32_t id;
    };
    const Ask asks[] = {{w, 2}, {w, 2}, {w, 3}, {w, 2}, {w, 4}};
    std::promise<void> first_taken;
    std::promise<void> all_posted;
    std::thread poster([&] {
        ASSERT_TRUE(headless->wait_for_rest(std::chrono::seconds(30)));
        EXPECT_TRUE(wm->post_tick(w, 1));
        first_taken.get_future().wait();
        for (const Ask& a : asks) EXPECT_TRUE(wm->post_tick(a.window, a.id));
        all_posted.set_value();
        ASSERT_TRUE(headless->wait_for_rest(std::chrono::seconds(30)));
        wm->post_quit(0);
    });
    Message m;
    ASSERT_TRUE(wm->get_message(m));
    EXPECT_EQ(m.kind, MessageKind::Timer);
    std::vector<int32_t> ids{m.id};
    EXPECT_TRUE(wm->post_tick(gone, 1));
    wm->destroy_window(gone);
    first_taken.set_value();
    all_posted.get_future().wait();
    while (wm->get_message(m)) {
        if (m.kind == MessageKind::Paint) {
            wm->dispatch_message(m);
            continue;
        }
        EXPECT_EQ(m.kind, MessageKind::Timer);
        EXPECT_EQ(m.window, w);
        ids.push_back(m.id);
    }
    poster.join();
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4}));
    for (int32_t id = 1; id <= (int32_t)WindowManager::kPostedTicks; id++) EXPECT_TRUE(wm->post_tick(w, id));
    EXPECT_FALSE(wm->post_tick(w, 0)) << "no room for another";
    EXPECT_TRUE(wm->post_tick(w, 1)) << "one that waits already";
}

TEST_F(WindowManagerTest, CursorFollowsTheClassUnderThePointer)
{
    top("Clicks", {0, 0, 100, 100});
    wm->inject_mouse_move({50, 50});
    pump();
    EXPECT_EQ(headless->shown_cursor(), Cursor::Hand);
    wm->set_cursor_position({500, 500});  // over the desktop: nothing changes it
    pump();
    EXPECT_EQ(wm->cursor_position().x, 500);
    EXPECT_EQ(headless->shown_cursor(), Cursor::Hand);
}

}  // namespace

namespace {

TEST_F(WindowManagerTest, RunsTwoSecondsOfProgramTimeAtOnce)
{
    const WindowId w = top("Plain", {0, 0, 10, 10});
    wm->set_timer(w, 1, 20);
    ASSERT_TRUE(wm->run_until(2000));
    int timers = 0;
    for (const Message& m : g_log) timers += m.kind == MessageKind::Timer;
    EXPECT_EQ(timers, 100);
    EXPECT_EQ(wm->now(), 2000);
    // With nothing to wait for, the clock still gets there; a quit message stops the run.
    wm->kill_timer(w, 1);
    ASSERT_TRUE(wm->run_until(2500));
    EXPECT_EQ(wm->now(), 2500);
    wm->post_quit(3);
    EXPECT_FALSE(wm->run_until(9000));
    Message m;
    EXPECT_FALSE(wm->get_message(m));
    EXPECT_EQ(m.id, 3);
}

// A timer whose every turn takes longer than its period is always due again: the run still ends
// once its time has come, and what falls due later waits for the next one.
HeadlessBackend* g_slow_clock = nullptr;
int g_slow_turns = 0;
intptr_t slow_timer_proc(WindowId window, Message& message)
{
    if (message.kind == MessageKind::Timer) {
        g_slow_clock->advance(30);
        // Far more turns than the run's time holds: the run did not end, and the test must.
        if (++g_slow_turns == 1000) WindowManager::current()->post_quit(1);
        return 0;
    }
    return default_window_proc(window, message);
}

TEST_F(WindowManagerTest, ARunEndsAtItsTimeThoughMessagesKeepComingDue)
{
    ASSERT_TRUE(wm->register_class({"Slow", slow_timer_proc, 0, 0xFFFFFF, Cursor::Arrow}));
    g_slow_clock = headless;
    g_slow_turns = 0;
    const WindowId w = top("Slow", {0, 0, 10, 10});
    wm->set_timer(w, 1, 20);
    const int64_t start = wm->now();
    EXPECT_TRUE(wm->run_until(start + 200));
    EXPECT_LE(g_slow_turns, 8) << "turns of 30 ms from the first tick at 20 ms until past 200 ms";
    EXPECT_GE(wm->now(), start + 200);
    EXPECT_LE(wm->now(), start + 200 + 30) << "one turn at most past its time";
}

TEST_F(WindowManagerTest, DocumentAreaCyclesAndKeepsItsDocumentMaximised)
{
    const WindowId frame = top("Plain", {0, 0, 600, 400}, StyleVisible | StyleCaption);
    const WindowId area = child(frame, {0, 0, 100, 100}, 1, StyleVisible | StyleMaximized);
    std::vector<WindowId> docs;
    for (int i = 0; i < 3; ++i)
        docs.push_back(child(area, {10 * i, 10 * i, 200 + 10 * i, 150 + 10 * i}, 10 + i,
                             StyleVisible | StyleCaption | StyleDocument));
    EXPECT_EQ(wm->front_document(area), docs[2]);
    wm->maximize_window(docs[2]);

    Message ctrl_f6;
    ctrl_f6.kind = MessageKind::KeyDown;
    ctrl_f6.key = function_key(6);
    ctrl_f6.modifiers = ModControl;
    EXPECT_TRUE(wm->translate_document_keys(area, ctrl_f6));
    EXPECT_EQ(wm->front_document(area), docs[1]);
    EXPECT_TRUE(wm->is_maximized(docs[1]));
    EXPECT_FALSE(wm->is_maximized(docs[2]));
    EXPECT_EQ(wm->window_rect(docs[2]), (Rect{20, 20, 220, 170}));
    EXPECT_TRUE(wm->translate_document_keys(area, ctrl_f6));
    EXPECT_EQ(wm->front_document(area), docs[0]);
    EXPECT_TRUE(wm->translate_document_keys(area, ctrl_f6));
    EXPECT_EQ(wm->front_document(area), docs[2]);  // round again

    // A click on a document behind brings it to the front.
    const Point inside = wm->client_to_screen(docs[1], {5, 5});
    wm->restore_window(docs[2]);
    wm->inject_mouse_button(ButtonLeft, true, inside);
    wm->inject_mouse_button(ButtonLeft, false, inside);
    pump();
    EXPECT_EQ(wm->front_document(area), docs[1]);

    Message ctrl_f4 = ctrl_f6;
    ctrl_f4.key = function_key(4);
    EXPECT_TRUE(wm->translate_document_keys(area, ctrl_f4));
    pump();  // the Close message reaches default processing, which destroys the window
    EXPECT_FALSE(wm->exists(docs[1]));
    ctrl_f4.modifiers = 0;
    EXPECT_FALSE(wm->translate_document_keys(area, ctrl_f4));
}

// Alt+F4 closes the main window whatever window has the key; F4 with another modifier, or
// Alt with another key, is left to the window.
TEST_F(WindowManagerTest, AltF4ClosesTheMainWindow)
{
    const WindowId frame = top("Plain", {0, 0, 600, 400}, StyleVisible | StyleCaption);
    const WindowId area = child(frame, {0, 0, 100, 100}, 1, StyleVisible);
    const WindowId other = top("Plain", {10, 10, 200, 200}, StyleVisible | StyleCaption);
    struct Case {
        Key key;
        int32_t modifiers;
        bool taken;
    };
    const Case cases[] = {
        {function_key(4), ModAlt, true},
        {function_key(4), ModAlt | ModShift, false},
        {function_key(4), ModControl | ModAlt, false},
        {function_key(4), 0, false},
        {function_key(5), ModAlt, false},
    };
    for (const Case& c : cases) {
        Message m;
        m.kind = MessageKind::KeyDown;
        m.window = area;
        m.key = c.key;
        m.modifiers = c.modifiers;
        EXPECT_EQ(translate_system_keys(*wm, m), c.taken) << c.modifiers;
        m.kind = MessageKind::KeyUp;
        EXPECT_FALSE(translate_system_keys(*wm, m));
    }
    pump();  // the Close message reaches default processing, which destroys the window
    EXPECT_FALSE(wm->exists(frame));
    EXPECT_TRUE(wm->exists(other));
}

TEST_F(WindowManagerTest, OutlinesInvertTheScreenUnderThem)
{
    top("Plain", {0, 0, 100, 100});
    pump();
    wm->set_screen_outlines({{10, 10, 20, 15}});
    std::vector<uint32_t> screen(200 * 200);
    const PixelBuffer buffer{200, 200, 200 * 4, screen.data()};
    wm->compose(buffer, {0, 0, 200, 200});
    const uint32_t white = opaque(0xFFFFFF), black = opaque(0);
    EXPECT_EQ(screen[10 * 200 + 10], black);  // corner, inverted once
    EXPECT_EQ(screen[14 * 200 + 19], black);
    EXPECT_EQ(screen[12 * 200 + 10], black);
    EXPECT_EQ(screen[12 * 200 + 12], white);  // inside stays
    EXPECT_EQ(screen[15 * 200 + 10], white);  // the bottom edge is the last row inside
    wm->set_screen_outlines({});
    wm->compose(buffer, {0, 0, 200, 200});
    EXPECT_EQ(screen[10 * 200 + 10], white);
}

TEST_F(WindowManagerTest, TitleBarsShowTheirTitleLeftOfTheCloseBox)
{
    WindowOptions options;
    options.class_name = "Plain";
    options.style = StyleVisible | StyleCaption | StyleCloseBox;
    options.rect = {0, 0, 120, 60};
    options.title = "Partition avec un titre bien trop long";
    const WindowId w = wm->create_window(options);
    pump();
    std::vector<uint32_t> screen(200 * 100);
    const PixelBuffer buffer{200, 100, 200 * 4, screen.data()};
    const auto letters = [&](int32_t left, int32_t right) {
        int n = 0;
        for (int32_t y = 3; y < 18; ++y)  // inside the title bar
            for (int32_t x = left; x < right; ++x) n += screen[y * 200 + x] == opaque(0xFFFFFF);
        return n;
    };
    wm->compose(buffer, {0, 0, 200, 100});
    const Rect frame = wm->screen_window_rect(w);
    EXPECT_GT(letters(frame.left, frame.right - 24), 20) << "white letters on the title bar";
    EXPECT_EQ(letters(frame.right - 20, frame.right), 0) << "the text stops before the close box";
    wm->set_title(w, "");
    wm->compose(buffer, {0, 0, 200, 100});
    EXPECT_EQ(letters(frame.left, frame.right - 24), 0);
}

TEST_F(WindowManagerTest, TheMainWindowTitleGoesToTheDisplay)
{
    WindowOptions options;
    options.class_name = "Plain";
    options.title = "BRINDLE-COT";
    options.rect = {0, 0, 10, 10};
    const WindowId main = wm->create_window(options);
    options.title = "Palette";
    const WindowId other = wm->create_window(options);
    EXPECT_EQ(headless->title(), "BRINDLE-COT");
    wm->set_title(other, "Outils");
    EXPECT_EQ(headless->title(), "BRINDLE-COT");
    wm->set_title(main, "Partition \xE9");
    EXPECT_EQ(headless->title(), "Partition \xE9");
    EXPECT_EQ(wm->main_window(), main);
}

}  // namespace

namespace {

TEST_F(WindowManagerTest, FramesMoveResizeAndCloseByHand)
{
    const WindowId w = top("Plain", {100, 100, 300, 250}, StyleVisible | StyleCaption | StyleSizing | StyleCloseBox);
    // Insets: a 3-pixel sizing border and a 20-pixel title bar.
    struct Case {
        Point at;
        uint32_t part;
    };
    const Case parts[] = {
        {{150, 110}, FrameCaption},  {{297, 105}, FrameRight | FrameTop},  // near the corner, on the border
        {{290, 110}, FrameCloseBox}, {{101, 180}, FrameLeft},
        {{200, 249}, FrameBottom},   {{200, 180}, FrameNone},  // the client area
    };
    for (const Case& c : parts) EXPECT_EQ(wm->frame_part(w, c.at), c.part) << c.at.x << "," << c.at.y;

    // Dragging the title bar moves the window; the window hears Move but no mouse message.
    g_log.clear();
    wm->inject_mouse_button(ButtonLeft, true, {150, 110});
    wm->inject_mouse_move({170, 140});
    wm->inject_mouse_button(ButtonLeft, false, {170, 140});
    pump();
    EXPECT_EQ(wm->window_rect(w), (Rect{120, 130, 320, 280}));
    EXPECT_TRUE(input_log().empty());

    // Dragging the bottom-right corner far inwards stops at the smallest size.
    wm->inject_mouse_button(ButtonLeft, true, {319, 279});
    wm->inject_mouse_move({0, 0});
    wm->inject_mouse_button(ButtonLeft, false, {0, 0});
    pump();
    EXPECT_EQ(wm->window_rect(w), (Rect{120, 130, 120 + 3 + 3 + 10, 130 + 23 + 3 + 10}));
    EXPECT_EQ(wm->client_rect(w), (Rect{0, 0, 10, 10}));

    // The close box sends Close, which the default processing turns into destruction.
    wm->set_window_rect(w, {100, 100, 300, 250});
    wm->inject_mouse_button(ButtonLeft, true, {290, 110});
    wm->inject_mouse_button(ButtonLeft, false, {290, 110});
    pump();
    EXPECT_FALSE(wm->exists(w));
}

}  // namespace

// A title fits when its letters end before the close box; a window without a title bar, or
// without a title, has nothing to cut.
TEST_F(WindowManagerTest, ATitleFitsWhenItEndsBeforeTheCloseBox)
{
    const uint32_t tool = StyleVisible | StyleToolCaption | StyleSizing | StyleCloseBox;
    struct Case {
        uint32_t style;
        int32_t width;
        const char* title;
        bool fits;
    } cases[] = {
        {tool, 200, "Articulations", true},
        {tool, 60, "Articulations", false},
        {tool, 60, "", true},
        {StyleVisible, 20, "Articulations", true},  // no title bar
        {StyleVisible | StyleCaption, 60, "Voix", true},
        {StyleVisible | StyleCaption, 40, "Voix", false},
    };
    for (const Case& c : cases) {
        const WindowId w = top("Plain", {10, 10, 10 + c.width, 100}, c.style);
        wm->set_title(w, c.title);
        EXPECT_EQ(wm->title_fits(w), c.fits) << c.title << " in " << c.width;
        wm->destroy_window(w);
    }
}

// ---------------------------------------------------------------- stacking, keyboard, capture

namespace {

// A frame with a document area and a document in it, two panels kept above it, and a dialog
// owned by the frame, as the program has them.
struct Desk {
    WindowId frame = 0, area = 0, document = 0, view = 0, panel = 0, palette = 0;
};

constexpr uint32_t kActiveTitle = 0x2A5AA0;

}  // namespace

class WindowStackingTest : public WindowManagerTest {
protected:
    Desk desk()
    {
        Desk d;
        d.frame = top("Plain", {0, 0, 800, 600}, StyleVisible | StyleCaption);
        d.area = child(d.frame, {0, 0, 798, 578}, 1);
        d.document = child(d.area, {20, 20, 500, 400}, 2, StyleVisible | StyleCaption | StyleDocument);
        d.view = child(d.document, {0, 0, 300, 200}, 3);
        d.panel =
            top("Plain", {100, 100, 300, 300}, StyleVisible | StyleCaption | StyleTopmost | StyleCloseBox, d.frame);
        d.palette = top("Plain", {400, 100, 500, 300}, StyleVisible | StyleToolCaption | StyleTopmost, d.frame);
        wm->activate_window(d.frame);
        wm->set_focus(d.view);
        pump();
        return d;
    }
    WindowId dialog(const Desk& d, uint32_t style = StyleVisible | StyleCaption)
    {
        const WindowId w = top("Plain", {150, 150, 450, 350}, style, d.frame);
        wm->begin_modal(w);
        pump();
        return w;
    }
    void click_at(Point p)
    {
        wm->inject_mouse_move(p);
        wm->inject_mouse_button(ButtonLeft, true, p);
        wm->inject_mouse_button(ButtonLeft, false, p);
        pump();
    }
    std::vector<uint32_t> screen()
    {
        std::vector<uint32_t> pixels(800 * 600);
        wm->compose({800, 600, 800 * 4, pixels.data()}, {0, 0, 800, 600});
        return pixels;
    }
    // How many windows show an active title bar: their title's first pixel row in its colour.
    int32_t active_titles(const std::vector<WindowId>& windows)
    {
        const std::vector<uint32_t> pixels = screen();
        int32_t n = 0;
        for (WindowId w : windows) {
            const Rect r = wm->screen_window_rect(w);
            n += (pixels[(r.top + 4) * 800 + r.left + 2] & 0xFFFFFF) == kActiveTitle;
        }
        return n;
    }
};

// A modal dialog stands above every panel and palette, even shown before or raised after it,
// and what it owns (a drop-down list, a nested dialog) stands above it.
TEST_F(WindowStackingTest, AModalDialogAndWhatItOwnsStandAboveThePanels)
{
    const Desk d = desk();
    const WindowId box = dialog(d);
    EXPECT_EQ(wm->window_at({200, 200}), box) << "over the panel";
    EXPECT_EQ(wm->window_at({420, 200}), box) << "over the palette";
    wm->bring_to_top(d.panel);
    wm->show_window(d.palette, false);
    wm->show_window(d.palette, true);
    EXPECT_EQ(wm->window_at({200, 200}), box) << "a panel raised stays below";
    EXPECT_EQ(wm->window_at({420, 200}), box) << "a palette shown again stays below";
    const WindowId list = top("Plain", {160, 160, 260, 260}, StyleVisible | StyleTopmost, box);
    EXPECT_EQ(wm->window_at({200, 200}), list) << "the dialog's pop-up above it";
    wm->destroy_window(list);
    const WindowId nested = top("Plain", {300, 300, 380, 380}, StyleVisible | StyleCaption, box);
    wm->begin_modal(nested);
    pump();
    EXPECT_EQ(wm->window_at({320, 320}), nested);
    EXPECT_EQ(wm->active_window(), nested);
    EXPECT_EQ(wm->top_level_windows().front(), nested);
}

// The drop-down list of a dialog, modal or not, stands above the dialog and every panel and
// palette, even one raised or shown again after the list opened: the panels and palettes are
// topmost as a modeless dialog's list would be by itself. Only a menu's pop-up may stand above
// it; the list closes when a menu opens, and when the dialog ends, however it ends.
TEST_F(WindowStackingTest, ADialogsDropDownListStandsUnderTheMenusOnlyAndClosesWithTheDialog)
{
    enum class End { Destroyed, Hidden, Ended, MenuOpened };
    for (const bool modal : {true, false})
        for (const End end : {End::Destroyed, End::Hidden, End::Ended, End::MenuOpened}) {
            if (!modal && end == End::Ended) continue;  // only a modal run ends
            SCOPED_TRACE(std::string(modal ? "modal, " : "not modal, ") + std::to_string(static_cast<int>(end)));
            const Desk d = desk();
            const WindowId box =
                modal ? dialog(d) : top("Plain", {80, 50, 480, 250}, StyleVisible | StyleCaption, d.frame);
            const WindowId combo_window =
                Control::create(ControlKind::Combo, box, 7, 0, {10, 10, 380, 10 + ComboControl::kBoxHeight});
            wm->show_window(combo_window, true);
            auto* combo = static_cast<ComboControl*>(Control::of(combo_window));
            combo->set_drop_height(150);
            for (int32_t i = 0; i < 20; i++) combo->insert("Entrée " + std::to_string(i + 1), -1);
            click_at(wm->client_to_screen(combo_window, {20, 5}));  // opens the list
            ASSERT_TRUE(combo->dropped());
            const WindowId list = combo->drop_window();
            const Rect r = wm->screen_window_rect(list);
            const Point over_panel{r.left + 20, r.top + 10}, over_palette{450, r.top + 10};
            ASSERT_TRUE(wm->screen_window_rect(d.panel).contains(over_panel));
            ASSERT_TRUE(wm->screen_window_rect(d.palette).contains(over_palette));
            ASSERT_TRUE(r.contains(over_palette));
            EXPECT_EQ(wm->window_at(over_panel), list);
            EXPECT_EQ(wm->window_at(over_palette), list);
            wm->bring_to_top(d.panel);
            wm->show_window(d.palette, false);
            wm->show_window(d.palette, true);
            wm->bring_to_top(d.palette);
            pump();
            EXPECT_EQ(wm->window_at(over_panel), list) << "a panel raised stays below";
            EXPECT_EQ(wm->window_at(over_palette), list) << "a palette shown again stays below";
            EXPECT_EQ(wm->top_level_windows().front(), list);
            if (end == End::MenuOpened) {
                const MenuHandle menu = create_menu(true);
                ASSERT_TRUE(insert_menu_item(menu, 0, "Article", 1, 0));
                ASSERT_TRUE(track_popup_menu(menu, d.frame, {100, 210}, false));
                pump();
                EXPECT_TRUE(menus_open());
                EXPECT_FALSE(combo->dropped()) << "a menu that opens closes the list";
                EXPECT_FALSE(wm->exists(list));
                close_menus();
                destroy_menu(menu);
            } else {
                if (end == End::Destroyed) wm->destroy_window(box);
                if (end == End::Hidden) wm->show_window(box, false);
                if (end == End::Ended) wm->end_modal(box);
                pump();
                EXPECT_FALSE(wm->exists(list) && wm->is_shown(list)) << "the list goes with its dialog";
                if (end != End::Destroyed) {
                    EXPECT_FALSE(combo->dropped());
                }
            }
            for (WindowId w : wm->top_level_windows()) wm->destroy_window(w);
        }
}

// When a modal dialog ends, however it ends, the keyboard goes back to the window that had it,
// and the window it belongs to is active again.
TEST_F(WindowStackingTest, TheKeyboardGoesBackWhenAModalDialogEnds)
{
    enum class End { Destroyed, Hidden, Ended };
    for (End end : {End::Destroyed, End::Hidden, End::Ended}) {
        const Desk d = desk();
        const WindowId box = dialog(d);
        EXPECT_EQ(wm->active_window(), box);
        EXPECT_EQ(wm->focus(), box);
        if (end == End::Destroyed) wm->destroy_window(box);
        if (end == End::Hidden) wm->show_window(box, false);
        if (end == End::Ended) wm->end_modal(box);
        pump();
        EXPECT_EQ(wm->modal_window(), 0u) << static_cast<int>(end);
        EXPECT_EQ(wm->focus(), d.view) << static_cast<int>(end);
        EXPECT_EQ(wm->active_window(), d.frame) << static_cast<int>(end);
        g_log.clear();
        wm->inject_key(function_key(1), true);
        pump();
        ASSERT_FALSE(input_log().empty());
        EXPECT_EQ(input_log().front().window, d.view) << "F1 reaches the view";
        for (WindowId w : wm->top_level_windows()) wm->destroy_window(w);
    }
}

// A window of its own over the frame (as the composition assistant is) that had the keyboard
// when a modal dialog began gets it back when the dialog ends, however it ends, and stays under
// the panels and palettes: the dialog, no longer modal as it goes, leaves nobody above them.
TEST_F(WindowStackingTest, AWindowGivenTheKeyboardBackByADialogStaysUnderThePanels)
{
    enum class End { Destroyed, Hidden, Ended };
    for (End end : {End::Destroyed, End::Hidden, End::Ended}) {
        const Desk d = desk();
        const WindowId assistant = top("Plain", {50, 50, 700, 450}, StyleVisible | StyleCaption, d.frame);
        wm->activate_window(assistant);
        pump();
        ASSERT_EQ(wm->window_at({200, 200}), d.panel);
        const WindowId box = dialog(d);
        const Point drag_from{300, 158}, drag_to{250, 258};  // its title bar, dragged over the panel
        wm->inject_mouse_move(drag_from);
        wm->inject_mouse_button(ButtonLeft, true, drag_from);
        wm->inject_mouse_move(drag_to);
        wm->inject_mouse_button(ButtonLeft, false, drag_to);
        pump();
        ASSERT_EQ(wm->window_rect(box), (Rect{100, 250, 400, 450}));
        if (end == End::Destroyed) wm->destroy_window(box);
        if (end == End::Hidden) wm->show_window(box, false);
        if (end == End::Ended) wm->end_modal(box);
        pump();
        EXPECT_EQ(wm->focus(), assistant) << static_cast<int>(end);
        EXPECT_EQ(wm->window_at({200, 200}), d.panel) << "the panel over the assistant " << static_cast<int>(end);
        EXPECT_EQ(wm->window_at({450, 200}), d.palette) << "the palette over it " << static_cast<int>(end);
        EXPECT_EQ(wm->window_at({600, 400}), assistant) << static_cast<int>(end);
        for (WindowId w : wm->top_level_windows()) wm->destroy_window(w);
    }
}

// A window that is not modal and belongs to no window (a progress box shown during a long
// command) takes the activation and the keyboard while it is up; when it closes, however it
// closes, they go back to the window that had them, not to the panel or palette in front.
TEST_F(WindowStackingTest, TheKeyboardGoesBackWhenAPassingWindowCloses)
{
    enum class End { Destroyed, Hidden };
    for (End end : {End::Destroyed, End::Hidden}) {
        const Desk d = desk();
        const WindowId box = top("Plain", {150, 150, 450, 350}, StyleVisible | StyleCaption);
        wm->activate_window(box);
        pump();
        ASSERT_EQ(wm->active_window(), box);
        ASSERT_EQ(wm->focus(), box);
        if (end == End::Destroyed) wm->destroy_window(box);
        if (end == End::Hidden) wm->show_window(box, false);
        pump();
        EXPECT_EQ(wm->active_window(), d.frame) << static_cast<int>(end);
        EXPECT_EQ(wm->focus(), d.view) << static_cast<int>(end);
        EXPECT_EQ(active_titles({d.frame, d.panel, d.palette}), 1) << static_cast<int>(end);
        for (WindowId w : wm->top_level_windows()) wm->destroy_window(w);
    }
}

// A press on a frame outside its documents (on its menu bar, on the area around the documents)
// while a panel in front of it has the keyboard gives the keyboard back to the window inside the
// frame that had it last, not to the frame itself, which takes no keys.
TEST_F(WindowStackingTest, APressOnTheFrameGivesTheKeyboardBackToItsView)
{
    const Desk d = desk();
    wm->activate_window(d.panel);
    wm->set_focus(d.panel);
    pump();
    ASSERT_EQ(wm->focus(), d.panel);
    click_at(wm->client_to_screen(d.area, {700, 500}));
    EXPECT_EQ(wm->active_window(), d.frame);
    EXPECT_EQ(wm->focus(), d.view);
}

// A modal dialog begun from a pop-up that has the keyboard (a command of its menu run at once)
// gives the keyboard, when it ends, back to where it was before the pop-up opened (the staff of a
// tool window, the pop-up's owner), and that window is active again with the only active title:
// the pop-up itself is gone by then, closed before the dialog showed, while it ran or as it ended.
TEST_F(WindowStackingTest, ADialogBegunFromAPopUpGivesTheKeyboardBackToWhereItWasBeforeThePopUp)
{
    enum class Closed { BeforeTheDialogShows, WhileItRuns, AsItEnds };
    for (Closed closed : {Closed::BeforeTheDialogShows, Closed::WhileItRuns, Closed::AsItEnds}) {
        SCOPED_TRACE(static_cast<int>(closed));
        const Desk d = desk();
        const WindowId tool = top("Plain", {50, 320, 700, 500}, StyleVisible | StyleCaption | StyleTopmost, d.frame);
        const WindowId staff = child(tool, {10, 10, 600, 120}, 1);
        wm->set_focus(staff);
        const WindowId popup = top("Plain", {300, 400, 420, 430}, StyleVisible | StyleBorder | StyleTopmost, tool);
        wm->set_focus(popup);
        pump();
        ASSERT_EQ(wm->active_window(), popup);
        const WindowId box = top("Plain", {150, 150, 450, 350}, StyleCaption, d.frame);
        if (closed == Closed::BeforeTheDialogShows) wm->destroy_window(popup);
        wm->begin_modal(box);
        wm->show_window(box, true);
        pump();
        ASSERT_EQ(wm->active_window(), box);
        if (closed == Closed::WhileItRuns) wm->destroy_window(popup);
        pump();
        wm->destroy_window(box);
        if (closed == Closed::AsItEnds) wm->destroy_window(popup);
        pump();
        EXPECT_EQ(wm->active_window(), tool);
        EXPECT_EQ(wm->focus(), staff);
        EXPECT_EQ(active_titles({d.frame, d.panel, d.palette, tool}), 1);
        g_log.clear();
        wm->inject_key(function_key(1), true);
        pump();
        ASSERT_FALSE(input_log().empty());
        EXPECT_EQ(wm->top_level(input_log().front().window), tool) << "F1 reaches the window";
        for (WindowId w : wm->top_level_windows()) wm->destroy_window(w);
    }
}

// While a modal dialog runs, the program giving the keyboard to a window under it (the score's
// view, as starting the play does) or activating one (the frame, a panel) changes nothing: the
// dialog keeps the activation and the keys, and the windows it owns may still take them.
TEST_F(WindowStackingTest, WindowsUnderAModalDialogTakeNeitherTheKeyboardNorTheActivation)
{
    const Desk d = desk();
    const WindowId box = dialog(d);
    const WindowId field = child(box, {10, 10, 200, 30}, 5);
    wm->set_focus(field);
    pump();
    const struct {
        const char* what;
        std::function<void()> ask;
    } asks[] = {
        {"the view's keyboard", [&] { wm->set_focus(d.view); }},
        {"the panel's keyboard", [&] { wm->set_focus(d.panel); }},
        {"the frame's activation", [&] { wm->activate_window(d.frame); }},
        {"the palette's activation", [&] { wm->activate_window(d.palette); }},
    };
    for (const auto& a : asks) {
        a.ask();
        pump();
        EXPECT_EQ(wm->active_window(), box) << a.what;
        EXPECT_EQ(wm->focus(), field) << a.what;
        EXPECT_EQ(active_titles({d.frame, d.panel, d.palette, box}), 1) << a.what;
        g_log.clear();
        wm->inject_key(function_key(1), true);
        pump();
        ASSERT_FALSE(input_log().empty()) << a.what;
        EXPECT_EQ(input_log().front().window, field) << "F1 reaches the dialog's field after " << a.what;
    }
    const WindowId list = top("Plain", {160, 160, 260, 260}, StyleVisible | StyleTopmost, box);
    wm->set_focus(list);
    EXPECT_EQ(wm->focus(), list) << "the dialog's own pop-up takes the keys";
    wm->destroy_window(list);
    wm->destroy_window(box);
    pump();
    EXPECT_EQ(wm->focus(), d.view) << "the keyboard goes back where it was when the dialog began";
    EXPECT_EQ(wm->active_window(), d.frame);
}

// While a modal dialog runs, a press on a panel, its title bar or its close box does nothing:
// the dialog stays the active window with the only active title.
TEST_F(WindowStackingTest, PressesOutsideAModalDialogAreRefused)
{
    const Desk d = desk();
    wm->set_window_rect(d.panel, {600, 300, 780, 500});
    const WindowId box = dialog(d);
    const Rect panel = wm->screen_window_rect(d.panel);
    const Point places[] = {
        {panel.left + 50, panel.top + 80},  // its client area
        {panel.left + 30, panel.top + 8},  // its title bar
        {panel.right - 8, panel.top + 8},  // its close box
        {40, 500},  // the frame
    };
    for (const Point p : places) {
        g_log.clear();
        click_at(p);
        EXPECT_TRUE(wm->exists(d.panel)) << p.x << "," << p.y;
        EXPECT_EQ(wm->window_rect(d.panel), (Rect{600, 300, 780, 500}));
        EXPECT_EQ(wm->active_window(), box) << p.x << "," << p.y;
        EXPECT_EQ(wm->focus(), box);
        for (const Message& m : g_log) EXPECT_NE(m.kind, MessageKind::ButtonDown) << m.window;
        EXPECT_EQ(active_titles({d.frame, d.document, d.panel, d.palette, box}), 1);
    }
}

// One top-level window shows an active title; its front document too, only while it is active.
TEST_F(WindowStackingTest, OneTitleBarShowsAsActive)
{
    const Desk d = desk();
    const std::vector<WindowId> tops{d.frame, d.panel, d.palette};
    EXPECT_EQ(active_titles(tops), 1) << "the frame's";
    EXPECT_EQ(active_titles({d.document}), 1) << "the frame's front document";
    wm->activate_window(d.panel);
    EXPECT_EQ(active_titles(tops), 1) << "the panel's";
    const std::vector<uint32_t> pixels = screen();
    const Rect doc = wm->screen_window_rect(d.document);
    EXPECT_NE(pixels[(doc.top + 4) * 800 + doc.left + 2] & 0xFFFFFF, kActiveTitle) << "not the document's";
}

// A press on a document, in its client area or on its title bar, gives it the keyboard; a press
// on a window inside it that took the keyboard leaves it there.
TEST_F(WindowStackingTest, APressOnADocumentGivesItTheKeyboard)
{
    const Desk d = desk();
    const Rect doc = wm->screen_window_rect(d.document);
    const Point view = wm->client_to_screen(d.view, {10, 10});
    struct Case {
        const char* what;
        Point where;
        WindowId expected;
    };
    const Case cases[] = {
        {"the document's client area", wm->client_to_screen(d.document, {400, 300}), d.document},
        {"the document's title bar", {doc.left + 40, doc.top + 8}, d.document},
        {"a window inside it", view, d.document},
    };
    for (const Case& c : cases) {
        wm->activate_window(d.panel);
        wm->set_focus(d.panel);
        click_at(c.where);
        EXPECT_EQ(wm->focus(), c.expected) << c.what;
        EXPECT_EQ(wm->active_window(), d.frame) << c.what;
    }
    wm->set_focus(d.view);
    click_at(view);
    EXPECT_EQ(wm->focus(), d.view) << "the keyboard already inside stays";
}

// The look of a window follows its state: enabling or disabling it asks it and its children
// to draw again.
TEST_F(WindowStackingTest, EnablingOrDisablingAWindowRedrawsIt)
{
    const Desk d = desk();
    pump();
    for (bool enable : {false, true}) {
        ASSERT_TRUE(wm->update_area(d.document).empty());
        wm->enable_window(d.document, enable);
        EXPECT_FALSE(wm->update_area(d.document).empty()) << enable;
        EXPECT_FALSE(wm->update_area(d.view).empty()) << enable;
        pump();
    }
}

// A title bar dragged by (dx, dy): the window goes where the pointer takes it, its top never
// above the floor, or above where it started when that was higher already.
TEST(DraggedByCaption, AWindowDraggedUpStopsAtTheFloor)
{
    const Rect start{400, 100, 500, 300};
    struct Case {
        const char* what;
        int32_t dx, dy, floor;
        Rect dragged;
    };
    const Case cases[] = {
        {"sideways and down", -50, 80, 42, {350, 180, 450, 380}},
        {"up, staying under the floor", 0, -50, 42, {400, 50, 500, 250}},
        {"up to the floor", 0, -58, 42, {400, 42, 500, 242}},
        {"up past the floor", 30, -100, 42, {430, 42, 530, 242}},
        {"started above the floor: no higher", 0, -10, 150, {400, 100, 500, 300}},
        {"started above the floor: down", 0, 20, 150, {400, 120, 500, 320}},
        {"no floor", 0, -150, std::numeric_limits<int32_t>::min(), {400, -50, 500, 150}},
    };
    for (const Case& c : cases) EXPECT_EQ(dragged_by_caption(start, c.dx, c.dy, c.floor), c.dragged) << c.what;
}

namespace {

// A menu bar that draws nothing and takes no press.
class BlankStrip : public FrameStrip {
public:
    int32_t height() const override { return 20; }
    void draw(WindowId, const PixelBuffer&, const Rect&, const Rect&) const override {}
    void press(WindowId, Point) override {}
    void window_destroyed(WindowId) override {}
};

}  // namespace

// A palette or a panel dragged by its title bar up to the screen's top stops under the frame's
// menu bar, which it would hide; without a menu bar it goes where it is dragged.
TEST_F(WindowStackingTest, APaletteOrAPanelDraggedUpStopsUnderTheFramesMenuBar)
{
    BlankStrip strip;
    struct Case {
        const char* what;
        bool menu_bar;
        bool palette;  // else the panel
    };
    const Case cases[] = {
        {"the palette, under the menu bar", true, true},
        {"the panel, under the menu bar", true, false},
        {"the palette, without a menu bar", false, true},
    };
    for (const Case& c : cases) {
        const Desk d = desk();
        if (c.menu_bar) wm->set_frame_strip(d.frame, &strip);
        pump();
        const WindowId w = c.palette ? d.palette : d.panel;
        const Rect before = wm->window_rect(w);
        const Point from{before.left + 30, before.top + 5}, to{before.left + 10, 1};
        wm->inject_mouse_move(from);
        wm->inject_mouse_button(ButtonLeft, true, from);
        wm->inject_mouse_move(to);
        wm->inject_mouse_button(ButtonLeft, false, to);
        pump();
        const Rect after = wm->window_rect(w);
        EXPECT_EQ(after.left, before.left - 20) << c.what;
        if (c.menu_bar)
            EXPECT_EQ(after.top, wm->client_to_screen(d.frame, {0, 0}).y) << c.what;
        else
            EXPECT_EQ(after.top, before.top + to.y - from.y) << c.what;
        EXPECT_EQ(after.height(), before.height()) << c.what;
        wm->set_frame_strip(d.frame, nullptr);
        for (WindowId t : wm->top_level_windows()) wm->destroy_window(t);
    }
}

namespace {

// A display whose input waits at the display until the manager looks there, as X's does: a
// press made before the loop starts is handed over by the next wait, even one of no time.
class WaitingInputBackend : public HeadlessBackend {
public:
    void attach(WindowManager* manager) override
    {
        manager_ = manager;
        HeadlessBackend::attach(manager);
    }
    void wait(int64_t timeout_ms) override
    {
        if (!pressed_) {
            HeadlessBackend::wait(timeout_ms);
            return;
        }
        pressed_ = false;
        manager_->inject_mouse_button(ButtonLeft, true, {5, 5});
    }

private:
    WindowManager* manager_ = nullptr;
    bool pressed_ = true;
};

intptr_t repainting_proc(WindowId window, Message& message)
{
    g_log.push_back(message);
    if (message.kind == MessageKind::Paint) {
        WindowManager* wm = WindowManager::current();
        wm->end_paint(window, wm->begin_paint(window));
        wm->invalidate(window, nullptr, false);
        return 0;
    }
    return default_window_proc(window, message);
}

// A program slower than its own timer, or one that paints again at every paint, always has a
// message to take; the press waiting at the display still comes at the next turn.
TEST(WindowManagerInput, APressWaitingAtTheDisplayComesBeforeTimersAndPaintsThatNeverEnd)
{
    struct Case {
        const char* name;
        bool timer;  // a 20 ms timer whose handling takes 30 ms
        bool repaint;  // a window that asks for a paint at each paint
    };
    for (const Case& c : {Case{"a timer always due", true, false}, Case{"a paint always pending", false, true}}) {
        SCOPED_TRACE(c.name);
        g_log.clear();
        auto owned = std::make_unique<WaitingInputBackend>();
        WaitingInputBackend* backend = owned.get();
        WindowManager wm(std::move(owned));
        ASSERT_TRUE(
            wm.register_class({"Busy", c.repaint ? repainting_proc : recording_proc, 0, 0xFFFFFF, Cursor::Arrow}));
        WindowOptions options;
        options.class_name = "Busy";
        options.style = StyleVisible;
        options.rect = {0, 0, 100, 100};
        const WindowId w = wm.create_window(options);
        if (c.timer) wm.set_timer(w, 1, 20);
        backend->advance(100);
        int turns = 0;
        bool pressed = false;
        Message m;
        while (!pressed && turns < 50 && wm.get_message(m)) {
            ++turns;
            pressed = m.kind == MessageKind::ButtonDown;
            wm.translate_message(m);
            wm.dispatch_message(m);
            if (c.timer) backend->advance(30);
        }
        EXPECT_TRUE(pressed) << "after " << turns << " turns";
        EXPECT_LE(turns, 3);
    }
}

}  // namespace
