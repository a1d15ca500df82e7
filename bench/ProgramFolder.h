#pragma once
// The program's folder for the time of one benchmark, as the program has it once started: its
// path in `main_dir` and the current directory there, so that the resources ("MISC\MUSIC.RES"
// and the others) open at the first look and stay open. Without it each look for one misses,
// searches the folder the benchmark was started from, and is not remembered.
#include <string>

#include "framework/ProgramFiles.h"
#include "platform/FileSystem.h"
#include "platform/Locations.h"

struct ProgramFolder {
    ProgramFolder() : path(platform::program_directory()), before(platform::current_directory())
    {
        main_dir = path.data();
        platform::set_current_directory(path);
    }
    ~ProgramFolder()
    {
        platform::set_current_directory(before);
        main_dir = nullptr;
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    std::string path, before;
};
