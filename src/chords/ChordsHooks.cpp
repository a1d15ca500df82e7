#include "chords/ChordsHooks.h"

#include "chords/CComposer.h"

void reset_chords_hooks()
{
    composer_hooks = default_composer_hooks();
}
