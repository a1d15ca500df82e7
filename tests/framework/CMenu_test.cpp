#include "framework/CMenu.h"

#include "framework/CResFile.h"
#include "framework/CPanel.h"
#include "framework/MessageBoxes.h"

#include "HeadlessInput.h"

#include "platform/FileSystem.h"
#include "platform/HeadlessBackend.h"
#include "platform/SystemKeys.h"
#include "platform/WindowManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

// The program's menu bar, read from the built resource file.
class ProgramMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        before_ = current_directory();
        ASSERT_TRUE(set_current_directory(std::getenv("BRINDLECOT_DATA")));
        ASSERT_EQ(menu.load(1), 1);
    }
    void TearDown() override
    {
        free_res_files();
        set_current_directory(before_);
    }
    std::string text(short depth, short p1, short p2 = 0, short p3 = 0)
    {
        CString out;
        menu.get_item_text_byposition(depth, p1, p2, p3, 0, 0, &out);
        return out.get();
    }
    uint32_t flags(short id)
    {
        short pos = 0;
        const MenuHandle holder = find_menu_item(menu.hmenu, id, 0, &pos);
        return holder ? menu_item_flags(holder, pos - 1) : 0xFFFF;
    }
    CMenu menu{0};
    std::string before_;
};

TEST_F(ProgramMenu, PathsAndCommandsOfTheResource)
{
    EXPECT_EQ(menu_item_count(menu.hmenu), 6);
    const struct {
        short id;
        std::vector<short> path;
        const char* text;
    } cases[] = {
        {102, {1, 1, 1}, "Partition 1"},
        {112, {1, 4, 1}, "Partition 1"},
        {111, {1, 6}, "Nouvelle composition libre..."},
        {110, {1, 19}, "Quitter\tAlt+F4"},
        {201, {2, 1}, "Volumes et transposition...\tCtrl+V"},
        {208, {2, 9}, "Aide \xE0 la composition canevas..."},
        {307, {3, 7}, "Touches \xE9quivalentes au clavier musical..."},
        {402, {4, 3}, "A propos de BRINDLE-COT..."},
        {504, {5, 4}, "Ajouter au script courant..."},
        {605, {6, 6}, "Transposer..."},
    };
    for (const auto& c : cases) {
        short depth = 1;
        short path[7] = {};
        ASSERT_EQ(find_id_menu(menu.hmenu, c.id, &depth, path), 1) << c.id;
        EXPECT_EQ(std::vector<short>(path + 1, path + 1 + depth), c.path) << c.id;
        EXPECT_EQ(depth, static_cast<short>(c.path.size()));
        const short p2 = c.path.size() > 1 ? c.path[1] : 0, p3 = c.path.size() > 2 ? c.path[2] : 0;
        EXPECT_EQ(text(depth, c.path[0], p2, p3), c.text) << c.id;
        short pos = 0;
        EXPECT_NE(find_menu_item(menu.hmenu, c.id, 0, &pos), 0u);
        EXPECT_EQ(pos, c.path.back());
    }
    EXPECT_EQ(text(1, 2), "Fen\xEAtres");
    EXPECT_EQ(text(2, 1, 5), "");  // a separator
    short depth = 1;
    short path[7] = {};
    EXPECT_EQ(find_id_menu(menu.hmenu, 999, &depth, path), 0);
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(std::vector<short>(path, path + 7), std::vector<short>(7, 0));  // nothing left behind
    short pos = 5;
    EXPECT_EQ(find_menu_item(menu.hmenu, 999, 0, &pos), 0u);
    EXPECT_EQ(pos, 0);
}

TEST_F(ProgramMenu, InsertRemoveAndPathErrors)
{
    // The Debug menu goes at start-up.
    EXPECT_EQ(menu.remove_byposition(1, 5), 1);
    EXPECT_EQ(menu_item_count(menu.hmenu), 5);
    short pos = 0;
    EXPECT_EQ(find_menu_item(menu.hmenu, 501, 0, &pos), 0u);
    menu.remove_item(306);
    EXPECT_EQ(text(2, 3, 6), "Touches \xE9quivalentes au clavier musical...");
    const int32_t before = menu_item_count(menu_sub_menu(menu.hmenu, 2));
    menu.remove_item(306);  // no such item any more: nothing changes
    EXPECT_EQ(menu_item_count(menu_sub_menu(menu.hmenu, 2)), before);

    // A library sub-menu filled with scores.
    EXPECT_EQ(menu.insert_item("Valse", 0, 2002, 3, 1, 1, 2), 1);
    EXPECT_EQ(menu.insert_item("---", 0, 0, 3, 1, 1, 1), 1);
    EXPECT_EQ(text(3, 1, 1, 2), "Partition 1");
    EXPECT_EQ(text(3, 1, 1, 3), "Valse");
    EXPECT_TRUE(menu_item_flags(menu_sub_menu(menu_sub_menu(menu.hmenu, 0), 0), 0) & MenuSeparator);
    EXPECT_EQ(menu.insert_item("Mes styles", 1, 0, 2, 3, 1), 1);
    EXPECT_EQ(menu.insert_item("Swing", 0, 2100, 3, 3, 1, 1), 1);
    EXPECT_EQ(text(3, 3, 1, 1), "Swing");

    const struct {
        short depth, p1, p2;
    } refused[] = {{2, 9, 1}, {2, 0, 1}, {0, 1, 0}, {6, 1, 1}, {3, 1, 7}};
    for (const auto& r : refused) {
        EXPECT_EQ(menu.insert_item("x", 0, 1, r.depth, r.p1, r.p2, 1), 0) << r.depth << r.p1;
        EXPECT_EQ(menu.remove_byposition(r.depth, r.p1, r.p2, 1), 0);
        CString out;
        out.set("old");
        EXPECT_EQ(menu.get_item_text_byposition(r.depth, r.p1, r.p2, 1, 0, 0, &out), 0);
        EXPECT_STREQ(out.get(), "");
    }
    EXPECT_EQ(menu_item_count(menu.hmenu), 5);
}

