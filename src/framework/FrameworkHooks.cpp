/*
 * Overwrites the shared hook tables with freshly fetched defaults and clears the undo flag,
 * dropping whatever was installed before.
 */
#include "framework/FrameworkHooks.h"

#include "framework/CApplication.h"
#include "framework/CPrinter.h"
#include "framework/CScript.h"
#include "framework/CUndoManager.h"

void reset_framework_globals()
{
    app_hooks = default_app_hooks();
    script_hooks = default_script_hooks();
    undo_hooks = default_undo_hooks();
    printer_dialogs = default_printer_dialogs();
    undo_active = 0;
}
