#pragma once
// An outside reader of Standard MIDI Files for the tests: Python's mido, run on a file, lists
// its notes and lyrics one a line, sorted.

#include <gtest/gtest.h>

#include "support/TestPaths.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The lines of a reader script that put every event of the file `f` in `events` as (tick, track,
// order in the track, message), in the order of their ticks.
inline const char* const kMidoEventsByTick = R"(events = []
for number, track in enumerate(f.tracks):
    now = 0
    for order, m in enumerate(track):
        now += m.time
        events.append((now, number, order, m))
events.sort(key=lambda e: e[:3])
)";

// Prints every note as "note channel pitch start end program" (milliseconds, a Note Off
// ending the earliest sounding note of its pitch), every lyric or karaoke text as
// "lyric time text". A time-code file (division below 0 in the header) is timed by its frames.
// The events are timed in the order of their ticks, the tempo map walked once beside them.
inline const std::string kMidoReader = std::string(R"(import sys
import mido
path = sys.argv[1]
raw = open(path, 'rb').read()
division = int.from_bytes(raw[12:14], 'big', signed=True)
f = mido.MidiFile(path)
karaoke = path.lower().endswith('.kar')
)") +
    kMidoEventsByTick + R"(tempo_map = [(t, m.tempo) for t, _, _, m in events if m.type == 'set_tempo']
# The events come in the order of their ticks: the tempo map is walked once, each tempo taking
# effect after its tick.
passed, total, last_tick, tempo = 0, 0.0, 0, 500000
def seconds(tick):
    global passed, total, last_tick, tempo
    if division < 0:
        fps = -(division >> 8)
        fps = 30000 / 1001 if fps == 29 else fps
        return tick / (fps * (division & 0xFF))
    while passed < len(tempo_map) and tempo_map[passed][0] < tick:
        at, t = tempo_map[passed]
        total += (at - last_tick) * tempo / 1e6 / f.ticks_per_beat
        last_tick, tempo = at, t
        passed += 1
    return total + (tick - last_tick) * tempo / 1e6 / f.ticks_per_beat
program = {}
sounding = {}
out = []
for tick, _, _, m in events:
    ms = round(seconds(tick) * 1000)
    kind = m.type
    if kind == 'program_change':
        program[m.channel] = m.program
    elif kind == 'note_on' and m.velocity > 0:
        sounding.setdefault((m.channel, m.note), []).append((ms, program.get(m.channel, -1)))
    elif kind == 'note_off' or kind == 'note_on':
        held = sounding.get((m.channel, m.note))
        if held:
            start, p = held.pop(0)
            out.append('note %d %d %d %d %d' % (m.channel, m.note, start, ms, p))
    elif kind == 'lyrics' or (karaoke and kind == 'text' and not m.text.startswith('@')):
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

// Runs a per-file script on many files in one Python process (mido imported once): the script
// is given "path" as sys.argv[1] as when run alone, and what it prints for each file goes to the
// output named after it. A failing file ends the process with an error. mido parses a file it
// opens by name through a buffered file whose position it asks for before every event, a
// system call each time; handed the file's bytes in memory, the same parser reads it at a
// fraction of the cost.
inline const char* const kMidoBatchDriver = R"(import sys, contextlib, io, mido
class InMemoryMidiFile(mido.MidiFile):
    def __init__(self, filename=None, file=None, *args, **options):
        if filename is not None and file is None:
            with open(filename, 'rb') as f:
                file = io.BytesIO(f.read())
        super().__init__(filename, file, *args, **options)
mido.MidiFile = InMemoryMidiFile
script = sys.argv[1]
code = compile(open(script).read(), script, 'exec')
names = sys.argv[2:]
for i in range(0, len(names), 2):
    sys.argv = [script, names[i]]
    with open(names[i + 1], 'w') as out, contextlib.redirect_stdout(out):
        exec(code, {'__name__': '__main__'})
)";