TEST_F(ProgramMenu, TextEnablingAndChecksByCommand)
{
    menu.set_item_text(106, "Enregistrer Valse");
    EXPECT_EQ(text(2, 1, 11), "Enregistrer Valse");
    menu.set_enable_state(106, 0);
    menu.set_check_state(304, 1);
    EXPECT_EQ(flags(106), uint32_t{MenuGrayed});
    EXPECT_EQ(flags(304), uint32_t{MenuChecked});
    menu.set_enable_state(106, 1);
    menu.set_check_state(304, 0);
    EXPECT_EQ(flags(106), 0u);
    EXPECT_EQ(flags(304), 0u);
    menu.set_item_text(999, "nothing");  // no such command: nothing happens
    menu.set_enable_state(999, 0);
}

TEST(CMenu, FirstItemMetDepthFirstIsFound)
{
    CMenu m(0);
    EXPECT_EQ(m.uid, 15);
    EXPECT_EQ(m.insert_item("A", 1, 0, 1, 1), 1);
    EXPECT_EQ(m.insert_item("B", 1, 0, 1, 2), 1);
    EXPECT_EQ(m.insert_item("deep", 1, 0, 2, 1, 1), 1);
    EXPECT_EQ(m.insert_item("one", 0, 7, 3, 1, 1, 1), 1);
    EXPECT_EQ(m.insert_item("two", 0, 7, 2, 2, 1), 1);
    short pos = 0;
    const MenuHandle deep = menu_sub_menu(menu_sub_menu(m.hmenu, 0), 0);
    EXPECT_EQ(find_menu_item(m.hmenu, 7, 0, &pos), deep);
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(find_menu_item(m.hmenu, 7, 1, &pos), 0u);  // removes the first, only
    EXPECT_EQ(menu_item_count(deep), 0);
    EXPECT_EQ(find_menu_item(m.hmenu, 7, 0, &pos), menu_sub_menu(m.hmenu, 1));
    clear_hierarchy(m.hmenu);
    EXPECT_EQ(menu_item_count(m.hmenu), 0);
    EXPECT_FALSE(is_menu(deep));
}

TEST(CMenu, AnAssignedMenuOutlivesItsObject)
{
    MenuHandle kept = 0, gone = 0;
    {
        CMenu assigned(0), plain(1);
        assigned.insert_item("Fichier", 1, 0, 1, 1);
        assigned.assigned = 1;
        kept = assigned.hmenu;
        gone = plain.hmenu;
    }
    EXPECT_TRUE(is_menu(kept));
    EXPECT_EQ(menu_item_count(kept), 1);
    EXPECT_FALSE(is_menu(gone));
    destroy_menu(kept);
}

// ---------------------------------------------------------------- on screen, headless

std::vector<Message> g_commands;

intptr_t frame_proc(WindowId window, Message& message)
{
    if (message.kind == MessageKind::Command || message.kind == MessageKind::MenuInit ||
        message.kind == MessageKind::MenuLoop || message.kind == MessageKind::CancelMode)
        g_commands.push_back(message);
    return default_window_proc(window, message);
}

