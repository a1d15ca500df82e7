#pragma once
// The MIDI folder's tables through which it calls the folders above it: `render_hooks`,
// `style_hooks`, `midi_composition_hooks` and `track_player_hooks`. The program's wiring fills them once at
// start-up; `reset_midi_globals` puts back the editor's (`reset_editor_globals`), then these
// tables at their defaults, for the program's unwiring and for tests. Thread: the program's, with no timer or MIDI thread running.
void reset_midi_globals();
