#pragma once
// The layout folder's table through which it calls the folders above it:
// `structure_editing_hooks`. The program's wiring fills it once at start-up;
// `reset_layout_globals` puts back the score model's (`reset_score_globals`), then this table
// at its defaults, for the program's unwiring and for tests.
// Thread: the program's, with no other thread running.
void reset_layout_globals();
