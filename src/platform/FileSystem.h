#pragma once
// Files as the program names them: Windows-1252 texts with backslashes (or slashes) and any
// letter case, such as "MISC\\Options.txt" or "Misc\\Biblioth\xE8que d'origine". Each part
// of the path is matched against the names on disk without regard to letter case (an exact
// match wins), so that these names open on a case-sensitive file system. Parts that do not
// exist yet keep the case they are given, so that new files can be created.
//
// A relative path is taken inside a base folder (the current directory unless given) and may
// not climb out of it with "..": such a path is refused. A path starting with a separator is
// absolute; one starting with a drive letter ("C:") has no meaning here and is refused.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// The UTF-8 path of `path` inside `base_utf8` (empty: the current directory); false when
// the path is refused.
bool resolve_path_in(const std::string& base_utf8, const std::string& path, std::string* resolved);
bool resolve_path(const std::string& path, std::string* resolved);
// The same path from the root, a relative one taken in the current directory: the one name of
// a file however it is reached, from any folder and in any letter case.
bool absolute_path(const std::string& path, std::string* resolved);

// The file `path` (UTF-8) names from the folder `here` (UTF-8, from the root): its folders as
// the system resolves them ("." and ".." taken out, their links followed) and its own name as
// written, so that a symbolic link to a file stays the link, which is what the user named; a
// path whose folder does not exist with "." and ".." taken out. A relative path without a
// folder to take it from stays as it is.
std::string file_as_named(const std::string& here, const std::string& path);
// The same file as system_path names it, every symbolic link on its way followed, the file's
// own included: what it is where it lies. As system_path gives it when it cannot be resolved.
std::string resolved_system_path(const std::string& path);

// The path as the system names it, written back in Windows-1252: '/' between its parts, each
// part spelled as on disk (what the user is shown of a file or a folder). The path as given
// when it is refused.
std::string system_path(const std::string& path);

// The name of the file a path ends with: what follows its last '/' or '\\' (a stored path keeps
// the backslashes of its form), the whole path when it has neither.
const char* last_path_part(const char* path);

// fopen with a resolved name; null when refused or when fopen fails.
FILE* open_file(const std::string& path, const char* mode);

bool file_exists(const std::string& path);  // a file or a folder
bool is_directory(const std::string& path);
bool remove_file(const std::string& path);  // a file only: a folder of that name stays
bool copy_file(const std::string& from, const std::string& to);  // replaces `to`
bool rename_file(const std::string& from, const std::string& to);
// Writes the file at `path` whole or not at all: `write` fills a temporary file beside it, which
// takes the file's place only when `write` succeeded and every byte reached the disk. False (the
// old file left as it was, the temporary removed) when any step fails, a full disk included. A
// file reached through a symbolic link is written where the link leads, the link kept; the file
// keeps its permissions, and one the user made read-only stays as it is (false).
bool write_file_whole(const std::string& path, const std::function<bool(FILE*)>& write);
// The same for a file that holds `text` byte for byte.
bool write_text_whole(const std::string& path, const std::string& text);
// The same two for a path as the system names it (UTF-8, from the root), taken as it is: the
// desktop's files and the files kept beside them.
bool write_system_file_whole(const std::string& system_path, const std::function<bool(FILE*)>& write);
bool write_system_text_whole(const std::string& system_path, const std::string& text);
// The file a writer of `path` (as the system names it) writes: the file a symbolic link there
// leads to (the link stays as it is), else `path` itself, a link to nothing included.
std::string linked_file(const std::string& path);
// Whether a writer may replace the file already there, of permission bits `mode`, the system
// granting this program the right to write it or not (`writable`): a file the user marked
// read-only (no write bit at all) stays as it is even where the system would let it be written.
// The file that takes its place keeps its permission bits.
bool save_may_replace(unsigned mode, bool writable);
// Whether a file written beside `file` (as linked_file names it) may take its place: no file
// there yet, or one save_may_replace lets go. Every writer of the user's files asks it first.
bool may_take_place_of(const std::string& file);
// Puts `written`, a file written whole beside `file`, in its place, with the permission bits of
// the file it replaces when there is one, once it is forced to the disk; false, `written` left as
// it is, when it cannot.
bool take_place_of(const std::string& written, const std::string& file);
bool make_directory(const std::string& path);  // with the folders above it
bool set_current_directory(const std::string& path);
std::string current_directory();  // Windows-1252

struct DirectoryEntry {
    std::string name;  // Windows-1252
    bool directory = false;
};

// The entries of a folder whose names match the last part of `pattern`, a name with the
// wild cards '*' (any run of characters) and '?' (one character), compared without regard
// to letter case; "*.*" (and any pattern ending in ".*") also matches names without a dot.
// "." and ".." are never listed. The order is the file system's. False when the folder
// cannot be read or the pattern is refused.
bool list_directory(const std::string& pattern, std::vector<DirectoryEntry>* entries);

// Whether `name` matches the wild-card `pattern` (Windows-1252, letter case ignored).
bool wildcard_match(const std::string& pattern, const std::string& name);

// Windows-1252 letter case folded to lower case (accented capitals too).
char fold_case(char c);

}  // namespace platform
