#pragma once
// BRINDLECOT_BENCH_KEEP names a folder where a benchmark keeps a copy of each file it exports,
// to compare the files two builds write byte for byte.
#include <cstdlib>
#include <filesystem>
#include <string>

inline void keep_export(const std::string& file, const std::string& name)
{
    const char* folder = std::getenv("BRINDLECOT_BENCH_KEEP");
    if (!folder) return;
    std::error_code e;
    std::filesystem::create_directories(folder, e);
    std::filesystem::copy_file(file, std::string(folder) + "/" + name,
                               std::filesystem::copy_options::overwrite_existing, e);
}
