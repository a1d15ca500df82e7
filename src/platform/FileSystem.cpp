/*
 * Turns the program's Windows-1252 paths into UTF-8 names on disk and does the file work on the
 * result. resolve_path_in cleans a path as text first, then matches its parts against the disk one
 * folder at a time; the calls that take a program path go through it before they reach the system.
 * Whole-file writing is a chain: linked_file finds the real target, may_take_place_of asks for
 * leave, the caller's function fills a temporary, and take_place_of forces it to disk and renames
 * it. That order matters, since the old file stays untouched until the rename. No state is kept
 * between calls except the process's current directory.
 */
#include "platform/FileSystem.h"

#include "platform/Cp1252.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

namespace platform {

namespace {

// Empty parts are kept, so "a\\\\b" gives "a", "" and "b"; resolve_path_in drops them later.
std::vector<std::string> split_path(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

// Comparing byte by byte works because Windows-1252 has one byte for each character, so UTF-8
// names must be converted before they come here.
bool same_folded(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold_case(a[i]) != fold_case(b[i])) return false;
    return true;
}

// The name of `folder` that matches `part` (Windows-1252): the exact name when it exists,
// else the first name, in byte order, equal to it without regard to case; else `part`.
std::string match_entry(const std::string& folder, const std::string& part)
{
    const std::string wanted = cp1252_to_utf8(part);
    struct stat st;
    // An exact spelling is answered without reading the folder, and it wins over names that differ
    // in case only.
    if (::stat((folder + "/" + wanted).c_str(), &st) == 0) return wanted;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return wanted;
    std::string best;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        // readdir gives names in no fixed order; keeping the smallest makes the choice repeatable.
        // With "README" and "Readme" on disk, "readme" gives "README", as 'E' sorts before 'e'.
        if (same_folded(utf8_to_cp1252(name), part) && (best.empty() || name < best)) best = name;
    }
    ::closedir(dir);
    return best.empty() ? wanted : best;
}

}  // namespace

const char* last_path_part(const char* path)
{
    const char* name = path;
    for (const char* c = path; *c; c++)
        if (*c == '/' || *c == '\\') name = c + 1;
    return name;
}

char fold_case(char c)
{
    // char may be signed, and bytes from 0x80 up would then be negative and miss the ranges below.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 'A' && u <= 'Z') return static_cast<char>(u + 32);
    // The accented capitals lie 32 below their small letters, so 0xC9 becomes 0xE9; 0xD7 is the
    // multiplication sign, which has no case.
    if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return static_cast<char>(u + 32);
    switch (u) {
    case 0x8A: return static_cast<char>(0x9A);  // S caron
    case 0x8C: return static_cast<char>(0x9C);  // OE
    case 0x8E: return static_cast<char>(0x9E);  // Z caron
    case 0x9F: return static_cast<char>(0xFF);  // Y diaeresis
    default: return c;
    }
}

