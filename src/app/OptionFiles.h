#pragma once
// The user's settings kept between runs: "Options.txt" (favourite instruments, three play
// options, and where the three floating panels stand and whether they show) and "LastDoc.txt"
// (the last score opened from the libraries, opened again at the next start), both in the
// folder "Misc" of the program directory; and the highlight of the note being played.

#include "platform/Message.h"

#include <cstdint>
#include <string>

namespace platform {
class WindowManager;
}

// The favourite instruments (entries 1 to 16).
extern short patch_favoris[17];
// Play options: pressure effect, metronome click velocity, transposition. The program's thread
// alone reads and writes them; the player on the timer thread reads the copies it is handed
// (`TouchShared`, `LiveSnapshot`).
extern short pressure_effect, metro_velo, transpo;
// The floating panels: volume, effects, instruments; screen positions and whether shown.
extern short panvol_x, panvol_y, paneffect_x, paneffect_y, paninstru_x, paninstru_y;
extern short panvol_open, paneffect_open, paninstru_open;

// Reads "Options.txt": a missing file keeps every value, a short one keeps the values it
// lacks.
void read_options();
// The values of "Options.txt" read from its text, in the file's order, as far as they are whole
// numbers of 16 bits (the rest keep what they held); false when one is missing or damaged.
bool parse_options_text(const std::string& text);
// The text that write_options writes.
std::string options_text();
// Writes "Options.txt" (lines end with a single line feed), whole or not at all; false when it
// could not be written (a full disk, a file made read-only).
bool write_options_file();
// The same at the end of a run, where an unwritable file is ignored.
void write_options();
// Start-up: the favourites all 1, then the options read.
void read_settings();

// Writes the path as the last document (no line end); nothing when the file cannot be made.
void write_last_document(const char* path);
// The last document's path (up to the first line end), empty when there is none.
std::string read_last_document();
// Opens the last document again as the library command that opened it did; nothing when the
// file is missing or the score no longer opens.
void reopen_last_document();

// The highlight of the note being played, given a score-following marker (4 bytes: kind in
// the low 3 bits of byte 0, 2 starts and 3 ends the note, the staff above them; measure number
// in bytes 1 and 2; item of the note in byte 3): the note's head is drawn in the highlight
// colour, or in its own again, when its measure is on the page shown, and its highlight flag set
// or cleared in any case. Byte 0 is left holding the kind alone. Nothing without an open
// document and view. Runs on the program's thread: it draws.
void midi_color(char* marker, short unused);
// The receiver of the MIDI layer's markers (start-up makes it so), on whatever thread delivers
// them: a note's marker waits for the program's thread; the others (an external start or stop)
// are dropped. The first marker that finds none waiting posts the wake-up tick below, so that
// the resting message loop takes it without waiting for another event; the receiver never
// allocates (the MIDI timer's thread delivers most markers).
void queue_midi_color(char* marker, short unused);
// The tick that wakes the program's thread for the markers: the timer `id` of `window`, posted
// to `manager` (null: none, the markers wait for the loop's next turn). Set on the program's
// thread at start-up and cleared at its end; read by the threads that deliver markers.
void wake_for_markers(platform::WindowManager* manager, platform::WindowId window, int32_t id);
// Draws the waiting markers with midi_color (the periodic task, and before a document closes).
void draw_queued_highlights();
// Drops the waiting markers and the wake-up tick (the program's unwiring): nothing queued
// before is drawn, and no marker reaches a window manager that may be gone.
void forget_markers();
