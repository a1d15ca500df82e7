#include "app/ProgramWiring.h"

#include "app/Application.h"
#include "app/AudioHooks.h"
#include "app/OptionFiles.h"
#include "app/Parametres.h"
#include "chords/ChordServices.h"
#include "chords/ChordsHooks.h"
#include "editor/EditorServices.h"
#include "layout/ScoreDrawing.h"
#include "layout/ScoreUndo.h"
#include "midi/PlayRecordManager.h"
#include "tools/InstallTools.h"
#include "tools/ToolsHooks.h"

namespace {

// What each step fills:
// - score drawing: `score_drawing`, the drawing of every score object;
// - score undo: `undo_hooks`, real copies of the measures, tracks and progressions recorded;
// - editor: `document_view_hooks` and `palette_window_hooks` (inverser_tool, fermer_palette,
//   dirty_all_windows, dirty_all_scores);
// - player: `play_record_hooks`, `editeur_hooks` (get_play_but, get_cur_play_mes,
//   get_play_doc, midi_time, midi_special_treatment, transport_key),
//   `structure_editing_hooks` (get_play_but, stop_play), `note_menu_hooks.edit_play_parameters`;
// - tools: `tool_handlers`, the handlers of the editing tools built so far,
//   `symbol_editor_scale`, `editeur_hooks.curseur_paroles` (the lyrics caret) and
//   `note_menu_hooks` (open_chord_menu, modify_analyse: a chord symbol's menu);
// - chords: `chord_services`;
// - shell: `app_hooks`, `editeur_hooks` (set_midi_thru, close_window, measure_pressed,
//   framed_column, symbol_written, view_menu, view_command), `composer_hooks`, `step_cursor_hooks`,
//   `midi_composition_hooks` (close_document, open_view),
//   `style_hooks.delay_percent`, `track_player_hooks` (pause, resume, tempo_taken, play_ended, hold, release),
//   `render_hooks.accompaniment_volume`,
//   `text_tool_hooks` (assistant_open, rearrange), `selection_tool_hooks.erase_block`,
//   `chord_symbol_hooks` (chords_changed, music_transposed),
//   `time_signature_hooks.measures_changed`, `script_hooks`
//   (close_document, open_document, clear_modified).
const WiringStep kSteps[] = {
    {"score drawing", install_score_drawing}, {"score undo", install_score_undo}, {"editor", install_editor_hooks},
    {"player", install_play_record_manager},  {"tools", install_tool_handlers},   {"chords", install_chord_services},
    {"shell", install_application},
};

}  // namespace

const WiringStep* wiring_steps(short* count)
{
    *count = (short)(sizeof kSteps / sizeof kSteps[0]);
    return kSteps;
}

void wire_program()
{
    for (const WiringStep& step : kSteps) step.install();
}

void unwire_program()
{
    // Each folder's reset puts back the folders it is built on first.
    reset_tools_globals();
    reset_chords_globals();
    parameter_hooks = {};
    key_equivalent_hooks = {};
    audio_hooks = {};
    tools_active = 0;
    compo_active = 0;
    forget_markers();
}