bool resolve_path_in(const std::string& base_utf8, const std::string& path, std::string* resolved)
{
    if (path.size() >= 2 && path[1] == ':') return false;
    std::vector<std::string> parts = split_path(path);
    const bool absolute = !path.empty() && (path[0] == '\\' || path[0] == '/');
    // An absolute path starts from an empty root because each part added below brings its own '/'.
    std::string root = absolute ? "" : (base_utf8.empty() ? "." : base_utf8);
    while (root.size() > 1 && root.back() == '/') root.pop_back();

    // Lexical clean-up first, so that "a\\..\\..\\x" is refused however "a" is spelled.
    std::vector<std::string> kept;
    for (const std::string& part : parts) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (kept.empty()) {
                if (absolute) continue;  // the root's parent is the root
                return false;
            }
            // A ".." takes back the part before it, without asking the disk: "a\\..\\b" becomes
            // "b" even when "a" does not exist.
            kept.pop_back();
            continue;
        }
        kept.push_back(part);
    }
    std::string out = root;
    bool matching = true;  // once a part is missing, the rest is taken as given
    for (const std::string& part : kept) {
        const std::string folder = out.empty() ? "/" : out;
        std::string name = cp1252_to_utf8(part);
        if (matching) {
            name = match_entry(folder, part);
            struct stat st;
            // A plain file ends the matching too, since nothing can lie below it. With only "misc"
            // on disk, "Misc\\New\\A.txt" becomes "./misc/New/A.txt": "New" is missing, so "A.txt"
            // is not looked up.
            matching = ::stat((folder + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        out += "/" + name;
    }
    // Nothing was added to an absolute path, such as "\\" or "/..": it is the root itself.
    if (out.empty()) out = "/";
    *resolved = out;
    return true;
}

bool resolve_path(const std::string& path, std::string* resolved)
{
    return resolve_path_in("", path, resolved);
}

bool absolute_path(const std::string& path, std::string* resolved)
{
    char here[PATH_MAX];
    return ::getcwd(here, sizeof here) && resolve_path_in(here, path, resolved);
}

std::string file_as_named(const std::string& here, const std::string& path)
{
    if (path.empty() || (path[0] != '/' && here.empty())) return path;
    const std::filesystem::path full =
        std::filesystem::path(path[0] == '/' ? path : here + "/" + path).lexically_normal();
    const std::string name = full.filename().string();
    char folder[PATH_MAX];
    // A path ending in a folder ("..", "/") is that folder, resolved whole.
    if (name.empty() || name == "." || name == "..") {
        return ::realpath(full.c_str(), folder) ? std::string(folder) : full.string();
    }
    // The folder comes from the path before its ".." are taken out, so that realpath follows links
    // first. If "link" leads to /x/y, "link/../f" is /x/f, while the cleaned text would give "f"
    // beside the link.
    const std::string from = std::filesystem::path(path[0] == '/' ? path : here + "/" + path).parent_path().string();
    if (!::realpath(from.empty() ? "/" : from.c_str(), folder)) return full.string();
    const std::string resolved = folder;
    // The root already ends in '/', and a second one would give "//name".
    return resolved == "/" ? "/" + name : resolved + "/" + name;
}

std::string resolved_system_path(const std::string& path)
{
    std::string named;
    char real[PATH_MAX];
    // realpath needs the file to exist, so a name not yet created falls back to its unresolved
    // spelling.
    if (!resolve_path(path, &named) || !::realpath(named.c_str(), real)) return system_path(path);
    return utf8_to_cp1252(real);
}

std::string system_path(const std::string& path)
{
    std::string resolved;
    return resolve_path(path, &resolved) ? utf8_to_cp1252(resolved) : path;
}

FILE* open_file(const std::string& path, const char* mode)
{
    std::string real;
    if (!resolve_path(path, &real)) return nullptr;
    return std::fopen(real.c_str(), mode);
}

bool file_exists(const std::string& path)
{
    std::string real;
    struct stat st;
    return resolve_path(path, &real) && ::stat(real.c_str(), &st) == 0;
}

bool is_directory(const std::string& path)
{
    std::string real;
    struct stat st;
    return resolve_path(path, &real) && ::stat(real.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool remove_file(const std::string& path)
{
    std::string real;
    return resolve_path(path, &real) && ::unlink(real.c_str()) == 0;
}

bool copy_file(const std::string& from, const std::string& to)
{
    std::string src, dst;
    if (!resolve_path(from, &src) || !resolve_path(to, &dst)) return false;
    struct stat from_st, to_st;
    if (::stat(src.c_str(), &from_st) != 0 || S_ISDIR(from_st.st_mode)) return false;
    // A file copied onto itself (the same name in another case, say) would be emptied first.
    if (::stat(dst.c_str(), &to_st) == 0 && to_st.st_dev == from_st.st_dev && to_st.st_ino == from_st.st_ino)
        return false;
    FILE* in = std::fopen(src.c_str(), "rb");
    if (!in) return false;
    FILE* out = std::fopen(dst.c_str(), "wb");
    if (!out) {
        std::fclose(in);
        return false;
    }
    char buffer[65536];
    bool ok = true;
    size_t n;
    while (ok && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0) ok = std::fwrite(buffer, 1, n, out) == n;
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart.
    ok = ok && !std::ferror(in);
    std::fclose(in);
    // fclose stands first so that the output is closed even after a failed copy; it also reports
    // bytes that could not be flushed.
    return std::fclose(out) == 0 && ok;
}

bool rename_file(const std::string& from, const std::string& to)
{
    std::string src, dst;
    return resolve_path(from, &src) && resolve_path(to, &dst) && std::rename(src.c_str(), dst.c_str()) == 0;
}

bool write_file_whole(const std::string& path, const std::function<bool(FILE*)>& write)
{
    std::string real;
    return resolve_path(path, &real) && write_system_file_whole(real, write);
}

bool write_system_file_whole(const std::string& system_path, const std::function<bool(FILE*)>& write)
{
    if (system_path.empty()) return false;
    // Renaming over a symbolic link would replace the link, so the work is done on the file it
    // leads to.
    const std::string target = linked_file(system_path);
    if (!may_take_place_of(target)) return false;
    // The temporary lies in the target's own folder because rename cannot move a file from one
    // file system to another.
    const std::string temporary = target + ".tmp";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return false;
    bool whole = write(f);
    // fflush and fclose come before "&& whole" so that they run even when the writer failed;
    // otherwise the file would stay open.
    whole = std::fflush(f) == 0 && whole && !std::ferror(f);  // to the disk as it takes the name
    whole = std::fclose(f) == 0 && whole;
    if (whole && take_place_of(temporary, target)) return true;
    std::remove(temporary.c_str());
    return false;
}

namespace {

std::function<bool(FILE*)> text_writer(const std::string& text)
{
    // The function holds a reference, so the text must outlive it; both callers use it within
    // their own call. An empty text writes nothing and succeeds.
    return [&text](FILE* f) { return std::fwrite(text.data(), 1, text.size(), f) == text.size(); };
}

}  // namespace

bool write_text_whole(const std::string& path, const std::string& text)
{
    return write_file_whole(path, text_writer(text));
}

bool write_system_text_whole(const std::string& system_path, const std::string& text)
{
    return write_system_file_whole(system_path, text_writer(text));
}

std::string linked_file(const std::string& path)
{
    struct stat st;
    // lstat looks at the link itself, where stat would report the file behind it.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char real[PATH_MAX];
    return ::realpath(path.c_str(), real) ? std::string(real) : path;
}

bool save_may_replace(unsigned mode, bool writable)
{
    constexpr unsigned kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
    // With mode 0444, access may still grant the superuser writing; the mode test then refuses.
    // Mode 0644 passes when access does.
    return writable && (mode & kAnyWrite) != 0;
}

bool may_take_place_of(const std::string& file)
{
    struct stat st;
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
    return save_may_replace(st.st_mode, ::access(file.c_str(), W_OK) == 0);
}

namespace {

// Forces a file written whole to the disk before it takes another's name: a crash or a power
// cut just after then leaves one of the two whole, never an empty file under that name. What is
// not a file of its own (a pipe, a device) has nothing to force.
bool forced_to_disk(const std::string& written)
{
    // O_NONBLOCK keeps open from waiting for a writer when the name is a pipe.
    const int fd = ::open(written.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    const bool on_disk = ::fstat(fd, &st) == 0 && (!S_ISREG(st.st_mode) || ::fsync(fd) == 0);
    ::close(fd);
    return on_disk;
}

}  // namespace

bool take_place_of(const std::string& written, const std::string& file)
{
    // The mask drops the file type that st_mode also holds, leaving the read, write and execute
    // bits with set-user, set-group and sticky.
    constexpr unsigned kPermissionBits = 07777;
    struct stat before;
    if (::stat(file.c_str(), &before) == 0 && S_ISREG(before.st_mode))
        ::chmod(written.c_str(), before.st_mode & kPermissionBits);
    // The permissions are set before the rename, so the file takes its name with them already in
    // place.
    return forced_to_disk(written) && std::rename(written.c_str(), file.c_str()) == 0;
}

bool make_directory(const std::string& path)
{
    std::string real;
    if (!resolve_path(path, &real)) return false;
    // Each prefix ending at a '/' or at the end is made in turn: "./a/b" gives ".", "./a" and
    // "./a/b". Starting at 1 skips the empty prefix of an absolute path.
    for (size_t at = 1; at <= real.size(); ++at) {
        if (at != real.size() && real[at] != '/') continue;
        const std::string prefix = real.substr(0, at);
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    // EEXIST is also what mkdir reports when a plain file has the name, so the result is checked
    // to be a folder.
    struct stat st;
    return ::stat(real.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool set_current_directory(const std::string& path)
{
    std::string real;
    return resolve_path(path, &real) && ::chdir(real.c_str()) == 0;
}

std::string current_directory()
{
    char buffer[PATH_MAX];
    if (!::getcwd(buffer, sizeof buffer)) return std::string();
    return utf8_to_cp1252(buffer);
}

bool wildcard_match(const std::string& pattern, const std::string& name)
{
    // Iterative matching with one back-tracking point for the last '*'.
    size_t p = 0, n = 0, star = std::string::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || fold_case(pattern[p]) == fold_case(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // The star first stands for no characters; each later mismatch returns here and lets
            // it take one more. For "a*b" and "axbxb" it grows from "" to "xbx" before the final
            // "b" ends both texts.
            star = p++;
            resume = n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    if (p == pattern.size()) return true;
    // "name.*" also stands for "name" without any extension.
    const size_t size = pattern.size();
    // "*.*" fails on "README" for want of a dot, then the retry with "*" matches. The pattern
    // loses two characters each time, so the recursion ends.
    return size >= 2 && pattern.compare(size - 2, 2, ".*") == 0 && name.find('.') == std::string::npos &&
        wildcard_match(pattern.substr(0, size - 2), name);
}

bool list_directory(const std::string& pattern, std::vector<DirectoryEntry>* entries)
{
    entries->clear();
    const size_t cut = pattern.find_last_of("\\/");
    // The separator stays with the folder, so that "\\*.txt" lists the root and not an empty name,
    // which would mean the current directory.
    const std::string folder = cut == std::string::npos ? std::string(".") : pattern.substr(0, cut + 1);
    const std::string mask = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
    std::string real;
    if (!resolve_path(folder, &real)) return false;
    DIR* dir = ::opendir(real.c_str());
    if (!dir) return false;
    while (const dirent* e = ::readdir(dir)) {
        const std::string utf8 = e->d_name;
        if (utf8 == "." || utf8 == "..") continue;
        const std::string name = utf8_to_cp1252(utf8);
        if (!wildcard_match(mask, name)) continue;
        struct stat st;
        // The name as read from disk is used here, not its converted form. stat follows links, so
        // a link to a folder counts as a folder; an entry that stat fails on is still listed, as
        // no folder.
        const bool directory = ::stat((real + "/" + utf8).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        entries->push_back({name, directory});
    }
    ::closedir(dir);
    return true;
}

}  // namespace platform
