#include "app/Application.h"
#include "app/ViewBrindlecot.h"
#include "app/TouchPlayer.h"

#include "framework/ScriptPlayer.h"

#include "app/AssistantCommands.h"
#include "app/PlayAlongKeys.h"
#include "app/AudioHooks.h"
#include "app/DocumentLifeCycle.h"
#include "app/FloatingPanels.h"
#include "app/IdlePace.h"
#include "app/LibraryMenus.h"
#include "app/OpenDocument.h"
#include "app/MenuCommands.h"
#include "app/OptionFiles.h"
#include "app/Parametres.h"
#include "app/ProgramWiring.h"
#include "app/UnsavedChanges.h"
#include "app/UserFolders.h"
#include "editor/Editeur.h"
#include "framework/CApplication.h"
#include "framework/CBitmap.h"
#include "framework/CButton.h"
#include "framework/CDialog.h"
#include "framework/ControlHandlers.h"
#include "framework/CMenu.h"
#include "framework/CPanel.h"
#include "framework/CScript.h"
#include "framework/HandOver.h"
#include "framework/JoystickManager.h"
#include "framework/ProgramFiles.h"
#include "framework/Startup.h"
#include "framework/TabletManager.h"
#include "framework/UserFiles.h"
#include "midi/CMidi.h"
#include "midi/MidiConfig.h"
#include "midi/MidiComposition.h"
#include "midi/CStyleFile.h"
#include "midi/MidiFileCapture.h"
#include "midi/PlayRecordManager.h"
#include "midi/ScoreRender.h"
#include "platform/Clock.h"
#include "platform/Cp1252.h"
#include "platform/FileSystem.h"
#include "platform/HeadlessBackend.h"
#include "platform/Menu.h"
#include "platform/WindowManager.h"
#include "score/Document.h"
#include "score/MusicClasses.h"
#include "score/ToolNumbers.h"
#include "score/ToolsManager.h"
#include "score/MusicGlobals.h"
#include "score/DocumentServices.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

CommandLine command_line;

namespace {

// The command-line option that opens the file named there in the score editor.
constexpr const char* kEditorOption = "--editor";
constexpr const char* kOptionsEnd = "--";
constexpr short kMenuBar = 1;  // the menu bar in the program's resources
constexpr short kDebugMenu = 5;  // its last menu, for the developers' tools
constexpr short kAudioEffects = 306;  // "Options" > "Effets audio...", never shown
constexpr int32_t kCloseCommand = 105;  // "Fichier" > "Fermer"
constexpr short kLogoBox = 9;  // the logo box in the program's resources
constexpr short kLogoPicture = 50;  // its picture, put in by the program
constexpr short kLogoOk = 1;
constexpr short kLogoTop = 12;  // the picture's distance from the box's top

void load_menu_bar()
{
    application->load_menu(kMenuBar);
    // The developers' menu, with the demonstration-script commands, is kept on request.
    const char* debug = std::getenv("BRINDLECOT_DEBUG_MENU");
    if (!debug || std::strcmp(debug, "1") != 0) application->menu->remove_byposition(1, kDebugMenu);
    application->menu->remove_item(kAudioEffects);
    application->keep_shown_accelerators(kMenuBar);  // the keys of the menu taken away go with it
    if (application->hwnd) platform::draw_menu_bar(application->hwnd);
}

void init_devices()
{
    init_joystick();
}

void init_music()
{
    init_music_classes();
}

// The tablet is probed once and left closed; an open document binds it to its view.
void probe_tablet()
{
    init_tablet();
    quit_tablet();
}

// The logo box at start; runs driven by tests ask for none (BRINDLECOT_NO_LOGO=1).
void show_logo()
{
    const char* none = std::getenv("BRINDLECOT_NO_LOGO");
    if (none && std::strcmp(none, "1") == 0) return;
    apropos();
}

// Changes the last run could not ask about come back before anything else; then the file of
// the command line, which asks first whether to save those changes as any opening does, else
// the last document of the previous run.
void open_first_document()
{
    const bool kept = reopen_unsaved_changes();
    if (!command_line.file.empty()) {
        open_given_file(command_line.file.c_str(),
                        command_line.editor ? DocumentShown::Editor : DocumentShown::PlayAlong);
        return;
    }
    if (!kept) reopen_last_document();
}

// The favourite instruments and options, the program parameters and the key equivalents.
void read_all_settings()
{
    read_settings();
    read_parameters();
    load_equivalents_clavier();
}

void quit_devices()
{
    quit_joystick();
    stop_midifile_capture();
}

void quit_music()
{
    quit_music_classes();
}

// The MIDI port layer of the run: a program folder without settings plays into the built-in
// synthesizer, which says once where its sound goes.
CMidi* create_midi()
{
    return new CMidi();
}

void delete_midi(CMidi* midi)
{
    delete midi;
}

// The play-along's keys first; the others go to the panel that has them, as every other event,
// but for the keys that a floating panel or a palette has no use for, which are the score's, and
// Enter on a floating panel, which is its default button's or nobody's.
short event_filter(CPanel* panel, Event* event)
{
    if (panel) record_panel_event(panel, event);  // while a demonstration script records
    const short key = play_along_key_event(panel, event);
    if (key >= 0) return key;
    if (!panel) return 0;
    if (palette_leaves_key(panel, event)) return score_key_event(event) ? 1 : 0;
    panel = key_receiver(panel, event);
    if (!panel) return 1;  // a key that no window of the panel takes and the score must not have
    keys_stay_where_pressed(panel, event);
    if (!panel->event_handler) return 0;
    if (assistant_keys(event)) return 1;
    return panel->event_handler(panel, event) ? 1 : 0;
}

const char* document_class()
{
    return "BrindlecotFile";
}
const char* executable_name()
{
    return "BRINDLE-COT.exe";
}

bool ends_with_nocase(const std::string& s, const char* end)
{
    const size_t n = std::strlen(end);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; i++)
        if (platform::fold_case(s[s.size() - n + i]) != platform::fold_case(end[i])) return false;
    return true;
}