inline std::string mido_file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> mido_file_lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The name under which a script's reading of a file is kept: two FNV-1a hashes (of different
// offsets) of the script and the file's bytes, and the bytes' length.
inline std::string mido_cache_key(const std::string& script, const std::string& bytes)
{
    const auto fnv = [&](uint64_t h) {
        for (const std::string* part : {&script, &bytes})
            for (unsigned char c : *part) h = (h ^ c) * 1099511628211ull;
        return h;
    };
    char key[64];
    std::snprintf(key, sizeof key, "%016llx%016llx-%zu", (unsigned long long)fnv(14695981039346656037ull),
                  (unsigned long long)fnv(0x9E3779B97F4A7C15ull), bytes.size());
    return key;
}

// The folder that keeps what a script printed for a file: a file read again unchanged (a shipped
// file, or an export that comes out the same) is read from there. It is the one named by
// BRINDLECOT_MIDO_CACHE when set, so that the builds tested one after the other (normal, then
// under the sanitizers) read each file once between them; else one under the build's test output.
inline std::string mido_cache_dir()
{
    const char* shared = std::getenv("BRINDLECOT_MIDO_CACHE");
    const std::string dir = shared && *shared ? std::string(shared) : std::string(test_output_dir()) + "/mido-cache";
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    return dir;
}

// The lines the Python script `script` (the text of a script for one file, written as `dir`/`name`.py)
// prints for each of `files`, in their order, each kept beside its file as <file>.<name>.txt. The
// files not read before run in one Python process.
inline std::vector<std::vector<std::string>> mido_script_on_files(const std::string& dir, const std::string& name,
                                                                  const std::string& script,
                                                                  const std::vector<std::string>& files)
{
    const std::string cache = mido_cache_dir();
    std::vector<std::string> kept;
    std::string args;
    for (const std::string& file : files) {
        kept.push_back(cache + "/" + mido_cache_key(script, mido_file_bytes(file)));
        if (!std::filesystem::exists(kept.back()))
            args += " '" + file + "' '" + kept.back() + "." + std::to_string(::getpid()) + "'";
    }
    bool read = true;
    if (!args.empty()) {
        const std::string path = dir + "/" + name + ".py", driver = dir + "/batch.py";
        std::ofstream(path) << script;
        std::ofstream(driver) << kMidoBatchDriver;
        read = std::system(("/usr/bin/python3 '" + driver + "' '" + path + "'" + args).c_str()) == 0;
        EXPECT_TRUE(read) << "mido could not read one of " << files.size() << " files";
    }
    std::vector<std::vector<std::string>> out;
    for (size_t i = 0; i < files.size(); i++) {
        // Only a whole reading is kept; a test running beside this one may have put the same
        // reading in place meanwhile.
        const std::string own = kept[i] + "." + std::to_string(::getpid());
        std::error_code ignored;
        const std::string& from = std::filesystem::exists(own) ? own : kept[i];
        out.push_back(mido_file_lines(from));
        std::filesystem::copy_file(from, files[i] + "." + name + ".txt",
                                   std::filesystem::copy_options::overwrite_existing, ignored);
        if (from == own && read)
            std::filesystem::rename(own, kept[i], ignored);
        else if (from == own)
            std::filesystem::remove(own, ignored);
    }
    return out;
}

// Every file of `files` read with the reader above, in one Python process.
inline std::vector<std::vector<std::string>> read_many_with_mido(const std::string& dir,
                                                                 const std::vector<std::string>& files)
{
    return mido_script_on_files(dir, "read", kMidoReader, files);
}

inline std::vector<std::string> read_with_mido(const std::string& dir, const std::string& file)
{
    return read_many_with_mido(dir, {file}).front();
}

// The lines a Python script over mido prints for `file`, the script written as `dir`/`name`.py
// and its output kept beside the file as <file>.`name`.txt.
inline std::vector<std::string> mido_script_lines(const std::string& dir, const std::string& name, const char* script,
                                                  const std::string& file)
{
    return mido_script_on_files(dir, name, script, {file}).front();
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
