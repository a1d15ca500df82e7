#include "app/OptionFiles.h"

#include "app/OpenDocument.h"
#include "app/DocumentLifeCycle.h"
#include "app/LibraryMenus.h"
#include "editor/Editeur.h"
#include "editor/EditorServices.h"
#include "framework/CUserPanel.h"
#include "framework/ProgramFiles.h"
#include "framework/UserFiles.h"
#include "midi/PlayRecordManager.h"
#include "platform/FileSystem.h"
#include "platform/WindowManager.h"
#include "score/CMeasure.h"
#include "score/CNote.h"
#include "score/Document.h"
#include "score/MusicGlobals.h"
#include "score/MusicSettings.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The markers of the MIDI threads, waiting for the program's thread, and the tick that wakes that
// thread for them. They live as long as the program, so that no thread ever reaches a view that
// is being closed.
struct MarkerMailbox {
    ColorNoteQueue queue{2001};
    // Written on the program's thread, read by the threads that queue markers.
    std::atomic<platform::WindowManager*> manager{nullptr};
    std::atomic<platform::WindowId> window{0};
    std::atomic<int32_t> tick_id{0};
};
MarkerMailbox g_markers;

}  // namespace

void write_last_document(const char* path)
{
    platform::write_text_whole(user_file("LastDoc.txt"), path);
}

std::string read_last_document()
{
    FILE* f = platform::open_file(user_file("LastDoc.txt"), "rb");
    if (!f) return std::string();
    std::string path;
    for (int c; (c = std::fgetc(f)) != EOF && c != '\r' && c != '\n';) path += (char)c;
    std::fclose(f);
    return path;
}

void reopen_last_document()
{
    const std::string path = read_last_document();
    set_main_dir();
    if (path.empty() || !load_document(path.c_str(), DocumentShown::PlayAlong)) return;
    tools_active = 0;
    modification = 0;
    // A score of the user's "Mes compositions" folder goes on as a composition; any other is
    // saved as a variation (the score editor edits what it shows). Reopened rather than chosen,
    // it is saved the first time under a name the user gives.
    DocumentKind kind = document_kind_of_library(library_holding(path));
    kind.named = 0;
    set_document_kind(kind);
}

void queue_midi_color(char* marker, short)
{
    if (!marker || ((marker[0] & 7) != 2 && (marker[0] & 7) != 3)) return;
    const int32_t message = (int32_t)((unsigned char)marker[0] | ((unsigned char)marker[1] << 8) |
                                      ((unsigned char)marker[2] << 16) | ((uint32_t)(unsigned char)marker[3] << 24));
    if (g_markers.queue.push(message) != ColorNoteQueue::Pushed::First) return;
    if (platform::WindowManager* manager = g_markers.manager.load())
        manager->post_tick(g_markers.window.load(), g_markers.tick_id.load());
}

void wake_for_markers(platform::WindowManager* manager, platform::WindowId window, int32_t id)
{
    g_markers.window = window;
    g_markers.tick_id = id;
    g_markers.manager = manager;
}

void forget_markers()
{
    wake_for_markers(nullptr, 0, 0);
    g_markers.queue.take_all();
}

void draw_queued_highlights()
{
    for (int32_t message : g_markers.queue.take_all()) {
        char marker[4] = {(char)(message & 0xFF), (char)((message >> 8) & 0xFF), (char)((message >> 16) & 0xFF),
                          (char)((message >> 24) & 0xFF)};
        midi_color(marker, 0);
    }
}

void midi_color(char* marker, short)
{
    // Byte 0 also names the staff (above the kind), which gives the size of the head drawn.
    const short kind = (short)(marker[0] & 7);
    if (doc && view && (kind == 2 || kind == 3)) dessiner_marqueur(marker, 0);
    marker[0] = (char)kind;
}
