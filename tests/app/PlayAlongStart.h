#pragma once
// How the play-along display tests start the program on X: the score they play opened as the
// last document, "Options.txt" with the favourites and the panels' places, and the built-in
// synthesizer's message log.

#include <stdlib.h>
#include <sys/types.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/TempFolder.h"
#include "support/ProgramOnX.h"
#include "support/WaitUntil.h"

// The user settings folder of the program started under `home`.
inline std::string settings_folder(const TempFolder& home)
{
    return home / "config/brindlecot";
}

// "LastDoc.txt" naming `score`: the program opens it at start, in the play-along view.
inline void make_last_document(const TempFolder& home, const std::string& score)
{
    std::filesystem::create_directories(settings_folder(home));
    std::ofstream(settings_folder(home) + "/LastDoc.txt", std::ios::binary) << score;
}

// Where "Options.txt" puts the corners of the volumes, effects and instruments panels.
struct PanelPlaces {
    int volumes_x, volumes_y, effects_x, effects_y, instruments_x, instruments_y;
};
inline constexpr PanelPlaces kPanelPlaces{20, 380, 460, 380, 20, 550};

// The sixteen favourite programs (1-based) of "Options.txt": 1 each, but for the (favourite,
// program) pairs of `set`.
inline std::array<int, 16> favourite_programs(std::initializer_list<std::pair<int, int>> set = {})
{
    std::array<int, 16> out{};
    out.fill(1);
    for (const auto& [favourite, program] : set) out[(size_t)favourite - 1] = program;
    return out;
}

// "Options.txt" with the `favourites` and the panels at `places`; its other values are the
// program's own defaults (the pressure effect on, the metronome's click at 100, no transposition,
// the panels closed at start).
inline void write_play_along_options(const TempFolder& home, const std::array<int, 16>& favourites,
                                     const PanelPlaces& places = kPanelPlaces)
{
    std::filesystem::create_directories(settings_folder(home));
    std::ofstream options(settings_folder(home) + "/Options.txt", std::ios::binary);
    options << "1\n";
    for (int program : favourites) options << program << " ";
    options << "\n1 100 0\n"
            << places.volumes_x << " " << places.volumes_y << " " << places.effects_x << " " << places.effects_y << " "
            << places.instruments_x << " " << places.instruments_y << "\n0 0 0\n";
}

// Starts the program on `display` from a copy of the built program folder under `home`; the
// built-in synthesizer writes each message it is sent to `midi_log` (none when it is empty).
inline pid_t start_play_along_program(const TempFolder& home, const std::string& display,
                                      const std::string& midi_log = "")
{
    const std::string program_dir = copy_program_folder(home);
    if (!midi_log.empty()) ::setenv("BRINDLECOT_MIDI_LOG", midi_log.c_str(), 1);
    const pid_t pid = start_program_on_x(home, display, program_dir, {});
    ::unsetenv("BRINDLECOT_MIDI_LOG");
    return pid;
}

// The measures of a staff on the screen: the spans between bar lines wide enough to hold a note.
inline std::vector<std::pair<int, int>> note_wide_measures(const ScreenStaff& staff)
{
    std::vector<std::pair<int, int>> out;
    for (size_t i = 0; i + 1 < staff.bars.size(); i++)
        if (staff.bars[i + 1] - staff.bars[i] > 40) out.push_back({staff.bars[i], staff.bars[i + 1]});
    return out;
}
