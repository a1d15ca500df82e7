/*
 * Loads the program and data folders from the settings, builds file paths on them and lists
 * directories. init_main_dir fills main_dir and data_dir, the path builders read them, and
 * quit_main_dir frees them. The enumeration functions share a heap Listing passed around as an
 * integer handle: the first call takes a sorted snapshot, the next ones step through it, and the
 * last deletes it. list_files_with_extension runs that whole cycle, and the popup and list fillers
 * copy its names into their controls.
 */
#include "framework/ProgramFiles.h"

#include "framework/CList.h"
#include "framework/MessageBoxes.h"

#include "platform/FileSystem.h"
#include "platform/Locations.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

char* main_dir = nullptr;
char* data_dir = nullptr;

const char installation_error_title[] = "Erreur...";
const char installation_error_text[] =
    "L'installation de Brindle-Cot est incorrecte.  Veuillez l'installer avec le programme original "
    "d'installation.";

namespace {

char* new_dir_buffer(const std::string& text)
{
    // Zeroed memory and a copy one byte short of the size keep the text terminated; the caller
    // owns the buffer.
    char* buffer = static_cast<char*>(std::calloc(dir_buffer_size, 1));
    std::strncpy(buffer, text.c_str(), dir_buffer_size - 1);
    return buffer;
}

// Reads one directory value into `buffer`; false when it is missing or empty.
bool read_dir_value(const platform::Registry& settings, const char* name, char* buffer)
{
    std::string value;
    // On failure `buffer` is left untouched, so the default that init_main_dir put there stays.
    if (!settings.read(platform::kProgramKey, name, &value) || value.empty()) return false;
    std::strncpy(buffer, value.c_str(), dir_buffer_size - 1);
    buffer[dir_buffer_size - 1] = 0;
    return true;
}

void tell_installation_error()
{
    MessageBoxRequest box;
    box.title = installation_error_title;
    box.text = installation_error_text;
    tell_user(box);
}

bool absolute_part(const char* a)
{
    const size_t n = std::strlen(a);
    if (n >= 1 && (a[0] == '\\' || a[0] == '/')) return true;  // rooted paths of this system
    // A drive letter is recognised by its colon: "C:\Sons" counts as absolute, while "Sons" does
    // not and gets the data folder in front.
    return (n >= 2 && a[1] == ':') || (n >= 3 && a[2] == '\\');
}

void append_parts(CString* out, const char* b, const char* c, const char* d)
{
    if (b) {
        // Only `b` can start the path without a separator; `c` and `d` always bring one. "A"
        // already in `out`, then "B", null and "D", gives "A\B\D".
        if (out->length() > 0) out->add("\\");
        out->add(b);
    }
    for (const char* part : {c, d}) {
        if (!part) continue;
        out->add("\\");
        out->add(part);
    }
}

struct Listing {
    CArrayString names;
    CArrayInt kinds;  // 1 directory, 0 file
    short cursor = 0;
};

void give_entry(const Listing& listing, CString* name, short* is_dir)
{
    if (name) name->set(listing.names.get(listing.cursor)->get());
    if (is_dir) *is_dir = listing.kinds.get(listing.cursor);
}

// Compares bytes as unsigned, so those from 0x80 up sort after the ASCII letters whether or not
// char is signed.
bool byte_less(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

std::string ascii_case(const char* ext, bool upper)
{
    std::string s = ext;
    for (char& c : s) {
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

}  // namespace

short init_main_dir(const char* /*exe*/)
{
    // Frees the buffers of an earlier call, which would otherwise leak when the pointers are
    // replaced.
    quit_main_dir();
    const std::string here = platform::current_directory();
    main_dir = new_dir_buffer(here);
    data_dir = new_dir_buffer(here);
    const platform::Registry settings = platform::open_settings();
    // A program directory that is not there is no installation either.
    const bool program =
        read_dir_value(settings, platform::kProgramDirValue, main_dir) && platform::is_directory(main_dir);
    // Read into its own variable rather than chained to the first test, so the data folder is
    // loaded even when the program folder is not valid.
    const bool data = read_dir_value(settings, platform::kDataDirValue, data_dir);
    if (program && data) return 1;
    tell_installation_error();
    return 0;
}

void set_main_dir()
{
    if (main_dir) platform::set_current_directory(main_dir);
}

void quit_main_dir()
{
    std::free(main_dir);
    std::free(data_dir);
    main_dir = data_dir = nullptr;
}

void format_file_name(CString* out, const char* a, const char* b, const char* c, const char* d)
{
    out->set("");
    if (a) out->add(a);
    append_parts(out, b, c, d);
}

std::string format_file_name(const char* a, const char* b, const char* c)
{
    // Works before init_main_dir and after quit_main_dir too, by falling back on the program's own
    // directory.
    const std::string folder = main_dir ? main_dir : platform::program_directory();
    std::string joined;
    for (const char* part : {a, b, c}) {
        if (!part) continue;
        if (!joined.empty()) joined += "\\";
        joined += part;
    }
    std::string resolved;
    // An empty result means that the path could not be resolved.
    return platform::resolve_path_in(folder, joined, &resolved) ? resolved : std::string();
}

void format_file_data_name(CString* out, const char* a, const char* b, const char* c, const char* d)
{
    out->set("");
    if (a) {
        if (!absolute_part(a) && data_dir) {
            out->add(data_dir);
            out->add("\\");
        }
        out->add(a);
    }
    append_parts(out, b, c, d);
}

void set_file_type(const char*, const char*, const char*) {}

intptr_t first_file_enumeration(const char* pattern, CString* name, short* is_dir)
{
    std::vector<platform::DirectoryEntry> entries;
    if (!pattern || !platform::list_directory(pattern, &entries) || entries.empty()) return 0;
    // The cut comes before the sort, so the entries kept are the first ones list_directory gave,
    // not the first in byte order.
    if (entries.size() > static_cast<size_t>(max_listed_files)) entries.resize(max_listed_files);
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const platform::DirectoryEntry& x, const platform::DirectoryEntry& y) { return byte_less(x.name, y.name); });
    auto* listing = new Listing;
    for (const platform::DirectoryEntry& e : entries) {
        listing->names.add();
        listing->names.get(listing->names.total())->set(e.name.c_str());
        listing->kinds.add(e.directory ? 1 : 0);
    }
    listing->cursor = 1;
    give_entry(*listing, name, is_dir);
    // The handle owns the listing until end_file_enumeration; 0 means nothing was found and
    // nothing needs freeing.
    return reinterpret_cast<intptr_t>(listing);
}

short next_file_enumeration(intptr_t handle, CString* name, short* is_dir)
{
    auto* listing = reinterpret_cast<Listing*>(handle);
    // At the end the cursor stays on the last entry and the outputs are not written, so further
    // calls keep answering 0.
    if (!listing || listing->cursor >= listing->names.total()) return 0;
    ++listing->cursor;
    give_entry(*listing, name, is_dir);
    return 1;
}

void end_file_enumeration(intptr_t handle)
{
    delete reinterpret_cast<Listing*>(handle);
}

short list_files_with_extension(const char* dir, const char* ext, bool sorted, CArrayString* names)
{
    CString pattern;
    pattern.set(dir ? dir : "");
    pattern.add("\\*");
    pattern.add(ext ? ext : ".*");
    const std::string lower = ext ? ascii_case(ext, false) : std::string();
    const std::string upper = ext ? ascii_case(ext, true) : std::string();
    // Sorting covers only the names added by this call; those already in `names` keep their places
    // in front.
    const short first_added = static_cast<short>(names->total() + 1);
    short count = 0;
    CString name;
    short is_dir = 0;
    const intptr_t listing = first_file_enumeration(pattern.get(), &name, &is_dir);
    for (short more = listing ? 1 : 0; more; more = next_file_enumeration(listing, &name, &is_dir)) {
        if (is_dir) continue;
        ++count;
        std::string shown = name.get();
        if (ext && *ext) {
            // The extension is looked for in all lower case, then in all upper case: with ".wav",
            // "a.wav" and "a.WAV" both show as "a", but "a.Wav" stays whole.
            size_t at = shown.find(lower);
            if (at == std::string::npos) at = shown.find(upper);
            if (at != std::string::npos) shown.resize(at);
        }
        short at = static_cast<short>(names->total() + 1);
        // The listing is in order of full names, which can differ once the extension is gone:
        // "a-b.wav" comes before "a.wav", yet "a" before "a-b". Each name goes before the first
        // greater one, or at the end.
        if (sorted)
            for (short i = first_added; i <= names->total(); ++i)
                if (byte_less(shown, names->get(i)->get())) {
                    at = i;
                    break;
                }
        names->insert(at);
        names->get(at)->set(shown.c_str());
    }
    // Also reached with a handle of 0, where the delete does nothing.
    end_file_enumeration(listing);
    return count;
}

namespace {

// Appends to what the control already holds, without clearing it; the result counts only the files
// added now.
short fill_with_files(CListBase* control, const char* dir, const char* ext, bool sorted)
{
    CArrayString names;
    const short count = list_files_with_extension(dir, ext, sorted, &names);
    for (short i = 1; i <= names.total(); i++) control->add(names.get(i)->get());
    return count;
}

}  // namespace

short fill_popup_with_files(CPopup* popup, const char* dir, const char* ext, bool sorted)
{
    return fill_with_files(popup, dir, ext, sorted);
}

short fill_list_with_files(CList* list, const char* dir, const char* ext)
{
    return fill_with_files(list, dir, ext, false);
}
