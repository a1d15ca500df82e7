#include "framework/UserFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include "framework/ProgramFiles.h"
#include "platform/Cp1252.h"
#include "platform/FileSystem.h"
#include "platform/Locations.h"

#include <cstdio>

namespace {

// The folder given at start-up; empty before it and after shutdown.
std::string& chosen_folder()
{
    static std::string folder;
    return folder;
}

// The program directory's "Misc" folder, where the shipped files are.
std::string program_misc_folder()
{
    const std::string program =
        main_dir ? std::string(main_dir) : platform::utf8_to_cp1252(platform::program_directory());
    return program + "\\Misc";
}

}  // namespace

void use_user_folder(const std::string& folder)
{
    chosen_folder() = folder;
    if (!folder.empty()) platform::make_directory(folder);
}

std::string default_user_folder()
{
    return platform::utf8_to_cp1252(platform::config_directory());
}

std::string user_file(const char* name)
{
    const std::string& folder = chosen_folder();
    return (folder.empty() ? program_misc_folder() : folder) + "\\" + name;
}

std::string user_system_file(const char* name)
{
    std::string resolved;
    return platform::resolve_path(user_file(name), &resolved) ? resolved : std::string();
}

std::string user_folder_on_disk()
{
    const std::string& chosen = chosen_folder();
    // The user's folder is a path of the system, spelled as on disk (start-up made it); the
    // program directory's "Misc" is found without regard to case, as its files are.
    if (!chosen.empty()) return platform::cp1252_to_utf8(chosen);
    std::string folder;
    return platform::resolve_path(program_misc_folder(), &folder) ? folder : std::string();
}

bool user_file_present(const char* name)
{
    const std::string folder = user_folder_on_disk();
    if (folder.empty()) return false;
    struct stat st;
    return ::stat((folder + "/" + platform::cp1252_to_utf8(name)).c_str(), &st) == 0;
}

bool user_folder_keeps_files()
{
    const std::string& chosen = chosen_folder();
    if (chosen.empty()) return true;
    const std::string folder = platform::cp1252_to_utf8(chosen);
    struct stat st;
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(folder.c_str(), W_OK) == 0;
}

std::string unkept_settings_notice(const std::string& folder)
{
    return "Vos r\xE9glages ne seront pas gard\xE9s pour le prochain d\xE9marrage : le dossier \xAB " + folder +
        " \xBB ne peut pas les recevoir.\rLes palettes et les options livr\xE9\x65s avec le programme servent "
        "pendant cette s\xE9\x61nce.";
}

std::string shipped_file(const char* name)
{
    return chosen_folder().empty() ? std::string() : program_misc_folder() + "\\" + name;
}

namespace {

// The bytes of a shipped file; false when it cannot be read whole.
bool shipped_bytes(const std::string& shipped, std::string* bytes)
{
    if (!platform::file_exists(shipped) || platform::is_directory(shipped)) return false;
    FILE* f = platform::open_file(shipped, "rb");
    if (!f) return false;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes->append(buffer, n);
    const bool whole = !std::ferror(f);
    std::fclose(f);
    return whole;
}

}  // namespace

std::string user_copy(const char* name)
{
    const std::string path = user_file(name);
    if (chosen_folder().empty() || platform::file_exists(path)) return path;
    std::string bytes;
    if (shipped_bytes(program_misc_folder() + "\\" + name, &bytes)) {
        platform::make_directory(chosen_folder());  // a folder removed while the program runs
        // Whole or not at all: a copy cut short by a full disk would stand for the user's own
        // file at every later start.
        platform::write_text_whole(path, bytes);
    }
    return path;
}

std::string user_copy_to_read(const char* name)
{
    const std::string path = user_copy(name);
    if (chosen_folder().empty() || platform::file_exists(path)) return path;
    const std::string shipped = program_misc_folder() + "\\" + name;
    return platform::file_exists(shipped) ? shipped : path;
}
