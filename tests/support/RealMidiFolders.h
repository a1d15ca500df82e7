#pragma once
// Real MIDI files of Debian packages that the build's dependencies install (scripts/deps): a
// railway game's music set and a puzzle game's tunes, written by people for people. The tests
// read them through import and export, the benchmarks time their export.
#include <algorithm>
#include <filesystem>
#include <vector>

inline constexpr const char* kRealMidiFolders[] = {"/usr/share/games/openttd/baseset/openmsx",
                                                   "/usr/share/planetblupi/music"};

// The files of those folders that are there, in name order.
inline std::vector<std::filesystem::path> real_midi_files_present()
{
    std::vector<std::filesystem::path> files;
    for (const char* folder : kRealMidiFolders) {
        if (!std::filesystem::is_directory(folder)) continue;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            if (e.path().extension() == ".mid") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}