class MenuOnScreen : public ProgramMenu {
protected:
    void SetUp() override
    {
        ProgramMenu::SetUp();
        frame = open_screen_window(wm, "Frame", frame_proc, StyleCaption | StyleVisible, "BRINDLE-COT");
        wm->activate_window(frame);
        menu.assigned = 1;
        ASSERT_TRUE(set_window_menu(frame, menu.hmenu));
        g_commands.clear();
    }
    void TearDown() override
    {
        wm.reset();  // the frame takes its bar with it
        ProgramMenu::TearDown();
    }
    void pump()
    {
        Message m;
        while (wm->peek_message(m, true)) {
            wm->translate_message(m);
            wm->dispatch_message(m);
        }
    }
    void click(Point p)
    {
        inject_click(*wm, p);
        pump();
    }
    Point centre(MenuHandle m, int32_t position) { return menu_item_centre(frame, m, position); }
    std::vector<int32_t> commands()
    {
        std::vector<int32_t> ids;
        for (const Message& m : g_commands)
            if (m.kind == MessageKind::Command) ids.push_back(m.id * 10 + static_cast<int32_t>(m.param2));
        return ids;
    }
    std::unique_ptr<WindowManager> wm;
    WindowId frame = 0;
};

TEST_F(MenuOnScreen, TheBarSitsUnderTheTitleAndOpensItsMenus)
{
    EXPECT_EQ(wm->client_to_screen(frame, {0, 0}).y, 1 + 20 + 20);  // border, title, bar
    const Point options = centre(menu.hmenu, 2);
    click(options);
    ASSERT_TRUE(menus_open());
    EXPECT_EQ(open_menu(0), menu_sub_menu(menu.hmenu, 2));
    ASSERT_GE(g_commands.size(), 2u);
    EXPECT_EQ(g_commands[0].kind, MessageKind::MenuLoop);
    EXPECT_EQ(g_commands[1].kind, MessageKind::MenuInit);
    EXPECT_EQ(static_cast<MenuHandle>(g_commands[1].param1), open_menu(0));
    click(centre(open_menu(0), 3));  // "Avec accompagnement automatique"
    EXPECT_FALSE(menus_open());
    EXPECT_EQ(commands(), (std::vector<int32_t>{3040}));

    // A grayed item cannot be chosen; a click outside closes the menus without a command.
    menu.set_enable_state(305, 0);
    click(options);
    click(centre(open_menu(0), 4));
    EXPECT_TRUE(menus_open());
    click({700, 500});
    EXPECT_FALSE(menus_open());
    EXPECT_EQ(commands(), (std::vector<int32_t>{3040}));

    // Sub-menus open on the way to their items.
    click(centre(menu.hmenu, 0));
    const MenuHandle file = open_menu(0);
    wm->inject_mouse_move(centre(file, 1));
    pump();
    ASSERT_EQ(open_menu(1), menu_sub_menu(file, 1));
    click(centre(open_menu(1), 0));
    EXPECT_EQ(commands(), (std::vector<int32_t>{3040, 1030}));
}

TEST_F(MenuOnScreen, KeyboardMovesThroughTheMenus)
{
    const auto key = [&](Key k) {
        wm->inject_key(k, true);
        wm->inject_key(k, false);
        pump();
    };
    menu.set_enable_state(302, 0);
    click(centre(menu.hmenu, 2));  // Options
    key(KeyDown);
    key(KeyDown);  // past the grayed item
    key(KeyDown);
    key(KeyReturn);
    EXPECT_FALSE(menus_open());
    EXPECT_EQ(commands(), (std::vector<int32_t>{3040}));

    click(centre(menu.hmenu, 2));
    key(KeyLeft);  // to "Fenêtres"
    EXPECT_EQ(open_menu(0), menu_sub_menu(menu.hmenu, 1));
    key(KeyLeft);
    key(KeyUp);  // wraps to "Quitter"
    key(KeyUp);  // "Imprimer...", past a separator
    key(KeyUp);  // "Mise en page..."
    EXPECT_EQ(open_menu(1), 0u);
    key(KeyDown);
    key(KeyDown);
    key(KeyDown);  // wraps to "Bibliothèque d'origine..."
    key(KeyRight);
    ASSERT_EQ(open_menu(1), menu_sub_menu(menu_sub_menu(menu.hmenu, 0), 0));
    key(KeyEscape);
    EXPECT_EQ(open_menu(1), 0u);
    EXPECT_TRUE(menus_open());
    key(KeyReturn);  // opens it again, its first item lit
    key(KeyReturn);
    EXPECT_EQ(commands(), (std::vector<int32_t>{3040, 1020}));
    click(centre(menu.hmenu, 3));
    key(KeyEscape);
    EXPECT_FALSE(menus_open());
}

