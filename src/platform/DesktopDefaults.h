#pragma once
// The desktop's default application of a file type, read and set in the desktop's lists of
// defaults ("mimeapps.list") without starting any program.
//
// Reading: the lists are searched in order: $XDG_CONFIG_HOME (~/.config), each folder of
// $XDG_CONFIG_DIRS (/etc/xdg), then the "applications" folder of $XDG_DATA_HOME
// (~/.local/share) and of each folder of $XDG_DATA_DIRS (/usr/local/share:/usr/share). In each
// folder the lists of the current desktops ("<desktop>-mimeapps.list", for each name of
// $XDG_CURRENT_DESKTOP, in lower case) come before "mimeapps.list". Last come the older
// "defaults.list" of the applications folders ("<$XDG_MENU_PREFIX>defaults.list" first). The
// type's line in the "[Default Applications]" section names desktop entries in order of
// preference: the answer is the first of them whose desktop file is installed in an
// applications folder; a list whose entries are all missing passes the question on. A type
// that no list names has no default here (""): which application merely can open it is not
// its default.
//
// Setting: the type's line in "[Default Applications]" of the user's own list
// ($XDG_CONFIG_HOME/mimeapps.list) names the entry alone; the section and the file are made
// when missing and every other byte of the file is kept. The file is replaced through a new
// file renamed over it.

#include <functional>
#include <string>
#include <vector>

namespace platform {

// The folders the desktop keeps its lists and applications in.
struct DesktopFolders {
    std::string config_home;
    std::vector<std::string> config_dirs;
    std::string data_home;
    std::vector<std::string> data_dirs;
    std::vector<std::string> desktops;  // $XDG_CURRENT_DESKTOP's names, as written
    std::string menu_prefix;  // $XDG_MENU_PREFIX
};

// The folders from environment variables read through `variable` (null when unset), with the
// desktop's defaults for those unset or empty.
DesktopFolders desktop_folders_from(const std::function<const char*(const char*)>& variable);
// The folders of this process's environment.
DesktopFolders desktop_folders();

// The lists of defaults, in the order they are searched.
std::vector<std::string> default_lists(const DesktopFolders& folders);
// The folders desktop files are installed in, most important first.
std::vector<std::string> application_folders(const DesktopFolders& folders);
// The user's own list of defaults, the one that is written.
std::string user_default_list(const DesktopFolders& folders);

// The desktop entries a list of defaults gives `type` in its "[Default Applications]" section,
// in order ("" entries left out; none when the type has no line there).
std::vector<std::string> listed_defaults(const std::string& text, const std::string& type);
// `text` with `type`'s default set to `entry` alone: its line in "[Default Applications]"
// replaced (line end kept), or added at the end of that section, or the section added at the
// end of the text. The text as it is when the type or the entry could not stand in a line.
std::string with_default(const std::string& text, const std::string& type, const std::string& entry);
// Whether the desktop entry `id` is installed under one of `folders`: a file of that name, or
// one in a subfolder whose path gives the id with '/' written '-' ("vendor-app.desktop" as
// "vendor/app.desktop"). `exists` tells whether a file or a folder exists.
bool entry_installed(const std::vector<std::string>& folders, const std::string& id,
                     const std::function<bool(const std::string&)>& exists);

// How a query reaches the files: `read` gives a file's text (false when it is missing or
// cannot be read whole), `exists` whether a path exists.
struct DesktopFileAccess {
    std::function<bool(const std::string&, std::string*)> read;
    std::function<bool(const std::string&)> exists;
};
// This process's disk.
DesktopFileAccess desktop_disk();
// The default application of `type` ("" when none is set).
std::string default_application_in(const DesktopFolders& folders, const std::string& type,
                                   const DesktopFileAccess& files);

// The same on this process's environment and disk.
std::string default_application(const std::string& type);
// Sets the default application of `type` to `entry` in the user's list; false when the list
// cannot be read whole or written.
bool set_default_application(const std::string& type, const std::string& entry);

// The limit of a list's size: a larger one is neither read nor rewritten.
constexpr size_t kDesktopListBytes = 1u << 20;
// The whole text of a file of the desktop (up to `kDesktopListBytes`); false when it cannot be
// read or is larger (`*present` tells whether it exists).
bool read_desktop_file(const std::string& path, std::string* text, bool* present = nullptr);
// Writes `text` as the file `path` whole or not at all, as write_system_text_whole does (where a
// symbolic link at `path` leads, the link kept; with the permissions of the file replaced); false
// (the file as it was) when a step fails or the user made the file read-only.
bool replace_desktop_file(const std::string& path, const std::string& text);

}  // namespace platform
