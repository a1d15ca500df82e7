#pragma once
// The composition assistant in the program: the menu commands that open and close it (free
// mode and canvas mode), its turn of the periodic task, its answers to the assistant's hooks,
// and its end with the document or the program.
//
// Threads: GUI thread.

// "Aide à la composition libre..." (canvas false) and "Aide à la composition canevas..."
// (canvas true): opens the assistant over the open score, rebuilt in that mode, or closes it
// when it is open.
void assistant_command(bool canvas);
// Closes the open assistant (hidden, kept for the next opening).
void close_assistant();
// The assistant's keys while it is shown (Backspace and the arrows for its draft or the score's
// step cursor); 1 when the key was used.
struct Event;
short assistant_keys(Event* e);
// The assistant's turn of the application's periodic task: the watch over the touch-play tool,
// then the assistant's own turn.
void assistant_periodic();
// The touch-play tool at a periodic turn, from the tool seen at the previous turn and the
// current one: taken on this turn, still taken, left on this turn, or away.
enum class TouchToolTurn : short { Taken, Held, Left, Away };
TouchToolTurn touch_tool_change(short last_tool, short tool);
// Whether the assistant offers the volume dictation (its button enabled) with `tool` current:
// only with the touch-play tool, whose touches it records, and never in canvas mode, which
// leaves it out.
bool volume_dictation_offered(short tool, bool canvas);
// Deletes the assistant (at the end of the program).
void delete_assistant();
// Fills the assistant's hooks (part of the shell's installer).
void install_assistant_hooks();
