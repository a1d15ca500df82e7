#pragma once
// A figure of sox's statistics of a sound file (the value after "NAME:"), -1 when absent.

#include <cstdio>
#include <cstdlib>
#include <string>

inline double sox_stat(const std::string& path, const std::string& name)
{
    FILE* p = popen(("sox '" + path + "' -n stat 2>&1").c_str(), "r");
    if (!p) return -1;
    std::string text;
    char line[256];
    while (std::fgets(line, sizeof line, p)) text += line;
    pclose(p);
    size_t at = text.find(name + ":");
    return at == std::string::npos ? -1 : std::strtod(text.c_str() + at + name.size() + 1, nullptr);
}
