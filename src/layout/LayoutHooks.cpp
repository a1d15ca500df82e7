/*
 * Replaces the whole layout hook table, so no earlier hook survives.
 */
#include "layout/LayoutHooks.h"

#include "layout/StructureEditing.h"
#include "score/ScoreHooks.h"

void reset_layout_globals()
{
    reset_score_globals();
    structure_editing_hooks = default_structure_editing_hooks();
}
