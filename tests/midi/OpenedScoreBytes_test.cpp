// What opening a MIDI file makes, saved, is held to the bytes it had when the table below was
// written: the opening's speed work must leave every measure, rest and note where it was. A
// change made on purpose to what an opened file becomes rewrites the table from the values
// the failures print.
#include "midi/MidiComposition.h"
#include "support/FileBytes.h"
#include "support/RealMidiFolders.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "OpeningMidiScore.h"
#include "SmfBuilder.h"
#include "platform/TempFolder.h"
#include "score/Document.h"
#include "score/DocumentServices.h"
#include "score/DocumentWriter.h"
#include "score/MusicGlobals.h"
#include "score/Records.h"
#include "framework/ProgramFiles.h"
#include "support/ProgramGlobals.h"

namespace {

// One track on channel 1 of `notes` sixteenths climbing by fourths: a long part that goes on
// over staves of its own.
Bytes sixteenths(int notes)
{
    SmfTrack t;
    for (int i = 0; i < notes; i++) t.on(0, 0, 48 + (i * 5) % 36, 90).off(120, 0, 48 + (i * 5) % 36);
    return smf(1, 480, {t.end()});
}

// The saved score's size and hash for each file, by name.
struct Recorded {
    size_t size;
    uint64_t hash;
};
const std::map<std::string, Recorded> kRecorded = {
    {"5432gone_redfarn.mid", {74549, 0xf3cda4497e4c4c6cull}},
    {"be_sharp_bw_redfarn.mid", {218750, 0xe1d0b1b0c18ff460ull}},
    {"boogi_marabi_redfarn.mid", {189802, 0x21f0abbe189a7ef0ull}},
    {"busy_schedule.mid", {187382, 0xfa94c819cc789ebaull}},
    {"careless_perc_redfarn.mid", {116624, 0xb84405693c6421b5ull}},
    {"chemistry_lab.mid", {149325, 0x78c84fb98c26cfcaull}},
    {"chuggachugga.mid", {110263, 0x692e8428071b1ee8ull}},
    {"city_blues_redfarn.mid", {117540, 0x447305e57c8652d5ull}},
    {"coconut_run2.mid", {74396, 0x6fb42fb65778e84dull}},
    {"flying_scotsman.mid", {145410, 0xdc7737fb6b23ba88ull}},
    {"harp_harmony.mid", {127107, 0x64451e53a70b3e5eull}},
    {"keep_on_rolling.mid", {347303, 0x29bb9e9096924a85ull}},
    {"linns_basket.mid", {348131, 0xfd98df543b86784eull}},
    {"midnight_snow_run.mid", {166081, 0x8cdbcc345d14df72ull}},
    {"mighty_giant_run.mid", {160190, 0x787653e7d986d7bbull}},
    {"modern_motion.mid", {222997, 0x1bd5d667ff0817aeull}},
    {"moo_redfarn.mid", {183122, 0x7003094d6395efb0ull}},
    {"mosey_along_redfarn.mid", {125751, 0xc5e57900c1547dfcull}},
    {"music000.mid", {1412063, 0xa9b6df7a9732411full}},
    {"music001.mid", {1726142, 0xc69dbec3b1465c85ull}},
    {"music002.mid", {1533966, 0x4265bd0f9d4676bcull}},
    {"music003.mid", {1077146, 0xfe045009593a66b6ull}},
    {"music004.mid", {785163, 0xae4d2851dd7039e6ull}},
    {"music005.mid", {1152688, 0xb3917594d900edd6ull}},
    {"music006.mid", {661508, 0xa531b2264ac784a9ull}},
    {"music007.mid", {1499264, 0xb41cf2bab6c491feull}},
    {"music008.mid", {959213, 0xd94ed6bef2c52988ull}},
    {"music009.mid", {1625345, 0x71fff12a5d111efaull}},
    {"no_work_song_redfarn.mid", {211275, 0x9c5860df0bf8fa56ull}},
    {"relax_song.mid", {248488, 0x479972836bfe8b45ull}},
    {"run_for_your_life.mid", {263987, 0x42ec21baedeaa971ull}},
    {"say_what_redfarn.mid", {138332, 0x93f105111b5c2279ull}},
    {"sixteenths-40000", {7368009, 0xefb052c86628a381ull}},
    {"sixteenths-5000", {604697, 0x21f1132fc502f92dull}},
    {"slow_neasy_redfarn.mid", {102218, 0x3695fa4723b6135dull}},
    {"the_fast_route.mid", {215430, 0x27daa9fa13997650ull}},
    {"the_hobo_redfarn.mid", {167108, 0xd0e402191fbe49d4ull}},
    {"train_filled_with_cash.mid", {55651, 0xea5283ebc0b43f29ull}},
    {"ttsong_iii_imuh3.mid", {100279, 0x4fd2f74d09720666ull}},
    {"ttsong_iv_imuh3.mid", {177224, 0x6047340e06121368ull}},
    {"tttheme2.mid", {236174, 0x9fcd23518405ddb0ull}},
    {"ultimate_run.mid", {72302, 0x678a7a0305047736ull}},
    {"wood_whistles.mid", {126410, 0x957f854a1f1a0f15ull}},
};

class OpenedScoreBytes : public OpeningMidiScore {
protected:
    // Opens `path` as a score and saves it; the bytes written ("" when it does not open).
    std::string opened_and_saved(const std::string& path)
    {
        if (doc != before) destroy_document(doc);
        doc = before;
        if (load_midi_document(path.c_str()) != 1 || doc == before) return "";
        const std::string out = folder / "opened.bcc";
        doc->path->set(out.c_str());
        seed_measure_noise(7);
        if (!save_document(doc)) return "";
        std::ifstream in(out, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void expect_recorded(const std::string& name, const std::string& path)
    {
        SCOPED_TRACE(name);
        const std::string bytes = opened_and_saved(path);
        ASSERT_FALSE(bytes.empty());
        char now[96];
        std::snprintf(now, sizeof now, "{\"%s\", {%zu, 0x%016" PRIx64 "ull}},", name.c_str(), bytes.size(),
                      fnv1a(bytes));
        auto it = kRecorded.find(name);
        ASSERT_NE(it, kRecorded.end()) << now;
        EXPECT_EQ(it->second.size, bytes.size()) << now;
        EXPECT_EQ(it->second.hash, fnv1a(bytes)) << now;
    }
};

TEST_F(OpenedScoreBytes, LongSixteenthTracksSaveAsRecorded)
{
    for (int notes : {5000, 40000}) {
        const std::string name = "sixteenths-" + std::to_string(notes);
        write_bytes(folder / (name + ".mid"), sixteenths(notes));
        expect_recorded(name, folder / (name + ".mid"));
    }
}

TEST_F(OpenedScoreBytes, RealFilesSaveAsRecorded)
{
    const auto files = real_midi_files_present();
    ASSERT_GE(files.size(), 40u);
    for (const auto& file : files) expect_recorded(file.filename().string(), file.string());
}

}  // namespace
