#pragma once
// The score folder's tables and hooks through which it calls the folders above it:
// `score_drawing`, `symbol_editor_scale`, `document_view_hooks`, `play_record_hooks`,
// `palette_window_hooks` and `chord_services`. The program's wiring fills them once at
// start-up. `reset_score_globals` puts back the framework (`reset_framework_globals`), then
// these tables at their do-nothing defaults, no current document, no views, and no measure
// being drawn or last located: the score model as the program starts, for the program's
// unwiring and for tests. It frees nothing. Thread: the program's, with no other thread
// running.
void reset_score_globals();
