#pragma once
// The long one-track MIDI file the opening and export benchmarks share: sixteenth notes on
// channel 1, a Note On and a Note Off each, rising by fourths over three octaves.
#include <cstdio>
#include <string>
#include <vector>

#include "MidiBytes.h"

// Writes the file of `notes` sixteenths at `path`.
inline void write_track_file(const std::string& path, int notes)
{
    std::vector<unsigned char> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1};
    put_be(file, 480, 2);
    std::vector<unsigned char> t;
    for (int i = 0; i < notes; i++) {
        unsigned char pitch = (unsigned char)(48 + (i * 5) % 36);
        t.insert(t.end(), {0x00, 0x90, pitch, 90});
        put_var_len(t, 120);
        t.insert(t.end(), {0x80, pitch, 0});
    }
    t.insert(t.end(), {0x00, 0xFF, 0x2F, 0x00});
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    put_be(file, (uint32_t)t.size(), 4);
    file.insert(file.end(), t.begin(), t.end());
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
}
