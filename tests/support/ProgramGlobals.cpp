#include "support/ProgramGlobals.h"

#ifdef BRINDLECOT_TEST_LINKS_FRAMEWORK
#include "framework/CUndoManager.h"
#include "framework/FrameworkHooks.h"
#endif
#ifdef BRINDLECOT_TEST_LINKS_SCORE
#include "score/MusicClasses.h"
#include "score/MusicGlobals.h"
#include "score/MusicSettings.h"
#include "score/ScoreHooks.h"
#endif
#ifdef BRINDLECOT_TEST_LINKS_LAYOUT
#include "layout/LayoutHooks.h"
#endif
#ifdef BRINDLECOT_TEST_LINKS_EDITOR
#include "editor/EditorHooks.h"
#endif
#ifdef BRINDLECOT_TEST_LINKS_MIDI
#include "midi/MidiHooks.h"
#endif
#ifdef BRINDLECOT_TEST_LINKS_TOOLS
#include "tools/ToolsHooks.h"
#endif
#ifdef BRINDLECOT_TEST_LINKS_CHORDS
#include "chords/ChordsHooks.h"
#endif
#ifdef BRINDLECOT_TEST_LINKS_APP
#include "app/Application.h"
#include "app/ProgramWiring.h"
#endif

void reset_program_globals()
{
#ifdef BRINDLECOT_TEST_LINKS_APP
    // Every table of every folder, the shell's included.
    unwire_program();
    tools_active = 0;
    compo_active = 0;
#else
#ifdef BRINDLECOT_TEST_LINKS_FRAMEWORK
    reset_framework_hooks();
#endif
#ifdef BRINDLECOT_TEST_LINKS_SCORE
    reset_score_hooks();
#endif
#ifdef BRINDLECOT_TEST_LINKS_LAYOUT
    reset_layout_hooks();
#endif
#ifdef BRINDLECOT_TEST_LINKS_EDITOR
    reset_editor_hooks();
#endif
#ifdef BRINDLECOT_TEST_LINKS_MIDI
    reset_midi_hooks();
#endif
#ifdef BRINDLECOT_TEST_LINKS_TOOLS
    reset_tools_hooks();
#endif
#ifdef BRINDLECOT_TEST_LINKS_CHORDS
    reset_chords_hooks();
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
