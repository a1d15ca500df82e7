#pragma once
// What a shell command prints on its standard output (empty if it cannot be started).

#include <cstdio>
#include <string>

inline std::string run(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, p)) out += line;
        pclose(p);
    }
    return out;
}