// A MIDI file by its name, or by its first four bytes ("MThd", or "RIFF" for ".rmi").
bool is_midi_file(const char* path)
{
    const std::string p = path;
    if (ends_with_nocase(p, ".mid") || ends_with_nocase(p, ".rmi") || ends_with_nocase(p, ".midi")) return true;
    FILE* f = platform::open_file(p, "rb");
    if (!f) return false;
    char head[4] = {};
    const size_t got = std::fread(head, 1, 4, f);
    std::fclose(f);
    return got == 4 && (std::memcmp(head, "MThd", 4) == 0 || std::memcmp(head, "RIFF", 4) == 0);
}

}  // namespace

void post_frame_tick(platform::WindowManager& wm, platform::WindowId frame)
{
    if (wm.post_tick(frame, CApplication::kFrameTimer)) return;
    platform::Message tick;
    tick.window = frame;
    tick.kind = platform::MessageKind::Timer;
    tick.id = CApplication::kFrameTimer;
    wm.post_message(tick);
}

void watch_hand_over()
{
    const std::string folder = user_folder_on_disk();
    platform::WindowManager* wm = platform::WindowManager::current();
    if (folder.empty() || !wm || !application->hwnd) return;
    const platform::WindowId frame = application->hwnd;
    application->hand_over_watch.start(folder, platform::cp1252_to_utf8(kHandOverFile),
                                       [wm, frame] { post_frame_tick(*wm, frame); });
}

bool hand_over_may_open(const HandOverWork& work)
{
    // A menu's pop-up holds the mouse too: the menus close, and the file opens.
    return !work.file_opening && !work.dialog_running && !work.message_handled && (!work.press_held || work.menus_open);
}

namespace {

// The file a second start's command line names: its first word that is not an option, with
// the rest of the line (a path may hold blanks); empty when there is none.
std::string handed_over_path(const std::string& line)
{
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') i++;
        size_t j = i;
        while (j < line.size() && line[j] != ' ') j++;
        if (j > i && line[i] != '-') return line.substr(i);
        i = j;
    }
    return std::string();
}