// The menus are reached without the mouse: F10 opens the first title, Alt with a letter the
// title of that letter (accents aside; again, the next title of that letter), each with its
// first item lit for Return. Keys go through the system keys first, as in the program's loop.
TEST_F(MenuOnScreen, F10AndAltWithALetterOpenTheMenus)
{
    const auto type = [&](Key k, Key held) {
        if (held != KeyNone) wm->inject_key(held, true);
        wm->inject_key(k, true);
        wm->inject_key(k, false);
        if (held != KeyNone) wm->inject_key(held, false);
        Message m;
        while (wm->peek_message(m, true)) {
            if (translate_system_keys(*wm, m)) continue;
            wm->translate_message(m);
            wm->dispatch_message(m);
        }
    };
    constexpr int32_t kNone = -1;
    const auto letter = [](char c) { return static_cast<Key>(c); };
    struct Step {
        Key key;
        Key held;
        int32_t open_title;  // the title whose menu is open afterwards
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::vector<int32_t> commands;  // id * 10 of the commands chosen
    } cases[] = {
        {"F10 opens Fichier", {{function_key(10), KeyNone, 0}}, {}},
        {"F10 again closes it", {{function_key(10), KeyNone, 0}, {function_key(10), KeyNone, kNone}}, {}},
        {"Alt+O, Return: the first item of Options", {{letter('O'), KeyAlt, 2}, {KeyReturn, KeyNone, kNone}}, {3010}},
        {"Alt+O, Down, Return: the second item",
         {{letter('O'), KeyAlt, 2}, {KeyDown, KeyNone, 2}, {KeyReturn, KeyNone, kNone}},
         {3020}},
        {"Alt+F goes from title to title of that letter",
         {{letter('F'), KeyAlt, 0}, {letter('F'), KeyAlt, 1}, {letter('F'), KeyAlt, 0}},
         {}},
        {"Alt+E opens Édition", {{letter('E'), KeyAlt, 5}}, {}},
        {"F10, Left: the last title", {{function_key(10), KeyNone, 0}, {KeyLeft, KeyNone, 5}}, {}},
        {"Alt with a letter no title begins with", {{letter('Z'), KeyAlt, kNone}}, {}},
        {"Ctrl+F10 and Shift+F10", {{function_key(10), KeyControl, kNone}, {function_key(10), KeyShift, kNone}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_commands.clear();
        for (const Step& s : c.steps) {
            type(s.key, s.held);
            EXPECT_EQ(open_menu(0), s.open_title == kNone ? 0u : menu_sub_menu(menu.hmenu, s.open_title));
        }
        EXPECT_EQ(commands(), c.commands);
        close_menus();
    }

    // While a modal dialog runs, its keys are its own: the menus behind it stay shut.
    WindowOptions o;
    o.class_name = "Frame";
    o.style = StyleCaption | StyleVisible;
    o.owner = frame;
    o.rect = {450, 380, 750, 560};
    const WindowId dialog = wm->create_window(o);
    wm->begin_modal(dialog);
    type(function_key(10), KeyNone);
    type(letter('O'), KeyAlt);
    EXPECT_FALSE(menus_open());
    wm->destroy_window(dialog);
}

TEST_F(MenuOnScreen, AcceleratorsSendTheirCommandsUnlessGrayed)
{
    const AcceleratorTable table = load_accelerators(1);
    ASSERT_NE(table, 0u);
    const auto press = [&](char letter, int32_t modifiers) {
        const Key key = static_cast<Key>(letter);
        Message m;
        m.window = frame;
        m.kind = MessageKind::KeyDown;
        m.key = key;
        m.modifiers = modifiers;
        return translate_accelerator(frame, table, m);
    };
    EXPECT_TRUE(press('Q', ModControl));
    EXPECT_TRUE(press('W', ModControl));
    EXPECT_FALSE(press('Q', 0));
    EXPECT_FALSE(press('Q', ModControl | ModShift));
    EXPECT_FALSE(press('B', ModControl));
    menu.set_enable_state(204, 0);
    EXPECT_TRUE(press('W', ModControl));  // taken, but not sent
    EXPECT_EQ(commands(), (std::vector<int32_t>{1101, 2041}));
    destroy_accelerator_table(table);
}

// The developers' menu taken away takes its keys along: Ctrl+R (record a demonstration) and
// Ctrl+J (the list of demonstrations) give nothing then, while the shown menus keep theirs.
TEST_F(MenuOnScreen, AcceleratorsOfAMenuTakenAwayGoWithIt)
{
    constexpr short kDebugMenu = 5;
    struct Case {
        char letter;
        bool with_debug_menu, without;  // taken by the table of the whole bar, of the shown one
    };
    const Case cases[] = {
        {'Q', true, true}, {'W', true, true}, {'C', true, true}, {'R', true, false}, {'J', true, false}};
    const AcceleratorTable whole = load_accelerators(1, menu.hmenu);
    ASSERT_NE(whole, 0u);
    ASSERT_EQ(menu.remove_byposition(1, kDebugMenu), 1);
    const AcceleratorTable shown = load_accelerators(1, menu.hmenu);
    ASSERT_NE(shown, 0u);
    const auto press = [&](AcceleratorTable table, char letter) {
        Message m;
        m.window = frame;
        m.kind = MessageKind::KeyDown;
        m.key = static_cast<Key>(letter);
        m.modifiers = ModControl;
        return translate_accelerator(frame, table, m);
    };
    for (const Case& c : cases) {
        EXPECT_EQ(press(whole, c.letter), c.with_debug_menu) << "Ctrl+" << c.letter << ", the developers' menu shown";
        EXPECT_EQ(press(shown, c.letter), c.without) << "Ctrl+" << c.letter << ", the developers' menu taken away";
    }
    destroy_accelerator_table(whole);
    destroy_accelerator_table(shown);
}

TEST_F(MenuOnScreen, PlayMenuClicksTheTitleAndQueuesTheRest)
{
    wm->set_timer(frame, 1, 20);
    EXPECT_EQ(menu.play_menu(112, 0), 1);  // Fichier > Mes compositions... > Partition 1
    pump();
    EXPECT_TRUE(menus_open());  // the pointer clicked "Fichier"
    EXPECT_EQ(open_menu(0), menu_sub_menu(menu.hmenu, 0));
    const Point title = centre(menu.hmenu, 0);
    EXPECT_EQ(wm->cursor_position().x, title.x);
    EXPECT_EQ(script_menu_total, 2);
    EXPECT_EQ(script_menu_handle[1], menu_sub_menu(menu.hmenu, 0));
    EXPECT_EQ(script_menu_index[1], 4);
    EXPECT_EQ(script_menu_handle[2], menu_sub_menu(menu_sub_menu(menu.hmenu, 0), 3));
    EXPECT_EQ(script_menu_index[2], 1);
    close_menus();

    // A context menu: its first level is queued too, and every level below it.
    CMenu context(1);
    context.insert_item("Couleur", 1, 0, 1, 1);
    context.insert_item("Rouge", 0, 61, 2, 1, 1);
    EXPECT_EQ(context.play_menu(61, frame), 1);
    EXPECT_EQ(script_menu_total, 2);
    EXPECT_EQ(script_menu_handle[1], context.hmenu);
    EXPECT_EQ(script_menu_index[1], 1);
    EXPECT_EQ(script_menu_handle[2], menu_sub_menu(context.hmenu, 0));
    EXPECT_EQ(script_menu_index[2], 1);
    EXPECT_EQ(context.play_menu(99, frame), 0);

    // Shown at a panel's point, the context menu's choice comes to the panel's window.
    CPanel panel(nullptr);
    panel.hwnd = frame;
    EXPECT_EQ(context.track_popup(&panel, 100, 50, 0), 1);
    ASSERT_TRUE(menus_open());
    Rect r;
    ASSERT_TRUE(menu_item_screen_rect(frame, context.hmenu, 0, &r));
    EXPECT_EQ(r.left, wm->client_to_screen(frame, {100, 50}).x + 1);
    wm->inject_mouse_move(centre(context.hmenu, 0));
    pump();
    click(centre(open_menu(1), 0));
    EXPECT_EQ(commands(), (std::vector<int32_t>{610}));
}

// A context menu opens to the right of and below the point it is shown at, whichever button
// opened it, as far as the screen lets it.
TEST_F(MenuOnScreen, AContextMenuOpensRightOfThePointerWhicheverButtonOpenedIt)
{
    CMenu context(1);
    context.insert_item("Proposer", 0, 71, 1, 1);
    context.insert_item("Effacer", 0, 72, 1, 2);
    CPanel panel(nullptr);
    panel.hwnd = frame;
    const struct {
        const char* name;
        short right_button;
    } cases[] = {{"left button", 0}, {"right button", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(context.track_popup(&panel, 300, 60, c.right_button), 1);
        ASSERT_TRUE(menus_open());
        const Point at = wm->client_to_screen(frame, {300, 60});
        Rect r;
        ASSERT_TRUE(menu_item_screen_rect(frame, context.hmenu, 0, &r));
        EXPECT_EQ(r.left, at.x + 1) << "the menu's left edge at the pointer";
        EXPECT_GT(r.top, at.y) << "its items below the pointer";
        EXPECT_LT(r.top, at.y + (r.bottom - r.top)) << "the first one at the pointer";
        close_menus();
    }
}

// A context menu opened by a right press near the screen's lower right corner comes under the
// pointer: the release of that press, the pointer unmoved, chooses nothing and leaves the menu
// open; a click on an item, or a release after the pointer moved onto it, chooses it.
TEST_F(MenuOnScreen, TheReleaseOfThePressThatOpenedAMenuUnderThePointerChoosesNothing)
{
    CMenu context(1);
    context.insert_item("Proposer", 0, 71, 1, 1);
    context.insert_item("Effacer", 0, 72, 1, 2);
    CPanel panel(nullptr);
    panel.hwnd = frame;
    // Near the screen's lower right corner, where the menu is pushed up and left onto the screen.
    const Point origin = wm->client_to_screen(frame, {0, 0});
    const short x = static_cast<short>(wm->screen_size().x - 6 - origin.x),
                y = static_cast<short>(wm->screen_size().y - 6 - origin.y);
    const Point pressed = wm->client_to_screen(frame, {x, y});
    struct Case {
        const char* name;
        bool moved;  // the pointer moved onto the first item before the release
        std::vector<int32_t> chosen;
    } cases[] = {
        {"released where pressed", false, {}},
        {"moved onto the first item, then released", true, {710}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_commands.clear();
        wm->inject_mouse_button(ButtonRight, true, pressed);
        pump();
        ASSERT_EQ(context.track_popup(&panel, x, y, 1), 1);  // pushed back up onto the screen
        ASSERT_TRUE(menus_open());
        Rect r;
        ASSERT_TRUE(menu_item_screen_rect(frame, context.hmenu, 1, &r));
        ASSERT_TRUE(r.contains(pressed)) << "the menu's last item stands under the pointer";
        if (c.moved) {
            wm->inject_mouse_move(centre(context.hmenu, 0));
            pump();
        }
        wm->inject_mouse_button(ButtonRight, false, c.moved ? centre(context.hmenu, 0) : pressed);
        pump();
        EXPECT_EQ(commands(), c.chosen);
        EXPECT_EQ(menus_open(), c.chosen.empty());
        if (menus_open()) {
            click(centre(context.hmenu, 1));  // a click on an item chooses it
            EXPECT_EQ(commands(), (std::vector<int32_t>{720}));
        }
        EXPECT_FALSE(menus_open());
    }
}

// A notice at the right end of the bar: shown in dark red while the titles leave it room, kept
// when the window shows another bar, taken away by an empty text.
TEST_F(MenuOnScreen, ANoticeStandsAtTheRightOfTheBarWhileThereIsRoom)
{
    const Point origin = wm->client_to_screen(frame, {0, 0});
    const int32_t width = wm->client_rect(frame).width();
    const auto red_in_bar = [&](int32_t from, int32_t to) {
        std::vector<uint32_t> screen(800 * 600);
        PixelBuffer buffer{800, 600, 800 * 4, screen.data()};
        wm->compose(buffer, {0, 0, 800, 600});
        int n = 0;
        for (int32_t y = origin.y - 20; y < origin.y; y++)
            for (int32_t x = origin.x + from; x < origin.x + to; x++) {
                const uint32_t c = screen[static_cast<size_t>(y) * 800 + static_cast<size_t>(x)];
                n += ((c >> 16) & 0xFF) >= 0x90 && ((c >> 8) & 0xFF) < 0x60 && (c & 0xFF) < 0x60;
            }
        return n;
    };
    ASSERT_GE(width, 600);
    EXPECT_EQ(red_in_bar(0, width), 0);

    const std::string notice = "Sans son : aucune sortie audio n'a r\xE9pondu";
    set_menu_bar_notice(frame, notice);
    EXPECT_EQ(menu_bar_notice(frame), notice);
    EXPECT_GT(red_in_bar(width / 2, width), 30) << "the notice at the right end";
    EXPECT_EQ(red_in_bar(0, width / 2), 0) << "nothing over the titles";

    CMenu other(0);
    other.insert_item("Fichier", 1, 0, 1, 1);
    ASSERT_TRUE(set_window_menu(frame, other.hmenu));
    EXPECT_GT(red_in_bar(width / 2, width), 30) << "kept with another bar";
    ASSERT_TRUE(set_window_menu(frame, menu.hmenu));

    set_menu_bar_notice(frame, std::string(200, 'x'));
    EXPECT_EQ(red_in_bar(0, width), 0) << "no room beside the titles: left out";

    set_menu_bar_notice(frame, std::string());
    EXPECT_EQ(menu_bar_notice(frame), "");
    EXPECT_EQ(red_in_bar(0, width), 0);
}

// A notice goes with its window, bar or no bar (a later window manager gives its windows the
// same ids again).
TEST_F(MenuOnScreen, ANoticeGoesWithItsWindowBarOrNoBar)
{
    for (const bool bar : {true, false}) {
        SCOPED_TRACE(bar ? "with a bar" : "without a bar");
        WindowOptions o;
        o.class_name = "Frame";
        o.style = StyleCaption | StyleVisible;
        o.rect = {100, 100, 300, 300};
        const WindowId window = wm->create_window(o);
        CMenu own(0);
        own.insert_item("Fichier", 1, 0, 1, 1);
        if (bar) {
            ASSERT_TRUE(set_window_menu(window, own.hmenu));
        }
        set_menu_bar_notice(window, "Sans son");
        ASSERT_EQ(menu_bar_notice(window), "Sans son");
        wm->destroy_window(window);
        EXPECT_EQ(menu_bar_notice(window), "");
    }
}

TEST_F(MenuOnScreen, MenusCloseWithTheirOwner)
{
    WindowOptions o;
    o.class_name = "Frame";
    o.style = StyleCaption | StyleVisible;
    o.rect = {100, 100, 300, 300};
    o.owner = frame;
    const WindowId palette = wm->create_window(o);
    CMenu context(1);
    context.insert_item("Couleur", 1, 0, 1, 1);
    context.insert_item("Rouge", 0, 61, 2, 1, 1);
    ASSERT_TRUE(track_popup_menu(context.hmenu, palette, {150, 150}, false));
    wm->inject_mouse_move(centre(context.hmenu, 0));
    pump();
    ASSERT_EQ(open_menu(1), menu_sub_menu(context.hmenu, 0));
    wm->destroy_window(palette);
    EXPECT_FALSE(menus_open());
    EXPECT_EQ(wm->top_level_windows().size(), 1u);  // only the frame is left
    EXPECT_EQ(wm->capture(), 0u);

    // Menus left open when the window manager goes are forgotten with it.
    ASSERT_TRUE(track_popup_menu(context.hmenu, frame, {150, 150}, false));
    wm.reset();
    wm = std::make_unique<WindowManager>(std::make_unique<HeadlessBackend>(Point{800, 600}));
    EXPECT_FALSE(menus_open());
}

// ---------------------------------------------------------------- menus and modal windows

// The pop-ups open now, taken from the top-level windows.
std::vector<WindowId> popups_shown(const WindowManager& wm, const std::vector<WindowId>& others)
{
    std::vector<WindowId> popups;
    for (WindowId w : wm.top_level_windows())
        if (std::find(others.begin(), others.end(), w) == others.end()) popups.push_back(w);
    return popups;
}

std::vector<uint32_t> composed(const WindowManager& wm)
{
    std::vector<uint32_t> pixels(800 * 600);
    wm.compose({800, 600, 800 * 4, pixels.data()}, {0, 0, 800, 600});
    return pixels;
}

// The pixels of the screen that differ between two pictures of it inside `area`.
int32_t pixels_changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, const Rect& area)
{
    int32_t n = 0;
    for (int32_t y = area.top; y < area.bottom; ++y)
        for (int32_t x = area.left; x < area.right; ++x)
            n += (a[static_cast<size_t>(y) * 800 + static_cast<size_t>(x)] & 0xFFFFFF) !=
                (b[static_cast<size_t>(y) * 800 + static_cast<size_t>(x)] & 0xFFFFFF);
    return n;
}

// A modal window that begins while menus are open (a dialog or a message box that a command
// run by its shortcut, or the periodic task, opens) closes them first: their owner hears
// CancelMode, nothing of them stays on the screen, the keyboard is the dialog's, and when the
// dialog ends it goes back to the window that had it before the menus opened.
TEST_F(MenuOnScreen, AModalWindowOrABoxThatComesClosesTheMenusFirst)
{
    enum class Opened { BarWithSubMenu, ContextMenuOfAPalette };
    enum class Comes { ModalDialog, MessageBox };
    WindowOptions o;
    o.class_name = "Frame";
    o.style = StyleChild | StyleVisible;
    o.parent = frame;
    o.rect = {0, 0, 780, 500};
    const WindowId view = wm->create_window(o);
    o.style = StyleCaption | StyleTopmost | StyleVisible;
    o.parent = 0;
    o.owner = frame;
    o.rect = {500, 60, 700, 200};
    const WindowId palette = wm->create_window(o);
    CMenu context(1);
    context.insert_item("Couleur", 1, 0, 1, 1);
    context.insert_item("Rouge", 0, 61, 2, 1, 1);
    for (Opened opened : {Opened::BarWithSubMenu, Opened::ContextMenuOfAPalette})
        for (Comes comes : {Comes::ModalDialog, Comes::MessageBox}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(opened)) + "/" + std::to_string(static_cast<int>(comes)));
            wm->activate_window(frame);
            wm->set_focus(view);
            pump();
            const std::vector<uint32_t> before = composed(*wm);
            const WindowId owner = opened == Opened::BarWithSubMenu ? frame : palette;
            if (opened == Opened::BarWithSubMenu) {
                click(centre(menu.hmenu, 0));
                wm->inject_mouse_move(centre(open_menu(0), 1));
            } else {
                ASSERT_TRUE(track_popup_menu(context.hmenu, palette, {150, 150}, false));
                wm->inject_mouse_move(centre(context.hmenu, 0));
            }
            pump();
            ASSERT_NE(open_menu(1), 0u) << "a sub-menu is open";
            const std::vector<WindowId> popups = popups_shown(*wm, {frame, palette});
            ASSERT_EQ(popups.size(), 2u);
            ASSERT_EQ(std::count(popups.begin(), popups.end(), wm->focus()), 1) << "the menus have the keyboard";
            g_commands.clear();

            bool open_when_asked = true;
            WindowId dialog = 0;
            if (comes == Comes::ModalDialog) {
                o.style = StyleCaption | StyleVisible;
                o.owner = frame;
                o.rect = {450, 380, 750, 560};
                dialog = wm->create_window(o);
                wm->begin_modal(dialog);
                pump();
                open_when_asked = menus_open();
                EXPECT_EQ(wm->focus(), dialog) << "the keyboard is the dialog's";
                EXPECT_EQ(wm->capture(), 0u);
            } else {
                set_message_box_responder([&](const MessageBoxRequest&) {
                    open_when_asked = menus_open();
                    return static_cast<short>(1);
                });
                MessageBoxRequest box;
                box.text = "Attention";
                tell_user(box);
                set_message_box_responder(nullptr);
            }
            EXPECT_FALSE(open_when_asked) << "closed before the box is there";
            EXPECT_FALSE(menus_open());
            ASSERT_GE(g_commands.size(), 2u);
            EXPECT_EQ(g_commands[0].kind, MessageKind::CancelMode);
            EXPECT_EQ(g_commands[0].window, owner);
            EXPECT_EQ(g_commands[1].kind, MessageKind::MenuLoop);
            EXPECT_EQ(g_commands[1].flag, 0);
            for (const Message& m : g_commands) EXPECT_NE(m.kind, MessageKind::Command) << "nothing is chosen";
            EXPECT_TRUE(popups_shown(*wm, {frame, palette, dialog}).empty()) << "every pop-up is gone";
            pump();
            const std::vector<uint32_t> after = composed(*wm);
            for (WindowId popup : popups) EXPECT_FALSE(wm->exists(popup));
            // Where the menus stood, the screen is as it was before they opened: nothing of them
            // stays (the bar's title lit included). The frame's title bar shows inactive under
            // the dialog.
            const int32_t bar_top = wm->client_to_screen(frame, {0, 0}).y - 20;
            EXPECT_EQ(pixels_changed(before, after, {0, bar_top, 440, 600}), 0);

            if (dialog) wm->destroy_window(dialog);
            pump();
            EXPECT_EQ(wm->focus(), view) << "the keyboard goes back to the window that had it";
            EXPECT_EQ(wm->active_window(), frame);
        }
}

// The pop-ups of the menus stand in front of every other window of the frame, raised or shown
// after them: a panel, a palette, a window of the assistant, and the windows that a modal
// dialog owns (whose context menu is open).
TEST_F(MenuOnScreen, MenusStandInFrontOfEveryOtherWindow)
{
    wm->register_class({"Green", frame_proc, 0, 0x00FF00, Cursor::Arrow});
    const auto window = [&](uint32_t style, WindowId owner, Rect r) {
        WindowOptions o;
        o.class_name = "Green";
        o.style = style;
        o.owner = owner;
        o.rect = r;
        return wm->create_window(o);
    };
    const WindowId dialog = window(StyleCaption | StyleVisible, frame, {20, 300, 600, 580});
    const struct {
        const char* name;
        uint32_t style;
        WindowId owner;
    } cases[] = {
        {"panel", StyleCaption | StyleTopmost | StyleCloseBox, frame},
        {"palette", StyleToolCaption | StyleTopmost, frame},
        {"assistant", StyleCaption, frame},
        {"drop-down list of a modal dialog", StyleBorder | StyleTopmost, dialog},
    };
    CMenu context(1);
    context.insert_item("Couper", 0, 71, 1, 1);
    context.insert_item("Copier", 0, 72, 1, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool in_dialog = c.owner == dialog;
        if (in_dialog) {
            wm->begin_modal(dialog);
            ASSERT_TRUE(track_popup_menu(context.hmenu, dialog, {100, 350}, false));
        } else {
            click(centre(menu.hmenu, 0));
        }
        pump();
        ASSERT_TRUE(menus_open());
        const MenuHandle shown = open_menu(0);
        Rect item;
        ASSERT_TRUE(menu_item_screen_rect(frame, shown, 1, &item));
        const Point inside{item.right - 3, item.bottom - 3};
        const WindowId popup = wm->window_at(inside);
        ASSERT_NE(popup, frame);
        const WindowId w = window(c.style | StyleVisible, c.owner, {0, 0, 400, 500});
        wm->bring_to_top(w);
        pump();
        EXPECT_EQ(wm->window_at(inside), popup) << "the menu stays in front";
        EXPECT_EQ(wm->top_level_windows().front(), popup);
        EXPECT_NE(composed(*wm)[static_cast<size_t>(inside.y) * 800 + static_cast<size_t>(inside.x)] & 0xFFFFFF,
                  0x00FF00u)
            << "and is drawn over the window";
        close_menus();
        wm->destroy_window(w);
        if (in_dialog) wm->end_modal(dialog);
        pump();
    }
}

}  // namespace
