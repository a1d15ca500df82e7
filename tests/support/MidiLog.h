#pragma once
// The built-in synthesizer's MIDI log, which the program writes when BRINDLECOT_MIDI_LOG names a
// file: one message a line, "ms status data1 data2", the time on the program's clock.

#include <cstdio>
#include <fstream>
#include <map>
#include <utility>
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

// The status the log gives a reset of the synthesizer, which silences every note.
constexpr int kLoggedReset = 0xFF;

// How many notes begun in `messages` still sound after the last of them: neither ended (a note
// off, or a note on at velocity zero) nor silenced (all notes off on their channel, or a reset).
inline int notes_sounding(const std::vector<LoggedMessage>& messages)
{
    std::map<std::pair<int, int>, int> sounding;  // (channel, key) -> notes begun and not ended
    for (const LoggedMessage& m : messages) {
        const int kind = m.status & 0xF0, channel = m.status & 0x0F;
        if (m.status == kLoggedReset)
            sounding.clear();
        else if (kind == 0x90 && m.d2 > 0)
            sounding[{channel, m.d1}]++;
        else if ((kind == 0x80 || kind == 0x90) && sounding[{channel, m.d1}] > 0)
            sounding[{channel, m.d1}]--;
        else if (kind == 0xB0 && (m.d1 == 120 || m.d1 == 123))
            for (auto& s : sounding)
                if (s.first.first == channel) s.second = 0;
    }
    int n = 0;
    for (const auto& s : sounding) n += s.second;
    return n;
}

// The same for the log's messages from its line `from` on.
inline int notes_sounding(const std::string& log, size_t from = 0)
{
    return notes_sounding(logged_messages(log, from));
}
