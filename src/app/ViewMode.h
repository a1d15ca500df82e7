#pragma once
// Whether the play-along view plays what a finger touches or hands the events to the score
// editor. The touch-play tool always plays; the score tool palette opened to edit the score
// (`tools_active`) edits with any other tool; with the score palette closed nothing edits, so a
// touch plays whatever tool was chosen last. The palettes that float over the view from the
// start edit only once the user takes an editing tool from them: the pointer (or no tool) plays.
//
// Threads: GUI thread.

// The step cursor at work edits as well: a press places its bar and the keys type notes, and
// no touch plays the measure under it.
//
// The rule over plain values: `palette_open` the score palette is shown, `tool` the palettes'
// current tool, `step_cursor` the step cursor is on.
bool touch_mode_for(short tools_active, bool palette_open, short tool, bool step_cursor = false);
// The rule for the palettes and the program's flags as they are now.
bool view_plays();

// Under the open composition assistant. The tool in force when it opens: a note tool (which
// the assistant's piano writes with), the pointer and the touch-play tool stay; any other (one
// whose click would open a dialog or change the score) gives way to the pointer.
short tool_under_assistant(short tool);
// Whether a left press on a measure under the open assistant takes the touch-play tool, so that
// the measure plays: with the pointer or no tool, unless the step cursor is at work.
bool press_plays_under_assistant(bool assistant_open, short tool, bool step_cursor);
