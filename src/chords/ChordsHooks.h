#pragma once
// The chords folder's table through which it calls the shell: `composer_hooks`. The program's
// wiring fills it once at start-up; `reset_chords_globals` puts back the MIDI folder's
// (`reset_midi_globals`), then this table at its defaults, for the program's unwiring and for
// tests. Thread: the program's, with no other thread running.
void reset_chords_globals();
