#pragma once
// A program folder of the fuzz run's own ("program/MISC", with "SYN" and "Styles" inside), made
// the program directory at the first call, for the readers that find their files there.
#include "FuzzInput.h"

#include "framework/ProgramFiles.h"
#include "score/ToolsManager.h"

#include <sys/stat.h>

#include <string>

namespace fuzz {

inline const std::string& program_folder()
{
    static std::string dir = [] {
        std::string d = path_of("program");
        for (const char* sub : {"", "/MISC", "/MISC/SYN", "/MISC/Styles"}) mkdir((d + sub).c_str(), 0700);
        return d;
    }();
    main_dir = &dir[0];
    return dir;
}

// Copies the shipped data file `name` (under the data folder) to `to`; false when missing.
inline bool copy_shipped(const std::string& name, const std::string& to)
{
    const char* data = std::getenv("BRINDLECOT_DATA");
    FILE* in = data ? std::fopen((std::string(data) + "/" + name).c_str(), "rb") : nullptr;
    if (!in) return false;
    FILE* out = std::fopen(to.c_str(), "wb");
    char buffer[4096];
    for (size_t n; out && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) std::fwrite(buffer, 1, n, out);
    std::fclose(in);
    if (out) std::fclose(out);
    return out != nullptr;
}

// A tools manager over the run's program folder, made once, without palettes and with an empty
// definitions file: the tool readers' targets read their input into it.
inline CToolsManager& empty_tools_manager()
{
    static CToolsManager* made = [] {
        FILE* definitions = std::fopen((program_folder() + "/MISC/TOOL.DEF").c_str(), "wb");
        std::fputs("D920-TW002FR\n", definitions);
        std::fclose(definitions);
        return new CToolsManager;
    }();
    return *made;
}

}  // namespace fuzz
