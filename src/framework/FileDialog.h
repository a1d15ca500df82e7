#pragma once
// The open and save dialogs: the user picks a file among those of a folder that carry one of
// up to four extensions, or types a new name. The dialog is the program's own window; tests
// and runs without a display put a responder in its place.

#include "framework/CString.h"

#include <functional>
#include <string>
#include <vector>

struct File_dialog_struct {
    CString name;  // out: the file name without its folder
    CString path;  // in: the proposed file; out: the chosen one, full path
    CString prompt;  // the dialog's title
    CString ext[5];  // entries 1 to 4: extensions with their dot (".bcc", ".midi")
};

// The save dialog starting in `dir`; 1 when confirmed, 0 when cancelled (fd left unchanged).
short save_file_dialog(File_dialog_struct* fd, const char* dir);
// The open dialog starting in the data directory; the file must exist. 1 or 0.
short open_file_dialog(File_dialog_struct* fd);

// What a dialog asks, and the responder's answer.
struct FileDialogRequest {
    bool save = false;
    std::string title;
    std::string directory;  // where it starts
    std::string proposed;  // the proposed file (a full path or a name)
    std::vector<std::string> patterns;  // "*.bcc", ...; every file when empty
    std::string chosen;  // the answer: the full path of the file chosen
};

// Answers instead of the dialog: true with `chosen` set to confirm, false to cancel. An empty
// responder brings the dialog back; without a display, the dialog cancels.
using FileDialogResponder = std::function<bool(FileDialogRequest&)>;
void set_file_dialog_responder(FileDialogResponder responder);

// Whether `name` ends with the extension of a file the program reads or writes (".bcc", ".mid",
// ".midi", ".rmi", ".kar", ".pdf", ".wav", in any letter case). "Sonate op.2" has none.
bool has_file_extension(const std::string& name);

// A document's name as the name of a file (Windows-1252): its slashes, which would name folders,
// made underscores ("AC/DC" is "AC_DC").
std::string file_name_of_document(const std::string& document_name);

// The file an export or a print proposes for a document of that name (Windows-1252): the name
// without such an extension, slashes made underscores, followed by `extension` (".pdf",
// ".mid"); "Partition" and the extension for a document without a name.
std::string proposed_file_name(const char* document_name, const char* extension);

// The patterns of extensions 1 to 4: each entry is an asterisk and the whole extension (".midi"
// lists "Valse.midi", which "*.mid" would not); the first empty entry ends the list, and so does
// an entry shorter than four characters, after itself.
std::vector<std::string> file_dialog_patterns(const CString* ext);

// Where the name field starts showing a typed name wider than its `room` (pixels): the first
// character from which the rest fits, so that the end being typed and the caret stay in sight;
// 0 when the whole name fits. `width` measures a text.
size_t typed_name_start(const std::string& name, int32_t room, const std::function<int32_t(const std::string&)>& width);

// A line that names a path between two texts ("Le dossier « " path " » n'existe pas."),
// made to fit `room` pixels: the path gives up its first folders for an ellipsis ("…/Mes
// compositions/Rock n"), then, when its last part alone is still too wide, the first characters
// of that part; the texts around it always show whole.
std::string line_naming_path(const std::string& before, const std::string& path, const std::string& after, int32_t room,
                             const std::function<int32_t(const std::string&)>& width);

// The dialog window itself: a folder line, the name being typed and the list of the folder's
// sub-folders and matching files. A click picks, a double click opens a folder or confirms a
// file, Return or the "Ouvrir" ("Enregistrer") button confirms the name, Escape, "Annuler" or
// the close box cancels. Tab and Shift+Tab take the keyboard from the name to the buttons and
// back (a dotted frame shows the button it is on), and Return then presses that button. true
// when confirmed.
bool run_file_list_dialog(FileDialogRequest& request);
