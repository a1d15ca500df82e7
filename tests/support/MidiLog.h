#pragma once
// The built-in synthesizer's MIDI log, which the program writes when BRINDLECOT_MIDI_LOG names a
// file: one message a line, "ms status data1 data2", the time on the program's clock.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

// One message of the MIDI log.
struct LoggedMessage {
    int status, d1, d2;
    long ms;  // when the synthesizer was sent it, on the program's clock
};

// The messages of the log from its line `from` (a count of `log_lines`) on.
inline std::vector<LoggedMessage> logged_messages(const std::string& log, size_t from = 0)
{
    std::vector<LoggedMessage> out;
    std::ifstream in(log);
    std::string line;
    for (size_t n = 0; std::getline(in, line); n++) {
        if (n < from) continue;
        LoggedMessage m{0, 0, 0, 0};
        if (std::sscanf(line.c_str(), "%ld %d %d %d", &m.ms, &m.status, &m.d1, &m.d2) >= 3) out.push_back(m);
    }
    return out;
}

// The log's lines so far: a mark for what comes after.
inline size_t log_lines(const std::string& log)
{
    std::ifstream in(log);
    size_t n = 0;
    for (std::string line; std::getline(in, line);) n++;
    return n;
}

// How many notes began (note on, velocity above zero) in the log from its line `from` on.
inline int notes_begun(const std::string& log, size_t from = 0)
{
    int n = 0;
    for (const LoggedMessage& m : logged_messages(log, from)) n += (m.status & 0xF0) == 0x90 && m.d2 > 0;
    return n;
}
