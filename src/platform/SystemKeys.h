#pragma once
// The keys the system answers for every window of the program, before the program's own
// accelerators see them.

#include "platform/Keys.h"
#include "platform/Message.h"

#include <string>
#include <vector>

namespace platform {

class WindowManager;

// The title of a menu bar that a key pressed with `modifiers` opens, or -1 for none: F10 alone
// opens the first title, Alt with a letter the first title that begins with that letter,
// accents aside (Alt+E opens "Édition"). The search starts after the title whose menu is open
// (`open_title`, -1 when none), so that the same letter again goes on to the next title that
// begins with it ("Fichier", then "Fenêtres"). `titles` holds the bar's titles in order
// (Windows-1252), an empty text for a title that cannot open (grayed).
int32_t menu_title_for_key(const std::vector<std::string>& titles, Key key, int32_t modifiers, int32_t open_title);

// Alt+F4 asks the main window to close, as the system menu of a frame does. F10 and Alt with a
// letter open a title of the main window's menu bar (menu_title_for_key), its first item lit,
// so that the arrows and Return go on through the menus; F10 while menus are open closes them.
// While a modal window runs, only Alt+F4 is answered: the menus behind it stay shut. True when
// `message` was one of these keys and was answered, false for anything else.
bool translate_system_keys(WindowManager& wm, const Message& message);

}  // namespace platform
