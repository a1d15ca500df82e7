#include "tools/ToolsHooks.h"

#include "tools/ScoreDispatchMidiCursor.h"
#include "tools/ScoreDispatchText.h"

void reset_tools_hooks()
{
    text_tool_hooks = {};
    step_cursor_hooks = default_step_cursor_hooks();
}