// Whether the program may open a handed-over file on this turn of its task (see
// hand_over_may_open).
bool hand_over_opens_now()
{
    platform::WindowManager* wm = platform::WindowManager::current();
    HandOverWork work;
    work.file_opening = file_opening != 0;
    work.dialog_running = wm && wm->modal_window() != 0;
    work.press_held = wm && wm->capture() != 0;
    work.menus_open = platform::menus_open();
    work.message_handled = application && application->handling_a_message();
    return hand_over_may_open(work);
}

// The hand-over file of a second start: taken once, and its file opened. While a file is being
// opened, a dialog runs or a press is being handled it waits (the periodic task keeps its busy
// pace meanwhile, so that it is looked at again as soon as they end).
void take_hand_over()
{
    std::deque<std::string>& waiting = application->handed_over;
    if (!hand_over_opens_now() || (waiting.empty() && !user_file_present(kHandOverFile))) return;
    set_main_dir();
    if (waiting.empty()) {
        std::vector<std::string> lines;
        if (!take_hand_over_lines(&lines)) return;
        waiting.assign(lines.begin(), lines.end());
    }
    if (waiting.empty()) return;
    const std::string line = waiting.front();
    waiting.pop_front();
    const std::string path = handed_over_path(platform::utf8_to_cp1252(line));
    if (path.empty()) return;
    // A menu left open closes first: the file opens in front of the user, with nothing over it
    // and the keyboard where it was before the menu opened.
    if (platform::WindowManager* wm = platform::WindowManager::current()) wm->cancel_modes();
    application->bring_to_top();
    // Opening it is work on the open score too (its save question, the save's progress box): a
    // pump that turns the task meanwhile takes no other hand-over.
    const CApplication::HandlingMessage opening(*application);
    open_given_file(path.c_str());
}

}  // namespace

ShellSteps default_shell_steps()
{
    return {load_menu_bar,     init_devices,  init_music,          read_all_settings,
            probe_tablet,      show_logo,     open_first_document, start_midifile_capture,
            move_user_folders, write_options, quit_devices,        quit_music};
}
ShellSteps shell_steps = default_shell_steps();

short open_given_file(const char* path, DocumentShown shown)
{
    if (!path || !*path || file_opening) return 0;
    if (is_midi_file(path)) {
        application->set_cursor_arrow();
        if (!load_midi_document(native_path(path).c_str())) return 0;
        from_midi = 1;
        variation = composition = named = 0;
        modification = 1;
        return 1;
    }
    if (!load_document(path, shown)) return 0;
    // A score is of the library that holds it, as if chosen in its menu.
    set_document_kind(document_kind_of_library(library_holding(path)));
    modification = 0;
    return 1;
}

bool headless_run()
{
    platform::WindowManager* wm = platform::WindowManager::current();
    return !wm || dynamic_cast<platform::HeadlessBackend*>(&wm->backend()) != nullptr;
}

void apropos()
{
    if (headless_run() || !application) return;
    CDialog* box = new CDialog("MISC", "Brindlecot.res", kLogoBox, default_dialog_handler, 0);
    CBitmap* logo = new CBitmap(box, kLogoPicture, "aproposde.bmp");
    logo->set_position((short)((box->get_width() - logo->get_width()) / 2), kLogoTop);
    logo->show();
    if (CButton* ok = box->button(kLogoOk)) ok->show();
    application->add_to_idle(box);
    Event ev;
    while (box->run_modal(&ev))
        if (ev.type == EvControl && ev.item == kLogoOk) box->close();
    application->remove_from_idle(box);
    delete box;
}

void app_init()
{
    application->default_help_reference = kDefaultHelpReference;
    working_mode = 2;
    if (application->midi) application->midi->auto_config();
    application->name.set("BRINDLE-COT");
}

namespace {

// Whether the program is ending already: a close request (a signal) came while the start
// waited on a box, and its quit waits for the message loop. The start's remaining steps are
// then left to the next start: the program ends as soon as the request asks.
bool start_cut_short()
{
    platform::WindowManager* wm = platform::WindowManager::current();
    return wm && wm->quit_posted();
}

}  // namespace

