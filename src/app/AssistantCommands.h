#pragma once
// The composition assistant in the program: the menu commands that open and close it (free
// mode and canvas mode), its turn of the periodic task, its answers to the assistant's hooks,
// and its end with the document or the program.
//
// Threads: GUI thread.

#include <vector>

#include "platform/Geometry.h"

// "Aide à la composition libre..." (canvas false) and "Aide à la composition canevas..."
// (canvas true): opens the assistant over the open score, rebuilt in that mode, or closes it
// when it is open.
void assistant_command(bool canvas);
// Closes the open assistant (hidden, kept for the next opening).
void close_assistant();
// Ends a rhythm dictation that runs as its STOP does: the take is written into the score, which
// then has changes to save. Nothing when none runs.
void end_rhythm_dictation();
// The open assistant lets go of the score it stands over, which is about to close, and stays
// open for the next one; then stands over the score just opened: its view laid out under the
// assistant, the palettes it covers beside it, its current measure the first. Nothing while
// the assistant is closed.
void assistant_leaves_document();
void assistant_over_document();
// The assistant's keys while it is shown (Backspace and the arrows for its draft or the score's
// step cursor); 1 when the key was used.
struct Event;
short assistant_keys(Event* e);
// The assistant's turn of the application's periodic task: the watch over the touch-play tool,
// then the assistant's own turn.
void assistant_periodic();
// The program's frame changed size while the assistant is shown: the score's window takes the
// rest of the new frame under it again, and the palettes that stood beside it are set beside it
// again for the new frame, from the places they came from. Nothing while it is closed.
void assistant_follows_frame();
// The touch-play tool at a periodic turn, from the tool seen at the previous turn and the
// current one: taken on this turn, still taken, left on this turn, or away.
enum class TouchToolTurn : short { Taken, Held, Left, Away };
TouchToolTurn touch_tool_change(short last_tool, short tool);
// Whether the assistant offers the volume dictation (its button enabled) with `tool` current:
// only with the touch-play tool, whose touches it records, and never in canvas mode, which
// leaves it out.
bool volume_dictation_offered(short tool, bool canvas);
// The fewest rows of the score's window in the band under the assistant: enough for a staff
// to be seen and pressed.
constexpr int32_t kSmallestViewUnderAssistant = 100;
// Where the score's window stands in the frame's client area `area` while the assistant, its
// outer height `assistant_height`, stands at the area's top: in the band under it, as wide as
// the frame, when that band holds kSmallestViewUnderAssistant rows; on a screen too short for
// that, over the whole area behind the assistant, whose title bar then drags it off the score
// (in the band, the score would stand under the frame's foot, out of reach).
platform::Rect view_place_under_assistant(const platform::Rect& area, int32_t assistant_height);
// Screen places of the palette windows `palettes` while the assistant stands at `assistant`
// in `frame`: the palettes it covers go into the band under it, side by side in their order
// from left to right, each row ending `bar` pixels left of the frame's right edge, where the
// vertical scroll bar of the view under the assistant runs (a new row under the first when the
// frame is too narrow), and so do those the row would cover; a palette left free stays where it
// is. A palette taller than that band goes, when there is room, into the column right of the
// assistant, one under the other against the frame's right edge: in the band, the frame's foot
// would cut its last cells off. The rows begin no lower than their title bars stand on the
// frame: the assistant dragged down leaves them at the frame's foot, where it finds them again
// when it comes back up.
std::vector<platform::Point> palette_places_beside(const std::vector<platform::Rect>& palettes,
                                                   const platform::Rect& assistant, const platform::Rect& frame,
                                                   int32_t bar = 0);
// The open assistant follows the palettes' tool in force now, as at each of its periodic turns:
// the touch-play tool just taken silences its previews and sends its piano nowhere but the
// synthesizer; just left, it takes the touch off the score.
void assistant_follows_tool();
// Deletes the assistant (at the end of the program).
void delete_assistant();

// The assistant's answers to the lower folders' calls, each a no-op (or 0) while it is not open:
// the view's pop-up menu and its commands while the assistant is open, a measure pressed in the
// view (the assistant follows it) and the measure it frames there, the note it prepared for the
// step cursor (the caller owns it), the key mode of the musical keyboard, the computer
// keyboard's notes played through its scale, the delays of its styles computed again, and
// whether it is open.
class CNote;
class Editeur;
short assistant_view_menu(Editeur* editor, Event* e);
short assistant_view_command(Editeur* editor, short command);
void assistant_measure_pressed(Editeur* editor, short column);
short assistant_framed_column(Editeur* editor);
CNote* take_assistant_note();
void set_assistant_key_mode(short mode);
void assistant_scale_note_on(short note);
void assistant_scale_note_off(short note);
void recompute_style_delays();
short assistant_open();
// Rhythm dictation: the take recorded from the step cursor's measure into the first extract's
// melody staff and transcribed (quantised to `min_quantification`, with the metronome when
// asked); stopping ends the take and gives the timer its resolution back.
void start_rhythm_dictation(bool metronome, short min_quantification);
void stop_rhythm_dictation();
// Whether the player records or plays.
bool player_busy();
// Fills the assistant's hooks with the functions above and those of the modules that own the
// rest (the view, the panels, the parameters, the open document); part of the shell's installer.
void install_assistant_hooks();
