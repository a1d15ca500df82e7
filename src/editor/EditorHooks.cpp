/*
 * Assigns whole tables, so every entry wired before the call is lost and must be wired again to
 * take effect.
 */
#include "editor/EditorHooks.h"

#include "editor/EditorServices.h"
#include "editor/NoteRestMenus.h"
#include "editor/PaletteWindows.h"
#include "editor/ToolDispatch.h"
#include "layout/LayoutHooks.h"

void reset_editor_globals()
{
    reset_layout_globals();
    editeur_hooks = default_editeur_hooks();
    note_menu_hooks = {};
    palette_dialogs = default_palette_dialogs();
    tool_handlers = default_tool_handlers();
}
