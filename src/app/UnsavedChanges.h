#pragma once
// What a run ended from outside (SIGTERM, Ctrl+C on a terminal) keeps of the open document when
// nobody is there to answer the save question: the document as it stands is written to
// "Recovery.bcc" in the user's settings folder, beside a note ("Recovery.txt") of the file it
// belongs to and how it was opened. Its own file is left as it was. The next start opens the
// kept document again in place of the last document, under its own name and file and marked as
// changed, so that its save question comes back at its next close (at once when that start
// names a file to open), and a notice says so; the kept files stay until the user saves the
// document or answers its save question by letting the changes go. Program's thread only.

#include <string>

// Where the kept document came from, as its note records it.
struct RecoveryNote {
    std::string path;  // the document's own file as the system names it; empty: none yet
    std::string name;  // its name, as its window shows it (the program's code page)
    short variation = 0, composition = 0, from_midi = 0, named = 0, untitled = 0;
    bool play_along = false;  // shown in the play-along view, else in the score editor
};

// The note's text (UTF-8, the name converted), and the note read back from it: false for a text
// that is not a whole note (the kept document then opens under the kept file's name, unnamed).
std::string recovery_note_text(const RecoveryNote& note);
bool read_recovery_note(const std::string& text, RecoveryNote* note);
// Writes the note beside the kept document, whole or not at all (an older note then stays as it
// was); false when it could not.
bool write_recovery_note(const RecoveryNote& note);

// The line the terminal is told (UTF-8) when the changes of the document named `name` (as its
// window shows it) are kept in `kept_in` (as the system names it), or could not be kept.
std::string changes_kept_line(const std::string& name, const std::string& kept_in);
std::string changes_unkept_line(const std::string& name);
// Keeps the open document when it has changes nobody saved; true when there was nothing to keep
// or it was kept, false when it could not be written (said on standard error).
bool keep_unsaved_changes();
// `keep_unsaved_changes` as the hook of a run ended from outside: 1 when kept (or nothing to
// keep), 0 when not.
short keep_changes_unattended();
// The box that says the changes could not be kept and that the program stays open; waits for
// the user.
void tell_changes_unkept();
// The text of that box, naming the document and the file that could not be written.
std::string unkept_changes_notice(const std::string& name, const std::string& file);
// The file that keeps the document, as the user reads it: '/' between the parts of its path.
std::string kept_document_file();
// Removes the kept document and its note: the user saved the changes or let them go.
void forget_kept_changes();
// The notice of the start that opens kept changes again, naming the document.
std::string kept_changes_notice(const std::string& name);
// The name a kept document that could not be opened again is put aside under, in the same
// folder, and the notice that says so (the box of the failed opening has said why).
extern const char kUnreadableKeptDocument[];
std::string unreadable_kept_notice(const std::string& file);
// Opens the document kept by the last run, if any, and tells the user; true when one was opened
// again. One that cannot be opened is put aside (its bytes kept, replacing one put aside
// before), so that the next start neither tries it again nor says so again.
bool reopen_unsaved_changes();
