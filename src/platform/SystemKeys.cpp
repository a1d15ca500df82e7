/*
 * Answers the keys that act on the main window whichever window has the keyboard.
 * translate_system_keys sorts the presses: Alt+F4 goes to close_main_window, which only posts a
 * message, and keys other than F4 go to open_menus_from_keyboard. That one gathers the titles of
 * the bar and leaves the choice to menu_title_for_key, which reads nothing but its arguments and
 * gives back an index into the bar.
 */
#include "platform/SystemKeys.h"

#include "platform/Menu.h"
#include "platform/WindowManager.h"

namespace platform {

namespace {

constexpr int kMenuKey = 10;  // F10

// The letter a title begins with, upper case and without its accent (Windows-1252); 0 when it
// begins with something else.
char title_letter(const std::string& title)
{
    if (title.empty()) return 0;
    const unsigned char c = static_cast<unsigned char>(title[0]);
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c);
    if (c < 0xC0) return 0;
    // The accented letters of Latin-1, lower case 0x20 above upper case.
    static const char kBase[] = "AAAAAAACEEEEIIII"
                                "DNOOOOO"
                                "\0"
                                "OUUUUY";
    const unsigned char upper = c >= 0xE0 ? static_cast<unsigned char>(c - 0x20) : c;
    // 'é' is 0xE9, so `upper` is 0xC9 and index 9 gives 'E'. The terminating zero is not counted,
    // so 0xDE and 0xDF fall past the table and give 0.
    return upper - 0xC0 < static_cast<int>(sizeof kBase) - 1 ? kBase[upper - 0xC0] : 0;
}

bool close_main_window(WindowManager& wm)
{
    const WindowId main = wm.main_window();
    if (!main) return false;
    Message close;
    close.window = main;
    close.kind = MessageKind::Close;
    // Posted, not sent: the handling of the key ends before the window can be destroyed.
    wm.post_message(close);
    return true;
}

// The menu bar's titles as menu_title_for_key reads them, and the one open now (-1: none).
std::vector<std::string> bar_titles(MenuHandle bar, int32_t* open_title)
{
    std::vector<std::string> titles;
    *open_title = -1;
    const MenuHandle open = open_menu(0);
    for (int32_t i = 0; i < menu_item_count(bar); ++i) {
        std::string text;
        // A title that cannot open keeps its place with an empty text, so that an index into
        // `titles` is also an item index of the bar.
        if (!(menu_item_flags(bar, i) & (MenuGrayed | MenuSeparator))) menu_item_text(bar, i, &text);
        titles.push_back(text);
        if (open && menu_sub_menu(bar, i) == open) *open_title = i;
    }
    return titles;
}

bool open_menus_from_keyboard(WindowManager& wm, const Message& message)
{
    const WindowId main = wm.main_window();
    const MenuHandle bar = main ? window_menu(main) : 0;
    if (!bar || wm.modal_window()) return false;
    const bool menu_key = message.key == function_key(kMenuKey);
    // Comes before the search, since menu_title_for_key takes F10 alone as the first title and
    // would open it again.
    if (menu_key && !(message.modifiers & (ModAlt | ModControl | ModShift)) && menus_open()) {
        close_menus();
        return true;
    }
    int32_t open_title = -1;
    const std::vector<std::string> titles = bar_titles(bar, &open_title);
    const int32_t title = menu_title_for_key(titles, static_cast<Key>(message.key), message.modifiers, open_title);
    return title >= 0 && open_menu_bar_item(main, title, true);
}

}  // namespace

int32_t menu_title_for_key(const std::vector<std::string>& titles, Key key, int32_t modifiers, int32_t open_title)
{
    const int32_t held = modifiers & (ModAlt | ModControl | ModShift);
    const int32_t count = static_cast<int32_t>(titles.size());
    char letter = 0;
    if (key == function_key(kMenuKey) && held == 0) {
        open_title = -1;  // the first title, whatever is open
    } else if (key >= KeyA && key <= KeyA + 25 && held == ModAlt) {
        letter = static_cast<char>(key);
    } else {
        return -1;
    }
    const int32_t from = open_title >= 0 && open_title < count ? open_title : -1;
    // Each title is tried once, the open one last: with title 0 of 3 open the order is 1, 2, 0,
    // with none open 0, 1, 2. Without titles the loop does not run, so nothing is divided by zero.
    for (int32_t step = 1; step <= count; ++step) {
        const int32_t i = (from + step) % count;
        const std::string& title = titles[static_cast<size_t>(i)];
        if (title.empty()) continue;
        if (!letter || title_letter(title) == letter) return i;
    }
    return -1;
}

bool translate_system_keys(WindowManager& wm, const Message& message)
{
    if (message.kind != MessageKind::KeyDown) return false;
    if (message.key == function_key(4))
        return (message.modifiers & (ModAlt | ModControl | ModShift)) == ModAlt && close_main_window(wm);
    return open_menus_from_keyboard(wm, message);
}

}  // namespace platform
