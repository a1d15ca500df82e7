/*
 * Assigns each MIDI hook table whole from its default function, after the editor's reset, so no
 * single entry set by the wiring stays behind.
 */
#include "midi/MidiHooks.h"

#include "editor/EditorHooks.h"
#include "midi/CStyleFile.h"
#include "midi/MidiComposition.h"
#include "midi/PlayRecordManager.h"
#include "midi/ScoreRender.h"

void reset_midi_globals()
{
    reset_editor_globals();
    render_hooks = default_render_hooks();
    style_hooks = default_style_hooks();
    midi_composition_hooks = default_midi_composition_hooks();
    track_player_hooks = default_track_player_hooks();
}
