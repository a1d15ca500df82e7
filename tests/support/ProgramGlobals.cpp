/*
 * Chooses at compile time, from the BRINDLECOT_TEST_LINKS_ macros, which hooks headers to include
 * and which reset calls to make, so a test program refers to no reset of a folder it does not
 * link.
 */
#include "support/ProgramGlobals.h"

#ifdef BRINDLECOT_TEST_LINKS_FRAMEWORK
#include "framework/FrameworkHooks.h"
#endif
#ifdef BRINDLECOT_TEST_LINKS_SCORE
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
#include "app/ProgramWiring.h"
#endif

// Each folder's reset puts back the folders it is built on first, so the reset of the highest
// folders linked covers them all.
void reset_program_globals()
{
#if defined(BRINDLECOT_TEST_LINKS_APP)
    unwire_program();
#else
#if defined(BRINDLECOT_TEST_LINKS_TOOLS)
    // Tools and chords are tested separately, not as alternatives: with both linked, both resets
    // run, tools first.
    reset_tools_globals();
#endif
#if defined(BRINDLECOT_TEST_LINKS_CHORDS)
    reset_chords_globals();
#endif
#if !defined(BRINDLECOT_TEST_LINKS_TOOLS) && !defined(BRINDLECOT_TEST_LINKS_CHORDS)
#if defined(BRINDLECOT_TEST_LINKS_MIDI)
    // One branch at most is compiled from here down: with MIDI, EDITOR and SCORE defined, this
    // call alone remains.
    reset_midi_globals();
#elif defined(BRINDLECOT_TEST_LINKS_EDITOR)
    reset_editor_globals();
#elif defined(BRINDLECOT_TEST_LINKS_LAYOUT)
    reset_layout_globals();
#elif defined(BRINDLECOT_TEST_LINKS_SCORE)
    reset_score_globals();
#elif defined(BRINDLECOT_TEST_LINKS_FRAMEWORK)
    // Reached when no higher folder is linked; with no macro defined at all, the function does
    // nothing.
    reset_framework_globals();
#endif
#endif
#endif
}
