// A Standard MIDI File imported into a score and played from the space key through the MIDI
// layer: what the output port receives is what an outside reader (Python's mido) reads from
// the file. Each note sounds on its channel, with the program of that channel, at its pitch,
// from its start to its end in milliseconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "MidoReader.h"
#include "support/TestPaths.h"
#include "PlayFixture.h"
#include "SmfBuilder.h"
#include "midi/MidiImport.h"

namespace {

struct Heard {
    int channel, pitch, start, end, program;
    bool operator<(const Heard& o) const
    {
        return std::tie(channel, pitch, start, end, program) < std::tie(o.channel, o.pitch, o.start, o.end, o.program);
    }
};

std::string said(const Heard& h)
{
    return std::to_string(h.channel) + " " + std::to_string(h.pitch) + " " + std::to_string(h.start) + "-" +
        std::to_string(h.end) + " program " + std::to_string(h.program);
}

// mido's "note channel pitch start end program" lines.
std::vector<Heard> notes_read(const std::vector<std::string>& lines)
{
    std::vector<Heard> out;
    for (const std::string& line : lines) {
        if (line.rfind("note ", 0) != 0) continue;
        std::istringstream in(line);
        std::string word;
        Heard h{};
        in >> word >> h.channel >> h.pitch >> h.start >> h.end >> h.program;
        out.push_back(h);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The notes the port received, timed from `zero`: a Note Off (or a Note On at velocity 0) ends
// the earliest sounding note of its pitch on its channel; the program is the last one the
// channel was given before the note (-1: none).
std::vector<Heard> notes_played(const std::vector<platform::MidiLoggedMessage>& log, int zero)
{
    std::vector<Heard> out;
    std::map<int, int> program;
    std::map<std::pair<int, int>, std::vector<Heard>> sounding;
    for (const auto& m : log) {
        if (m.sysex || m.bytes.empty()) continue;
        const int kind = m.bytes[0] & 0xF0, channel = m.bytes[0] & 0x0F;
        if (kind == 0xC0 && m.bytes.size() >= 2) program[channel] = m.bytes[1];
        if ((kind != 0x90 && kind != 0x80) || m.bytes.size() < 3) continue;
        const auto key = std::make_pair(channel, (int)m.bytes[1]);
        if (kind == 0x90 && m.bytes[2] > 0) {
            const auto p = program.find(channel);
            sounding[key].push_back({channel, m.bytes[1], m.ms - zero, 0, p == program.end() ? -1 : p->second});
        } else if (!sounding[key].empty()) {
            Heard h = sounding[key].front();
            sounding[key].erase(sounding[key].begin());
            h.end = m.ms - zero;
            out.push_back(h);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

struct PlaybackCase {
    const char* what;
    Bytes file;
};

std::vector<PlaybackCase> playback_cases()
{
    std::vector<PlaybackCase> c;
    {
        SmfTrack t;
        t.tempo(0, 500000).program(0, 0, 24).on(0, 0, 60).on(240, 0, 60).off(240, 0, 60).off(240, 0, 60);
        t.on(0, 0, 62).off(120, 0, 62).on(0, 0, 62).off(120, 0, 62).end();
        c.push_back({"a note struck again while it sounds, legato sixteenths", smf(0, 480, {t})});
    }
    {
        SmfTrack t;
        t.tempo(0, 500000).on(0, 0, 64).on(0, 0, 64).off(480, 0, 64).off(480, 0, 64).note(0, 0, 65, 480).end();
        c.push_back({"two identical notes at once", smf(0, 480, {t})});
    }
    {
        SmfTrack tempo, band;
        tempo.tempo(0, 500000).time_sig(0, 4, 2).end();
        band.text(0, 0x03, "Groupe").program(0, 1, 36).program(0, 9, 0).program(0, 2, 10);
        for (int i = 0; i < 4; i++) band.on(0, 1, 40).on(0, 9, 36).off(480, 1, 40).off(0, 9, 36);
        band.note(0, 2, 84, 960).end();
        c.push_back({"one track on a bass, drums and a music box", smf(1, 480, {tempo, band})});
    }
    {
        SmfTrack t;
        t.note(0, 0, 67, 480).note(0, 0, 69, 960).end();
        c.push_back({"no tempo", smf(0, 480, {t})});
    }
    {
        SmfTrack t;
        t.note(0, 0, 60, 960).tempo(0, 750000).note(0, 0, 62, 960).end();
        c.push_back({"a first tempo after the start", smf(0, 480, {t})});
    }
    for (int fps : {25, 30}) {
        SmfTrack t;
        const int per_frame = fps == 25 ? 40 : 80, second = fps * per_frame;
        t.note(0, 0, 60, (uint32_t)second).note((uint32_t)second / 2, 0, 72, (uint32_t)second / 4).end();
        Bytes b = smf(0, 0, {t});
        b[12] = (uint8_t)(-fps & 0xFF);
        b[13] = (uint8_t)per_frame;
        c.push_back({fps == 25 ? "time code, 25 frames" : "time code, 30 frames", b});
    }
    {
        SmfTrack t;
        t.tempo(0, 500000).on(0, 0, 60).note(0, 0, 64, 480).end(1440);
        c.push_back({"a note never released", smf(0, 480, {t})});
    }
    return c;
}

// The play fixture's program folder with the synthesizer definitions the program ships: they
// give an imported instrument the program it plays.
class MidiFilePlayback : public PlayFixture {
protected:
    void SetUp() override
    {
        PlayFixture::SetUp();
        std::filesystem::copy(std::string(build_data_dir()) + "/misc/syn", dir + "/MISC/syn",
                              std::filesystem::copy_options::recursive);
    }
};

// The percussion channel plays its kit whatever its program: a kit of program 0, the first,
// needs no program change.
bool same_program(const Heard& played, const Heard& file)
{
    return played.program == file.program || (file.channel == 9 && file.program == 0 && played.program == -1);
}

// The scheduler sends in whole steps of 5 ms.
constexpr int kStep = 5;

TEST_F(MidiFilePlayback, EveryNoteSoundsOnItsChannelWithItsProgramAtItsTime)
{
    const std::string files = mido_output_dir("playback-");
    const std::vector<PlaybackCase> cases = playback_cases();
    // Every case's file is written first and all are read at once.
    std::vector<std::string> paths;
    for (const PlaybackCase& c : cases) {
        paths.push_back(files + "/" + std::to_string(paths.size() + 1) + ".mid");
        write_bytes(paths.back(), c.file);
    }
    const std::vector<std::vector<std::string>> read = read_many_with_mido(files, paths);
    for (size_t n = 0; n < cases.size(); n++) {
        const PlaybackCase& c = cases[n];
        SCOPED_TRACE(c.what);
        const std::string& path = paths[n];
        const std::vector<Heard> expected = notes_read(read[n]);
        ASSERT_FALSE(expected.empty());

        Document* d = make_score(1, 1);
        score->clef(1, 1, 1);
        ASSERT_EQ(importer_midi(d, path.c_str()), 1) << midi_import_error();
        // Every staff plays its track, as the staves of a composition that are no soloists do.
        for (short s = 1; s <= d->tot_ins; s++) d->ins[s].in_roll &= ~3;
        for (short s = 1; s <= d->tot_sub_doc; s++) d->sub_doc[s].tempo = d->tempo;
        midi->tempo = d->tempo;
        open();
        editor->id = 1;
        mpr->compter = 0;
        mpr->boucler = 0;
        d->cur_mes = 1;
        out->clear();
        const int pressed = clock.now_ms();
        ASSERT_EQ(type_key(0x20), 1);
        const int last = std::max_element(expected.begin(), expected.end(), [](const Heard& a, const Heard& b) {
                             return a.end < b.end;
                         })->end;
        run_to(pressed + last + 200);
        if (mpr->get_play_but()) type_key(0x20);

        const std::vector<Heard> played = notes_played(out->log(), pressed + 1);
        std::vector<std::string> want, got;
        for (const Heard& h : expected) want.push_back(said(h));
        for (const Heard& h : played) got.push_back(said(h));
        ASSERT_EQ(played.size(), expected.size())
            << ::testing::PrintToString(got) << " against " << ::testing::PrintToString(want);
        for (size_t i = 0; i < played.size(); i++) {
            SCOPED_TRACE(said(expected[i]) + ", played " + said(played[i]));
            EXPECT_EQ(played[i].channel, expected[i].channel);
            EXPECT_EQ(played[i].pitch, expected[i].pitch);
            EXPECT_TRUE(same_program(played[i], expected[i]));
            EXPECT_NEAR(played[i].start, expected[i].start, kStep);
            EXPECT_NEAR(played[i].end, expected[i].end, kStep);
        }
        editor->destroy(1);
        editor = nullptr;
        vue[1] = nullptr;
        d->vue[1] = nullptr;
    }
}

}  // namespace
