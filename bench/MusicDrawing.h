#pragma once
// The music font, the application object and the music classes that drawing a score needs,
// for the time of one benchmark. `ready` is false, and the benchmark skipped with the reason,
// when the font cannot be loaded.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "framework/CApplication.h"
#include "framework/Startup.h"
#include "platform/Locations.h"
#include "layout/ScoreDrawing.h"
#include "platform/MusicFont.h"
#include "score/MusicClasses.h"

// Points the program at its data folder and loads the music font from it; false, with the
// benchmark skipped and the reason given, when the font cannot be loaded.
inline bool load_music_font(benchmark::State& state)
{
    const std::string data = platform::program_directory();
    setenv("BRINDLECOT_DATA", data.c_str(), 0);
    std::string error;
    if (platform::MusicFont::load(data + "/misc/marcatino.map", &error)) return true;
    state.SkipWithError(error.c_str());
    return false;
}

struct MusicDrawing {
    bool ready = false;

    explicit MusicDrawing(benchmark::State& state)
    {
        if (!load_music_font(state)) return;
        SCREEN_WIDTH = 1280;
        SCREEN_HEIGHT = 1024;
        application = new CApplication("");
        init_music_classes();
        install_score_drawing();
        ready = true;
    }
    ~MusicDrawing()
    {
        if (!ready) return;
        quit_music_classes();
        delete application;
        application = nullptr;
    }
    MusicDrawing(const MusicDrawing&) = delete;
    MusicDrawing& operator=(const MusicDrawing&) = delete;
};
