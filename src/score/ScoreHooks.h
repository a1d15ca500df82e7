#pragma once
// The score folder's tables and hooks through which it calls the folders above it:
// `score_drawing`, `symbol_editor_scale`, `document_view_hooks`, `play_record_hooks`,
// `palette_window_hooks` and `chord_services`. The program's wiring fills them once at
// start-up; `reset_score_hooks` puts them back to their do-nothing defaults, for the program's
// unwiring and for tests. Thread: the program's, with no other thread running.
void reset_score_hooks();
