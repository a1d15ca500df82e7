#pragma once
// The application shell: the program's own members of the application object (start-up, the
// periodic task, the close request, the exit, files dropped on the frame window).
// `run_application` fills the application's hooks and runs the program; `install_application`
// only fills them (tests run the members one by one).

#include <cstdint>
#include <string>

#include "app/DocumentLifeCycle.h"
#include "platform/Message.h"

namespace platform {
class WindowManager;
}

// The open document's state (`view`, `modification`...) is the shell's `shell_document`.
#include "app/OpenDocument.h"

// The steps of start-up, the close request and the exit that reach other parts of the
// program, in the order they run; tests put recorders in their place.
struct ShellSteps {
    void (*load_menu)();  // the menu bar, without the developers' menu and item 306
    void (*init_devices)();  // joystick
    void (*init_music)();  // the music classes
    void (*read_settings)();  // favourite instruments and options
    void (*probe_tablet)();
    void (*show_logo)();  // the logo box, until the user closes it
    void (*open_first_document)();  // kept changes, the command line's file, else the last document
    void (*start_capture)();  // MIDI files of the desktop come to the program
    void (*move_user_folders)();
    void (*write_settings)();  // at a close request that is not cancelled
    void (*quit_devices)();  // joystick, and the desktop's MIDI files given back
    void (*quit_music)();  // at the exit
};
extern ShellSteps shell_steps;
ShellSteps default_shell_steps();

// What the command line asks to open at start-up: the file (made absolute; empty for none), in
// the play-along view as a library score, or in the score editor with "--editor".
struct CommandLine {
    std::string file;
    bool editor = false;
};
extern CommandLine command_line;
// The command line's words read: the first that is no option is the file; after "--" every word
// is a file's, even one that begins with a hyphen.
CommandLine read_command_line(int argc, char** argv);

// The application's members.
void app_init();
void app_start();
void app_periodic_task();
short app_stop();
void app_stop_unattended();
void app_quit();
void app_open_document(char* path);

// The hand-over file of a second start, as soon as it is written: a watch of the user's folder
// wakes the program's thread with a tick of the frame timer (`post_frame_tick`), whose turn
// takes the file.
void watch_hand_over();
// Any thread that may allocate: a tick of the frame timer of `frame` that is never lost. With
// no room left among the window manager's posted ticks it comes as a posted message instead.
void post_frame_tick(platform::WindowManager& wm, platform::WindowId frame);

// What the program is doing when a file handed over by a second start could open.
struct HandOverWork {
    bool file_opening = false;  // another file is being opened
    bool dialog_running = false;
    bool press_held = false;  // a drag, a touched measure held
    bool menus_open = false;
    bool message_handled = false;  // a command, a key or a press is being handled (a long job)
};
// Whether a file handed over by a second start may open now. It waits while another file is
// being opened, while a dialog runs, while a press is being handled (a drag, a touched measure
// held) and while a message is being handled (an export or another long job turning the
// periodic task from its progress box): each of them works on the score open now, which the
// opening would close under it. It opens once they end; open menus only close first.
bool hand_over_may_open(const HandOverWork& work);

// Opens a file given by the desktop (dropped, handed over by a second start or named on the
// command line): a MIDI file (".mid", ".rmi", or content starting as one) through the MIDI
// import, anything else as a score document shown as `shown` says. 1 when it opened.
short open_given_file(const char* path, DocumentShown shown = DocumentShown::PlayAlong);

// The logo box: the program's logo, its version and OK, shown until the user closes it. A run
// without a screen has nobody to close it: there it returns at once.
void apropos();
// Whether the program runs without a screen (headless display).
bool headless_run();

// Fills the fields that the shell answers, by name: `app_hooks` (all but the script player),
// the editor's MIDI echo and close box, the MIDI composition's document and view, and the
// demonstration scripts' documents. Part of the program's wiring (`wire_program`).
void install_application();
// The program: the command line's first file is kept, the hooks filled, the program run.
int run_application(int argc, char** argv);
