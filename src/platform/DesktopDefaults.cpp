/*
 * Finds which application the desktop opens a file type with, and records a new default in the
 * user's own list. The environment gives a DesktopFolders, from which default_lists builds the
 * list files in order of precedence; the first listed entry that is really installed wins. Setting
 * a default reads the user's list, has with_default edit its text and replaces the file only if
 * the text changed. The text and folder logic takes its environment and file access as parameters,
 * while desktop_folders and desktop_disk supply the real ones.
 */
#include "platform/DesktopDefaults.h"

#include "platform/FileSystem.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace platform {

namespace {

constexpr const char* kDefaultSection = "[Default Applications]";
constexpr const char* kListName = "mimeapps.list";
constexpr const char* kOlderListName = "defaults.list";
constexpr const char* kSystemConfigDirs = "/etc/xdg";
// The two system values stand in when the variable is unset or holds no absolute folder.
constexpr const char* kSystemDataDirs = "/usr/local/share:/usr/share";

// A line of a text: its bytes from `start` to `end`, then its line end up to `next`.
struct Line {
    size_t start = 0, end = 0, next = 0;
};

// Lines are offsets into the text, so that an edit can keep all other bytes as they are. "a\r\nb"
// gives 0, 1, 3 and 3, 4, 4: end equals next only for a last line without a line end. A final
// newline adds no empty line after it.
std::vector<Line> split_lines(const std::string& text)
{
    std::vector<Line> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t newline = text.find('\n', start);
        Line line;
        line.start = start;
        line.next = newline == std::string::npos ? text.size() : newline + 1;
        line.end = newline == std::string::npos ? text.size() : newline;
        if (line.end > start && text[line.end - 1] == '\r') line.end--;
        lines.push_back(line);
        start = line.next;
    }
    return lines;
}

