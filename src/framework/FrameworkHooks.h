#pragma once
// The framework's tables through which it calls the folders above it: `app_hooks`,
// `script_hooks`, `undo_hooks` and `printer_dialogs`. The program's wiring fills them once at
// start-up; `reset_framework_hooks` puts them back to the framework's own defaults, for the
// program's unwiring and for tests. Thread: the program's, with no other thread running.
void reset_framework_hooks();
