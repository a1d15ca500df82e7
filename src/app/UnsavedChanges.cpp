#include "app/UnsavedChanges.h"

#include "app/OpenDocument.h"
#include "app/DocumentLifeCycle.h"
#include "app/AssistantCommands.h"
#include "app/ViewBrindlecot.h"
#include "editor/Editeur.h"
#include "framework/CApplication.h"
#include "framework/MessageBoxes.h"
#include "framework/ProgramFiles.h"
#include "framework/UserFiles.h"
#include "platform/FileSystem.h"
#include "score/Document.h"
#include "score/DocumentWriter.h"
#include "score/MusicGlobals.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr char kKeptDocument[] = "Recovery.bcc";
constexpr char kKeptNote[] = "Recovery.txt";
std::string read_whole(const std::string& path)
{
    std::string text;
    FILE* f = platform::open_file(path, "rb");
    if (!f) return text;
    char buffer[512];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() < 8192;) text.append(buffer, n);
    std::fclose(f);
    return text;
}

// A file of the user's settings folder as the user reads it: '/' between the parts of its path.
std::string shown_user_file(const char* name)
{
    std::string file = user_file(name);
    std::replace(file.begin(), file.end(), '\\', '/');
    return file;
}

// Puts the kept document that could not be opened aside, and its note away; tells where.
void set_kept_changes_aside()
{
    const std::string aside = user_file(kUnreadableKeptDocument);
    platform::remove_file(aside);
    if (!platform::rename_file(user_file(kKeptDocument), aside)) return;
    platform::remove_file(user_file(kKeptNote));
    MessageBoxRequest notice;
    notice.text = unreadable_kept_notice(shown_user_file(kUnreadableKeptDocument));
    tell_user(notice);
}

}  // namespace

const char kUnreadableKeptDocument[] = "Recovery (illisible).bcc";

bool write_recovery_note(const RecoveryNote& note)
{
    return platform::write_text_whole(user_file(kKeptNote), recovery_note_text(note));
}

std::string unreadable_kept_notice(const std::string& file)
{
    return "Les modifications gard\xE9\x65s lors du dernier arr\xEAt n'ont pas pu \xEAtre rouvertes.\r"
           "Le fichier est conserv\xE9 sous \xAB " +
        file + " \xBB et ne sera plus rouvert.";
}

bool keep_unsaved_changes()
{
    // A take still being dictated is part of the changes kept.
    end_rhythm_dictation();
    if (!doc || !(modification || doc->modif) || application->script.playing) return true;
    RecoveryNote note;
    note.path = doc->path ? doc->path->get() : "";
    note.name = doc->nom ? doc->nom->get() : "";
    // A line end in a name would end its line of the note: such a document comes back unnamed.
    if (note.path.find_first_of("\r\n") != std::string::npos || note.name.find_first_of("\r\n") != std::string::npos)
        note.path.clear(), note.name = "Recovery";
    note.variation = variation;
    note.composition = composition;
    note.from_midi = from_midi;
    note.named = note.path.empty() ? 0 : named;
    note.untitled = doc->sans_titre;
    note.play_along = play_along_view() != nullptr;

    const std::string kept = user_file(kKeptDocument);
    const std::string own_path = doc->path ? doc->path->get() : "";
    doc->path->set(native_path(kept).c_str());
    const bool written = save_document(doc) != 0;
    doc->path->set(own_path.c_str());
    if (written && write_recovery_note(note)) {
        std::fputs(changes_kept_line(note.name, user_system_file(kKeptDocument)).c_str(), stderr);
        return true;
    }
    std::fputs(changes_unkept_line(note.name).c_str(), stderr);
    return false;
}

short keep_changes_unattended()
{
    return keep_unsaved_changes() ? 1 : 0;
}

std::string unkept_changes_notice(const std::string& name, const std::string& file)
{
    return "Le programme a \xE9t\xE9 pri\xE9 de s'arr\xEAter, mais les modifications non enregistr\xE9\x65s\r"
           "de \xAB " +
        name + " \xBB n'ont pas pu \xEAtre gard\xE9\x65s dans\r" + file +
        ".\rLe programme reste ouvert : enregistrez-les, puis quittez.";
}

std::string kept_document_file()
{
    return shown_user_file(kKeptDocument);
}

void tell_changes_unkept()
{
    MessageBoxRequest notice;
    notice.text = unkept_changes_notice(doc && doc->nom ? doc->nom->get() : "", kept_document_file());
    tell_user(notice);
}

void forget_kept_changes()
{
    platform::remove_file(user_file(kKeptDocument));
    platform::remove_file(user_file(kKeptNote));
}

std::string kept_changes_notice(const std::string& name)
{
    return "Le programme a \xE9t\xE9 arr\xEAt\xE9 alors que \xAB " + name +
        " \xBB avait des modifications non enregistr\xE9\x65s.\r"
        "Elles ont \xE9t\xE9 gard\xE9\x65s et sont rouvertes ici.\r"
        "Enregistrez-les pour les conserver.";
}

bool reopen_unsaved_changes()
{
    const std::string kept = user_file(kKeptDocument), note_file = user_file(kKeptNote);
    if (!platform::file_exists(kept) || platform::is_directory(kept)) return false;
    RecoveryNote note;
    const bool noted = read_recovery_note(read_whole(note_file), &note);
    set_main_dir();
    if (!load_document(kept.c_str(), note.play_along ? DocumentShown::PlayAlong : DocumentShown::Editor)) {
        set_kept_changes_aside();
        return false;
    }
    variation = note.variation;
    composition = note.composition;
    from_midi = note.from_midi;
    named = noted && !note.path.empty() ? note.named : 0;
    tools_active = 0;
    if (noted) {
        doc->path->set(note.path.c_str());
        doc->nom->set(note.name.c_str());
        doc->sans_titre = note.untitled;
        // Its window, which may have been drawn while it opened, shows at once the name it
        // comes back under.
        if (view) view->show_title();
    } else {
        doc->path->set("");
    }
    modification = 1;
    doc->modif = 1;
    // The kept files stay until the user saves the document or lets its changes go: a run that
    // ends before that finds them again.
    MessageBoxRequest notice;
    notice.text = kept_changes_notice(doc->nom ? doc->nom->get() : "");
    tell_user(notice);
    return true;
}
