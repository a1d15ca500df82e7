#pragma once
// A melody, written as a MIDI track, made into a theme file the way the bank's files are made:
// through the program's own MIDI importer and exporter (one track a staff).

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "midi/MidiExport.h"
#include "midi/MidiImport.h"
#include "midi/SmfBuilder.h"
#include "score/Document.h"
#include "score/ScoreBuilder.h"

inline void export_theme(const std::string& folder, const std::string& out, const SmfTrack& melody)
{
    SmfTrack tempo;
    tempo.tempo(0, 500000).time_sig(0, 4, 2).end();
    SmfTrack track = melody;
    const Bytes bytes = smf(1, 480, {tempo, track.end()});
    const std::string in = folder + "/melody-in.mid";
    std::ofstream(in, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
    Document* previous = doc;
    {
        ScoreBuilder s(1, 1);
        s.clef(1, 1, 1);
        EXPECT_EQ(importer_midi(s.d, in.c_str()), 1) << midi_import_error();
        for (short n = 1; n <= s.d->tot_ins; n++) s.d->ins[n].in_roll &= ~3;
        const char* why = nullptr;
        EXPECT_EQ(exporter_midi_document(s.d, out.c_str(), 3, &why), 1) << (why ? why : "");
    }
    doc = previous;
    std::remove(in.c_str());
}
