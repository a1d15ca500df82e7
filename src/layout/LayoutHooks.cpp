#include "layout/LayoutHooks.h"

#include "layout/StructureEditing.h"

void reset_layout_hooks()
{
    structure_editing_hooks = default_structure_editing_hooks();
}
