#include "support/ProgramGlobals.h"

#ifdef BRINDLECOT_TEST_LINKS_FRAMEWORK
#include "framework/CApplication.h"
#include "framework/CPrinter.h"
#include "framework/CScript.h"
#include "framework/CUndoManager.h"
#endif
#ifdef BRINDLECOT_TEST_LINKS_SCORE
#include "score/CChordLibrary.h"
#include "score/CDataObject.h"
#include "score/DocumentServices.h"
#include "score/MusicClasses.h"
#include "score/MusicGlobals.h"
#include "score/MusicSettings.h"
#include "score/SymbolPlacement.h"
#include "score/ToolsManager.h"
#endif
#ifdef BRINDLECOT_TEST_LINKS_LAYOUT
#include "layout/StructureEditing.h"
#endif
#ifdef BRINDLECOT_TEST_LINKS_EDITOR
#include "editor/EditorServices.h"
#include "editor/NoteRestMenus.h"
#include "editor/PaletteWindows.h"
#include "editor/ToolDispatch.h"
#endif
#ifdef BRINDLECOT_TEST_LINKS_MIDI
#include "midi/CStyleFile.h"
#include "midi/MidiComposition.h"
#include "midi/ScoreRender.h"
#endif
#ifdef BRINDLECOT_TEST_LINKS_TOOLS
#include "tools/ScoreDispatchMidiCursor.h"
#include "tools/ScoreDispatchText.h"
#endif
#ifdef BRINDLECOT_TEST_LINKS_CHORDS
#include "chords/CComposer.h"
#endif
#ifdef BRINDLECOT_TEST_LINKS_APP
#include "app/Application.h"
#include "app/ProgramWiring.h"
#endif

namespace {

#if defined(BRINDLECOT_TEST_LINKS_EDITOR) && !defined(BRINDLECOT_TEST_LINKS_APP)
// The router's table as the editor starts it: it is filled by constant initialization, so this
// copy, made at the test program's dynamic initialization, is it.
const ToolHandlers kToolHandlerDefaults = tool_handlers;
#endif

}  // namespace

void reset_program_globals()
{
#ifdef BRINDLECOT_TEST_LINKS_APP
    // Every table of every folder, the shell's included.
    unwire_program();
    tools_active = 0;
    compo_active = 0;
#else
#ifdef BRINDLECOT_TEST_LINKS_FRAMEWORK
    app_hooks = default_app_hooks();
    script_hooks = default_script_hooks();
    undo_hooks = default_undo_hooks();
    printer_dialogs = default_printer_dialogs();
#endif
#ifdef BRINDLECOT_TEST_LINKS_SCORE
    score_drawing = nullptr;
    symbol_editor_scale = nullptr;
    document_view_hooks = default_document_view_hooks();
    play_record_hooks = {};
    palette_window_hooks = {};
    chord_services = ChordServices{};
#endif
#ifdef BRINDLECOT_TEST_LINKS_LAYOUT
    structure_editing_hooks = default_structure_editing_hooks();
#endif
#ifdef BRINDLECOT_TEST_LINKS_EDITOR
    editeur_hooks = default_editeur_hooks();
    note_menu_hooks = {};
    tool_handlers = kToolHandlerDefaults;
    palette_dialogs = default_palette_dialogs();
#endif
#ifdef BRINDLECOT_TEST_LINKS_MIDI
    render_hooks = default_render_hooks();
    style_hooks = default_style_hooks();
    midi_composition_hooks = default_midi_composition_hooks();
#endif
#ifdef BRINDLECOT_TEST_LINKS_TOOLS
    text_tool_hooks = {};
    step_cursor_hooks = default_step_cursor_hooks();
#endif
#ifdef BRINDLECOT_TEST_LINKS_CHORDS
    composer_hooks = default_composer_hooks();
#endif
#endif
#ifdef BRINDLECOT_TEST_LINKS_FRAMEWORK
    undo_active = 0;
#endif
#ifdef BRINDLECOT_TEST_LINKS_SCORE
    doc = nullptr;
    for (View*& v : vue) v = nullptr;
    cur_mes_draw = nullptr;
    last_ma = 0;
    last_pa = 0;
#endif
}
