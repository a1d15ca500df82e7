#pragma once
// A program folder's "misc" of a test's own, standing in for the build's: its folders are links
// to the build's, its files copies. The program writes a settings file it finds as a link where
// the link leads, so a linked file would change the build's own for every later test.

#include <filesystem>
#include <string>
#include <vector>

#include "support/TestPaths.h"

inline void stand_in_shipped_misc(const std::filesystem::path& misc, const std::vector<std::string>& left_out = {})
{
    namespace fs = std::filesystem;
    fs::create_directories(misc);
    for (const auto& e : fs::directory_iterator(fs::path(build_data_dir()) / "misc")) {
        const std::string name = e.path().filename().string();
        bool left = false;
        for (const std::string& l : left_out) left = left || l == name;
        if (left) continue;
        if (e.is_directory())
            fs::create_directory_symlink(e.path(), misc / name);
        else
            fs::copy_file(e.path(), misc / name);
    }
}
