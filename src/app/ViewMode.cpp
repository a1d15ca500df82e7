/*
 * Turns the tool, the palettes and the step cursor into the choice between playing and editing;
 * only `view_plays` reads the live globals, while the other functions judge the arguments they are
 * given.
 */
#include "app/ViewMode.h"

#include "app/OpenDocument.h"
#include "chords/MelodyStaff.h"
#include "score/Document.h"
#include "score/MusicGlobals.h"
#include "score/ToolNumbers.h"
#include "score/ToolsManager.h"

namespace {

// The score tool palette.
constexpr short kScorePalette = 16;

}  // namespace

bool touch_mode_for(short tools_active, bool palette_open, short tool, bool step_cursor)
{
    if (tool == (short)tool::TouchPlay) return true;
    // Tested before the palette, so that an active step cursor edits even while the palette is
    // closed.
    if (tools_active || step_cursor) return false;
    if (!palette_open) return true;
    return tool == (short)tool::None || tool == (short)tool::Pointer;
}

bool view_plays()
{
    // Without `pal` there is no tool to ask for: the view plays.
    if (!pal) return true;
    return touch_mode_for(tools_active, pal->is_palette_open(kScorePalette) != 0, pal->get_tool(), doc && doc->curseur);
}

short tool_under_assistant(short tool)
{
    ToolValue value;
    if (tool == (short)tool::TouchPlay || tool == (short)tool::Pointer || note_tool_value(tool, &value)) return tool;
    return (short)tool::Pointer;
}

bool press_plays_under_assistant(bool assistant_open, short tool, bool step_cursor)
{
    return assistant_open && !step_cursor && (tool == (short)tool::None || tool == (short)tool::Pointer);
}
