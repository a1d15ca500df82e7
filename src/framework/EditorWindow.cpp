/*
 * Creates the window and its surface, wires both to one handler and shows them, the window first,
 * before the focus is set.
 */
#include "framework/EditorWindow.h"

#include "framework/CResFile.h"
#include "framework/CUserPanel.h"
#include "framework/CWindow.h"
#include "framework/Startup.h"

CUserPanel* open_editor_window(short width, short height, short title_line, int32_t help_reference, void* data,
                               EventHandler handler)
{
    CWindow* window = new CWindow(0x72);
    window->name_for_scripts("editor " + std::to_string(title_line));
    CString title;
    gr_string("MISC", "MUSIC.RES", 68, title_line, &title);
    window->set_title(title.get() ? title.get() : "");
    // Half the size is taken from half the screen: 400 wide on a 1000 wide screen starts at 500 -
    // 200 = 300. A window larger than the screen gets a negative position.
    window->set_position(static_cast<short>(SCREEN_WIDTH / 2 - width / 2),
                         static_cast<short>(SCREEN_HEIGHT / 2 - height / 2));
    window->set_dimension(width, height);
    window->data = data;
    window->event_handler = handler;
    window->help_reference = help_reference;
    CUserPanel* up = new CUserPanel(window);
    up->item_id = 1;
    up->data = data;
    up->event_handler = handler;
    // 0 pixels and 100 percent stretch the surface over the whole window.
    up->set_left_side(0, SidePixels, nullptr);
    up->set_top_side(0, SidePixels, nullptr);
    up->set_right_side(100, SidePercent, nullptr);
    up->set_bottom_side(100, SidePercent, nullptr);
    window->show();
    up->show();
    window->set_focus(1);  // the keys go to the drawing surface
    return up;
}