std::string trimmed(const std::string& s)
{
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Reads a list line by line: the section each line belongs to and, for "key=value" lines, the
// key and the value (both without the spaces around them).
struct ListLine {
    std::string section, key, value;
    bool blank = false;  // nothing but spaces
    bool has_key = false;
};

// `section` is the one in force before this line. A header line already belongs to the section it
// opens, and the caller passes the result on to the next line.
ListLine read_line(const std::string& content, const std::string& section)
{
    ListLine l;
    const std::string t = trimmed(content);
    l.section = !t.empty() && t[0] == '[' ? t : section;
    l.blank = t.empty();
    const size_t equals = t.find('=');
    // A comment has no key but is not blank either, so with_default can place a setting after it.
    // Only the first '=' separates; later ones belong to the value.
    if (t.empty() || t[0] == '#' || t[0] == '[' || equals == std::string::npos) return l;
    l.has_key = true;
    l.key = trimmed(t.substr(0, equals));
    l.value = trimmed(t.substr(equals + 1));
    return l;
}

// A null or empty value gives no folders. "/a/::b:/c" gives "/a" and "/c": the closing slash, the
// empty part and the relative one are dropped.
std::vector<std::string> split_paths(const char* value)
{
    std::vector<std::string> parts;
    const std::string s = value ? value : "";
    for (size_t from = 0; from <= s.size();) {
        size_t colon = s.find(':', from);
        if (colon == std::string::npos) colon = s.size();
        std::string part = s.substr(from, colon - from);
        while (part.size() > 1 && part.back() == '/') part.pop_back();
        // Only absolute folders count; relative ones are ignored, as the desktop does.
        if (!part.empty() && part[0] == '/') parts.push_back(part);
        from = colon + 1;
    }
    return parts;
}

// An absolute folder given by a variable, else `otherwise`.
std::string folder_or(const char* value, const std::string& otherwise)
{
    // An empty value fails this test too, since its first character is the terminating zero.
    if (!value || value[0] != '/') return otherwise;
    std::string dir = value;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

std::string lower(std::string s)
{
    // The cast matters: tolower is undefined for negative values, which a plain char above 127 may
    // have.
    for (char& c : s) c = (char)std::tolower((unsigned char)c);
    return s;
}

// The lists of one folder: the current desktops' own lists, then the common one.
void add_lists(const DesktopFolders& folders, const std::string& dir, std::vector<std::string>* lists)
{
    for (const std::string& desktop : folders.desktops) lists->push_back(dir + "/" + lower(desktop) + "-" + kListName);
    lists->push_back(dir + "/" + kListName);
}

// An id can name a file in a subfolder with '-' in place of '/': "a-b-c.desktop" is looked for as
// itself, then as "a/b-c.desktop", "a/b/c.desktop" and "a-b/c.desktop".
bool installed_under(const std::string& dir, const std::string& rest,
                     const std::function<bool(const std::string&)>& exists)
{
    if (exists(dir + "/" + rest)) return true;
    // The search starts at 1 so that the folder name is never empty. Each step takes at least one
    // dash off the rest, so the recursion ends.
    for (size_t dash = rest.find('-', 1); dash != std::string::npos; dash = rest.find('-', dash + 1)) {
        const std::string sub = dir + "/" + rest.substr(0, dash);
        // Looking for the folder first saves trying all the splits below one that does not exist.
        if (dash + 1 < rest.size() && exists(sub) && installed_under(sub, rest.substr(dash + 1), exists)) return true;
    }
    return false;
}

// Spaces at either end are refused because reading trims them: the value read back would differ
// from the one written.
bool fits_in_a_line(const std::string& s, const char* forbidden)
{
    return !s.empty() && s.find_first_of(forbidden) == std::string::npos && trimmed(s) == s;
}

}  // namespace

DesktopFolders desktop_folders_from(const std::function<const char*(const char*)>& variable)
{
    DesktopFolders f;
    const char* home = variable("HOME");
    const std::string home_dir = home ? home : "";
    f.config_home = folder_or(variable("XDG_CONFIG_HOME"), home_dir + "/.config");
    f.data_home = folder_or(variable("XDG_DATA_HOME"), home_dir + "/.local/share");
    f.config_dirs = split_paths(variable("XDG_CONFIG_DIRS"));
    if (f.config_dirs.empty()) f.config_dirs = split_paths(kSystemConfigDirs);
    f.data_dirs = split_paths(variable("XDG_DATA_DIRS"));
    if (f.data_dirs.empty()) f.data_dirs = split_paths(kSystemDataDirs);
    const std::string desktops = variable("XDG_CURRENT_DESKTOP") ? variable("XDG_CURRENT_DESKTOP") : "";
    for (size_t from = 0; from <= desktops.size();) {
        size_t colon = desktops.find(':', from);
        if (colon == std::string::npos) colon = desktops.size();
        // Skips empty names: "A::B" gives A and B, in that order.
        if (colon > from) f.desktops.push_back(desktops.substr(from, colon - from));
        from = colon + 1;
    }
    const char* prefix = variable("XDG_MENU_PREFIX");
    f.menu_prefix = prefix ? prefix : "";
    return f;
}

DesktopFolders desktop_folders()
{
    return desktop_folders_from([](const char* name) { return static_cast<const char*>(std::getenv(name)); });
}

// The order is the precedence: the user's configuration, the system's, then the application
// folders, and the older lists of all those folders last.
std::vector<std::string> default_lists(const DesktopFolders& folders)
{
    std::vector<std::string> lists;
    add_lists(folders, folders.config_home, &lists);
    for (const std::string& dir : folders.config_dirs) add_lists(folders, dir, &lists);
    const std::vector<std::string> applications = application_folders(folders);
    for (const std::string& dir : applications) add_lists(folders, dir, &lists);
    for (const std::string& dir : applications) {
        // A prefix with a slash is left out, as it would lead to another folder.
        if (!folders.menu_prefix.empty() && folders.menu_prefix.find('/') == std::string::npos)
            lists.push_back(dir + "/" + folders.menu_prefix + kOlderListName);
        lists.push_back(dir + "/" + kOlderListName);
    }
    return lists;
}

// The user's own folder comes first, so it is searched before the system's.
std::vector<std::string> application_folders(const DesktopFolders& folders)
{
    std::vector<std::string> dirs{folders.data_home + "/applications"};
    for (const std::string& dir : folders.data_dirs) dirs.push_back(dir + "/applications");
    return dirs;
}

std::string user_default_list(const DesktopFolders& folders)
{
    return folders.config_home + "/" + kListName;
}

// The applications named for `type`, in order of preference: "a.desktop; b.desktop;" gives two
// ids, with the empty part after the last semicolon dropped. Keys are compared exactly, including
// case.
std::vector<std::string> listed_defaults(const std::string& text, const std::string& type)
{
    std::string section;
    for (const Line& line : split_lines(text)) {
        const ListLine l = read_line(text.substr(line.start, line.end - line.start), section);
        section = l.section;
        if (section != kDefaultSection || !l.has_key || l.key != type) continue;
        std::vector<std::string> ids;
        for (size_t from = 0; from < l.value.size();) {
            size_t semicolon = l.value.find(';', from);
            if (semicolon == std::string::npos) semicolon = l.value.size();
            const std::string id = trimmed(l.value.substr(from, semicolon - from));
            if (!id.empty()) ids.push_back(id);
            from = semicolon + 1;
        }
        // The first line for the type decides, even if its value is empty; later ones are not
        // merged in.
        return ids;
    }
    return {};
}

// Returns the text with the default set, touching nothing but that one line. A type or entry that
// could break the line, or be read back as something else, leaves the text unchanged.
std::string with_default(const std::string& text, const std::string& type, const std::string& entry)
{
    if (!fits_in_a_line(type, "\r\n=[#") || !fits_in_a_line(entry, "\r\n;")) return text;
    const std::string setting = type + "=" + entry;
    const std::vector<Line> lines = split_lines(text);
    std::string section;
    int sections = 0;  // "[Default Applications]" sections met so far
    const Line* last = nullptr;  // the first such section's last line that is not blank
    for (const Line& line : lines) {
        const ListLine l = read_line(text.substr(line.start, line.end - line.start), section);
        // Counts changes into the section, so a later one of the same name raises the count and
        // its lines no longer move `last`.
        if (l.section != section && l.section == kDefaultSection) sections++;
        section = l.section;
        if (section != kDefaultSection) continue;
        // Replaces the first such line, the one that listed_defaults reads. The line end lies
        // after line.end and is kept.
        if (l.has_key && l.key == type) return text.substr(0, line.start) + setting + text.substr(line.end);
        // The header itself is not blank, so `last` is set even for an empty section. Blank lines
        // before the next section stay below the new setting.
        if (sections == 1 && !l.blank) last = &line;
    }
    // New lines follow the text's own style: one "\r\n" anywhere is enough to choose it.
    const std::string eol = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    if (last) {
        // After the section's last line, with that line's own end; at the very end of a text
        // whose last line has none, the line end goes before the setting.
        if (last->end == last->next) return text + eol + setting;
        const std::string own_end = text.substr(last->end, last->next - last->end);
        return text.substr(0, last->next) + setting + own_end + text.substr(last->next);
    }
    std::string out = text;
    // Without this, a header added after an unfinished last line would become part of that line.
    if (!out.empty() && out.back() != '\n') out += eol;
    if (out.find_first_not_of(" \t\r\n") != std::string::npos) out += eol;  // a blank line before
    return out + kDefaultSection + eol + setting + eol;
}

bool entry_installed(const std::vector<std::string>& folders, const std::string& id,
                     const std::function<bool(const std::string&)>& exists)
{
    // The id becomes part of a path, so names that would lead out of the application folders, or
    // name a folder itself, are turned away first.
    if (id.empty() || id.find('/') != std::string::npos || id == "." || id == "..") return false;
    for (const std::string& dir : folders)
        if (installed_under(dir, id, exists)) return true;
    return false;
}

std::string default_application_in(const DesktopFolders& folders, const std::string& type,
                                   const DesktopFileAccess& files)
{
    const std::vector<std::string> applications = application_folders(folders);
    for (const std::string& list : default_lists(folders)) {
        std::string text;
        // A list that cannot be read is passed over, and so is an id whose application is not
        // installed; the search then goes on to the next id or list. An empty result means that
        // none was found.
        if (!files.read(list, &text)) continue;
        for (const std::string& id : listed_defaults(text, type))
            if (entry_installed(applications, id, files.exists)) return id;
    }
    return std::string();
}

DesktopFileAccess desktop_disk()
{
    DesktopFileAccess files;
    files.read = [](const std::string& path, std::string* text) { return read_desktop_file(path, text); };
    files.exists = [](const std::string& path) {
        struct stat st;
        // True for folders as well as files, which installed_under needs for its subfolders. A
        // link whose target is gone counts as absent.
        return ::stat(path.c_str(), &st) == 0;
    };
    return files;
}

std::string default_application(const std::string& type)
{
    return default_application_in(desktop_folders(), type, desktop_disk());
}

bool set_default_application(const std::string& type, const std::string& entry)
{
    const DesktopFolders folders = desktop_folders();
    const std::string path = user_default_list(folders);
    std::string text;
    bool present = false;
    // A list that opened but could not be read whole is left alone: writing now would replace its
    // entries with the new one only.
    if (!read_desktop_file(path, &text, &present) && present) return false;
    const std::string changed = with_default(text, type, entry);
    if (present && changed == text) return true;
    std::error_code ignored;
    // An error here is not reported by itself; the result comes from the write below.
    std::filesystem::create_directories(folders.config_home, ignored);
    return replace_desktop_file(path, changed);
}

// All or nothing: on a read error, or beyond kDesktopListBytes, the text is emptied and the result
// is false. `present` may be null; it tells whether the file could be opened, even when reading it
// then failed.
bool read_desktop_file(const std::string& path, std::string* text, bool* present)
{
    text->clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (present) *present = f != nullptr;
    if (!f) return false;
    char buffer[4096];
    size_t n = 0;
    // Stops once the limit is passed, so a huge file costs at most one buffer more than the limit.
    while (text->size() <= kDesktopListBytes && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text->append(buffer, n);
    const bool whole = !std::ferror(f) && text->size() <= kDesktopListBytes;
    std::fclose(f);
    if (!whole) text->clear();
    return whole;
}

bool replace_desktop_file(const std::string& path, const std::string& text)
{
    return write_system_text_whole(path, text);
}

}  // namespace platform
