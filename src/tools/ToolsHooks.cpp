/*
 * Puts the hook tables back to their starting values: most are simply emptied, while the step
 * cursor's is refilled from its own default function.
 */
#include "tools/ToolsHooks.h"

#include "midi/MidiHooks.h"
#include "tools/ScoreDispatchChordUse.h"
#include "tools/ScoreDispatchMidiCursor.h"
#include "tools/ScoreDispatchSelection.h"
#include "tools/ScoreDispatchText.h"
#include "tools/ScoreDispatchTimeSignatures.h"

void reset_tools_globals()
{
    reset_midi_globals();
    text_tool_hooks = {};
    selection_tool_hooks = {};
    chord_symbol_hooks = {};
    time_signature_hooks = {};
    step_cursor_hooks = default_step_cursor_hooks();
}
