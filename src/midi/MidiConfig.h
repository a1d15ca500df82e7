#pragma once
// The MIDI configuration dialog: the input and output device of port 1, whether port 1's input
// is echoed to its output, the synthesizer model of port 1 ("GM-1" or "MODELE-1"), and a test
// scale on port 1, with the reason beside it when the scale cannot be heard. Device and echo changes take effect at once (the MIDI layer restarts and
// rewrites "MIDIWIN.PFR"); OK keeps them and stores the model; any other end of the dialog puts
// every port setting and the timer period back as they were when it opened.

#include <string>

class CMidi;

// The dialog's text description in "MISC/MUSIC.RES".
constexpr short MIDI_CONFIG_DIALOG = 30;

// Why what goes out on `port` (1 to 4) is not heard, in a few words for the user
// (Windows-1252): no output chosen, an output that did not open, or what its device says;
// empty when it is heard (or its device cannot tell).
std::string port_silence(const CMidi& midi, short port);

// Says in the program's window, at the right of its menu bar, that port 1 is not heard and
// why ("Sans son : ..."), for as long as that holds; takes the notice away once it is heard.
// Nothing before the frame exists.
void tell_port_silence(const CMidi& midi);

// Whether the MIDI layer restarts when the dialog ends with `result` (1000 OK, anything else
// cancels): only a cancelled dialog whose device or echo changes restarted the layer meanwhile
// does, to reopen the ports as they were. A dialog cancelled without such a change leaves the
// layer alone, so the clock and the music already queued (a score or the band playing) go on.
bool midi_restart_at_close(short result, bool restarted_meanwhile);

// Runs the dialog modally to its end on the GUI thread; nothing when there is no MIDI layer.
void midi_config();

// The menu command: the dialog in the working mode of the MIDI set-up (4), then back to 2.
void midi_config_command();
