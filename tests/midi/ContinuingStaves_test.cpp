// A long one-track file opened as a score: what its full staff cannot hold goes on over staves
// of their own, and every controller of the file is still in one of their tracks, at its time,
// once the score is transcribed and laid out, as an outside reader (mido) finds it in the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "MidoReader.h"
#include "OpeningMidiScore.h"
#include "SmfBuilder.h"
#include "score/Document.h"
#include "score/Piste.h"

namespace {

// Every controller of a file as mido reads it, tracks merged: "time channel number value" in
// ticks, sorted.
std::vector<std::string> mido_controllers(const std::string& dir, const std::string& file)
{
    return mido_script_lines(dir, "controllers",
                             "import sys, mido\n"
                             "now, out = 0, []\n"
                             "for m in mido.merge_tracks(mido.MidiFile(sys.argv[1]).tracks):\n"
                             "    now += m.time\n"
                             "    if m.type == 'control_change':\n"
                             "        out.append('%d %d %d %d' % (now, m.channel, m.control, m.value))\n"
                             "for line in sorted(out): print(line)\n",
                             file);
}

// Every controller of the score's tracks, as mido's lines (the file's division is the
// score's, 480 a quarter note).
std::vector<std::string> score_controllers(Document* d)
{
    std::vector<std::string> lines;
    for (short s = 1; s <= d->tot_piste; s++) {
        const Piste* t = d->piste[s];
        for (short e = 1; t && e <= t->tot; e++) {
            const MidiEvent& x = t->event[e];
            if ((x.buf[0] & 0xF0) != 0xB0) continue;
            lines.push_back(std::to_string(x.time) + " " + std::to_string(x.buf[0] & 0x0F) + " " +
                            std::to_string(x.buf[1]) + " " + std::to_string(x.buf[2]));
        }
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

class ContinuingStaves : public OpeningMidiScore {};

TEST_F(ContinuingStaves, KeepEveryControllerOfTheFileWhereverItWent)
{
    constexpr int kFullButOne = (PISTE_MAX_EVENTS - 1) / 2;  // notes that leave one event free
    const struct {
        const char* what;
        int notes_before;  // sixteenths, then controllers a measure apart, then more sixteenths
        int controllers;
        int notes_after;
    } cases[] = {
        {"a controller on the first staff's last free event", kFullButOne + 4, 1, 4},
        {"controllers after two continuing staves are full", 3 * kFullButOne, 4, 0},
        {"controllers making a staff of their own, notes after", 3 * kFullButOne, 4, 8},
    };
    const std::string dir = mido_output_dir("continuing-");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SmfTrack t;
        for (int i = 0; i < c.notes_before; i++) t.note(0, 0, 60 + i % 12, 120);
        for (int i = 0; i < c.controllers; i++) t.cc(1920, 0, 7, 100 - i);
        for (int i = 0; i < c.notes_after; i++) t.note(0, 0, 60 + i % 12, 120);
        const std::string path = dir + "/long.mid";
        write_bytes(path, smf(0, 480, {t.end()}));
        const std::vector<std::string> in_file = mido_controllers(dir, path);
        ASSERT_EQ(in_file.size(), (size_t)c.controllers);
        if (doc != before) destroy_document(doc);
        doc = before;
        ASSERT_EQ(load_midi_document(path.c_str()), 1);
        ASSERT_NE(doc, before);
        EXPECT_EQ(score_controllers(doc), in_file);
    }
}

}  // namespace
