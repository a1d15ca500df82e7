#pragma once
// The tools folder's tables through which it calls the shell: `text_tool_hooks`,
// `chord_symbol_hooks`, `time_signature_hooks` and `step_cursor_hooks`. The program's wiring
// fills them once at start-up; `reset_tools_globals` puts back the MIDI folder's
// (`reset_midi_globals`), then these tables at their defaults, for the program's unwiring and
// for tests. Thread: the program's, with no other thread running.
void reset_tools_globals();