void app_start()
{
    shell_steps.load_menu();
    // A run whose sound is not heard says so once, in the menu bar, where it blocks nothing.
    if (application->midi) tell_port_silence(*application->midi);
    shell_steps.init_devices();
    shell_steps.init_music();
    // The markers of the notes being played come to the shell, which draws them on the
    // program's thread, woken for them by a tick of the frame timer; the play manager's own
    // receiver is replaced.
    wake_for_markers(platform::WindowManager::current(), application->hwnd, CApplication::kFrameTimer);
    if (application->midi) application->midi->midi_special_treatment = queue_midi_color;
    shell_steps.read_settings();
    shell_steps.probe_tablet();
    // The steps that wait on the user, or that a close request makes pointless, stop the
    // start once a close request has come.
    if (start_cut_short()) return;
    shell_steps.show_logo();
    if (start_cut_short()) return;
    // A settings folder that cannot keep anything: the user learns it now, not at the next start.
    if (!user_folder_keeps_files()) {
        MessageBoxRequest notice;
        notice.text = unkept_settings_notice(platform::utf8_to_cp1252(user_folder_on_disk()));
        tell_user(notice);
    }
    shell_steps.open_first_document();
    if (start_cut_short()) return;
    shell_steps.start_capture();
    if (audio_hooks.start) audio_hooks.start();
    shell_steps.move_user_folders();
    watch_hand_over();
    take_hand_over();  // one written before the watch began
}

namespace {

// The frame timer slows down when nothing needs the periodic task often.
void pace_periodic_task()
{
    IdleNeeds needs;
    needs.playing = mpr && (mpr->get_play_but() || mpr->get_rec_but());
    needs.caret = doc && (doc->curseur || (pal && pal->get_tool() == tool::Lyrics));
    const Brindlecot* played = play_along_view();
    needs.play_along = played && played->player_moving();
    needs.moving = application->motion.moving();
    needs.joystick = joy_ok != 0;
    needs.hand_over_watched = application->hand_over_watch.watching();
    // A hand-over waiting for a file's opening, a dialog or a press to end, or lines taken that
    // wait their turn.
    needs.hand_over_waiting =
        (!hand_over_opens_now() && user_file_present(kHandOverFile)) || !application->handed_over.empty();
    needs.assistant = compo_active != 0;
    needs.script = application->script.playing != 0 || sup::run_tot != 0;  // or a supervisor's screen runs
    needs.since_activity_ms = platform::real_milliseconds() - application->last_activity_ms();
    application->pace_frame_timer(periodic_task_period(needs));
}

}  // namespace

void app_periodic_task()
{
    // The playback pump, while a score plays; what it queued of the band's volumes goes out at the
    // accompaniment level of the moment.
    follow_accompaniment_level();
    if (mpr && mpr->get_cur_play_mes()) mpr->play_temps_reel();
    draw_queued_highlights();
    if (view) {
        view->do_indic();
        view->work();
    }
    if (Brindlecot* played = play_along_view()) {
        played->verifier_pedale();
        played->transfer_edits();
        played->take_player_requests();
    }
    take_hand_over();
    assistant_periodic();
    release_unreachable_key_note();
    pace_periodic_task();
}

short app_stop()
{
    if (!fermer_document(true)) return 0;
    application->hand_over_watch.stop();
    if (application->midi) application->midi->midi_special_treatment = nullptr;
    wake_for_markers(nullptr, 0, 0);
    shell_steps.write_settings();
    if (audio_hooks.stop) audio_hooks.stop();
    shell_steps.quit_devices();
    return 1;
}

// A run ended by a signal: nobody can answer the save question, so the document's unsaved
// changes are kept for the next start; the rest is the close request's.
void app_stop_unattended()
{
    application->hand_over_watch.stop();
    discard_document();
    if (application->midi) application->midi->midi_special_treatment = nullptr;
    wake_for_markers(nullptr, 0, 0);
    shell_steps.write_settings();
    if (audio_hooks.stop) audio_hooks.stop();
    shell_steps.quit_devices();
}

void app_quit()
{
    application->hand_over_watch.stop();
    // A run that ends without a close request (an interruption) still closes its document.
    discard_document();
    delete_assistant();
    shell_steps.quit_music();
}

void app_open_document(char* path)
{
    if (file_opening) return;
    open_given_file(path);
}

