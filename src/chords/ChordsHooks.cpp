/*
 * Assigns a whole fresh table of defaults, so no entry set earlier survives.
 */
#include "chords/ChordsHooks.h"

#include "chords/CComposer.h"
#include "midi/MidiHooks.h"

void reset_chords_globals()
{
    reset_midi_globals();
    composer_hooks = default_composer_hooks();
}
