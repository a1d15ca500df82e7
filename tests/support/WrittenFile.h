#pragma once
// Writes `bytes` as the whole content of the file at `path`.

#include <fstream>
#include <string>

inline void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}
