#include "midi/MidiFileCapture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "framework/UserFiles.h"
#include "platform/DesktopDefaults.h"
#include "platform/FileSystem.h"

namespace {

// Each value is read and kept bounded, as one line of text.
constexpr size_t VALUE_BYTES = 500;
// The user's list of default applications is kept whole up to this size.
constexpr size_t kListBytes = platform::kDesktopListBytes;

const char* const MID_TYPE = "audio/midi";
const char* const RMI_TYPE = "audio/x-midi";

std::string one_line(const std::string& s)
{
    std::string v = s.substr(0, std::min(s.find_first_of("\r\n"), VALUE_BYTES));
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.pop_back();
    return v;
}

std::string settings_path()
{
    return user_system_file("MidiFileHandler.txt");
}

std::string default_of(const char* type)
{
    return one_line(platform::default_application(type));
}

std::string applications_folder()
{
    return platform::application_folders(platform::desktop_folders()).front();
}

// The Exec values of the program's entry and of its "play" action; empty when missing.
void read_entry(std::string* open_command, std::string* play_command)
{
    open_command->clear();
    play_command->clear();
    FILE* f = std::fopen(midifile_entry_path().c_str(), "rb");
    if (!f) return;
    std::string section;
    char line[VALUE_BYTES + 16];
    int lines = 0;
    while (lines++ < 200 && std::fgets(line, sizeof line, f)) {
        std::string l = one_line(line);
        if (!l.empty() && l[0] == '[')
            section = l;
        else if (l.compare(0, 5, "Exec=") == 0) {
            if (section == "[Desktop Entry]") *open_command = l.substr(5);
            if (section == "[Desktop Action play]") *play_command = l.substr(5);
        }
        // The rest of an over-long line is passed over.
        if (!std::strchr(line, '\n'))
            for (int c; (c = std::fgetc(f)) != EOF && c != '\n';) {}
    }
    std::fclose(f);
}

void write_entry(const std::string& open_command, const std::string& play_command)
{
    std::string path = midifile_entry_path();
    if (open_command.empty() && play_command.empty()) {
        std::remove(path.c_str());
        return;
    }
    std::error_code ignored;
    std::filesystem::create_directories(applications_folder(), ignored);
    std::string text = std::string("[Desktop Entry]\nType=Application\nName=Brindlecot\n") +
        "Comment=Ouvre un fichier MIDI comme composition\n";
    if (!open_command.empty()) text += "Exec=" + open_command + "\n";
    text += std::string("MimeType=") + MID_TYPE + ";" + RMI_TYPE + ";\nNoDisplay=true\n";
    if (!play_command.empty())
        text += "Actions=play;\n\n[Desktop Action play]\nName=Jouer\nExec=" + play_command + "\n";
    platform::write_system_text_whole(path, text);
}

// The user's list of default applications, the one the program's defaults are written in.
std::string mimeapps_path()
{
    return platform::user_default_list(platform::desktop_folders());
}

// The types that had no default application before the run lose the one the run gave them.
void forget_entry_defaults()
{
    const std::string path = mimeapps_path();
    std::string text;
    if (!platform::read_desktop_file(path, &text)) return;
    const std::string kept = mimeapps_without_entry(text, MIDFILE_ENTRY);
    if (kept != text) platform::replace_desktop_file(path, kept);
}

// The list of defaults at `path` as a block of the saved settings: "list N" and its N bytes,
// "list none" when there is no list, "list unread" when it cannot be kept whole.
std::string list_block(const std::string& path)
{
    std::string text;
    bool present = false;
    if (platform::read_desktop_file(path, &text, &present)) return "list " + std::to_string(text.size()) + "\n" + text;
    return present ? "list unread\n" : "list none\n";
}

// Reads a block written by `list_block`; false when the file holds none.
bool read_list_block(FILE* f, bool* present, std::string* text)
{
    char head[32] = {};
    if (!std::fgets(head, sizeof head, f)) return false;
    *present = false;
    text->clear();
    if (std::strcmp(head, "list none\n") == 0) return true;
    unsigned long n = 0;
    if (std::sscanf(head, "list %lu", &n) != 1 || n > kListBytes) return false;
    text->resize(n);
    *present = true;
    return std::fread(text->data(), 1, n, f) == n;
}

}  // namespace

