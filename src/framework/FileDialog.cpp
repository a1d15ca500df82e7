/*
 * Asks for a file to open or save and builds the names proposed for saving. A caller's structure
 * becomes a request, which is answered by an installed responder or by a modal list dialog, and
 * the choice is copied back only on success. The dialog's state lives in one ListDialog, reached
 * by the window procedure through g_dialog while the modal loop runs. Mouse and keys change that
 * state, then the window is repainted whole from it. Paths stay in the program's 8-bit text, in
 * which one byte is one character.
 */
#include "framework/FileDialog.h"
#include "platform/WindowPaint.h"

#include "framework/ModalWindow.h"
#include "framework/CWindow.h"
#include "framework/ProgramFiles.h"
#include "framework/TypedPath.h"
#include "framework/WindowLookup.h"

#include "platform/Cp1252.h"
#include "platform/FileSystem.h"
#include "platform/Keys.h"
#include "platform/Surface.h"
#include "platform/WindowManager.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>

namespace {

// When set, it answers every request in place of the dialog on screen.
FileDialogResponder g_file_responder;

constexpr int32_t kFileClientWidth = 420;
constexpr int32_t kFileClientHeight = 328;
constexpr int32_t kLineHeight = 18;
constexpr int32_t kFileListTop = 48;  // client y of the list's first line
constexpr int32_t kFileMargin = 8;
constexpr int32_t kCaretRoom = 3;  // right of the typed name: the caret and a pixel
const char kDialogClass[] = "#FileDialog";
const char kMissingEnd[] = " \xBB n'existe pas.";
const char kBlankName[] = "Des blancs seuls ne nomment aucun fichier.";
const char kEllipsis[] = "\x85";
constexpr uint32_t kNoticeColour = 0x0000C0;  // red (0xBBGGRR)
constexpr uint32_t kSelectionColour = 0xC07830;  // the list's and the proposed name's selection
// The extensions of the files the program reads and writes, in small letters.
const char* const kFileExtensions[] = {".bcc", ".mid", ".midi", ".rmi", ".kar", ".pdf", ".wav"};

// The user's home folder, for names typed from "~".
std::string home_folder()
{
    // An unset or empty HOME gives the root folder.
    const char* home = std::getenv("HOME");
    return home && *home ? platform::utf8_to_cp1252(home) : std::string("/");
}

// Takes either separator: "a/b.mid" gives "b.mid", "a/" gives an empty name, and a text without
// separator is returned whole.
std::string file_part(const std::string& path)
{
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The separator is dropped with the name, so "/duo.mid" gives an empty text, just like "duo.mid".
// Callers that need a folder turn the empty result into "/".
std::string folder_part(const std::string& path)
{
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// A file or folder inside `folder` (a path as the system names it).
std::string inside(const std::string& folder, const std::string& name)
{
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

struct Entry {
    std::string name;
    bool folder = false;
};

// The state of the dialog on screen (one at a time: it is modal).
struct ListDialog {
    FileDialogRequest* request = nullptr;
    platform::WindowId window = 0;
    std::string folder;
    std::string name;
    std::vector<Entry> entries;
    // Index into entries, or -1 when the typed name counts instead.
    int32_t selected = -1;
    int32_t first_shown = 0;
    // Why Return did nothing, shown until the next key: a text naming a path between two parts,
    // so that a long path can give way on the line.
    struct Notice {
        std::string before, path, after;
        bool empty() const { return before.empty() && path.empty() && after.empty(); }
    } notice;
    // The whole name is selected (the name proposed at the start, or after Ctrl+A): the first
    // character typed or a Backspace replaces it whole.
    bool name_selected = false;
    // Setting done ends the modal loop. confirmed is set only together with a chosen path, so done
    // alone means cancelled.
    bool done = false;
    bool confirmed = false;
    FootButtons buttons{"Ouvrir"};
    FootButton focus = FootButton::None;  // where the keyboard is: the name, or a button

    // The list leaves room under it for the notice line and the buttons.
    int32_t rows_shown() const { return (kFileClientHeight - kFileListTop - kFootHeight - 24) / kLineHeight; }

    // Fills the list for the present folder: "..", then folders, then files, each group sorted.
    // The selection and scrolling are reset because the old indices no longer fit.
    void read_folder()
    {
        entries.clear();
        selected = -1;
        first_shown = 0;
        // The root has no "..": "/" has an empty folder part and a length of 1. "/home" has an
        // empty folder part too, but its length lets it pass.
        if (!folder_part(folder).empty() || folder.size() > 1) entries.push_back({"..", true});
        std::vector<platform::DirectoryEntry> found;
        platform::list_directory(inside(folder, "*"), &found);
        std::vector<Entry> folders, files;
        for (const platform::DirectoryEntry& e : found) {
            if (e.directory) {
                folders.push_back({e.name, true});
                continue;
            }
            // Without patterns every file is shown; otherwise one match is enough. Folders are
            // never filtered, so that they can still be entered.
            bool shown = request->patterns.empty();
            for (const std::string& p : request->patterns) shown = shown || platform::wildcard_match(p, e.name);
            if (shown) files.push_back({e.name, false});
        }
        // The comparison is by character code, which puts capitals before small letters: "Zoo"
        // comes before "alto".
        const auto by_name = [](const Entry& a, const Entry& b) { return a.name < b.name; };
        std::sort(folders.begin(), folders.end(), by_name);
        std::sort(files.begin(), files.end(), by_name);
        entries.insert(entries.end(), folders.begin(), folders.end());
        entries.insert(entries.end(), files.begin(), files.end());
    }

    // Enters a folder or chooses a file. confirm() comes here only for a folder, and only a file
    // leads from here to confirm(), so with the selected entry passed in the two do not call each
    // other endlessly.
    void open_entry(int32_t i)
    {
        const Entry& e = entries[static_cast<size_t>(i)];
        if (!e.folder) {
            name = e.name;
            confirm();
            return;
        }
        // The entry is a reference into the list, so the new folder is worked out before
        // read_folder() clears it. From "/home", ".." gives an empty text, which becomes "/".
        folder = e.name == ".." ? folder_part(folder) : platform::system_path(inside(folder, e.name));
        if (folder.empty()) folder = "/";
        read_folder();
    }

    // Return: a folder selected in the list opens; else the name typed is taken as a path.
    void confirm()
    {
        if (selected >= 0 && entries[static_cast<size_t>(selected)].folder) {
            open_entry(selected);
            return;
        }
        if (typed_only_blanks(name)) {
            notice = {kBlankName, "", ""};
            return;
        }
        // The typed text may be relative to the folder shown or start from the home folder. The
        // tests on the disk are made first and typed_action decides from them alone.
        const std::string path = typed_path(folder, name, home_folder());
        const std::string parent = folder_part(path).empty() ? std::string("/") : folder_part(path);
        const bool exists = !path.empty() && platform::file_exists(path);
        switch (typed_action(!path.empty(), request->save, exists, exists && platform::is_directory(path),
                             platform::is_directory(parent))) {
        case TypedAction::Nothing: break;
        case TypedAction::OpenFolder:
            // The name is emptied because it named the folder now shown and would otherwise be
            // looked up inside it.
            folder = platform::system_path(path);
            name.clear();
            read_folder();
            break;
        case TypedAction::Choose:
            // Only the parent goes through system_path; the file part stays as typed, since a file
            // to be saved may not exist yet.
            request->chosen = inside(platform::system_path(parent), file_part(path));
            confirmed = true;
            done = true;
            break;
        case TypedAction::SayMissingFile: notice = {"Le fichier \xAB ", file_part(path), kMissingEnd}; break;
        case TypedAction::SayMissingFolder: notice = {"Le dossier \xAB ", parent, kMissingEnd}; break;
        }
    }

    // Moves the selection, holding it inside the list: Up or Down with nothing selected (-1) both
    // land on entry 0. A file's name is copied to the name field, while a folder leaves the typed
    // name alone.
    void select(int32_t i)
    {
        if (entries.empty()) return;
        selected = std::max(0, std::min(i, static_cast<int32_t>(entries.size()) - 1));
        name_selected = false;
        if (!entries[static_cast<size_t>(selected)].folder) name = entries[static_cast<size_t>(selected)].name;
        // Scrolls just enough to show the selection: with 10 rows and first_shown 0, selecting
        // entry 12 makes first_shown 3.
        if (selected < first_shown) first_shown = selected;
        if (selected >= first_shown + rows_shown()) first_shown = selected - rows_shown() + 1;
    }

    // Gives the entry on the line at y, or -1 above the list, under its last row or past the last
    // entry. With lines of 18 from y 48, y 70 is row 1, hence entry first_shown + 1.
    int32_t entry_at(int32_t y) const
    {
        if (y < kFileListTop) return -1;
        const int32_t i = first_shown + (y - kFileListTop) / kLineHeight;
        return i < static_cast<int32_t>(entries.size()) && (y - kFileListTop) / kLineHeight < rows_shown() ? i : -1;
    }

    // Backspace: the proposed name goes whole, else the last character typed.
    void erase_back()
    {
        if (name_selected)
            name.clear();
        else if (!name.empty())
            name.pop_back();
        name_selected = false;
        // Editing the name drops the list selection; otherwise Return would open a selected folder
        // instead of using the name.
        selected = -1;
    }

    void paint()
    {
        platform::paint_window(*platform::WindowManager::current(), window,
                               platform::Font::create(platform::FontSpec{}),
                               [this](platform::Surface& s, int32_t w, int32_t h) { draw(&s, w, h); });
    }

    void draw(platform::Surface* s, int32_t w, int32_t h) const
    {
        s->fill({0, 0, w, h}, 0xF0F0F0);
        s->set_text_color(0x404040);
        s->draw_text(kFileMargin, 16, folder);
        // The name being typed, in a white field with a caret.
        s->fill({kFileMargin, 22, w - kFileMargin, 40}, 0xFFFFFF);
        s->set_text_color(0);
        const std::shared_ptr<const platform::Font> font = platform::Font::create(platform::FontSpec{});
        const int32_t room = (w - kFileMargin) - (kFileMargin + 3) - kCaretRoom;
        // A name too long for the field loses its beginning, not its end, so the caret and the
        // last characters typed stay in view.
        const std::string shown =
            name.substr(typed_name_start(name, room, [&](const std::string& t) { return font->string_width(t); }));
        // The first drawing also yields the width, which is needed for the selection's background.
        // That background covers the text, so a selected name is drawn a second time in white on
        // top.
        const int32_t typed = s->draw_text(kFileMargin + 3, 36, shown);
        if (name_selected && typed > 0) {
            s->fill({kFileMargin + 2, 24, kFileMargin + 4 + typed, 38}, kSelectionColour);
            s->set_text_color(0xFFFFFF);
            s->draw_text(kFileMargin + 3, 36, shown);
        }
        // The caret, one pixel wide, just after the text.
        s->fill({kFileMargin + 4 + typed, 24, kFileMargin + 5 + typed, 38}, 0);
        s->fill({kFileMargin, kFileListTop, w - kFileMargin, kFileListTop + rows_shown() * kLineHeight}, 0xFFFFFF);
        for (int32_t row = 0; row < rows_shown(); ++row) {
            const int32_t i = first_shown + row;
            if (i >= static_cast<int32_t>(entries.size())) break;
            const Entry& e = entries[static_cast<size_t>(i)];
            const int32_t top = kFileListTop + row * kLineHeight;
            if (i == selected) s->fill({kFileMargin, top, w - kFileMargin, top + kLineHeight}, kSelectionColour);
            s->set_text_color(i == selected ? 0xFFFFFF : 0);
            s->draw_text(kFileMargin + 4, top + 14, e.folder ? "[" + e.name + "]" : e.name);
        }
        if (!notice.empty()) {
            s->set_text_color(kNoticeColour);
            s->draw_text(kFileMargin, h - kFootHeight - 6,
                         line_naming_path(notice.before, notice.path, notice.after, w - 2 * kFileMargin,
                                          [&](const std::string& t) { return font->string_width(t); }));
        }
        buttons.draw(*s, w, h, focus);
    }
};

// The dialog on screen, or null. It also keeps a second one from opening inside the first.
ListDialog* g_dialog = nullptr;

intptr_t dialog_proc(platform::WindowId window, platform::Message& message)
{
    using platform::MessageKind;
    ListDialog* d = g_dialog;
    // While the window is being created its handle is not yet stored in the dialog, so messages
    // arriving then get the default processing.
    if (!d || d->window != window) return platform::default_window_proc(window, message);
    platform::WindowManager* wm = platform::WindowManager::current();
    switch (message.kind) {
    case MessageKind::Paint: d->paint(); return 0;
    case MessageKind::Close:
        d->done = true;  // cancelled; the dialog's owner destroys the window
        return 0;
    case MessageKind::ButtonDown:
    case MessageKind::DoubleClick: {
        // A press on a button must not reach the list behind it; the button acts only on release.
        if (d->buttons.press(message.x, message.y, kFileClientWidth, kFileClientHeight)) break;
        const int32_t i = d->entry_at(message.y);
        if (i < 0) return 0;
        d->select(i);
        // The entry is selected first, so that confirm(), reached for a file, does not find an
        // older selected folder.
        if (message.kind == MessageKind::DoubleClick) d->open_entry(i);
        break;
    }
    case MessageKind::ButtonUp:
        // The buttons do what Return and Escape do.
        switch (d->buttons.release(message.x, message.y, kFileClientWidth, kFileClientHeight)) {
        case FootButton::Confirm: d->confirm(); break;
        case FootButton::Cancel: d->done = true; break;
        case FootButton::None: break;
        }
        break;
    case MessageKind::KeyDown:
        // Cleared before the key acts, so a notice raised by this same key remains visible.
        d->notice = {};
        if (message.key == platform::KeyEscape)
            d->done = true;
        else if (message.key == platform::KeyTab)
            d->focus = next_foot_focus(d->focus, (message.modifiers & platform::ModShift) != 0);
        else if (foot_button_pressed(static_cast<platform::Key>(message.key), d->focus) == FootButton::Cancel)
            d->done = true;
        else if (foot_button_pressed(static_cast<platform::Key>(message.key), d->focus) == FootButton::Confirm)
            d->confirm();
        else if (message.key == platform::KeyUp)
            d->select(d->selected - 1);
        else if (message.key == platform::KeyDown)
            d->select(d->selected + 1);
        else if (message.key == platform::KeyBackspace)
            d->erase_back();
        else if (platform::selects_all_text(static_cast<platform::Key>(message.key), message.modifiers))
            d->name_selected = !d->name.empty();
        break;
    case MessageKind::Character:
        // Paths may be typed: separators are kept. What is typed wins over the list's selection.
        // Space on a button presses it (KeyDown): it is no character of the name.
        if (message.character == ' ' && d->focus != FootButton::None) break;
        // Control characters such as Return, Backspace and Tab are handled as keys and kept out of
        // the name. The cast matters for accented letters: 0xE9 as a signed char would be -23 and
        // fail the test.
        if (static_cast<unsigned char>(message.character) >= 32) {
            d->focus = FootButton::None;  // typing goes on in the name
            if (d->name_selected) d->name.clear();
            d->name_selected = false;
            d->name += static_cast<char>(message.character);
            d->selected = -1;
        }
        break;
    default: return platform::default_window_proc(window, message);
    }
    // Cases that leave the switch by break have changed the state and repaint it; those that
    // return have nothing new to show.
    wm->invalidate(window, nullptr, false);
    return 0;
}

// Returns 1 with path and name filled in, or 0 with the caller's structure untouched.
short run_dialog(File_dialog_struct* fd, bool save, const char* dir)
{
    FileDialogRequest request;
    request.save = save;
    request.title = fd->prompt.get();
    request.directory = dir ? dir : "";
    // A full path goes before a bare name, since its folder also decides where the dialog starts.
    request.proposed = fd->path.length() > 0 ? fd->path.get() : fd->name.get();
    request.patterns = file_dialog_patterns(fd->ext);
    bool confirmed = false;
    if (g_file_responder) {
        confirmed = g_file_responder(request);
    } else {
        platform::WindowManager* wm = platform::WindowManager::current();
        // On a virtual clock no dialog is shown and the request counts as cancelled when no
        // responder answers it.
        confirmed = wm && !wm->backend().virtual_clock() && run_file_list_dialog(request);
    }
    if (!confirmed || request.chosen.empty()) return 0;
    // This check also covers a responder's answer. A file to be saved need not exist.
    if (!save && !platform::file_exists(request.chosen)) return 0;
    fd->path.set(request.chosen.c_str());
    fd->name.set(file_part(request.chosen).c_str());
    return 1;
}

}  // namespace

void set_file_dialog_responder(FileDialogResponder responder)
{
    g_file_responder = std::move(responder);
}

// Reads elements 1 to 4 of ext, not element 0. An empty extension ends the list, and so does one
// shorter than 4 characters after being added: ".mid", ".gz" gives "*.mid", "*.gz" and stops.
std::vector<std::string> file_dialog_patterns(const CString* ext)
{
    std::vector<std::string> patterns;
    for (int i = 1; i <= 4; ++i) {
        const std::string e = ext[i].get();
        if (e.empty()) break;
        patterns.push_back("*" + e);
        if (e.size() < 4) break;
    }
    return patterns;
}

// Only known extensions count, in any case: "Duo.MID" has one, "Op. 5" does not, since ". 5" is
// not in the table. A name that starts with its only dot, such as ".mid", counts as having none.
bool has_file_extension(const std::string& name)
{
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0) return false;
    std::string ext = name.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return std::find(std::begin(kFileExtensions), std::end(kFileExtensions), ext) != std::end(kFileExtensions);
}

// Separators become underscores, so "Duo 3/4" is the file "Duo 3_4" and not a file "4" in a folder
// "Duo 3".
std::string file_name_of_document(const std::string& document_name)
{
    std::string name = document_name;
    for (char& c : name)
        if (c == '/' || c == '\\') c = '_';
    return name;
}

std::string proposed_file_name(const char* document_name, const char* extension)
{
    std::string name = document_name ? document_name : "";
    // A known extension is replaced rather than doubled: "Duo.mid" with ".pdf" gives "Duo.pdf",
    // while "Op. 5" with ".bcc" keeps its dot and gives "Op. 5.bcc".
    if (has_file_extension(name)) name.erase(name.find_last_of('.'));
    name = file_name_of_document(name);
    // An empty or blank name gets a default, so that the file is not named by its extension alone.
    if (name.find_first_not_of(' ') == std::string::npos) name = "Partition";
    return name + extension;
}

short save_file_dialog(File_dialog_struct* fd, const char* dir)
{
    return run_dialog(fd, true, dir);
}

short open_file_dialog(File_dialog_struct* fd)
{
    return run_dialog(fd, false, data_dir);
}

// Returns true only when a file was chosen, with its path in request.chosen. Without a window
// manager, or with a dialog already open, it returns false at once.
bool run_file_list_dialog(FileDialogRequest& request)
{
    platform::WindowManager* wm = platform::WindowManager::current();
    if (!wm || g_dialog) return false;
    wm->register_class({kDialogClass, dialog_proc, platform::ClassDoubleClicks, 0xF0F0F0, platform::Cursor::Arrow});
    ListDialog dialog;
    dialog.request = &request;
    if (request.save) dialog.buttons = FootButtons("Enregistrer");
    const std::string proposed_folder = folder_part(request.proposed);
    // The proposed file's folder is used if it exists, then the caller's directory, then the
    // current one.
    dialog.folder =
        !proposed_folder.empty() && platform::is_directory(proposed_folder) ? proposed_folder : request.directory;
    if (dialog.folder.empty()) dialog.folder = platform::current_directory();
    // The folder line shows the folder as the system names it, whatever separators it came with.
    dialog.folder = platform::system_path(dialog.folder);
    dialog.name = file_part(request.proposed);
    // A proposed name starts out selected, so that typing replaces it at once.
    dialog.name_selected = !dialog.name.empty();
    dialog.read_folder();

    g_dialog = &dialog;
    const CWindow* front = get_front_window();
    dialog.window =
        create_modal_window(kDialogClass, request.title, kFileClientWidth, kFileClientHeight, front ? front->hwnd : 0);
    // If no window could be created the loop is skipped and confirmed is still false, as after a
    // cancel.
    if (dialog.window) run_modal_window(dialog.window, &dialog.done);
    // The dialog is a local variable, so the pointer must be cleared before it goes out of scope.
    g_dialog = nullptr;
    return dialog.confirmed;
}

std::string line_naming_path(const std::string& before, const std::string& path, const std::string& after, int32_t room,
                             const std::function<int32_t(const std::string&)>& width)
{
    const auto line = [&](const std::string& shown) { return before + shown + after; };
    // The surrounding text counts in the width, so the path gets what the two other parts leave.
    if (width(line(path)) <= room) return line(path);
    // Whole folders give way first, as long as a separator is left to follow the ellipsis.
    for (size_t cut = path.find('/', 1); cut != std::string::npos; cut = path.find('/', cut + 1)) {
        const std::string shown = kEllipsis + path.substr(cut);
        if (width(line(shown)) <= room) return line(shown);
    }
    const std::string last = file_part(path);
    // As a last resort the file name itself loses its first characters. If the fixed parts already
    // fill the room, nothing but the ellipsis is left of the path.
    const size_t start = typed_name_start(last, room - width(line(kEllipsis)), width);
    return line(kEllipsis + last.substr(start));
}

// Gives the index from which the rest of the name fits the room: at 6 pixels a character, 14
// characters in 60 pixels give 4. If not even the last character fits, it gives the name's length,
// and so an empty rest.
size_t typed_name_start(const std::string& name, int32_t room, const std::function<int32_t(const std::string&)>& width)
{
    size_t start = 0;
    while (start < name.size() && width(name.substr(start)) > room) start++;
    return start;
}
