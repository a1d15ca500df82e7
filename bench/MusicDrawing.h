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

struct MusicDrawing {
    bool ready = false;

    explicit MusicDrawing(benchmark::State& state)
    {
        const std::string data = platform::program_directory();
        setenv("BRINDLECOT_DATA", data.c_str(), 0);
        std::string error;
        if (!platform::MusicFont::load(data + "/misc/marcatino.map", &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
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
