#pragma once
// The editor's tables through which it calls the folders above it: `editeur_hooks`,
// `note_menu_hooks`, `palette_dialogs` and the tool router's `tool_handlers`. The program's
// wiring fills them once at start-up; `reset_editor_globals` puts back the layout's
// (`reset_layout_globals`), then these tables at their defaults (every tool on its stand-in),
// for the program's unwiring and for tests. Thread: the
// program's, with no other thread running.
void reset_editor_globals();
