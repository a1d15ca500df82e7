#pragma once
// While the program runs, MIDI files opened from the desktop come to it. At start-up the
// desktop's current settings for ".mid" files (type "audio/midi") and ".rmi" files
// ("audio/x-midi") are saved in "Misc/MidiFileHandler.txt" of the program folder and both
// types are pointed at the program's desktop entry; at exit the saved settings are written
// back and the file deleted. The file is written whole or not at all (platform/FileSystem.h):
// when the settings cannot be saved (a full disk, no folder for them), the start leaves the
// desktop's settings as they are. A file left by a run that never reached its exit is kept, so that the settings from
// before that run come back. The user's list of default applications is kept
// there too, as found and as the start left it: when nothing else changed it during the run,
// the exit writes it back byte for byte (or removes it when there was none); otherwise only the
// two types' defaults are set back.
//
// The settings, in the file's order, one a line: the default application of "audio/midi", that
// of "audio/x-midi" (desktop entry ids as the desktop's lists of defaults give them, empty when
// none is set: platform/DesktopDefaults.h), then the command of the program's entry and the
// command of its "play" action (empty when there were none), then the two lists, each as
// "list N" and its N bytes, or "list none" when there was no list. The entry lives in the
// user's folder of applications ($XDG_DATA_HOME/applications); the defaults are written in the
// user's list, $XDG_CONFIG_HOME/mimeapps.list. Reading and writing those files starts no
// program, so that the start and the exit do it in passing.

#include <string>

// The desktop entry through which the desktop opens and plays MIDI files with the program.
constexpr const char* MIDFILE_ENTRY = "brindlecot-midfile.desktop";

void start_midifile_capture();
// Where the start saves the desktop's settings ("" when the user's folder has no place for it).
std::string midifile_capture_settings_path();
void stop_midifile_capture();
// Points both types at their entries and writes the two commands into the program's entry
// (an entry without commands is removed); an empty type entry leaves that type as it is.
void set_midifile_capture_key(const char* mid_class, const char* rmi_class, const char* open_command,
                              const char* play_command);

// The text of a "mimeapps.list" without `entry` among the default applications of its types:
// a type whose only default it was loses its line, the rest of the text is kept as it is.
std::string mimeapps_without_entry(const std::string& text, const std::string& entry);

// The program's command for a file: the running program's path, quoted for a desktop entry,
// followed by the file's field code.
std::string midifile_command();
// The path of the program's desktop entry.
std::string midifile_entry_path();
