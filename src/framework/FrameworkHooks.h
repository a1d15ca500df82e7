#pragma once
// The framework's tables through which it calls the folders above it: `app_hooks`,
// `script_hooks`, `undo_hooks` and `printer_dialogs`. The program's wiring fills them once at
// start-up. `reset_framework_globals` puts them back to the framework's own defaults and turns
// undo recording off: the framework as the program starts, for the program's unwiring and for
// tests. Thread: the program's, with no other thread running.
void reset_framework_globals();