std::string mimeapps_without_entry(const std::string& text, const std::string& entry)
{
    std::string out, section;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(start, next - start);
        start = next;
        const std::string bare = one_line(line);
        if (!bare.empty() && bare[0] == '[') section = bare;
        const size_t equals = bare.find('=');
        if (section == "[Default Applications]" && equals != std::string::npos) {
            // The entry is taken out of the type's list; a type left with none goes.
            std::string kept;
            bool removed = false;
            const std::string list = bare.substr(equals + 1);
            for (size_t from = 0; from < list.size();) {
                size_t semicolon = list.find(';', from);
                if (semicolon == std::string::npos) semicolon = list.size();
                const std::string id = list.substr(from, semicolon - from);
                removed = removed || id == entry;
                if (!id.empty() && id != entry) kept += (kept.empty() ? "" : ";") + id;
                from = semicolon + 1;
            }
            if (!removed) {
                out += line;
                continue;
            }
            if (!kept.empty()) out += bare.substr(0, equals + 1) + kept + (list.back() == ';' ? ";\n" : "\n");
            continue;
        }
        out += line;
    }
    return out;
}

std::string midifile_entry_path()
{
    return applications_folder() + "/" + MIDFILE_ENTRY;
}

std::string midifile_command()
{
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string program = n > 0 ? std::string(exe, (size_t)n) : std::string("brindlecot");
    // Quoted as desktop entries want: backslash before ", `, $ and \.
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\" %f";
}

void set_midifile_capture_key(const char* mid_class, const char* rmi_class, const char* open_command,
                              const char* play_command)
{
    // The entry first, so that the types never point at a missing one.
    write_entry(one_line(open_command), one_line(play_command));
    const std::pair<const char*, const char*> types[] = {{MID_TYPE, mid_class}, {RMI_TYPE, rmi_class}};
    for (auto [type, entry] : types) {
        std::string id = one_line(entry);
        if (!id.empty()) platform::set_default_application(type, id);
    }
}

std::string midifile_capture_settings_path()
{
    return settings_path();
}

void start_midifile_capture()
{
    const std::string saved = settings_path();
    struct stat st;
    const std::string command = midifile_command();
    if (saved.empty()) return;  // no place to keep what the exit would give back
    if (stat(saved.c_str(), &st) == 0) {
        set_midifile_capture_key(MIDFILE_ENTRY, MIDFILE_ENTRY, command.c_str(), command.c_str());
        return;
    }
    // Saved whatever was there, with or without a "play" action: what is missing is an empty
    // line, and the exit puts back exactly that. Then the list of defaults as it was found and,
    // below, as this start leaves it: the exit gives the first back only when nothing else
    // changed it meanwhile. Settings that cannot be kept whole are not taken over at all, so that
    // the exit never reads a cut file in place of what the desktop had.
    std::string open_command, play_command;
    read_entry(&open_command, &play_command);
    const std::string mid_default = default_of(MID_TYPE);
    const std::string rmi_default = default_of(RMI_TYPE);
    const std::string found = mid_default + "\n" + rmi_default + "\n" + open_command + "\n" + play_command + "\n" +
        list_block(mimeapps_path());
    if (!platform::write_system_text_whole(saved, found)) return;
    set_midifile_capture_key(MIDFILE_ENTRY, MIDFILE_ENTRY, command.c_str(), command.c_str());
    // Without the list as the start leaves it, the settings found stand alone: the exit sets back
    // the two types' defaults.
    platform::write_system_text_whole(saved, found + list_block(mimeapps_path()));
}

void stop_midifile_capture()
{
    std::string saved = settings_path();
    FILE* f = saved.empty() ? nullptr : std::fopen(saved.c_str(), "rb");
    if (!f) return;
    std::string lines[4];
    for (std::string& l : lines) {
        int c;
        while ((c = std::fgetc(f)) != EOF && c != '\n' && c != '\r')
            if (l.size() < VALUE_BYTES) l += (char)c;
        if (c == '\r' && (c = std::fgetc(f)) != '\n' && c != EOF) std::ungetc(c, f);
    }
    // The list of defaults as it was found and as the start left it (older runs kept neither).
    bool found_present = false, taken_present = false;
    std::string found, taken;
    const bool kept = read_list_block(f, &found_present, &found) && read_list_block(f, &taken_present, &taken);
    std::fclose(f);
    std::string now;
    bool now_present = false;
    const bool now_read = platform::read_desktop_file(mimeapps_path(), &now, &now_present) || !now_present;
    if (kept && now_read && now_present == taken_present && now == taken) {
        // Untouched since the start: the entry's commands and the list go back as they were.
        set_midifile_capture_key("", "", lines[2].c_str(), lines[3].c_str());
        if (found_present)
            platform::replace_desktop_file(mimeapps_path(), found);
        else
            std::remove(mimeapps_path().c_str());
    } else {
        // Changed by someone else meanwhile: only the two types' defaults are set back.
        set_midifile_capture_key(lines[0].c_str(), lines[1].c_str(), lines[2].c_str(), lines[3].c_str());
        if (lines[0].empty() || lines[1].empty()) forget_entry_defaults();
    }
    std::remove(saved.c_str());
}
