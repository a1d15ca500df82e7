#pragma once
// An outside reader of Standard MIDI Files for the tests: Python's mido, run on a file, lists
// its notes and lyrics one a line, sorted.

#include <gtest/gtest.h>

#include "support/TestPaths.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// Prints every note as "note channel pitch start end program" (milliseconds, a Note Off
// ending the earliest sounding note of its pitch), every lyric or karaoke text as
// "lyric time text". A time-code file (division below 0 in the header) is timed by its frames.
inline const char* const kMidoReader = R"(import sys
import mido
path = sys.argv[1]
raw = open(path, 'rb').read()
division = int.from_bytes(raw[12:14], 'big', signed=True)
f = mido.MidiFile(path)
karaoke = path.lower().endswith('.kar')
def seconds(tick, tempo_map):
    if division < 0:
        fps = -(division >> 8)
        fps = 30000 / 1001 if fps == 29 else fps
        return tick / (fps * (division & 0xFF))
    total, last_tick, tempo = 0.0, 0, 500000
    for at, t in tempo_map:
        if at >= tick:
            break
        total += (at - last_tick) * tempo / 1e6 / f.ticks_per_beat
        last_tick, tempo = at, t
    return total + (tick - last_tick) * tempo / 1e6 / f.ticks_per_beat
events = []
for number, track in enumerate(f.tracks):
    now = 0
    for order, m in enumerate(track):
        now += m.time
        events.append((now, number, order, m))
events.sort(key=lambda e: (e[0], e[1], e[2]))
tempo_map = [(t, m.tempo) for t, _, _, m in events if m.type == 'set_tempo']
program = {}
sounding = {}
out = []
for tick, _, _, m in events:
    ms = round(seconds(tick, tempo_map) * 1000)
    if m.type == 'program_change':
        program[m.channel] = m.program
    elif m.type == 'note_on' and m.velocity > 0:
        sounding.setdefault((m.channel, m.note), []).append((ms, program.get(m.channel, -1)))
    elif m.type in ('note_off', 'note_on'):
        held = sounding.get((m.channel, m.note))
        if held:
            start, p = held.pop(0)
            out.append('note %d %d %d %d %d' % (m.channel, m.note, start, ms, p))
    elif m.type == 'lyrics' or (karaoke and m.type == 'text' and not m.text.startswith('@')):
        out.append('lyric %d %s' % (ms, m.text.lstrip('/\\')))
for key, held in sounding.items():
    for start, p in held:
        out.append('unended %d %d %d' % (key[0], key[1], start))
for line in sorted(out):
    print(line)
)";

inline std::string mido_output_dir(const std::string& prefix)
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string dir = std::string(test_output_dir()) + "/" + prefix + info->name();
    std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
    std::ofstream(dir + "/read.py") << kMidoReader;
    return dir;
}

inline std::vector<std::string> read_with_mido(const std::string& dir, const std::string& file)
{
    std::string out = file + ".txt";
    int status = std::system(("/usr/bin/python3 '" + dir + "/read.py' '" + file + "' > '" + out + "'").c_str());
    EXPECT_EQ(status, 0) << "mido could not read " << file;
    std::vector<std::string> lines;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The lines a Python script over mido prints for `file`, the script written as `dir`/`name`.py
// and its output kept beside it as `name`.txt.
inline std::vector<std::string> mido_script_lines(const std::string& dir, const std::string& name, const char* script,
                                                  const std::string& file)
{
    const std::string path = dir + "/" + name + ".py", out = dir + "/" + name + ".txt";
    std::ofstream(path) << script;
    EXPECT_EQ(std::system(("/usr/bin/python3 '" + path + "' '" + file + "' > '" + out + "'").c_str()), 0)
        << "mido could not read " << file;
    std::vector<std::string> lines;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Every note of a file as mido reads it, tracks merged: "channel pitch start end" in ticks, a
// Note Off ending the earliest sounding note of its pitch, sorted.
inline std::vector<std::string> mido_notes_in_ticks(const std::string& dir, const std::string& file)
{
    return mido_script_lines(
        dir, "notes",
        "import sys, mido\n"
        "sounding, out = {}, []\n"
        "now = 0\n"
        "for m in mido.merge_tracks(mido.MidiFile(sys.argv[1]).tracks):\n"
        "    now += m.time\n"
        "    if m.type == 'note_on' and m.velocity > 0:\n"
        "        sounding.setdefault((m.channel, m.note), []).append(now)\n"
        "    elif m.type in ('note_on', 'note_off') and sounding.get((m.channel, m.note)):\n"
        "        out.append('%d %d %d %d' % (m.channel, m.note, sounding[(m.channel, m.note)].pop(0), now))\n"
        "for line in sorted(out): print(line)\n",
        file);
}