void install_application()
{
    // The framework's script player (`run_script`) stays as it is.
    app_hooks.get_document_class = document_class;
    app_hooks.get_executable_name = executable_name;
    app_hooks.init = app_init;
    app_hooks.start = app_start;
    app_hooks.periodic_task = app_periodic_task;
    app_hooks.event_filter = event_filter;
    app_hooks.menu_handler = menu_handler;
    app_hooks.menu_enabler = menu_enabler;
    app_hooks.open_document = app_open_document;
    app_hooks.stop = app_stop;
    app_hooks.stop_unattended = app_stop_unattended;
    app_hooks.keep_unattended = keep_changes_unattended;
    app_hooks.tell_unkept = tell_changes_unkept;
    app_hooks.quit = app_quit;
    app_hooks.frame_resized = assistant_follows_frame;
    app_hooks.create_midi = create_midi;
    app_hooks.delete_midi = delete_midi;
    editeur_hooks.set_midi_thru = [](short channel, unsigned char to) {
        if (application && application->midi && channel >= 0 && channel < 16)
            application->midi->tab_midi_thru[channel] = to;
    };
    // The editor's close box closes the document, with its save question, as "Fermer" does:
    // the command is queued, so the window is not destroyed inside its own handler.
    editeur_hooks.close_window = [](CPanel*, short, short) -> short {
        platform::WindowManager* wm = platform::WindowManager::current();
        if (!wm || !application) return 1;
        platform::Message command;
        command.window = application->hwnd;
        command.kind = platform::MessageKind::Command;
        command.id = kCloseCommand;
        command.param2 = platform::kFromMenu;
        wm->post_message(command);
        return 0;
    };
    midi_composition_hooks.close_document = []() -> short { return fermer_document(true); };
    midi_composition_hooks.open_view = [](Document*) { open_view_of_document(); };
    install_assistant_hooks();
    track_player_hooks.pause = pause_player;
    track_player_hooks.resume = resume_player;
    track_player_hooks.hold = hold_player;
    track_player_hooks.release = release_player;
    track_player_hooks.tempo_taken = show_tempo;
    track_player_hooks.play_ended = soloists_take_panels_again;
    // The band's own volume controllers replay at the volumes panel's accompaniment level.
    render_hooks.accompaniment_volume = accompaniment_volume_of_panel;
    style_hooks.delay_percent = []() -> short { return param[parameter::StyleDelayPercent]; };
    // Demonstration scripts open and close the documents they name. The user's own unsaved
    // changes are asked about first, as if no script played (what a script replays never counts
    // as a change: it is cleared after each event), so that a demonstration loses no work.
    script_hooks.close_document = []() -> short {
        const short playing = application->script.playing;
        application->script.playing = 0;
        const short closed = fermer_document(false);
        application->script.playing = playing;
        return closed;
    };
    script_hooks.open_document = [](const char* path) -> short {
        return load_document(path, DocumentShown::PlayAlong);
    };
    script_hooks.clear_modified = [] {
        if (doc) doc->modif = 0;
    };
}

CommandLine read_command_line(int argc, char** argv)
{
    CommandLine read;
    bool options = true;  // "--" ends them: a file may then begin with a hyphen ("-Valse.bcc")
    for (int i = 1; i < argc; i++) {
        if (options && std::strcmp(argv[i], kOptionsEnd) == 0) {
            options = false;
            continue;
        }
        if (options && std::strcmp(argv[i], kEditorOption) == 0) read.editor = true;
        if ((options && argv[i][0] == '-') || !read.file.empty()) continue;
        // An existing file is named from the folder the program starts in, by the name given:
        // a link to a score stays the link (saved, it writes where the link leads).
        char full[PATH_MAX];
        const bool exists = realpath(argv[i], full) != nullptr;
        read.file = platform::utf8_to_cp1252(
            exists && getcwd(full, sizeof full) ? platform::file_as_named(full, argv[i]) : argv[i]);
    }
    return read;
}

int run_application(int argc, char** argv)
{
    command_line = read_command_line(argc, argv);
    wire_program();
    return WinMain(argc, argv);
}
